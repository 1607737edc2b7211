#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <random>

#include "dues/DuesPayments.h"
#include "members/DeletedMembersStore.h"
#include "members/MemberSave.h"
#include "members/MemberTable.h"
#include "platform/BulkStatements.h"
#include "platform/Clock.h"
#include "records/DisciplineRecords.h"
#include "records/RecordStore.h"
#include "support/ChildRun.h"
#include "support/RecordSeed.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

// Several workstations (processes of their own) write for the same members at once through the
// stores, as the windows call them. Each child reports on its standard output, one line each:
// "record <member> <number>" for a stored record, "saved <number>" for a payment, "member
// <number>" for a new member, "edited <member>", "applied <value>" for a bulk change, "purged
// <member>", "vanished <members>" for a save refused as its member is gone, and "failed <reason>"
// for anything else (a deadlock, a busy file): none may fail.

namespace {

// Child side --------------------------------------------------------------------------------

void report(const char* kind, const QString& text) {
    std::printf("%s\t%s\n", kind, text.simplified().toUtf8().constData());
    std::fflush(stdout);
}

// Tells the parent that this child is ready to go, and waits until it lets every child go.
void ready() {
    report("ready", {});
    awaitRelease();
}

bool openAndWait(Connection& c) {
    if (!c.open(engineTarget())) {
        report("failed", QStringLiteral("open: ") + c.lastError());
        return false;
    }
    ready();
    return true;
}

QStringList listArgument(const QString& text) {
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

RecordValues disciplineValues() {
    return {{QStringLiteral("违纪时间"), QDateTime(QDate(2016, 2, 1), QTime(0, 0))},
            {QStringLiteral("违纪内容"), QStringLiteral("迟到")}};
}

// bulk <rounds> <tag> <members>: the bulk change of the hub, one column for every member.
int bulkChange(const QStringList& a) {
    Connection c;
    if (!openAndWait(c)) return 1;
    const QStringList members = listArgument(a.value(2));
    for (int round = 0; round < a.value(0).toInt(); ++round) {
        const QString value = a.value(1) + QString::number(round);
        QString error;
        if (MemberTable(c).setColumns(members, {{QStringLiteral("工作单位"), value}}, {}, &error))
            report("applied", value);
        else
            report("failed", QStringLiteral("bulk change: ") + error);
    }
    return 0;
}

// batch <rounds> <members>: the batch window's records of one kind, one per member.
int batchRecords(const QStringList& a) {
    Connection c;
    if (!openAndWait(c)) return 1;
    const RecordStore store(c, disciplineKind());
    const QStringList members = listArgument(a.value(1));
    for (int round = 0; round < a.value(0).toInt(); ++round) {
        QStringList numbers;
        const auto r = store.addBatch(members, disciplineValues(), &numbers);
        if (r.ok)
            for (qsizetype i = 0; i < numbers.size(); ++i) report("record", members[i] + u' ' + numbers[i]);
        else if (!r.vanished.isEmpty())
            report("vanished", r.vanished.join(u' '));
        else
            report("failed", QStringLiteral("batch: ") + r.error);
    }
    return 0;
}

// records <members>: the single record window, the number shown first, then saved.
int singleRecords(const QStringList& a) {
    Connection c;
    if (!openAndWait(c)) return 1;
    const RecordStore store(c, disciplineKind());
    for (const QString& member : listArgument(a.value(0))) {
        const std::optional<QString> shown = store.nextNumber(member, false);
        if (!shown) {
            report("failed", QStringLiteral("number: ") + c.lastError());
            continue;
        }
        const RecordAddResult r = store.add(member, *shown, disciplineValues());
        if (r.result.ok)
            report("record", member + u' ' + r.number);
        else if (r.result.vanished == QStringList{member})
            report("vanished", member);
        else
            report("failed", QStringLiteral("record: ") + r.result.error);
    }
    return 0;
}

// purge <members>: the recycle bin's purge, two members at a time.
int purgeMembers(const QStringList& a) {
    Connection c;
    if (!openAndWait(c)) return 1;
    const QStringList members = listArgument(a.value(0));
    for (qsizetype at = 0; at < members.size(); at += 2) {
        const QStringList pair = members.mid(at, 2);
        const ExecResult r = DeletedMembersStore(c).purge(pair, QStringLiteral("甲"), Clock::now());
        if (r.ok)
            for (const QString& m : pair) report("purged", m);
        else
            report("failed", QStringLiteral("purge: ") + r.error);
    }
    return 0;
}

// edit <members>: member editors opened on those members, then saved one after the other.
int editMembers(const QStringList& a) {
    Connection c;
    if (!c.open(engineTarget())) return 1;
    const QStringList members = listArgument(a.value(0));
    QList<LoadedRow> loaded;
    for (const QString& m : members) {
        loaded << SaveMember::loadedRow();
        if (!loaded.last().load(c, {m})) return 2;
    }
    ready();
    SaveMember save(c);
    for (qsizetype i = 0; i < members.size(); ++i) {
        MemberForm form;
        form.texts = {{QStringLiteral("姓名"), QStringLiteral("改名")},
                      {QStringLiteral("当前身份"), QStringLiteral("S01*在职会员")},
                      {QStringLiteral("入会时间"), QStringLiteral("2010年6月1日")}};
        const MemberSaveResult r = save.update(members[i], form, {}, &loaded[i]);
        if (r.saved())
            report("edited", members[i]);
        else if (r.rowChange == RowChange::Removed)
            report("vanished", members[i]);
        else if (r.deletedElsewhere)
            report("binned", members[i]);
        else
            report("failed", QStringLiteral("edit: ") + r.message + u' ' + r.error);
    }
    return 0;
}

// members <count>: the member editor's save of new members, numbered RC and four digits.
int newMembers(const QStringList& a) {
    Connection c;
    if (!openAndWait(c)) return 1;
    MemberForm form;
    form.texts = {{QStringLiteral("姓名"), QStringLiteral("新会员")},
                  {QStringLiteral("当前身份"), QStringLiteral("S01*在职会员")},
                  {QStringLiteral("入会时间"), QStringLiteral("2010年6月1日")}};
    SaveMember save(c);
    for (int i = 0; i < a.value(0).toInt(); ++i) {
        const MemberSaveResult r =
            save.insert(form, QStringLiteral("RC"), QStringLiteral("无"), 4, QStringLiteral("甲"));
        if (r.saved())
            report("member", r.number);
        else
            report("failed", QStringLiteral("member: ") + r.message + QLatin1Char(' ') + r.error);
    }
    return 0;
}

// pay <month> <members>: the payment window, that month of 2015 for each member.
int payMonth(const QStringList& a) {
    Connection c;
    if (!openAndWait(c)) return 1;
    const QString month = a.value(0) + QStringLiteral("月");
    for (const QString& member : listArgument(a.value(1))) {
        DuesPaymentInput p;
        p.memberNumber = member;
        p.occurredAt = QDateTime(QDate(2016, 5, 15), QTime(9, 0));
        p.period = {QStringLiteral("2015年"), month, QStringLiteral("2015年"), month};
        p.monthCount = 1;
        p.monthly = p.total = Money::fromCents(1000);
        const PaymentSaveResult r = SaveDuesPayment(c, p, DuesMonthList(p.period), 2016);
        if (r.outcome == PaymentSaveOutcome::Saved)
            report("saved", r.number);
        else
            report("failed", QStringLiteral("payment: ") + member + QLatin1Char(' ') + r.error);
    }
    return 0;
}

// Parent side -------------------------------------------------------------------------------

struct Child {
    QString mode;
    QStringList arguments;
};

// What the children reported, by kind, and the failures of the children themselves.
struct Reports {
    QHash<QString, QStringList> lines;
    QStringList failures;  // "failed" lines and children that did not end well
    QStringList of(const char* kind) const {
        QStringList l = lines.value(QString::fromLatin1(kind));
        l.sort();
        return l;
    }
};

// Starts the children, lets them go at once when all are ready and gathers their reports once
// all have ended.
Reports together(const QList<Child>& children) {
    holdChildren();
    std::vector<std::unique_ptr<QProcess>> started;
    for (const Child& c : children) started.push_back(startChild(c.mode, c.arguments));
    QList<QByteArray> output(qsizetype(started.size()));
    for (size_t i = 0; i < started.size(); ++i)
        while (!output[i].contains("ready\t") && started[i]->waitForReadyRead(20000))
            output[i] += started[i]->readAllStandardOutput();
    releaseChildren();
    Reports out;
    for (size_t i = 0; i < started.size(); ++i) {
        QProcess& p = *started[i];
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            out.failures
                << QStringLiteral("child %1 (%2) ended with %3").arg(i).arg(children[i].mode).arg(p.exitCode());
        output[i] += p.readAllStandardOutput();
        for (const QString& line : QString::fromUtf8(output[i]).split(QLatin1Char('\n'))) {
            const qsizetype tab = line.indexOf(QLatin1Char('\t'));
            if (tab < 0) continue;
            const QString kind = line.left(tab);
            if (kind == QStringLiteral("failed"))
                out.failures << line.mid(tab + 1);
            else
                out.lines[kind] << line.mid(tab + 1);
        }
    }
    return out;
}

// Member numbers in three orders: ascending, descending and shuffled (the same each run).
QString ascending(QStringList members) {
    members.sort();
    return members.join(QLatin1Char(','));
}
QString descending(QStringList members) {
    members.sort();
    std::reverse(members.begin(), members.end());
    return members.join(QLatin1Char(','));
}
QString shuffled(QStringList members, unsigned seed) {
    std::shuffle(members.begin(), members.end(), std::mt19937(seed));
    return members.join(QLatin1Char(','));
}

QStringList numbered(const QString& stem, int count) {
    QStringList out;
    for (int i = 1; i <= count; ++i) out << stem + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
    return out;
}

// The register's other members, Z0001 on.
constexpr int kRegister = 2000;
QStringList background(int count) {
    return numbered(QStringLiteral("Z"), count);
}

// The numbers of "<member> <number>" lines.
QStringList numbersOf(const QStringList& records) {
    QStringList out;
    for (const QString& r : records) out << r.section(u' ', 1);
    return out;
}

bool hasDuplicates(QStringList values) {
    values.sort();
    return std::adjacent_find(values.begin(), values.end()) != values.end();
}
}  // namespace

class WriteRaceTest : public QObject {
    Q_OBJECT
    DatabaseFixture db;
    Connection& c() { return *db.connection; }

    QStringList texts(const QString& sql) {
        QStringList out;
        if (!columnTexts(c(), sql, out)) out << QStringLiteral("<read failed: %1>").arg(c().lastError());
        return out;
    }
    // Member rows of a register's width, in the order given.
    bool seedMembers(const QStringList& members) {
        QList<QVariantList> rows;
        for (const QString& m : members)
            rows << QVariantList{m,    QStringLiteral("张三"), QStringLiteral("S01"),     QStringLiteral("在册"),
                                 10.0, QStringLiteral("单位"), QString(120, QChar(u'注'))};
        return BulkStatements(c())
            .insertRows(QStringLiteral("会员信息表"),
                        {QStringLiteral("会员编号"), QStringLiteral("姓名"), QStringLiteral("当前身份"),
                         QStringLiteral("在册状态"), QStringLiteral("每月应缴会费"), QStringLiteral("工作单位"),
                         QStringLiteral("备注")},
                        rows)
            .ok;
    }
    // The members a race writes for, seeded out of key order (as rows moved by updates or added
    // by imports lie), so that a scan of the table meets them in another order than the index.
    // The engine's statistics are brought up to date, as the server's own maintenance would.
    bool seedRaceMembers(const QStringList& members) {
        return seedMembers(shuffled(members, 7).split(QLatin1Char(','))) &&
               (testEngine() != Engine::Server || c().execute(QStringLiteral("ANALYZE \"会员信息表\"")).ok);
    }
    // Every stored record as "<member> <number>", in that order.
    QStringList records() {
        QStringList out = texts(QStringLiteral("SELECT \"会员编号\" || ' ' || \"记录编号\" FROM \"违纪记录表\""));
        out.sort();
        return out;
    }
    // The distinct 工作单位 of those members.
    QStringList workUnits(const QStringList& members) {
        return texts(QStringLiteral("SELECT DISTINCT \"工作单位\" FROM \"会员信息表\" WHERE \"会员编号\" IN ('%1')")
                         .arg(members.join(QStringLiteral("','"))));
    }
    // After two workstations' bulk changes of `rounds` rounds each ("甲0"…, "乙0"…), each reached
    // all its members: those only the first changed hold its last value, those only the second
    // its last, those both changed the last value of one of them, all alike.
    void checkBulkChanges(const QStringList& firstOnly, const QStringList& secondOnly, const QStringList& both,
                          int rounds) {
        const QString first = QStringLiteral("甲%1").arg(rounds - 1), second = QStringLiteral("乙%1").arg(rounds - 1);
        QCOMPARE(workUnits(firstOnly), QStringList{first});
        QCOMPARE(workUnits(secondOnly), QStringList{second});
        const QStringList shared = workUnits(both);
        QCOMPARE(shared.size(), 1);
        QVERIFY2(shared.first() == first || shared.first() == second, qPrintable(shared.first()));
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(db.setUp(&error), qPrintable(error));
        // A register of some size, entered in number order, around the members the races write
        // for: the engine then reads a set of members by its index or by a scan of the table as it
        // would in an office.
        emptyTables(c(), {QStringLiteral("会员信息表")});
        QVERIFY(seedMembers(background(kRegister)));
    }
    void init() {
        QVERIFY(c().execute(QStringLiteral("DELETE FROM \"会员信息表\" WHERE \"会员编号\" NOT LIKE 'Z%'")).ok);
        emptyTables(c(), {QStringLiteral("违纪记录表"), QStringLiteral("已删除会员编号表"),
                          QStringLiteral("收费登记表"), QStringLiteral("收费明细表")});
    }

    // Bulk changes of the hub against batch records for the same members, each side in its own
    // order of members: no deadlock, every batch stored whole under numbers given out once, every
    // bulk change applied to all its members.
    void bulkChangesAgainstBatchRecords() {
        const QStringList members = numbered(QStringLiteral("B"), 120);
        QVERIFY(seedRaceMembers(members));
        // Two workstations' ticks for bulk changes, overlapping, and the batches' ticks among them.
        const QStringList first = members.mid(0, 80) + background(300);
        const QStringList second = members.mid(40) + background(500).mid(200);
        const QStringList recorded = members.mid(30, 60);
        constexpr int kRounds = 40;
        const QString rounds = QString::number(kRounds);
        const Reports r = together({
            {QStringLiteral("bulk"), {rounds, QStringLiteral("甲"), ascending(first)}},
            {QStringLiteral("bulk"), {rounds, QStringLiteral("乙"), shuffled(second, 1)}},
            {QStringLiteral("batch"), {rounds, descending(recorded)}},
            {QStringLiteral("batch"), {rounds, shuffled(recorded, 3)}},
            {QStringLiteral("batch"), {rounds, ascending(recorded)}},
        });
        QVERIFY2(r.failures.isEmpty(), qPrintable(r.failures.join(QLatin1Char('\n'))));
        QCOMPARE(r.of("applied").size(), 2 * kRounds);
        checkBulkChanges(members.mid(0, 40) + background(200), members.mid(80) + background(500).mid(300),
                         members.mid(40, 40) + background(300).mid(200), kRounds);
        const QStringList stored = records();
        QCOMPARE(r.of("record"), stored);
        QCOMPARE(stored.size(), 3 * kRounds * int(recorded.size()));
        QVERIFY(!hasDuplicates(numbersOf(stored)));
        // Each member has one record of every batch.
        QCOMPARE(texts(QStringLiteral("SELECT DISTINCT COUNT(*) FROM \"违纪记录表\" GROUP BY \"会员编号\"")),
                 QStringList{QString::number(3 * kRounds)});
    }

    // Purges from the recycle bin (two workstations, members of their own) against record saves, single and batch, for
    // the members purged and for members that stay, against editors open on the purged members
    // and against saves of new members: no deadlock; a save for a purged member either came before
    // the purge (its record went with the member) or was refused as the member was gone; the
    // others' records are the ones reported; new members' numbers are given out once, after the
    // purged ones.
    void purgesAgainstSaves() {
        QStringList binned;
        for (int i = 1; i <= 12; ++i) binned << QStringLiteral("RC%1").arg(i, 4, 10, QLatin1Char('0'));
        const QStringList staying = numbered(QStringLiteral("S"), 6);
        QVERIFY(seedRaceMembers(binned + staying));
        QVERIFY(c().execute(QStringLiteral(
                                "UPDATE \"会员信息表\" SET \"删除状态\" = '已删除' WHERE \"会员编号\" LIKE 'RC%'"))
                    .ok);
        constexpr int kNewMembers = 8;
        const QStringList everyone = binned + staying;
        const Reports r = together({
            {QStringLiteral("purge"), {ascending(binned.mid(0, 6))}},
            {QStringLiteral("purge"), {descending(binned.mid(6))}},
            {QStringLiteral("records"), {descending(binned) + u',' + shuffled(everyone, 5)}},
            {QStringLiteral("batch"), {QStringLiteral("4"), shuffled(everyone, 6)}},
            {QStringLiteral("edit"), {descending(binned)}},
            {QStringLiteral("members"), {QString::number(kNewMembers)}},
        });
        QVERIFY2(r.failures.isEmpty(), qPrintable(r.failures.join(u'\n')));
        QCOMPARE(r.of("purged"), binned);
        // No save writes into a member in the recycle bin: each edit finds him there or gone.
        QCOMPARE(r.of("edited"), QStringList());
        QCOMPARE(texts(QStringLiteral("SELECT \"会员编号\" FROM \"已删除会员编号表\" ORDER BY \"会员编号\"")), binned);
        QCOMPARE(texts(QStringLiteral("SELECT \"会员编号\" FROM \"会员信息表\" WHERE \"删除状态\" = '已删除'")),
                 QStringList());
        for (const QString& gone : r.of("vanished"))
            for (const QString& m : gone.split(u' ')) QVERIFY2(binned.contains(m), qPrintable(gone));
        // No record outlives its member; the others' records are all those reported.
        QStringList reported;
        for (const QString& record : r.of("record"))
            if (staying.contains(record.section(u' ', 0, 0))) reported << record;
        QCOMPARE(records(), reported);
        QVERIFY(!hasDuplicates(numbersOf(reported)));
        QVERIFY(reported.size() >= int(staying.size()));
        // New members follow the purged numbers, each given out once.
        QStringList expected;
        for (int i = 13; i < 13 + kNewMembers; ++i) expected << QStringLiteral("RC%1").arg(i, 4, 10, QLatin1Char('0'));
        QCOMPARE(texts(QStringLiteral(
                     "SELECT \"会员编号\" FROM \"会员信息表\" WHERE \"会员编号\" LIKE 'RC%' ORDER BY \"会员编号\"")),
                 expected);
        QCOMPARE(r.of("member"), expected);
    }

    // Payments against bulk changes of the same members: no deadlock; every payment stored once,
    // under its own number, with its month; every bulk change applied to all its members.
    void paymentsAgainstBulkChanges() {
        const QStringList members = numbered(QStringLiteral("P"), 10);
        QVERIFY(seedRaceMembers(members));
        const QStringList first = members + background(300), second = members.mid(5) + background(500).mid(200);
        constexpr int kRounds = 40;
        const QString rounds = QString::number(kRounds);
        const Reports r = together({
            {QStringLiteral("pay"), {QStringLiteral("1"), ascending(members)}},
            {QStringLiteral("pay"), {QStringLiteral("2"), descending(members)}},
            {QStringLiteral("pay"), {QStringLiteral("3"), shuffled(members, 11)}},
            {QStringLiteral("bulk"), {rounds, QStringLiteral("甲"), descending(first)}},
            {QStringLiteral("bulk"), {rounds, QStringLiteral("乙"), shuffled(second, 13)}},
        });
        QVERIFY2(r.failures.isEmpty(), qPrintable(r.failures.join(QLatin1Char('\n'))));
        checkBulkChanges(members.mid(0, 5) + background(200), background(500).mid(300),
                         members.mid(5) + background(300).mid(200), kRounds);
        const QStringList stored =
            texts(QStringLiteral("SELECT \"总账编号\" FROM \"收费登记表\" ORDER BY \"总账编号\""));
        QCOMPARE(r.of("saved"), stored);
        QCOMPARE(stored.size(), 3 * int(members.size()));
        QVERIFY(!hasDuplicates(stored));
        // One month row per payment, each member's three months once each.
        QCOMPARE(texts(QStringLiteral("SELECT d.\"总账编号\" FROM \"收费明细表\" d JOIN \"收费登记表\" h ON "
                                      "h.\"总账编号\" = d.\"总账编号\" AND h.\"人员编号\" = d.\"人员编号\" "
                                      "ORDER BY d.\"总账编号\"")),
                 stored);
        QCOMPARE(texts(QStringLiteral("SELECT DISTINCT COUNT(DISTINCT \"缴费年月\") FROM \"收费明细表\" GROUP BY "
                                      "\"人员编号\"")),
                 QStringList{QStringLiteral("3")});
    }
};

int main(int argc, char** argv) {
    if (const std::optional<int> code = runAsChild(argc, argv,
                                                   {{QStringLiteral("bulk"), bulkChange},
                                                    {QStringLiteral("batch"), batchRecords},
                                                    {QStringLiteral("records"), singleRecords},
                                                    {QStringLiteral("purge"), purgeMembers},
                                                    {QStringLiteral("members"), newMembers},
                                                    {QStringLiteral("edit"), editMembers},
                                                    {QStringLiteral("pay"), payMonth}}))
        return *code;
    QCoreApplication app(argc, argv);
    WriteRaceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_writerace.moc"
