#pragma once

#include <QDate>
#include <QString>

#include "core/MemberListFilter.h"
#include "members/MemberHubActions.h"
#include "platform/SqlDialect.h"

class QWidget;

namespace lumetra {

class Connection;
class Report;

// The hub's last list (its filter) with the badge columns 会员编号, 姓名, 所属工会, 照片 and
// no 管理人: exactly the hub's rows in its order.
BoundQuery memberBadgeQuery(const MemberListFilter& filter, const SqlDialect& dialect, const QDate& today);
// Loads report/hyz.grf into report and gives it the badge rows; false with report.errorText().
bool buildMemberBadges(Report& report, Connection& connection, const MemberListFilter& filter, const QDate& today);
// 打印会员证牌: one badge per member of the hub's last list, in a preview.
void PrintMemberBadges(QWidget* parent = nullptr);

// The résumé text of a member: one line per row of 会员简历表 by 起始日期 and 记录编号,
// "起始日期至截止日期，所在单位，经历内容" (dates as long date text, the empty date empty),
// lines joined by CR LF.
QString memberResumeText(Connection& connection, const QString& memberNumber, QString* error = nullptr);
// Loads report/hyxxb.grf into report and fills it for the member: the 42 parameters, the photo
// from its bytes, 页脚落款单位 and the family grid. A member without a row gives empty
// parameters (0 for the two incomes). False with report.errorText().
bool buildPersonalInfoSheet(Report& report, Connection& connection, const QString& memberNumber,
                            const QString& unitName);
// Whether a print or letter for the member may go ahead: he has a row and is not in the recycle
// bin; otherwise the operator is told he was deleted at another workstation.
bool MemberPrintable(QWidget* parent, Connection& connection, const QString& memberNumber);

// 个人信息表 for that member, in a preview.
void PrintPersonalInfoSheet(const QString& memberNumber, QWidget* parent = nullptr);

// The hub's 打印会员证牌, 个人信息表, 打印会员名册 and 表项配置.
void registerMemberPrintHubOpeners(HubOpenerTable& openers);

}  // namespace lumetra
