/*
 * Turns the data of one transfer into a filled introduction letter. BuildTransferLetter loads the
 * template, sets the parameters that TransferLetterParameters lists, then fills the rich-text
 * parts and the number boxes. Today's date is passed in and serves only the age.
 */
#include "records/TransferLetter.h"

#include "platform/DateText.h"
#include "platform/report/Report.h"

namespace lumetra {

// Subtracts years and ignores month and day: born 2000-12-31, the age on 2024-01-01 is already 24.
// A date that is empty or cannot be converted gives an empty text instead of a number.
QString TransferLetterAge(const QVariant& birth, const QDate& today) {
    if (isEmptyDate(birth)) return {};
    const QDateTime born = toDateTime(birth);
    if (!born.isValid()) return {};
    return QString::number(today.year() - born.date().year());
}

// The names must match the parameters in the template, since the report is filled by name.
QList<QPair<QString, QString>> TransferLetterParameters(const TransferLetterData& d, const QDate& today) {
    return {
        {QStringLiteral("转出会员"), d.memberName},
        {QStringLiteral("当前身份"), d.identity},
        {QStringLiteral("身份证号"), d.idCard},
        {QStringLiteral("接收组织"), d.receiver},
        {QStringLiteral("转出组织"), d.fromName},
        {QStringLiteral("转出时间"), LongDateText(d.transferDate)},
        {QStringLiteral("性别"), d.sex},
        {QStringLiteral("民族"), d.ethnicity},
        {QStringLiteral("年龄"), TransferLetterAge(d.birth, today)},
        {QStringLiteral("会费交至月份"), d.duesPaidTo},
        {QStringLiteral("转出会员联系电话"), d.mobile},
        {QStringLiteral("转出组织地址"), d.address},
        {QStringLiteral("转出组织电话"), d.phone},
        {QStringLiteral("转出组织传真"), d.fax},
        {QStringLiteral("转出组织邮编"), d.postcode},
    };
}

bool BuildTransferLetter(Report& report, const TransferLetterData& data, const QDate& today) {
    // Nothing is set on the report when the template fails to load.
    if (!report.load(QStringLiteral("jsx.grf"))) return false;
    for (const auto& [name, value] : TransferLetterParameters(data, today)) report.setParameter(name, value);
    report.loadBoxRichText(QStringLiteral("介绍信存根"), QStringLiteral("介绍信存根.html"));
    report.loadBoxRichText(QStringLiteral("介绍信主体"), QStringLiteral("介绍信主体.html"));
    report.loadBoxRichText(QStringLiteral("介绍信回执联"), QStringLiteral("介绍信回执联.html"));
    const QString number = QStringLiteral("编号：") + data.number;
    // The same number goes into all three boxes; without a number they show just the prefix 编号：.
    for (const char* box : {"转出编号1", "转出编号2", "转出编号3"}) report.setBoxText(QString::fromUtf8(box), number);
    return true;
}

}  // namespace lumetra
