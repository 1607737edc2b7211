#pragma once

#include <QString>

namespace lumetra::test {

// A PostgreSQL server of the test's own (scripts/pg-test-server), which the test may stop and
// start again without disturbing the tests that share the run's server. While it lives, the
// LUMETRA_PG_* variables point at it, so serverTarget() and the fixtures use it.
class PrivateServer {
public:
    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    bool started() const { return !m_dir.isEmpty(); }
    QString error() const { return m_error; }
    // Fast shutdown (every session is ended) and start on the same port.
    bool stop();
    bool start();

private:
    bool pgCtl(const QStringList& arguments);

    QString m_dir;
    QString m_port;
    QString m_error;
    QByteArray m_previous[4];
};

}  // namespace lumetra::test
