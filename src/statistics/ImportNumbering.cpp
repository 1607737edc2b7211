/*
 * Hands out numbers for imported rows, one per call to next. The constructor settles whether they
 * are member numbers or the table's record numbers, looking up the record form only in the second
 * case. The highest stored number of a stem is read when that stem is first needed; after that a
 * counter in the object is advanced, so one object has to serve the whole run.
 */
#include "statistics/ImportNumbering.h"

#include <optional>

#include "core/ApplicationContext.h"
#include "platform/Clock.h"
#include "platform/Connection.h"
#include "reference/MemberNumbering.h"
#include "services/TextFormat.h"

namespace lumetra {

bool importRecordNumbering(const QString& table, bool& perMember, QString& letters, int& width) {
    struct Form {
        const char* table;
        bool perMember;
        const char* letters;
        int width;
    };
    static const Form forms[] = {
        {"会员简历表", true, "JL", 2},      {"会员任职记录表", false, "ZW", 4}, {"家庭成员表", true, "CY", 2},
        {"考勤记录表", false, "KQ", 4},     {"培训记录表", false, "PX", 4},     {"违纪记录表", true, "WJ", 3},
        {"会员奖惩记录表", false, "JC", 4}, {"会员考评记录表", false, "KP", 4}, {"会员慰问记录表", true, "WW", 3},
        {"会员考察记录表", false, "KC", 4},
    };
    for (const Form& f : forms)
        if (table == QString::fromUtf8(f.table)) {
            perMember = f.perMember;
            letters = QString::fromUtf8(f.letters);
            width = f.width;
            return true;
        }
    return false;
}

ImportNumbering::ImportNumbering(Connection& connection, const QString& table, bool memberNumbers)
    : m_c(connection), m_table(table), m_memberNumbers(memberNumbers) {
    if (!memberNumbers) m_recordNumbers = importRecordNumbering(table, m_perMember, m_letters, m_width);
}

bool ImportNumbering::next(const QString& member, QString& number) {
    if (m_memberNumbers) {
        ApplicationContext& ctx = appContext();
        // -1 means the stored highest has not been read yet. A failed read leaves it at -1, so a
        // later call tries again.
        if (m_memberLast < 0) {
            LoadNumberingRule(m_c, QStringLiteral("会员编号"));
            NumberSequence numbers =
                MemberNumbers(m_c, ctx.numberingPrefix, ctx.numberingDatePart, ctx.numberingDigits);
            const std::optional<qint64> highest = numbers.highest();
            if (!highest) return false;
            m_memberStem = numbers.stem();
            m_memberLast = *highest;
        }
        number = MakeSerialNumber(m_memberStem, ctx.numberingDigits, m_memberLast++);
        return true;
    }
    if (!m_recordNumbers) return false;
    // Member 0012 in 家庭成员表 gives the stem 0012CY; 考勤记录表 in 2024 gives KQ2024.
    const QString stem =
        m_perMember ? member + m_letters : m_letters + QString::number(Clock::today().year()).rightJustified(4, '0');
    auto it = m_recordLast.find(stem);
    if (it == m_recordLast.end()) {
        const std::optional<qint64> last =
            NumberSequence(m_c, stem, m_width,
                           {{m_table, QStringLiteral("记录编号"), m_perMember ? member : QString()}})
                .highest();
        if (!last) return false;
        it = m_recordLast.insert(stem, *last);
    }
    // The counter goes in before it is advanced: with a stored highest of 7, the first call passes
    // 7 and the second 8.
    number = MakeSerialNumber(stem, m_width, it.value()++);
    return true;
}

}  // namespace lumetra
