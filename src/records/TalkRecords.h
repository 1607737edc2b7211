#pragma once

#include "records/RecordKindSpec.h"

class QWidget;

namespace lumetra {

class Connection;

// Talks: the formal talks held with a member (被谈话记录表).
const RecordKindSpec& talkKind();

// Every member's talks joined with the member's name, to a new workbook behind the progress
// window.
void ExportAllTalks(Connection& connection, QWidget* parent);

}  // namespace lumetra
