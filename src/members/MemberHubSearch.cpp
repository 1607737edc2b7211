/*
 * Keeps the table of search buttons and checks the operator's input for one of them. The query
 * mode picks the checks, and in keyword mode the number of conditions does; the first check that
 * fails supplies the message.
 */
#include "members/MemberHubSearch.h"

namespace lumetra {

const QList<HubSearch>& hubSearches() {
    static const QList<HubSearch> searches{
        {QStringLiteral("按钮_查询"), QStringLiteral("关键词查询"), 1, 1},
        {QStringLiteral("按钮_双组合查询"), QStringLiteral("双组合查询"), 1, 2},
        {QStringLiteral("按钮_三组合查询"), QStringLiteral("三组合查询"), 1, 3},
        {QStringLiteral("按钮_时段查询"), QStringLiteral("时段查询"), 2, 0},
        {QStringLiteral("按钮_时段和关键词组合查询"), QStringLiteral("时段和关键词组合查询"), 3, 1},
    };
    return searches;
}

QString hubSearchRefusal(const HubSearch& search, const HubSearchInput& in) {
    const QString noKeyword = QStringLiteral("请输入要查询的关键词！");
    const QString noPeriod = QStringLiteral("请选择好起始日期、截止日期！");
    const bool periodMissing = in.periodStart.isEmpty() || in.periodEnd.isEmpty();
    if (search.queryMode == 2) return periodMissing ? noPeriod : QString();
    // The keyword is asked for before the period, so with both missing the keyword message comes
    // up.
    if (search.queryMode == 3) {
        if (in.keywords[0].isEmpty()) return noKeyword;
        return periodMissing ? noPeriod : QString();
    }
    switch (search.keywordCount) {
        case 1:
            return in.keywords[0].isEmpty() ? noKeyword : QString();
        case 2:
            if (in.fields[0] == in.fields[1]) return QStringLiteral("第一条件和条二条件查询字段不能相同！");
            return in.keywords[0].isEmpty() ? QStringLiteral("第一条件关键词必须填写！") : QString();
        // The three fields must differ pair by pair: 姓名, 政治面貌, 姓名 passes two comparisons and is
        // stopped by the last. The third keyword may stay empty.
        default:
            if (in.fields[0] == in.fields[1]) return QStringLiteral("第一条件和第二条件查询字段不能相同！");
            if (in.fields[1] == in.fields[2]) return QStringLiteral("第二条件和第三条件查询字段不能相同！");
            if (in.fields[0] == in.fields[2]) return QStringLiteral("第一条件和第三条件查询字段不能相同！");
            return in.keywords[0].isEmpty() || in.keywords[1].isEmpty()
                       ? QStringLiteral("第一  和 第二 条件关键词必须填写！")
                       : QString();
    }
}

}  // namespace lumetra
