#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "platform/Connection.h"

namespace lumetra::test {

// The engine this run of a database test uses (LUMETRA_TEST_ENGINE: "embedded" or "server").
Engine testEngine();
QString testEngineName();

// The private server started by scripts/test (LUMETRA_PG_HOST, _PORT, _USER, _PASSWORD).
ConnectionTarget serverTarget();
// The target for the test engine: "(local)" or the server, with the run's own database name.
ConnectionTarget engineTarget();

// engineTarget() on another database of the run: its name with `suffix` appended.
ConnectionTarget siblingTarget(const QString& suffix);
// Creates that database from a creation script (admin's password "admin"), replacing one left
// by an earlier run; dropSiblingDatabase removes it again.
bool createSiblingDatabase(const QString& suffix, const QString& scriptPath, QString* error);
void dropSiblingDatabase(const QString& suffix);

// The texts of the first column of the rows `sql` reads, in their order; false when it fails.
bool columnTexts(Connection& c, const QString& sql, QStringList& texts);

// A backup of the database `c` is open on written by a tool rather than by this program, as `file`:
// the whole database as it is (pg_dump of everything on the server, VACUUM INTO on the file).
bool toolBackup(Connection& c, const QString& file, QString* error = nullptr);

// A failure message without its last line when that is the engine's own text ("技术信息：…").
QString withoutTechnicalLine(const QString& message);
// Whether a failure message ends with the engine's own text on a line of its own.
bool hasTechnicalLine(const QString& message);

// A temporary program folder holding a copy of the installed files; the program folder
// and the main database name point at it while it lives. Server databases it created are dropped.
class TestProgramFolder {
public:
    TestProgramFolder();
    ~TestProgramFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const;
    // Creates the main database for the test engine from installed/sqldb.db with admin's
    // password "admin"; fails the calling test when the engine cannot be reached.
    bool createDatabase(QString* error = nullptr);
    // Opens a connection on the run's database.
    bool open(Connection& c);
    QString databaseName() const { return m_databaseName; }

private:
    QTemporaryDir m_dir;
    QString m_databaseName;
};

// A shared folder + open connection for a whole test class.
struct DatabaseFixture {
    std::unique_ptr<TestProgramFolder> folder;
    std::unique_ptr<Connection> connection;
    // Creates folder and database and opens the connection; false with a reason.
    bool setUp(QString* error);
};

}  // namespace lumetra::test
