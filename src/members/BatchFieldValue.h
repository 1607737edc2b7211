#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace lumetra {

// The columns of 会员信息表 the batch field update offers, in form order.
const QStringList& batchFieldColumns();
// A column whose name holds "时间" takes a date.
bool isBatchDateColumn(const QString& column);
// 月固定收入, 会费计算基数 and 会费计算比例 take a number.
bool isBatchNumberColumn(const QString& column);

// 月固定收入 and 会费计算基数: amounts, read as every money box reads them.
bool isBatchMoneyColumn(const QString& column);
// The refusal of a number column's text: the amount's bounds for a number that an amount column
// cannot take, else "拟输入的新内容不是有效的数字，请重新录入！".
QString batchNumberRefusal(const QString& column, const QString& text);

// The value the batch update stores for the typed text: a date column's date at 00:00:00 (the
// empty date for an empty text), 月固定收入 and 会费计算基数 through readMoney (separators
// and full-width digits read, 0 to 999,999,999.99, an empty text 0), 会费计算比例 as typed (an
// empty text 0), a text as typed. Nothing for an unreadable date or number, an amount out of
// bounds, or a column not offered.
std::optional<QVariant> BatchFieldValue(const QString& column, const QString& text);

}  // namespace lumetra
