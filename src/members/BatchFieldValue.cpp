/*
 * Decides what the batch update may change and turns typed text into the value to store. The
 * column's name settles its kind: date, amount, plain number or text, and BatchFieldValue tests
 * them in that order after refusing columns not on the list. When a number is refused,
 * batchNumberRefusal looks at the same text again to choose the message.
 */
#include "members/BatchFieldValue.h"

#include "platform/ColumnCatalogue.h"
#include "platform/DateText.h"
#include "platform/Money.h"

namespace lumetra {

const QStringList& batchFieldColumns() {
    static const QStringList columns{
        QStringLiteral("政治面貌"),       QStringLiteral("籍贯"),         QStringLiteral("入学时间"),
        QStringLiteral("毕业时间"),       QStringLiteral("转出时间"),     QStringLiteral("参加工作时间"),
        QStringLiteral("到当前单位时间"), QStringLiteral("申请入会时间"), QStringLiteral("入会时间"),
        QStringLiteral("转入时间"),       QStringLiteral("工作单位"),     QStringLiteral("工作岗位"),
        QStringLiteral("职务"),           QStringLiteral("职称"),         QStringLiteral("月固定收入"),
        QStringLiteral("会费计算基数"),   QStringLiteral("会费计算比例"),
    };
    return columns;
}

bool isBatchDateColumn(const QString& column) {
    // The test is on the name alone, so a column added to the list with 时间 in its name is handled
    // as a date without further change.
    return column.contains(QStringLiteral("时间"));
}

bool isBatchNumberColumn(const QString& column) {
    return column == QStringLiteral("月固定收入") || column == QStringLiteral("会费计算基数") ||
           column == QStringLiteral("会费计算比例");
}

bool isBatchMoneyColumn(const QString& column) {
    // The catalogue decides which number columns are amounts; the check before it keeps amounts
    // that are not offered here out.
    return isBatchNumberColumn(column) && ColumnCatalogue::isMoneyColumn(QStringLiteral("会员信息表"), column);
}

QString batchNumberRefusal(const QString& column, const QString& text) {
    // A number outside what an amount may be is named as such; anything else is no number.
    bool number = false;
    // Works on a copy, since remove() changes the string in place. For 月固定收入, "1,000,000,000"
    // reads as a number and gets the message about bounds, while "abc" gets the general one.
    QString(text).remove(QLatin1Char(',')).trimmed().toDouble(&number);
    return isBatchMoneyColumn(column) && number ? moneyRefusal(column)
                                                : QStringLiteral("拟输入的新内容不是有效的数字，请重新录入！");
}

std::optional<QVariant> BatchFieldValue(const QString& column, const QString& text) {
    if (!batchFieldColumns().contains(column)) return std::nullopt;
    if (isBatchDateColumn(column)) {
        const TypedDate d = readTypedDate(text);
        // Only an unreadable date is refused; an empty text passes and is stored as the empty
        // date.
        if (d.state == TypedDate::State::Invalid) return std::nullopt;
        return QVariant(d.storedValue());
    }
    if (!isBatchNumberColumn(column)) return QVariant(text);
    if (isBatchMoneyColumn(column)) {
        const std::optional<Money> amount = readMoney(text);
        if (!amount) return std::nullopt;
        return amount->bound();
    }
    // The ratio is no amount and keeps its precision.
    const QString typed = text.trimmed();
    double number = 0;
    if (!typed.isEmpty()) {
        bool ok = false;
        // The input pattern also lets through a lone "-" or ".", which is refused here. Separators
        // are not removed for the ratio, so "1,000" is refused too.
        number = typed.toDouble(&ok);
        if (!ok) return std::nullopt;
    }
    return QVariant(number);
}

}  // namespace lumetra
