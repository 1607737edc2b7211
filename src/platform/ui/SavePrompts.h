#pragma once

#include <QString>

#include "platform/Connection.h"

class QWidget;

namespace lumetra {

// After a save that wrote nothing because another workstation changed or removed the row the
// window loaded: tells the operator so and, for a changed row, asks whether to load it again.
// True when the operator wants the stored row in the boxes.
bool askReloadAfterRowChange(QWidget* parent, RowChange change);

// After 删除 removed nothing because another workstation changed the row meanwhile: tells the
// operator so and asks whether to load it again. True when the operator wants the stored row.
bool askReloadAfterDeleteRefused(QWidget* parent);

// When an editor could not read the stored row it shows: the window stays open only to be read,
// and this says why (the engine's text, when there is one, on a last line of its own).
void tellRowUnread(QWidget* parent, const QString& engineError);

// A print of a stored row that another workstation removed meanwhile (or whose number it gave to
// another member's row): nothing was printed.
void tellRemovedNotPrinted(QWidget* parent);

// What a save tells when it stored another number than the one shown (another workstation
// took that one meanwhile): `saved` (the save's own success text, may be empty) followed by the
// number stored. Without a moved number, `saved` alone.
QString savedNumberMessage(const QString& saved, const QString& shown, const QString& stored);
// Shows savedNumberMessage when there is anything to tell.
void tellSavedNumber(QWidget* parent, const QString& saved, const QString& shown, const QString& stored);

}  // namespace lumetra
