/*
 * Works out the next record numbers from a stem and the highest number in use. next is
 * nextForMembers with one member, so both share the same two paths and the same m_error, which is
 * cleared at the start of each request and set when a read fails.
 */
#include "records/RecordNumberer.h"

#include <QHash>

#include "platform/Clock.h"
#include "platform/Connection.h"
#include "services/TextFormat.h"

namespace lumetra {

QString RecordNumberStem(const RecordNumbering& form, const QString& member, const QDate& today) {
    if (form.perMember) return member + form.letters;
    // Padding keeps the year at four characters, so the digits after it start at a fixed place:
    // letters ZW in 2024 give ZW2024.
    return form.letters + QString::number(today.year()).rightJustified(4, QLatin1Char('0'));
}

NumberSequence RecordNumberer::sequence(const RecordNumbering& form, const QString& member) const {
    return NumberSequence(m_connection, RecordNumberStem(form, member, Clock::today()), form.width,
                          {{m_table, QStringLiteral("记录编号"), form.perMember ? member : QString()}});
}

std::optional<QString> RecordNumberer::next(const RecordNumbering& form, const QString& member) const {
    const std::optional<QStringList> numbers = nextForMembers(form, {member});
    if (!numbers) return std::nullopt;
    return numbers->first();
}

std::optional<QStringList> RecordNumberer::nextForMembers(const RecordNumbering& form,
                                                          const QStringList& members) const {
    m_error.clear();
    // A yearly form numbers every member on from one read; a per-member form each member from
    // that member's own highest.
    if (!form.perMember) {
        NumberSequence numbers = sequence(form, QString());
        const std::optional<QStringList> block = numbers.next(int(members.size()));
        if (!block) m_error = numbers.error();
        return block;
    }
    QHash<QString, qint64> last;
    QStringList out;
    out.reserve(members.size());
    for (const QString& m : members) {
        NumberSequence numbers = sequence(form, m);
        auto it = last.find(m);
        // The highest number is read once per member. A member listed twice continues from the
        // count kept here, as a second read could return the same highest and repeat a number.
        if (it == last.end()) {
            const std::optional<qint64> highest = numbers.highest();
            if (!highest) {
                m_error = numbers.error();
                return std::nullopt;
            }
            it = last.insert(m, *highest);
        }
        // Passes the last number used and then raises it. For members A, B, A with highest 7 and
        // 2, the calls receive 7, 2 and 8.
        out << MakeSerialNumber(numbers.stem(), form.width, it.value()++);
    }
    return out;
}

}  // namespace lumetra
