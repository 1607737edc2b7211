#pragma once

#include <QString>

class QWidget;

namespace lumetra {

class Connection;
class Report;

// The union's letterhead: the first row of 用户单位信息 (all empty without one).
struct UnitLetterhead {
    QString name;
    QString address;
    QString phone;
    QString fax;
    QString contact;
};
UnitLetterhead ReadUnitLetterhead(Connection& connection);

// Loads report/hygrkpmx.grf and fills it for the member: the eight particulars boxes (出生日期
// as the long date text, empty for the empty date), 单位名称, the photo from its bytes and the
// member's evaluations as detail rows. False with report.errorText().
bool buildMemberEvaluationReport(Report& report, Connection& connection, const QString& member);
// 打印考评报表: the member's evaluation report in a preview.
void PrintMemberEvaluationReport(const QString& member, QWidget* parent = nullptr);

// Loads report/zsb.grf and fills the letter of the member's review record: the eight
// parameters (发函时间 today), the stub and body from their HTML parts, the fourteen boxes.
// False when the template cannot be loaded or the record is not the member's.
bool buildPoliticalReviewLetter(Report& report, Connection& connection, const QString& member, const QString& number);
// 打印政审表: the letter in a preview, or "当前没有政审对象被选中，不能打印政审表！" when no record
// is selected or the selected one is gone.
void PrintPoliticalReviewLetter(const QString& member, const QString& number, QWidget* parent = nullptr);

}  // namespace lumetra
