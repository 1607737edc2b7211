#pragma once

#include <QString>

#include "platform/Connection.h"

class QWidget;

namespace lumetra {

// After a save that wrote nothing because another workstation changed or removed the row the
// window loaded: tells the operator so and, for a changed row, asks whether to load it again.
// True when the operator wants the stored row in the boxes.
bool askReloadAfterRowChange(QWidget* parent, RowChange change);

// What a save tells when it stored another number than the one shown (another workstation
// took that one meanwhile): `saved` (the save's own success text, may be empty) followed by the
// number stored. Without a moved number, `saved` alone.
QString savedNumberMessage(const QString& saved, const QString& shown, const QString& stored);
// Shows savedNumberMessage when there is anything to tell.
void tellSavedNumber(QWidget* parent, const QString& saved, const QString& shown, const QString& stored);

}  // namespace lumetra
