/*
 * Checks that opening a connection to a server that accepts but never replies costs exactly one
 * TCP connection and is reported as Refused. SilentServer listens on the loopback address inside
 * the test process; the system completes handshakes into its backlog, so no thread has to accept
 * while Connection waits, and the test counts them afterwards.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtTest>

#include "platform/Connection.h"

using namespace lumetra;

namespace {

// A server that takes connections and never answers: every attempt to open costs a time-out.
class SilentServer {
public:
    SilentServer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The zeroed address asks for port 0, so the system picks a free one and getsockname()
        // reads it back. After any failure m_port stays 0, which the test checks first.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(m_fd, 8) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
        m_port = ntohs(a.sin_port);
    }
    ~SilentServer() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int port() const { return m_port; }
    // Connections made since the last call.
    int accepted() {
        int n = 0;
        // The listener is non-blocking, so accept() returns -1 once the queue is empty and ends
        // the loop.
        for (int c; (c = ::accept(m_fd, nullptr, nullptr)) >= 0; ++n) ::close(c);
        return n;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

}  // namespace

class ServerAttemptsTest : public QObject {
    Q_OBJECT

private slots:
    void silentServerCostsOneAttempt() {
        SilentServer server;
        QVERIFY(server.port() > 0);
        ConnectionTarget t;
        t.server = QStringLiteral("127.0.0.1:%1").arg(server.port());
        t.user = QStringLiteral("someone");
        t.password = QStringLiteral("secret");
        t.database = QStringLiteral("dozadevar");
        Connection c;
        QVERIFY(!c.open(t));
        QCOMPARE(c.lastOpenFailure(), OpenFailure::Refused);
        QCOMPARE(server.accepted(), 1);
        // Where creation is offered, a server that never answered is not asked again.
        QVERIFY(!c.serverSaysMissing());
        QCOMPARE(server.accepted(), 0);
    }
};

QTEST_MAIN(ServerAttemptsTest)
#include "tst_serverattempts.moc"
