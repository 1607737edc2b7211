#pragma once

#include "records/RecordKindSpec.h"

class QWidget;

namespace lumetra {

class Connection;

// Transfers out (会员转出记录表), numbered ZC + year + four digits over all members. Saving a
// transfer marks the member as transferred out in the same transaction; deleting one leaves
// the member as it is. The window's 打印介绍信 prints the selected transfer's letter.
const RecordKindSpec& transferKind();

// The introduction letter of the member's transfer of that number, in the print preview; a
// refusal without a selected transfer.
void PrintTransferLetter(QWidget* parent, Connection& connection, const QString& member, const QString& number);

}  // namespace lumetra
