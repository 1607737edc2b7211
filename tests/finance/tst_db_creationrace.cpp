#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include "finance/FinanceDatabase.h"
#include "platform/Cipher.h"
#include "platform/DatabaseCreator.h"
#include "platform/ProgramFolder.h"
#include "support/ChildRun.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

namespace {
constexpr int kInstances = 3;

// Child: opens the finance file as the ledger window does, creating it when it is missing.
int openFinance(const QStringList&) {
    awaitRelease();
    Connection c;
    QString error;
    if (!OpenFinanceDatabase(c, &error)) {
        qWarning("%s", qPrintable(error));
        return 1;
    }
    return c.scalar(QStringLiteral("SELECT count(*) FROM \"用户单位信息\"")).toInt() == 1 ? 0 : 5;
}

// Child: creates the main database named first when it is missing, then opens it.
int createMain(const QStringList& arguments) {
    awaitRelease();
    ConnectionTarget target = engineTarget();
    target.database = arguments.value(0);
    QString error;
    bool existed = false;
    if (!DatabaseCreator::createMainDatabase(target, ProgramFolder::file(QStringLiteral("sqldb.db")),
                                             PasswordHash::hash(QStringLiteral("admin")), {}, &error, &existed) &&
        !existed) {
        qWarning("%s", qPrintable(error));
        return 1;
    }
    Connection c;
    if (!c.open(target)) return 6;
    return c.scalar(QStringLiteral("SELECT count(*) FROM \"管理员表\"")).toInt() == 1 ? 0 : 5;
}

// Starts kInstances children in `mode` and lets them go at once; their exit codes.
QList<int> together(const QString& mode, const QStringList& arguments) {
    holdChildren();
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < kInstances; ++i) children.push_back(startChild(mode, arguments));
    releaseChildren();
    QList<int> codes;
    for (const auto& child : children) {
        child->waitForFinished(60000);
        codes << (child->exitStatus() == QProcess::NormalExit ? child->exitCode() : -1);
    }
    return codes;
}

QStringList dataFolder() {
    return QDir(ProgramFolder::file(QStringLiteral("data")))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
}  // namespace

class CreationRaceTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
    }

    // Instances that start together on a missing finance file all open it, and one file is made.
    void financeFileMadeOnce() {
        QVERIFY(!QFile::exists(financeDatabasePath()));
        const QStringList before = dataFolder();
        QCOMPARE(together(QStringLiteral("open-finance"), {}), QList<int>(kInstances, 0));
        QStringList expected = QStringList(before) << QStringLiteral("cw.db");
        expected.sort();
        QCOMPARE(dataFolder(), expected);
        Connection c;
        QVERIFY(c.openFile(financeDatabasePath()));
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM \"用户单位信息\"")).toInt(), 1);
    }

    // The same for a new main database: made once, with one administrator, and every instance opens it.
    void mainDatabaseMadeOnce() {
        const QString suffix = QStringLiteral("_race");
        dropSiblingDatabase(suffix);
        const QStringList before = dataFolder();
        QCOMPARE(together(QStringLiteral("create-main"), {siblingTarget(suffix).databaseName()}),
                 QList<int>(kInstances, 0));
        Connection c;
        QVERIFY2(c.open(siblingTarget(suffix)), qPrintable(c.lastError()));
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM \"管理员表\"")).toInt(), 1);
        c.close();
        if (testEngine() == Engine::Embedded) {
            QStringList expected = QStringList(before) << QFileInfo(siblingTarget(suffix).embeddedFile()).fileName();
            expected.sort();
            QCOMPARE(dataFolder(), expected);
        }
        dropSiblingDatabase(suffix);
    }
};

int main(int argc, char** argv) {
    if (const std::optional<int> code = runAsChild(
            argc, argv, {{QStringLiteral("open-finance"), openFinance}, {QStringLiteral("create-main"), createMain}}))
        return *code;
    QCoreApplication app(argc, argv);
    CreationRaceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_creationrace.moc"
