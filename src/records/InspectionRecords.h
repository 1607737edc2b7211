#pragma once

#include "records/RecordKindSpec.h"

class QWidget;

namespace lumetra {

// Inspections of a member (会员考察记录表), their category chosen from 考察类别表.
const RecordKindSpec& inspectionKind();

// Opens the editor of the inspection categories modally; the windows read the list again each
// time their drop-down opens.
void OpenInspectionCategoryOptions(QWidget* parent);

}  // namespace lumetra
