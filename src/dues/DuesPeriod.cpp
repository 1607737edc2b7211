/*
 * Turns the texts of the period boxes into month counts and month lists, and stored month texts
 * into year, half-year and quarter labels. Both directions rest on the same two parsers, which
 * yield 0 for text that is no number. The functions keep no state apart from constant tables built
 * on first use.
 */
#include "dues/DuesPeriod.h"

namespace lumetra {

int DuesYearOf(const QString& yearText) {
    return yearText.left(4).toInt();
}

int DuesMonthOf(const QString& monthText) {
    QString t = monthText;
    if (t.endsWith(QStringLiteral("月"))) t.chop(1);
    return t.toInt();
}

int CountDuesMonths(const DuesPeriod& p) {
    // Both ends count: 2016年11月 to 2017年2月 is 1 × 12 + 2 − 11 + 1 = 4.
    return (DuesYearOf(p.endYear) - DuesYearOf(p.startYear)) * 12 + DuesMonthOf(p.endMonth) -
           DuesMonthOf(p.startMonth) + 1;
}

QStringList DuesMonthList(const DuesPeriod& p) {
    QStringList months;
    // A reversed range stops here, so the code below can rely on start not lying after end.
    if (CountDuesMonths(p) <= 0) return months;
    const int startYear = DuesYearOf(p.startYear), endYear = DuesYearOf(p.endYear);
    const int startMonth = DuesMonthOf(p.startMonth), endMonth = DuesMonthOf(p.endMonth);
    const auto add = [&months](const QString& year, int from, int to) {
        for (int m = from; m <= to; ++m) months << year + QString::number(m) + QStringLiteral("月");
    };
    if (startYear == endYear) {
        add(p.endYear, startMonth, endMonth);
        return months;
    }
    add(p.startYear, startMonth, 12);
    // Adjacent years give no pass here; 2015 to 2018 writes out 2016 and 2017.
    for (int y = startYear + 1; y < endYear; ++y) add(QString::number(y) + QStringLiteral("年"), 1, 12);
    add(p.endYear, 1, endMonth);
    return months;
}

QString YearTextOfMonth(const QString& monthText) {
    const qsizetype at = monthText.indexOf(QStringLiteral("年"));
    return at < 0 ? QString() : monthText.left(at + 1);
}

namespace {
int monthNumberOf(const QString& monthText) {
    // Without a "年" the year part is empty and the whole text is read as the month.
    return DuesMonthOf(monthText.mid(YearTextOfMonth(monthText).size()));
}
}  // namespace

QString HalfYearText(const QString& monthText) {
    return YearTextOfMonth(monthText) +
           (monthNumberOf(monthText) <= 6 ? QStringLiteral("上半年") : QStringLiteral("下半年"));
}

QString QuarterText(const QString& monthText) {
    static const QString names[] = {QStringLiteral("第一季度"), QStringLiteral("第二季度"), QStringLiteral("第三季度"),
                                    QStringLiteral("第四季度")};
    // Month 3 gives 5 / 3 = 1 and month 4 gives 6 / 3 = 2. The bounds keep the index inside the
    // table when the month is unreadable: 0 would give quarter 0.
    const int quarter = qBound(1, (monthNumberOf(monthText) + 2) / 3, 4);
    return YearTextOfMonth(monthText) + names[quarter - 1];
}

QStringList DuesYearItems(int currentYear, int from, int to) {
    QStringList items;
    for (int d = from; d <= to; ++d) items << QString::number(currentYear + d) + QStringLiteral("年");
    return items;
}

const QStringList& DuesMonthItems() {
    static const QStringList items = [] {
        QStringList l;
        for (int m = 1; m <= 12; ++m) l << QString::number(m) + QStringLiteral("月");
        return l;
    }();
    return items;
}

}  // namespace lumetra
