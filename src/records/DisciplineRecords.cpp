#include "records/DisciplineRecords.h"

#include "platform/Clock.h"
#include "platform/ColumnCatalogue.h"
#include "platform/Connection.h"
#include "platform/SqlDialect.h"

namespace lumetra {

const RecordKindSpec& disciplineKind() {
    static const RecordKindSpec spec = [] {
        RecordKindSpec s;
        s.table = QStringLiteral("违纪记录表");
        s.singleWindowName = QStringLiteral("DisciplineRecordWindow");
        s.batchWindowName = QStringLiteral("DisciplineBatchWindow");
        s.singleTitle = QStringLiteral("违纪记录管理");
        s.batchTitle = QStringLiteral("批量违纪记录");
        s.historyCaption = QStringLiteral("违纪记录");
        s.fields = {recordField("违纪时间", true, RecordPicker::Date, false),
                    recordField("违纪地点"),
                    recordField("违纪内容", true),
                    recordField("受罚情况"),
                    recordField("施罚单位", false, RecordPicker::UsedValues),
                    recordField("其他说明")};
        s.singleNumbering = {true, QStringLiteral("WJ"), 3};
        s.batchNumbering = {false, QStringLiteral("WJ"), 4};
        return s;
    }();
    return spec;
}

const SummaryKindSpec& disciplineSummary() {
    static const SummaryKindSpec spec = [] {
        SummaryKindSpec s;
        s.windowName = QStringLiteral("DisciplineSummaryWindow");
        s.title = QStringLiteral("会员违纪汇总管理");
        s.keywordColumns =
            MemberColumnsAmong({QStringLiteral("姓名"), QStringLiteral("身份证号"), QStringLiteral("性别"),
                                QStringLiteral("民族"), QStringLiteral("籍贯"), QStringLiteral("家庭住址"),
                                QStringLiteral("联系电话"), QStringLiteral("备用电话"), QStringLiteral("毕业学校")});
        // Only the member's date columns can bound a period.
        for (const QString& c : MemberColumnsAmong(
                 {QStringLiteral("出生日期"), QStringLiteral("发生日期"), QStringLiteral("申请入党时间"),
                  QStringLiteral("成为积极分子时间"), QStringLiteral("成为发展对象时间"),
                  QStringLiteral("成为预备党员时间"), QStringLiteral("入党时间"), QStringLiteral("所属党组织")}))
            if (ColumnCatalogue::kindOf(QStringLiteral("会员信息表"), c) == FieldKind::DateTime) s.dateColumns << c;
        s.dateColumn = QStringLiteral("出生日期");
        s.totals = QStringList{QStringLiteral("违纪次数")};
        s.build = BuildDisciplineSummaryQuery;
        return s;
    }();
    return spec;
}

BoundQuery BuildDisciplineSummaryQuery(const Connection& connection, const SummaryQueryInput& input) {
    BoundQuery out;
    const SqlDialect& d = connection.dialect();
    // An age from the empty date (1899 and earlier) stays empty.
    const QString age = QStringLiteral("CASE WHEN m.\"出生日期\" < ? THEN NULL ELSE %1 END AS \"年龄\"")
                            .arg(d.yearsBetween(QStringLiteral("m.\"出生日期\""), QStringLiteral("?")));
    out.params << connection.bindable(QDate(1900, 1, 1).startOfDay()) << connection.bindable(Clock::now());

    SummaryConditions members(connection);
    if (input.usesKeyword())
        members.keyword(QStringLiteral("m"), input.keywordColumn, disciplineSummary().keywordColumns,
                        input.keywordPattern, true);
    if (input.usesPeriod()) {
        if (disciplineSummary().dateColumns.contains(input.dateColumn))
            members.period(QStringLiteral("m.") + SqlDialect::quote(input.dateColumn), input.periodStart,
                           input.periodEnd);
        else
            members.add(QStringLiteral("1 = 0"));
    }
    members.add(QStringLiteral("m.\"在册状态\" = ?"), {QStringLiteral("在册")});
    members.identity(QStringLiteral("m"), input.identityName);
    out.params << members.params();

    out.sql = QStringLiteral(
                  "SELECT m.\"会员编号\" AS \"编号\", m.\"姓名\", m.\"性别\", m.\"出生日期\", %1, m.\"民族\", "
                  "m.\"工作单位\", m.\"当前身份\", d.\"违纪次数\" FROM \"会员信息表\" m JOIN (SELECT \"会员编号\", "
                  "COUNT(*) AS \"违纪次数\" FROM \"违纪记录表\" GROUP BY \"会员编号\") d ON d.\"会员编号\" = "
                  "m.\"会员编号\"%2")
                  .arg(age, members.where());
    return out;
}

}  // namespace lumetra
