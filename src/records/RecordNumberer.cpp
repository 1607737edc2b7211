#include "records/RecordNumberer.h"

#include <QHash>

#include "platform/Clock.h"
#include "platform/Connection.h"
#include "platform/SqlDialect.h"
#include "reference/MemberNumbering.h"
#include "services/TextFormat.h"

namespace lumetra {

QString RecordNumberStem(const RecordNumbering& form, const QString& member, const QDate& today) {
    if (form.perMember) return member + form.letters;
    return form.letters + QString::number(today.year()).rightJustified(4, QLatin1Char('0'));
}

std::optional<QString> RecordNumberer::next(const RecordNumbering& form, const QString& member) const {
    const std::optional<QStringList> numbers = nextForMembers(form, {member});
    if (!numbers) return std::nullopt;
    return numbers->first();
}

std::optional<qint64> RecordNumberer::highest(const QString& stem, int width, const QString& member) const {
    // The stem's numbers lie in one range of the key's index: its top and greatest length tell
    // the numeric maximum, unless odd numbers in it make the whole range worth reading.
    QString where = QStringLiteral(" FROM %1 WHERE %2 >= ? AND %2 < ?")
                        .arg(SqlDialect::quote(m_table), SqlDialect::quote(QStringLiteral("记录编号")));
    QVariantList params{stem + QLatin1Char('0'), stem + QLatin1Char(':')};
    if (!member.isNull()) {
        where += QStringLiteral(" AND %1 = ?").arg(SqlDialect::quote(QStringLiteral("会员编号")));
        params << member;
    }
    Recordset rs;
    if (!m_connection.query(rs, QStringLiteral("SELECT max(\"记录编号\"), max(length(\"记录编号\"))") + where, params))
        return std::nullopt;
    rs.moveFirst();
    const QString top = rs.value(0).toString();
    qint64 value = 0;
    if (top.isEmpty() || TopIsNumericMaximum(top, rs.value(1).toLongLong(), stem, width, value)) return value;
    if (!m_connection.query(rs, QStringLiteral("SELECT \"记录编号\"") + where, params)) return std::nullopt;
    QStringList numbers;
    numbers.reserve(rs.recordCount());
    for (const QList<QVariant>& row : rs.rows()) numbers << row.value(0).toString();
    return HighestSequence(numbers, stem, width);
}

std::optional<QStringList> RecordNumberer::nextForMembers(const RecordNumbering& form,
                                                          const QStringList& members) const {
    const QDate today = Clock::today();
    QStringList out;
    if (!form.perMember || members.size() == 1) {
        const QString stem = RecordNumberStem(form, members.value(0), today);
        std::optional<qint64> last = highest(stem, form.width, form.perMember ? members.first() : QString());
        if (!last) return std::nullopt;
        for (qsizetype i = 0; i < members.size(); ++i) out << MakeSerialNumber(stem, form.width, (*last)++);
        return out;
    }
    const QString number = SqlDialect::quote(QStringLiteral("记录编号"));
    const QString member = SqlDialect::quote(QStringLiteral("会员编号"));
    Recordset rs;
    // Each member's own numbers, read in one query.
    if (!m_connection.query(rs, QStringLiteral("SELECT %1, %2 FROM %3").arg(member, number, SqlDialect::quote(m_table)),
                            {}, m_table))
        return std::nullopt;
    QHash<QString, QStringList> byMember;
    for (const QList<QVariant>& row : rs.rows()) byMember[row.value(0).toString()] << row.value(1).toString();
    QHash<QString, qint64> last;
    for (const QString& m : members) {
        const QString stem = RecordNumberStem(form, m, today);
        auto it = last.find(m);
        if (it == last.end()) it = last.insert(m, HighestSequence(byMember.value(m), stem, form.width));
        out << MakeSerialNumber(stem, form.width, it.value()++);
    }
    return out;
}

}  // namespace lumetra
