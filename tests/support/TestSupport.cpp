/*
 * Gives database tests a throwaway program folder and database on whichever engine the environment
 * selects. The engine choice and the main database name feed engineTarget(), from which creation,
 * opening and sibling databases derive their targets. TestProgramFolder sets that global name and
 * the program folder, so it has to be constructed before a target is asked for; DatabaseFixture
 * keeps to this order. The remaining helpers read a column, take a backup with outside tools and
 * split off the technical line of a message.
 */
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include "platform/Cipher.h"
#include "platform/DatabaseCreator.h"
#include "platform/ProgramFolder.h"
#include "platform/Recordset.h"

namespace lumetra::test {

Engine testEngine() {
    // Any value but "server", an unset variable included, selects the embedded engine.
    return qEnvironmentVariable("LUMETRA_TEST_ENGINE") == QLatin1String("server") ? Engine::Server : Engine::Embedded;
}

QString testEngineName() {
    return testEngine() == Engine::Server ? QStringLiteral("server") : QStringLiteral("embedded");
}

ConnectionTarget serverTarget() {
    ConnectionTarget t;
    const QString host = qEnvironmentVariable("LUMETRA_PG_HOST", QStringLiteral("127.0.0.1"));
    const QString port = qEnvironmentVariable("LUMETRA_PG_PORT", QStringLiteral("5432"));
    // toolBackup splits this text at the colon again to get host and port.
    t.server = host + QLatin1Char(':') + port;
    t.user = qEnvironmentVariable("LUMETRA_PG_USER", QStringLiteral("lumetra"));
    t.password = qEnvironmentVariable("LUMETRA_PG_PASSWORD");
    return t;
}

ConnectionTarget engineTarget() {
    ConnectionTarget t;
    if (testEngine() == Engine::Server)
        t = serverTarget();
    else
        t.server = QStringLiteral("(local)");
    t.database = mainDatabaseName();
    return t;
}

ConnectionTarget siblingTarget(const QString& suffix) {
    ConnectionTarget t = engineTarget();
    t.database = mainDatabaseName() + suffix;
    return t;
}

void dropSiblingDatabase(const QString& suffix) {
    const ConnectionTarget t = siblingTarget(suffix);
    if (t.isEmbedded()) {
        QFile::remove(t.embeddedFile());
        return;
    }
    // PostgreSQL cannot drop the database a session is connected to, so the statement is sent from
    // "postgres". FORCE ends other sessions still open on the target, which would otherwise block
    // the drop.
    ConnectionTarget maintenance = serverTarget();
    maintenance.database = QStringLiteral("postgres");
    Connection admin;
    if (admin.open(maintenance, Connection::EmptyDatabase::Opened))
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(t.databaseName()));
}

bool createSiblingDatabase(const QString& suffix, const QString& scriptPath, QString* error) {
    dropSiblingDatabase(suffix);
    return DatabaseCreator::createMainDatabase(siblingTarget(suffix), scriptPath,
                                               PasswordHash::hash(QStringLiteral("admin")), {}, error);
}

bool columnTexts(Connection& c, const QString& sql, QStringList& texts) {
    // Cleared before the query, so a failure leaves an empty list rather than earlier texts.
    texts.clear();
    Recordset rs;
    if (!c.query(rs, sql)) return false;
    const QString column = rs.fieldName(0);
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) texts << rs.text(column);
    return true;
}

namespace {
void copyTree(const QString& from, const QString& to) {
    // Only files are visited, so empty folders are not copied; the constructor makes the ones it
    // needs.
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = QDir(from).relativeFilePath(src);
        const QString dst = to + QLatin1Char('/') + rel;
        // QFile::copy creates no folders, so the parent of a nested file has to be made first.
        QDir().mkpath(QFileInfo(dst).absolutePath());
        QFile::copy(src, dst);
        // The copy takes over the source's permissions; a read-only installed file would otherwise
        // stay unwritable for the test.
        QFile::setPermissions(dst, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}
}  // namespace

TestProgramFolder::TestProgramFolder() {
    copyTree(QStringLiteral(LUMETRA_SOURCE_DIR "/installed"), m_dir.path());
    for (const char* d : {"ini", "report", "data", "data/rzfj", "img", "tmp"})
        QDir(m_dir.path()).mkpath(QLatin1String(d));
    ProgramFolder::setPath(m_dir.path());
    m_databaseName = testEngine() == Engine::Server
                         ? QStringLiteral("lumetra_t_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(16))
                         : QStringLiteral("dozadevar");
    setMainDatabaseName(m_databaseName);
}

TestProgramFolder::~TestProgramFolder() {
    // Databases made by the code under test are dropped too.
    if (testEngine() == Engine::Server) {
        // This covers the main database; one made with a suffix needs dropSiblingDatabase.
        ConnectionTarget t = serverTarget();
        t.database = QStringLiteral("postgres");
        Connection admin;
        if (admin.open(t, Connection::EmptyDatabase::Opened))
            admin.execute(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_databaseName));
    }
}

QString TestProgramFolder::file(const QString& relative) const {
    return m_dir.path() + QLatin1Char('/') + relative;
}

bool TestProgramFolder::createDatabase(QString* error) {
    // The creation script is the copy of sqldb.db that the constructor placed in the temporary
    // folder.
    const bool ok = DatabaseCreator::createMainDatabase(engineTarget(), file(QStringLiteral("sqldb.db")),
                                                        PasswordHash::hash(QStringLiteral("admin")), {}, error);
    return ok;
}

bool TestProgramFolder::open(Connection& c) {
    return c.open(engineTarget());
}

bool DatabaseFixture::setUp(QString* error) {
    // Comes first because its constructor sets the folder and database name that the next steps
    // use. As the member declared first it is also destroyed last, so the connection is gone
    // before the database is dropped.
    folder = std::make_unique<TestProgramFolder>();
    if (!folder->createDatabase(error)) return false;
    connection = std::make_unique<Connection>();
    if (!folder->open(*connection)) {
        if (error) *error = connection->lastError();
        return false;
    }
    return true;
}

QString withoutTechnicalLine(const QString& message) {
    // Cuts at the last line break, which goes too: "A\n技术信息：x" becomes "A".
    return hasTechnicalLine(message) ? message.left(message.lastIndexOf(QLatin1Char('\n'))) : message;
}

bool hasTechnicalLine(const QString& message) {
    const qsizetype last = message.lastIndexOf(QLatin1Char('\n'));
    // A message without a line break never counts, even if it starts with the marker, so
    // withoutTechnicalLine cannot empty it.
    return last >= 0 && message.mid(last + 1).startsWith(QStringLiteral("技术信息："));
}

bool toolBackup(Connection& c, const QString& file, QString* error) {
    if (c.engine() == Engine::Embedded) {
        // SQLite refuses this when the file already exists with content.
        const ExecResult r = c.execute(QStringLiteral("VACUUM INTO ?"), {file});
        if (!r && error) *error = r.error;
        return r.ok;
    }
    const ConnectionTarget t = c.target();
    const QStringList hostPort = t.server.split(QLatin1Char(':'));
    QProcess dump;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // pg_dump takes no password as an argument, so it travels in the child's environment; this
    // process's own environment is unchanged.
    env.insert(QStringLiteral("PGPASSWORD"), t.password);
    dump.setProcessEnvironment(env);
    dump.start(
        QStandardPaths::findExecutable(QStringLiteral("pg_dump"), {QStringLiteral("/usr/lib/postgresql/15/bin")}),
        {QStringLiteral("--format=custom"), QStringLiteral("--file=") + file,
         QStringLiteral("--host=") + hostPort.value(0),
         QStringLiteral("--port=") + hostPort.value(1, QStringLiteral("5432")), QStringLiteral("--username=") + t.user,
         QStringLiteral("--dbname=") + t.databaseName()});
    if (dump.waitForFinished(60000) && dump.exitCode() == 0) return true;
    if (error) *error = QString::fromUtf8(dump.readAllStandardError());
    return false;
}

}  // namespace lumetra::test
