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
    return HighestRecordSequence(m_connection, m_table, stem, width, member);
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
