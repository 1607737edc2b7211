/*
 * Turns a member's evaluations and a political review record into filled report templates and
 * shows them in a preview. Each print function takes the shared connection, asks MemberPrintable,
 * lets its builder load and fill the template, then hands the report to ReportOutput. The builders
 * take the member's particulars from MemberTable and the sender's from ReadUnitLetterhead. A
 * missing member row leaves the texts drawn from it empty instead of stopping the build.
 */
#include "records/RecordPrints.h"

#include "core/ApplicationContext.h"
#include "members/MemberPrints.h"
#include "members/MemberTable.h"
#include "platform/Clock.h"
#include "platform/Connection.h"
#include "platform/DateText.h"
#include "platform/Recordset.h"
#include "platform/report/Report.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReportOutput.h"
#include "records/PoliticalReviewRecords.h"
#include "records/RecordStore.h"

namespace lumetra {

// A failed query and an empty table both give a struct with empty fields, so callers cannot tell
// them apart and print blanks. The query has no ORDER BY: with several rows, the engine decides
// which one comes first.
UnitLetterhead ReadUnitLetterhead(Connection& connection) {
    UnitLetterhead out;
    Recordset rs;
    if (!connection.query(rs,
                          QStringLiteral("SELECT \"单位名称\", \"所在地址\", \"联系电话\", \"传真号码\", \"联系人\" "
                                         "FROM \"用户单位信息\""),
                          {}, QStringLiteral("用户单位信息")))
        return out;
    rs.moveFirst();
    if (rs.eof()) return out;
    out.name = rs.text(QStringLiteral("单位名称"));
    out.address = rs.text(QStringLiteral("所在地址"));
    out.phone = rs.text(QStringLiteral("联系电话"));
    out.fax = rs.text(QStringLiteral("传真号码"));
    out.contact = rs.text(QStringLiteral("联系人"));
    return out;
}

// The result covers the loading of the template and the detail query only. A member without a row
// still gives a report with the number, empty particulars and whatever evaluations are stored
// under that number.
bool buildMemberEvaluationReport(Report& report, Connection& connection, const QString& member) {
    if (!report.load(QStringLiteral("hygrkpmx.grf"))) return false;
    const std::optional<MemberRecord> row = MemberTable(connection).read(member);
    const auto text = [&row](const char* column) {
        return row ? Recordset::valueText(row->value(QString::fromUtf8(column))) : QString();
    };
    report.setBoxText(QStringLiteral("会员编号"), member);
    report.setBoxText(QStringLiteral("会员姓名"), text("姓名"));
    report.setBoxText(QStringLiteral("身份证号"), text("身份证号"));
    // The identity's name wins when the member record has one; otherwise the stored column value
    // is printed.
    report.setBoxText(QStringLiteral("当前身份"),
                      row && !row->identityName.isEmpty() ? row->identityName : text("当前身份"));
    report.setBoxText(QStringLiteral("性别"), text("性别"));
    report.setBoxText(QStringLiteral("出生日期"),
                      row ? LongDateText(row->value(QStringLiteral("出生日期"))) : QString());
    report.setBoxText(QStringLiteral("工作单位"), text("工作单位"));
    report.setBoxText(QStringLiteral("工作岗位"), text("工作岗位"));
    report.setBoxText(QStringLiteral("单位名称"), ReadUnitLetterhead(connection).name);
    report.setBoxPictureBytes(QStringLiteral("照片"),
                              row ? row->value(QStringLiteral("照片")).toByteArray() : QByteArray());
    return report.setQuery(connection,
                           QStringLiteral("SELECT \"记录编号\", \"考评执行日期\", \"考评起始日期\", \"考评截止日期\", "
                                          "\"考评项目\", \"考评结果\", \"考评得分\" FROM \"会员考评记录表\" "
                                          "WHERE \"会员编号\" = ? ORDER BY \"记录编号\""),
                           {member});
}

void PrintMemberEvaluationReport(const QString& member, QWidget* parent) {
    Report report;
    Connection* c = appContext().sharedConnection;
    if (c && !MemberPrintable(parent, *c, member)) return;
    if (c) buildMemberEvaluationReport(report, *c, member);
    ReportOutput::preview(report, parent);
}

// The record is read before the template is loaded, so a number that is not this member's returns
// false with the report untouched. record() fills `review` with the columns of that kind's fields
// alone; a column used below that is no field there would print empty.
bool buildPoliticalReviewLetter(Report& report, Connection& connection, const QString& member, const QString& number) {
    RecordValues review;
    if (!RecordStore(connection, politicalReviewKind()).record(member, number, review)) return false;
    if (!report.load(QStringLiteral("zsb.grf"))) return false;
    const std::optional<MemberRecord> row = MemberTable(connection).read(member);
    const auto memberText = [&row](const char* column) {
        return row ? Recordset::valueText(row->value(QString::fromUtf8(column))) : QString();
    };
    const auto reviewText = [&review](const char* column) {
        return Recordset::valueText(review.value(QString::fromUtf8(column)));
    };
    const UnitLetterhead head = ReadUnitLetterhead(connection);
    // The letter carries the day it is built, so printing the same review again tomorrow changes
    // 发函时间.
    const QString today = LongDateText(Clock::today().startOfDay());

    // The member's name, the 政审对象 and their relation go out twice, as parameters here and as boxes
    // below; a new source for one of them has to be set in both places.
    report.setParameter(QStringLiteral("被考察人"), memberText("姓名"));
    report.setParameter(QStringLiteral("被考察人性别"), memberText("性别"));
    report.setParameter(QStringLiteral("被考察人身份证号"), memberText("身份证号"));
    report.setParameter(QStringLiteral("政审对象"), reviewText("政审对象"));
    report.setParameter(QStringLiteral("与被考察人关系"), reviewText("与被考察人关系"));
    report.setParameter(QStringLiteral("政审单位"), reviewText("政审单位"));
    report.setParameter(QStringLiteral("发函单位"), head.name);
    report.setParameter(QStringLiteral("发函时间"), today);

    bool parts = report.loadBoxRichText(QStringLiteral("政审函存根"), QStringLiteral("政审函存根.html"));
    // The call stands before `&& parts` so that the second part is loaded even when the first
    // failed. With the operands swapped, a failed stub would leave the body out as well.
    parts = report.loadBoxRichText(QStringLiteral("政审函主体"), QStringLiteral("政审函主体.html")) && parts;

    const QString numbered = QStringLiteral("编号：") + number;
    report.setBoxText(QStringLiteral("政审编号1"), numbered);
    report.setBoxText(QStringLiteral("政审编号2"), numbered);
    report.setBoxText(QStringLiteral("联系人"), head.contact);
    report.setBoxText(QStringLiteral("收件地址"), head.address);
    report.setBoxText(QStringLiteral("联系电话"), head.phone);
    report.setBoxText(QStringLiteral("传真号码"), head.fax);
    report.setBoxText(QStringLiteral("被考察人"), memberText("姓名"));
    report.setBoxText(QStringLiteral("政审对象"), reviewText("政审对象"));
    report.setBoxText(QStringLiteral("与被考察人关系"), reviewText("与被考察人关系"));
    // 性别 and 出生日期 from here on describe the 政审对象 and come from the review record; the member's own
    // 性别 went into the parameter 被考察人性别.
    report.setBoxText(QStringLiteral("政审对象性别"), reviewText("性别"));
    report.setBoxText(QStringLiteral("政审对象出生日期"), LongDateText(review.value(QStringLiteral("出生日期"))));
    report.setBoxText(QStringLiteral("文化程度"), reviewText("文化程度"));
    report.setBoxText(QStringLiteral("政治面貌"), reviewText("政治面貌"));
    report.setBoxText(QStringLiteral("现居住地"), reviewText("现居住地"));
    return parts;
}

void PrintPoliticalReviewLetter(const QString& member, const QString& number, QWidget* parent) {
    Connection* c = appContext().sharedConnection;
    RecordValues review;
    // An empty number, no connection and a record that cannot be read share one message. The order
    // matters: `!c` is tested before *c is used. `review` serves only this check, as the builder
    // reads the record again.
    if (number.isEmpty() || !c || !RecordStore(*c, politicalReviewKind()).record(member, number, review)) {
        prompter().information(parent, QStringLiteral("当前没有政审对象被选中，不能打印政审表！"));
        return;
    }
    if (!MemberPrintable(parent, *c, member)) return;
    Report report;
    buildPoliticalReviewLetter(report, *c, member, number);
    ReportOutput::preview(report, parent);
}

}  // namespace lumetra
