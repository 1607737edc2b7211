/*
 * Reads and writes dues payments, each a header row in 收费登记表 with one row for each month in 收费明细表,
 * and writes the presets of months to be paid. The reading functions run single statements and
 * leave the result to the windows. Saving, deleting and generating presets each run inside a
 * WriteUnit, whose callback checks the state under its locks before it changes anything, and
 * returns a failed result to have the whole unit undone. Amounts are compared and multiplied as
 * Money, and a header's total is summed by the database when months are removed.
 */
#include "dues/DuesPayments.h"

#include <QHash>
#include <optional>

#include "members/DuesPresetSet.h"
#include "members/IdentityShown.h"
#include "platform/BulkStatements.h"
#include "platform/Recordset.h"
#include "reference/MemberNumbering.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {

// Gives one mark for each value of an IN list: 3 gives "?, ?, ?", and 0 gives an empty string.
QString placeholders(qsizetype n) {
    QStringList marks;
    marks.reserve(n);
    for (qsizetype i = 0; i < n; ++i) marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

ExecResult failed(const QString& error) {
    ExecResult r;
    r.error = error;
    return r;
}

// Collects which of the given months the member has already paid. The return value tells only
// whether the read worked; the answer is in paid, which is emptied first, so a failed read never
// leaves months of an earlier call in it.
bool paidMonths(Connection& c, const QString& member, const QStringList& months, QStringList& paid) {
    paid.clear();
    // An empty IN list is not valid standard SQL, and no months asked means none paid.
    if (months.isEmpty()) return true;
    // The member comes first because its mark stands before those of the months in the statement.
    QVariantList params{member};
    for (const QString& m : months) params << m;
    Recordset rs;
    if (!c.query(rs,
                 QStringLiteral("SELECT DISTINCT \"缴费年月\" FROM \"收费明细表\" WHERE \"人员编号\" = ? AND "
                                "\"缴费年月\" IN (%1)")
                     .arg(placeholders(months.size())),
                 params, QStringLiteral("收费明细表")))
        return false;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) paid << rs.text(QStringLiteral("缴费年月"));
    return true;
}

}  // namespace

// Numbers run by year, as the year is part of the prefix: 2024 gives ZZ2024. They are looked up in
// 总账编号 of the header table, so whoever takes one to insert should hold that table, as
// SaveDuesPayment does.
NumberSequence PaymentNumbers(Connection& connection, int year) {
    return NumberSequence(connection, QStringLiteral("ZZ") + QString::number(year), 2,
                          {{QStringLiteral("收费登记表"), QStringLiteral("总账编号"), QString()}});
}

// An empty string means that no number could be worked out.
QString NextPaymentNumber(Connection& connection, int year) {
    const std::optional<QStringList> next = PaymentNumbers(connection, year).next();
    return next ? next->first() : QString();
}

// Position 3 gives the payment number followed by MX03. The leading zero keeps text order equal to
// month order up to 99, which matters because the months are read back sorted by this number.
QString PaymentDetailNumber(const QString& paymentNumber, int position) {
    return paymentNumber + QStringLiteral("MX") + QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
}

// A failed read gives an empty list just as no paid months do. SaveDuesPayment has to tell the two
// apart, so it uses paidMonths directly.
QStringList PaidMonths(Connection& connection, const QString& memberNumber, const QStringList& months) {
    QStringList paid;
    paidMonths(connection, memberNumber, months, paid);
    return paid;
}

// Writes the header and its months as one unit: either all of them are stored or nothing is. The
// result carries a number only when the outcome is Saved. The months must be those of p.period and
// match p.monthCount, since the header takes the period and the count while the details take the
// list.
PaymentSaveResult SaveDuesPayment(Connection& c, const DuesPaymentInput& p, const QStringList& months, int savingYear) {
    PaymentSaveResult result;
    // Amounts out of bounds are turned away before any lock is taken.
    if (!p.monthly.inBounds() || !p.total.inBounds()) {
        result.error = moneyBoundsError();
        return result;
    }
    QStringList paid;
    // The header table's lock keeps the months check, the number and the inserts together.
    const WriteResult written =
        WriteUnit(c)
            .members({p.memberNumber})
            .tables({QStringLiteral("收费登记表")})
            .run([&](const WriteUnit::Held&) -> WriteResult {
                if (!paidMonths(c, p.memberNumber, months, paid)) return failed(c.lastError());
                // One paid month is enough to refuse the whole payment. The outcome is set from
                // inside the callback, and the failed result makes the unit end without writing.
                // Its text goes no further, because a duplicate returns below before the error is
                // copied.
                if (!paid.isEmpty()) {
                    result.outcome = PaymentSaveOutcome::Duplicate;
                    return failed(QStringLiteral("month paid"));
                }
                // Taken under the header table's lock, so two workstations saving at once cannot
                // both insert the same number.
                NumberSequence numbers = PaymentNumbers(c, savingYear);
                const std::optional<QString> taken = numbers.take();
                if (!taken) return failed(numbers.error());
                const QString& number = *taken;
                // What the member owes by their own monthly dues, written to each month as 应缴金额.
                // 实缴金额 beside it is the amount entered for this payment, so the two can differ.
                const QVariant owed = p.memberMonthlyDues.bound();
                ExecResult r = requireRows(
                    c.execute(QStringLiteral(
                                  "INSERT INTO \"收费登记表\" (\"总账编号\", \"人员编号\", \"发生时间\", \"起始年月\", "
                                  "\"截止年月\", \"缴费月数\", \"月缴金额\", \"合计金额\", \"收款人\", \"备注\") "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                              {number, p.memberNumber, p.occurredAt, p.period.startText(), p.period.endText(),
                               p.monthCount, p.monthly.bound(), p.total.bound(), p.collector, p.remark}));
                if (!r) return r;
                QList<QVariantList> rows;
                rows.reserve(months.size());
                // Positions count from 1, so a payment of three months gets details MX01 to MX03
                // in the order of the list. Year, half-year and quarter are derived from each
                // month's text and stored with it.
                for (int j = 0; j < months.size(); ++j) {
                    const QString& m = months.at(j);
                    rows << QVariantList{PaymentDetailNumber(number, j + 1),
                                         number,
                                         p.memberNumber,
                                         p.occurredAt,
                                         p.memberName,
                                         YearTextOfMonth(m),
                                         HalfYearText(m),
                                         QuarterText(m),
                                         m,
                                         owed,
                                         p.monthly.bound(),
                                         p.collector};
                }
                r = c.executeEach(
                    QStringLiteral(
                        "INSERT INTO \"收费明细表\" (\"明细编号\", \"总账编号\", \"人员编号\", \"发生时间\", "
                        "\"姓名\", \"年度\", \"半年\", \"季度\", \"缴费年月\", \"应缴金额\", \"实缴金额\", "
                        "\"收款人\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    rows);
                if (r) result.number = number;
                return r;
            });
    if (written) {
        result.outcome = PaymentSaveOutcome::Saved;
        return result;
    }
    // The callback may have set the number before the unit failed as a whole, and a number that
    // was not stored must not reach the caller.
    result.number.clear();
    if (result.outcome == PaymentSaveOutcome::Duplicate) return result;
    result.error = written.error;
    result.vanished = written.vanished;
    if (!result.vanished.isEmpty()) return result;
    // Rolled back. A month that another workstation paid meanwhile fails the insert on the
    // one-payment-per-month key: that is the duplicate, not a fault.
    if (paidMonths(c, p.memberNumber, months, paid) && !paid.isEmpty()) result.outcome = PaymentSaveOutcome::Duplicate;
    return result;
}

// Both a failed read and an unknown member return the defaults with found still false; callers
// that need to know must test found.
DuesMember ReadDuesMember(Connection& connection, const QString& memberNumber) {
    DuesMember m;
    Recordset rs;
    if (!connection.query(
            rs,
            QStringLiteral("SELECT \"姓名\", %1 AS \"当前身份\", \"每月应缴会费\", \"会费计算基数\", \"会费计算比例\" "
                           "FROM \"会员信息表\" WHERE \"会员编号\" = ?")
                .arg(identityShownSql(QStringLiteral("\"会员信息表\".\"当前身份\""))),
            {memberNumber}, QStringLiteral("会员信息表")))
        return m;
    rs.moveFirst();
    if (rs.eof()) return m;
    m.found = true;
    m.name = rs.text(QStringLiteral("姓名"));
    m.identity = rs.text(QStringLiteral("当前身份"));
    m.monthlyDues = rs.money(QStringLiteral("每月应缴会费"));
    m.base = rs.money(QStringLiteral("会费计算基数"));
    m.rate = rs.real(QStringLiteral("会费计算比例"));
    return m;
}

// Finds the header by payment number alone, without the member. The return value says only that
// the query ran; a payment that does not exist gives true and no rows.
bool ReadPaymentHeader(Connection& connection, const QString& paymentNumber, Recordset& rs) {
    return connection.query(
        rs,
        QStringLiteral("SELECT \"发生时间\", \"起始年月\", \"截止年月\", \"缴费月数\", \"月缴金额\", \"合计金额\", "
                       "\"收款人\", \"备注\" FROM \"收费登记表\" WHERE \"总账编号\" = ?"),
        {paymentNumber}, QStringLiteral("收费登记表"));
}

// The order of the selected columns matters to the history window, which reads the detail number
// and the paid amount by column position.
bool ReadPaymentDetails(Connection& connection, const QString& paymentNumber, Recordset& rs) {
    return connection.query(rs,
                            QStringLiteral("SELECT \"明细编号\", \"缴费年月\", \"应缴金额\", \"实缴金额\" FROM "
                                           "\"收费明细表\" WHERE \"总账编号\" = ? ORDER BY \"明细编号\""),
                            {paymentNumber}, QStringLiteral("收费明细表"));
}

// Both numbers must match, so a payment number that now belongs to another member is not found. A
// failed read and a missing payment both come back as nullopt.
std::optional<StoredPayment> ReadStoredPayment(Connection& connection, const QString& memberNumber,
                                               const QString& paymentNumber) {
    // Header and months in one statement, so the receipt never joins a header to months read
    // after another workstation changed them.
    Recordset rs;
    if (!connection.query(
            rs,
            QStringLiteral("SELECT h.\"发生时间\", h.\"起始年月\", h.\"截止年月\", h.\"合计金额\", h.\"收款人\", "
                           "m.\"姓名\", d.\"缴费年月\", d.\"实缴金额\" FROM \"收费登记表\" h "
                           "LEFT JOIN \"会员信息表\" m ON m.\"会员编号\" = h.\"人员编号\" "
                           "LEFT JOIN \"收费明细表\" d ON d.\"总账编号\" = h.\"总账编号\" "
                           "WHERE h.\"总账编号\" = ? AND h.\"人员编号\" = ? ORDER BY d.\"明细编号\""),
            {paymentNumber, memberNumber}, QStringLiteral("收费登记表")))
        return std::nullopt;
    rs.moveFirst();
    // The joins are left joins, so a stored payment gives at least one row even when its member or
    // all its months are gone. No row at all therefore means no payment.
    if (rs.eof()) return std::nullopt;
    StoredPayment p;
    p.number = paymentNumber;
    // The header fields repeat on every joined row, so they are taken once from the first.
    p.payerName = rs.text(QStringLiteral("姓名"));
    p.occurredAt = rs.dateTime(QStringLiteral("发生时间"));
    p.startMonth = rs.text(QStringLiteral("起始年月"));
    p.endMonth = rs.text(QStringLiteral("截止年月"));
    p.total = rs.money(QStringLiteral("合计金额"));
    p.collector = rs.text(QStringLiteral("收款人"));
    QList<QList<QVariant>> months;
    // Goes on from the first row, which already holds the first month. A payment without months
    // gives one row with a null month, which is skipped and leaves the list empty.
    for (; !rs.eof(); rs.moveNext())
        if (!rs.isNull(QStringLiteral("缴费年月")))
            months << QList<QVariant>{rs.text(QStringLiteral("缴费年月")),
                                      rs.money(QStringLiteral("实缴金额")).bound()};
    // The months become a small recordset of their own, with the same two column names and no tie
    // to the query. The kinds must follow the order in which the loop puts the values.
    p.months.reset({QStringLiteral("缴费年月"), QStringLiteral("实缴金额")}, {FieldKind::Text, FieldKind::Real},
                   std::move(months));
    return p;
}

// Oldest payment first, so the last item is the latest; the history window falls back on that one.
// The payment number settles the order of payments with the same time.
bool ReadPaymentList(Connection& connection, const QString& memberNumber, QList<PaymentListItem>& items) {
    items.clear();
    Recordset rs;
    if (!connection.query(rs,
                          QStringLiteral("SELECT \"总账编号\", \"起始年月\", \"截止年月\" FROM \"收费登记表\" "
                                         "WHERE \"人员编号\" = ? ORDER BY \"发生时间\", %1")
                              .arg(SqlDialect::sequenceOrder(QStringLiteral("\"总账编号\""))),
                          {memberNumber}, QStringLiteral("收费登记表")))
        return false;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        items << PaymentListItem{rs.text(QStringLiteral("总账编号")), rs.text(QStringLiteral("起始年月")),
                                 rs.text(QStringLiteral("截止年月"))};
    return true;
}

namespace {
// Holds the member's payment row until the transaction ends (on the server locked; the embedded
// file's write lock holds it already). Nothing when it is stored; otherwise what a removal ends
// with: the failed read, or no failure for a payment removed elsewhere (also when its number has
// since gone to another member's payment).
std::optional<WriteResult> unlessPaymentStored(Connection& c, const QString& memberNumber,
                                               const QString& paymentNumber) {
    QString sql = QStringLiteral("SELECT 1 FROM \"收费登记表\" WHERE \"人员编号\" = ? AND \"总账编号\" = ?");
    // Locks the row found, so no other transaction can change or delete the payment between this
    // check and the deletes that follow.
    if (c.engine() == Engine::Server) sql += QStringLiteral(" FOR UPDATE");
    Recordset rs;
    if (!c.query(rs, sql, {memberNumber, paymentNumber})) return ExecResult{false, 0, c.lastError()};
    // Success with zero rows changed: the caller ends its unit with this and reports no failure.
    if (rs.recordCount() == 0) return ExecResult{true, 0, {}};
    return std::nullopt;
}
}  // namespace

ExecResult DeletePayment(Connection& c, const QString& memberNumber, const QString& paymentNumber) {
    // A removal leaves nothing that needs its member, so no member row is held: a payment removed
    // meanwhile, with its member or alone, is found missing, which is no failure.
    return WriteUnit(c).run([&](const WriteUnit::Held&) -> WriteResult {
        if (std::optional<WriteResult> ended = unlessPaymentStored(c, memberNumber, paymentNumber)) return *ended;
        // Needs no member condition, as the check above has just shown that the payment is this
        // member's and holds it. The number of rows is not tested either, because a payment may
        // have no months left.
        ExecResult r = c.execute(QStringLiteral("DELETE FROM \"收费明细表\" WHERE \"总账编号\" = ?"), {paymentNumber});
        if (!r) return r;
        // The header must still be there after the check, so unlike the months its delete goes
        // through requireRows.
        return requireRows(
            c.execute(QStringLiteral("DELETE FROM \"收费登记表\" WHERE \"人员编号\" = ? AND \"总账编号\" = ?"),
                      {memberNumber, paymentNumber}));
    });
}

ExecResult DeletePaymentDetails(Connection& c, const QString& memberNumber, const QString& paymentNumber,
                                const QStringList& detailNumbers) {
    // Unlike a whole removal this holds the member's row too, since the header stays and is
    // written again.
    return WriteUnit(c).members({memberNumber}).run([&](const WriteUnit::Held&) -> WriteResult {
        // Months of a payment removed meanwhile are gone with it: nothing to remove.
        if (std::optional<WriteResult> ended = unlessPaymentStored(c, memberNumber, paymentNumber)) return *ended;
        // A month removed meanwhile is already gone: the others go all the same.
        QList<QVariantList> rows;
        // Each detail number is paired with the payment number, so one that belongs to another
        // payment removes nothing.
        for (const QString& d : detailNumbers) rows << QVariantList{d, paymentNumber};
        ExecResult r =
            c.executeEach(QStringLiteral("DELETE FROM \"收费明细表\" WHERE \"明细编号\" = ? AND \"总账编号\" = ?"),
                          rows, RowsChanged::Any);
        if (!r) return r;
        // Goes after the ORDER BY of the two month lookups, so each gives one value: the first
        // month left and, in descending order, the last.
        const QString limit = c.dialect().limitClause(1);
        const QString months = QStringLiteral("FROM \"收费明细表\" WHERE \"总账编号\" = ?");
        // The total is summed on whole cents, in the database, from the months left.
        r = requireRows(
            c.execute(QStringLiteral("UPDATE \"收费登记表\" SET "
                                     "\"合计金额\" = (SELECT %3 %1), "
                                     "\"缴费月数\" = (SELECT COUNT(*) %1), "
                                     "\"起始年月\" = (SELECT \"缴费年月\" %1 ORDER BY \"明细编号\"%2), "
                                     "\"截止年月\" = (SELECT \"缴费年月\" %1 ORDER BY \"明细编号\" DESC%2) "
                                     "WHERE \"人员编号\" = ? AND \"总账编号\" = ?")
                          .arg(months, limit, SqlDialect::amountSum(QStringLiteral("\"实缴金额\""))),
                      {paymentNumber, paymentNumber, paymentNumber, paymentNumber, memberNumber, paymentNumber}));
        return r;
    });
}

DuesPresetResult GenerateDuesPresets(Connection& c, const QString& operatorName, const QStringList& memberNumbers,
                                     const DuesPeriod& period, int monthCount) {
    // The table is held as well: two runs of one operator at once then replace each other's set
    // rather than both insert. The ticked members' monthly dues come back with their hold.
    const QString table = QStringLiteral("会费预交信息表");
    const QString monthlyDues = QStringLiteral("每月应缴会费");
    DuesPresetResult result;
    WriteUnit unit(c);
    // Each held row gives the member number in column 0 and the monthly dues asked for here in
    // column 1; the loop below relies on that order.
    unit.members(memberNumbers).readHeld({monthlyDues}).tables({table});
    // Only the WriteResult part is assigned. Assigning a whole new result would wipe the refusal
    // that the callback may have set.
    static_cast<WriteResult&>(result) = unit.run([&](const WriteUnit::Held&) -> WriteResult {
        QHash<QString, std::optional<Money>> dues;
        const Recordset& held = unit.heldRows();
        for (int row = 0; row < held.recordCount(); ++row)
            dues.insert(Recordset::valueText(held.valueAt(row, 0)), Money::fromBound(held.valueAt(row, 1)));
        // Each amount to the cent here, refused naming the member when it is none (not a finite
        // number) or out of bounds; the statement writes it as its cents over a hundred, the real
        // the amount binds as.
        QStringList monthlyCents, totalCents;
        monthlyCents.reserve(memberNumbers.size());
        totalCents.reserve(memberNumbers.size());
        for (const QString& n : memberNumbers) {
            // A member without a held row gives an empty optional here and is refused like one
            // whose dues are no amount.
            const std::optional<Money> monthly = dues.value(n);
            if (!monthly || !monthly->inBounds() || !(*monthly * monthCount).inBounds()) {
                // The first member refused ends the run, before the operator's old set is deleted.
                result.refusal = moneyRefusal(QStringLiteral("会员“%1”的%2").arg(n, monthlyDues));
                return failed(moneyBoundsError());
            }
            // Dues of 12.50 over 3 months go in as 1250 and 3750 cents, and the statement divides
            // them back to 12.5 and 37.5.
            monthlyCents << QString::number(monthly->cents());
            totalCents << QString::number((*monthly * monthCount).cents());
        }
        // The operator's former set goes first, so a new run replaces it. If the insert fails, the
        // unit undoes this delete as well and the former set remains.
        ExecResult r = c.execute(
            QStringLiteral("DELETE FROM \"会费预交信息表\" WHERE %1").arg(duesPresetSetCondition()), {operatorName});
        if (!r) return r;
        // One statement writes every preset, in list order; every one must be written.
        const QString amount = QStringLiteral("CAST(%1 AS DOUBLE PRECISION) / 100");
        return BulkStatements(c).insertEach(
            table, {QStringLiteral("会员编号"), QStringLiteral("月缴标准"), QStringLiteral("应缴会费")},
            {memberNumbers, monthlyCents, totalCents},
            {QStringLiteral("起始年月"), QStringLiteral("截止年月"), QStringLiteral("缴费月数"),
             QStringLiteral("操作员")},
            {period.startText(), period.endText(), monthCount, operatorName}, {QString(), amount, amount});
    });
    return result;
}

}  // namespace lumetra
