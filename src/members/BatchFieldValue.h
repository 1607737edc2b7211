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

// The value the batch update stores for the typed text: a date column's date at 00:00:00 (the
// empty date for an empty text), 月固定收入 and 会费计算基数 rounded to cents, 会费计算比例 as
// typed, an empty number 0, a text as typed. Nothing for an unreadable date or number, or a
// column not offered.
std::optional<QVariant> BatchFieldValue(const QString& column, const QString& text);

}  // namespace lumetra
