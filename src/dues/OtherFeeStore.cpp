/*
 * Reads and writes the fee records, fee items and fee numbers in the database, with values bound
 * as parameters. The plain reads run directly on the connection, while insert, update and delete
 * run inside a WriteUnit. Insert and update check the money bounds first, then write and read the
 * row back within the same unit, so the caller's LoadedRow matches the stored record for its next
 * save. An insert also settles the fee number inside the unit, since the one proposed earlier may
 * be taken by then.
 */
#include "dues/OtherFeeStore.h"

#include "dues/DuesPayments.h"
#include "platform/Clock.h"
#include "platform/Recordset.h"
#include "reference/MemberNumbering.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {
const QString kFeeTable = QStringLiteral("会员缴费记录表");
const QString kFeeNumber = QStringLiteral("缴费编号");
}  // namespace

// An unknown member and a failed query both give a FeeMember with empty texts, so the result alone
// does not tell them apart.
FeeMember ReadFeeMember(Connection& c, const QString& memberNumber) {
    FeeMember m;
    Recordset rs;
    if (c.query(
            rs,
            QStringLiteral("SELECT \"姓名\", \"所属工会\", \"移动电话\" FROM \"会员信息表\" WHERE \"会员编号\" = ?"),
            {memberNumber}, QStringLiteral("会员信息表")) &&
        !rs.eof())
        m = {rs.text(QStringLiteral("姓名")), rs.text(QStringLiteral("所属工会")), rs.text(QStringLiteral("移动电话"))};
    return m;
}

// True means the query ran, even if the member has no fees, so the caller checks for rows. The
// left join keeps a fee whose item is no longer in the item table; its item name and period are
// then null. Rows come in record ID order, not by date or number.
bool ReadMemberFeeRecords(Connection& c, const QString& memberNumber, Recordset& rs) {
    return c.query(
        rs,
        QStringLiteral("SELECT r.\"缴费编号\", r.\"缴费时间\", r.\"交款人\", i.\"项目名称\", i.\"缴费周期\", "
                       "r.\"起始周期\", r.\"截止周期\", r.\"缴费周期数\", r.\"周期缴费标准\", r.\"缴费金额\", "
                       "r.\"缴费说明\" FROM \"会员缴费记录表\" r LEFT JOIN \"会员缴费项目表\" i ON "
                       "i.\"项目编号\" = r.\"缴费项目\" WHERE r.\"缴费会员\" = ? ORDER BY r.\"缴费记录ID\""),
        {memberNumber}, QStringLiteral("会员缴费记录表"));
}

// Gives the record ID for each fee number of the member. DeleteFeeRecord asks for that ID besides
// the number.
bool ReadMemberFeeIds(Connection& c, const QString& memberNumber, QHash<QString, qint64>& ids) {
    return ReadListedIds(
        c, QStringLiteral("SELECT \"缴费编号\", \"缴费记录ID\" FROM \"会员缴费记录表\" WHERE \"缴费会员\" = ?"),
        {memberNumber}, kFeeTable, ids);
}

// False stands for both a failed query and no match, and r is then left untouched. The member is
// part of the condition, so a number belonging to another member is not found.
bool ReadFeeRecord(Connection& c, const QString& memberNumber, const QString& number, FeeRecord& r) {
    Recordset rs;
    if (!c.query(rs, QStringLiteral("SELECT * FROM \"会员缴费记录表\" WHERE \"缴费编号\" = ? AND \"缴费会员\" = ?"),
                 {number, memberNumber}, QStringLiteral("会员缴费记录表")) ||
        rs.eof())
        return false;
    r.number = rs.text(QStringLiteral("缴费编号"));
    r.paidAt = rs.dateTime(QStringLiteral("缴费时间"));
    r.payer = rs.text(QStringLiteral("交款人"));
    r.collector = rs.text(QStringLiteral("收费员"));
    r.item = rs.text(QStringLiteral("缴费项目"));
    r.firstPeriod = rs.text(QStringLiteral("起始周期"));
    r.lastPeriod = rs.text(QStringLiteral("截止周期"));
    r.periods = int(rs.integer(QStringLiteral("缴费周期数")));
    r.standard = rs.money(QStringLiteral("周期缴费标准"));
    r.amount = rs.money(QStringLiteral("缴费金额"));
    r.remark = rs.text(QStringLiteral("缴费说明"));
    return true;
}

// Ordered by item code. A failed query gives an empty list, the same as a table without items.
QList<FeeItem> ReadFeeItems(Connection& c) {
    QList<FeeItem> items;
    Recordset rs;
    if (c.query(rs,
                QStringLiteral("SELECT \"项目编号\", \"项目名称\", \"缴费周期\", \"缴费标准\" FROM \"会员缴费项目表\" "
                               "ORDER BY \"项目编号\""),
                {}, QStringLiteral("会员缴费项目表")))
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            items << FeeItem{rs.text(QStringLiteral("项目编号")), rs.text(QStringLiteral("项目名称")),
                             rs.text(QStringLiteral("缴费周期")), rs.money(QStringLiteral("缴费标准"))};
    return items;
}

// Builds the number sequence from the stored numbering rule and the given day. It gives nothing if
// the rule cannot be read, because falling back to the defaults then could number fees against the
// configured rule.
std::optional<NumberSequence> FeeNumbers(Connection& c, const QDate& today) {
    // These defaults apply when the query works but finds no rule row.
    QString prefix = QStringLiteral("JF"), datePart = QStringLiteral("年月");
    int digits = 4;
    Recordset rule;
    if (!c.query(rule,
                 QStringLiteral("SELECT \"编号前缀\", \"前缀附加\", \"编号位数\" FROM \"数据自动编号规则表\" WHERE "
                                "\"规则名称\" = '缴费编号'"),
                 {}, QStringLiteral("数据自动编号规则表")))
        return std::nullopt;
    // A rule that exists replaces all three defaults together, so they are not mixed with it.
    if (!rule.eof()) {
        prefix = rule.text(QStringLiteral("编号前缀"));
        datePart = rule.text(QStringLiteral("前缀附加"));
        digits = int(rule.integer(QStringLiteral("编号位数")));
    }
    return NumberSequence(c, NumberingStem(prefix, datePart, today), digits, {{kFeeTable, kFeeNumber, QString()}});
}

// Proposes a number for display. An empty text means the rule or the next number could not be
// obtained. InsertFeeRecord settles the number again when saving.
QString NextFeeNumber(Connection& c, const QDate& today) {
    std::optional<NumberSequence> numbers = FeeNumbers(c, today);
    const std::optional<QStringList> next = numbers ? numbers->next() : std::nullopt;
    return next ? next->first() : QString();
}

namespace {
// These ten values must stay in the order of the placeholders in both the INSERT and the UPDATE.
// Each statement appends the fee number and the member number: as the last two columns in the
// insert, as the WHERE values in the update. A new column has to be added here and in both
// statements.
QVariantList recordValues(const FeeRecord& r) {
    return {r.paidAt,     r.payer,   r.collector,        r.item,           r.firstPeriod,
            r.lastPeriod, r.periods, r.standard.bound(), r.amount.bound(), r.remark};
}

// Both amounts go into the row, so one out of bounds is enough to refuse the record.
bool amountsInBounds(const FeeRecord& r) {
    return r.standard.inBounds() && r.amount.inBounds();
}
}  // namespace

// Identifies a fee by number and member. Key values given to load or readAfterWrite must follow
// this column order.
LoadedRow FeeRecordRow() {
    return LoadedRow(kFeeTable, {kFeeNumber, QStringLiteral("缴费会员")});
}

// r.number goes in as the proposed number and comes out as the one stored, which may differ. The
// other fields are not changed. loaded may be null if the caller does not keep the row.
WriteResult InsertFeeRecord(Connection& c, const QString& memberNumber, FeeRecord& r, LoadedRow* loaded) {
    if (!amountsInBounds(r)) return ExecResult{false, 0, moneyBoundsError()};
    // The row read back waits here, so the caller's copy is not touched until the whole unit has
    // succeeded.
    LoadedRow stored;
    const WriteResult out =
        WriteUnit(c).members({memberNumber}).tables({kFeeTable}).run([&](const WriteUnit::Held&) -> WriteResult {
            // Built inside the unit with today's date, so a form opened on 31 March and saved on 1
            // April uses the sequence for April.
            std::optional<NumberSequence> numbers = FeeNumbers(c, Clock::today());
            if (!numbers) return ExecResult{false, 0, c.lastError()};
            // Starts from the number the operator saw. What take returns is what gets stored, so
            // the statement below uses it and not r.number.
            const std::optional<QString> number = numbers->take(r.number);
            if (!number) return ExecResult{false, 0, numbers->error()};
            const ExecResult w = requireRows(c.execute(
                QStringLiteral(
                    "INSERT INTO \"会员缴费记录表\" (\"缴费时间\", \"交款人\", \"收费员\", \"缴费项目\", \"起始周期\", "
                    "\"截止周期\", \"缴费周期数\", \"周期缴费标准\", \"缴费金额\", \"缴费说明\", \"缴费编号\", "
                    "\"缴费会员\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                recordValues(r) + QVariantList{*number, memberNumber}));
            if (!w) return w;
            r.number = *number;
            // The key holds the number taken, since the proposed one could belong to another fee.
            return LoadedRow::readAfterWrite(c, loaded, {*number, memberNumber}, stored);
        });
    // On failure the caller keeps its earlier row and can still compare against it on the next
    // try.
    if (out && loaded) *loaded = stored;
    return out;
}

// Changes the fee found by r.number and the member; neither of these is altered by the update.
// loaded serves twice: the row is checked against it before the write, and it receives the new row
// afterwards.
WriteResult UpdateFeeRecord(Connection& c, const QString& memberNumber, const FeeRecord& r, LoadedRow* loaded) {
    if (!amountsInBounds(r)) return ExecResult{false, 0, moneyBoundsError()};
    LoadedRow stored;
    // Another workstation's change since the editor loaded the record is not undone.
    const WriteResult out =
        WriteUnit(c).members({memberNumber}).unchanged(loaded).run([&](const WriteUnit::Held&) -> WriteResult {
            // requireRows is used here and not in the delete: an update that finds no row has
            // saved nothing and must not pass as success.
            const ExecResult w = requireRows(c.execute(
                QStringLiteral(
                    "UPDATE \"会员缴费记录表\" SET \"缴费时间\" = ?, \"交款人\" = ?, \"收费员\" = ?, \"缴费项目\" = ?, "
                    "\"起始周期\" = ?, \"截止周期\" = ?, \"缴费周期数\" = ?, \"周期缴费标准\" = ?, \"缴费金额\" = ?, "
                    "\"缴费说明\" = ? WHERE \"缴费编号\" = ? AND \"缴费会员\" = ?"),
                recordValues(r) + QVariantList{r.number, memberNumber}));
            if (!w) return w;
            // Read back in the same unit, so the next comparison starts from the values as the
            // database holds them.
            return LoadedRow::readAfterWrite(c, loaded, {r.number, memberNumber}, stored);
        });
    if (out && loaded) *loaded = stored;
    return out;
}

ExecResult DeleteFeeRecord(Connection& c, const QString& memberNumber, const QString& number, qint64 listedId) {
    // A removal leaves nothing that needs its member: no member row is held, and a fee removed
    // meanwhile (alone or with its member) is found by none and is no failure; nor is another fee
    // given its number since.
    return WriteUnit(c).run([&](const WriteUnit::Held&) -> WriteResult {
        return c.execute(
            QStringLiteral("DELETE FROM \"会员缴费记录表\" WHERE \"缴费编号\" = ? AND \"缴费会员\" = ? AND "
                           "\"缴费记录ID\" = ?"),
            {number, memberNumber, listedId});
    });
}

// Fetches the printable row of one fee. The column 缴费会员 carries the member's name here, not the
// number stored under that heading in the fee table. The left joins still return the fee if its
// member or item row is gone, with those texts null. True means the query ran, so the caller must
// check for an empty result.
bool ReadFeeReceiptRow(Connection& c, const QString& memberNumber, const QString& number, Recordset& rs) {
    return c.query(
        rs,
        QStringLiteral("SELECT r.\"缴费编号\", r.\"缴费时间\", m.\"姓名\" AS \"缴费会员\", r.\"交款人\", "
                       "r.\"收费员\", i.\"项目名称\", r.\"起始周期\", r.\"截止周期\", r.\"缴费金额\", "
                       "r.\"缴费说明\" FROM \"会员缴费记录表\" r LEFT JOIN \"会员信息表\" m ON m.\"会员编号\" = "
                       "r.\"缴费会员\" LEFT JOIN \"会员缴费项目表\" i ON i.\"项目编号\" = r.\"缴费项目\" "
                       "WHERE r.\"缴费编号\" = ? AND r.\"缴费会员\" = ?"),
        {number, memberNumber}, QStringLiteral("会员缴费记录表"));
}

}  // namespace lumetra
