#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

#include "core/ApplicationContext.h"  // BoundQuery
#include "platform/Connection.h"
#include "platform/Money.h"

namespace lumetra {

// The month of `today`: its first and its last day.
QDate firstDayOfMonth(const QDate& today);
QDate lastDayOfMonth(const QDate& today);

// The end of the month before the period, 23:59:59: the last day of the month before the end
// date's month, or 31 December of the year before when the period starts or ends in January.
QDateTime PreviousMonthEnd(const QDate& start, const QDate& end);

// Income less expense of every entry dated up to `until` and of every entry without a date (they
// count before all dated ones), summed on whole cents; nothing when the read fails.
std::optional<Money> FinanceBalanceUpTo(Connection& connection, const QDateTime& until);

// 单位名称 of the first row of 用户单位信息 in the finance file; `settingsUnitName` (the unit name
// set for the program) when the file holds no name.
QString FinanceUnitName(Connection& connection, const QString& settingsUnitName);

// "<unit>2016年3月财务报表" for the end date's year and month.
QString MonthlyReportTitle(const QString& unitName, const QDate& end);

// The period's entries in date order: 序号 (the entry's place in the order of entry over the
// whole table), 财务编号, 日期 (yyyy-MM-dd), 摘要, 收入, 支出 and 余额 as in the ledger.
BoundQuery MonthlyReportQuery(const QDate& start, const QDate& end);

}  // namespace lumetra
