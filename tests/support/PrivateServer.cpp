/*
 * Runs a script that starts a PostgreSQL server, reads the export lines it prints and puts the
 * connection values among them into the process environment, where serverTarget() finds them. The
 * folder the script names marks success: started() tests it, and stop(), start() and the
 * destructor work from it. Stopping and restarting go through pg_ctl, while the final teardown
 * goes back to the script.
 */
#include "support/PrivateServer.h"

#include <unistd.h>

#include <QProcess>
#include <QRegularExpression>

namespace lumetra::test {

namespace {
const char* const kVariables[] = {"LUMETRA_PG_HOST", "LUMETRA_PG_PORT", "LUMETRA_PG_USER", "LUMETRA_PG_PASSWORD"};
const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/pg_ctl");
}  // namespace

PrivateServer::PrivateServer() {
    // qgetenv gives a null array for an unset variable and a merely empty one for a variable set
    // to nothing; the destructor needs that difference to restore each exactly.
    for (int i = 0; i < 4; ++i) m_previous[i] = qgetenv(kVariables[i]);
    QProcess script;
    script.start(QStringLiteral(LUMETRA_SOURCE_DIR "/scripts/pg-test-server"), {QStringLiteral("start")});
    if (!script.waitForFinished(60000) || script.exitCode() != 0) {
        m_error = QString::fromUtf8(script.readAllStandardError());
        return;
    }
    // With MultilineOption ^ and $ match at every line, so "export LUMETRA_PG_PORT=5433" yields
    // the name and "5433" as groups 1 and 2.
    static const QRegularExpression line(QStringLiteral(R"(^export (\w+)=(.*)$)"), QRegularExpression::MultilineOption);
    for (auto m = line.globalMatch(QString::fromUtf8(script.readAllStandardOutput())); m.hasNext();) {
        const auto one = m.next();
        if (one.captured(1) == QLatin1String("LUMETRA_PG_DIR"))
            m_dir = one.captured(2);
        else if (one.captured(1) != QLatin1String("LUMETRA_PG_LOG"))
            qputenv(one.captured(1).toUtf8().constData(), one.captured(2).toUtf8());
        // Kept besides the environment variable because start() has to bring the server back on
        // this same port.
        if (one.captured(1) == QLatin1String("LUMETRA_PG_PORT")) m_port = one.captured(2);
    }
    if (m_dir.isEmpty()) m_error = QStringLiteral("pg-test-server printed no folder");
}

PrivateServer::~PrivateServer() {
    if (started())
        QProcess::execute(QStringLiteral(LUMETRA_SOURCE_DIR "/scripts/pg-test-server"),
                          {QStringLiteral("stop"), m_dir});
    for (int i = 0; i < 4; ++i)
        if (m_previous[i].isNull())
            qunsetenv(kVariables[i]);
        else
            qputenv(kVariables[i], m_previous[i]);
}

bool PrivateServer::pgCtl(const QStringList& arguments) {
    // The server belongs to postgres when the tests run as root (as the script makes it).
    QProcess ctl;
    if (geteuid() == 0)
        ctl.start(
            QStringLiteral("runuser"),
            QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), kBin} + arguments);
    else
        ctl.start(kBin, arguments);
    if (ctl.waitForFinished(60000) && ctl.exitCode() == 0) return true;
    m_error = QString::fromUtf8(ctl.readAllStandardError());
    return false;
}

bool PrivateServer::stop() {
    // -w returns only once the shutdown is complete, so start() may follow at once.
    return pgCtl({QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-m"), QStringLiteral("fast"),
                  QStringLiteral("-w"), QStringLiteral("stop")});
}

bool PrivateServer::start() {
    return pgCtl({QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-l"),
                  m_dir + QStringLiteral("/server.log"), QStringLiteral("-w"), QStringLiteral("-o"),
                  QStringLiteral("-c listen_addresses=127.0.0.1 -c port=%1 -c unix_socket_directories=%2 -c fsync=off")
                      .arg(m_port, m_dir),
                  QStringLiteral("start")});
}

}  // namespace lumetra::test
