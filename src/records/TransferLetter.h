#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include "records/TransferStore.h"

namespace lumetra {

class Report;

// The calendar-year difference between today and the birth year; empty for the empty date.
QString TransferLetterAge(const QVariant& birth, const QDate& today);

// The letter's fifteen parameters by name, in the order they are set.
QList<QPair<QString, QString>> TransferLetterParameters(const TransferLetterData& data, const QDate& today);

// Loads report/jsx.grf into the report and fills it: the parameters, the three rich-text parts
// from their HTML files and the three number boxes. False when the template cannot be loaded
// (the report keeps the error).
bool BuildTransferLetter(Report& report, const TransferLetterData& data, const QDate& today);

}  // namespace lumetra
