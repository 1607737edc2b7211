#pragma once

#include <QString>
#include <QStringList>

namespace lumetra {

// A range of months as the period drop-downs show it: year texts ending in "年" ("2016年") and
// month texts "1月" … "12月".
struct DuesPeriod {
    QString startYear;
    QString startMonth;
    QString endYear;
    QString endMonth;

    // "2016年11月", "2017年2月": the texts as stored in 起始年月 and 截止年月.
    QString startText() const { return startYear + startMonth; }
    QString endText() const { return endYear + endMonth; }
};

// The integer of a year box's first four characters; of a month box's text without its final "月".
int DuesYearOf(const QString& yearText);
int DuesMonthOf(const QString& monthText);

// (end year − start year) × 12 + end month − start month + 1; zero or less when the end lies
// before the start.
int CountDuesMonths(const DuesPeriod& period);

// The year-month texts of the range in calendar order; the first and last year keep the texts
// of their boxes, the years between are written out. Empty when the range holds no month.
QStringList DuesMonthList(const DuesPeriod& period);

// "2016年" of "2016年3月"; "2016年上半年" / "2016年下半年"; "2016年第一季度" … "2016年第四季度".
QString YearTextOfMonth(const QString& monthText);
QString HalfYearText(const QString& monthText);
QString QuarterText(const QString& monthText);

// The year items of a period drop-down: each year from current + from to current + to, with "年".
QStringList DuesYearItems(int currentYear, int from, int to);
// "1月" … "12月".
const QStringList& DuesMonthItems();

}  // namespace lumetra
