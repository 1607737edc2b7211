/*
 * Recolours widgets by changing a copy of their palette and setting it back, so the roles left
 * alone keep their colours. The read-only look edits the active and inactive groups and the locked
 * looks edit the disabled group, so neither overwrites the other. Colours to return to are read
 * from the application's palette for the widget, so no earlier state has to be saved.
 */
#include "platform/ui/ReadOnlyLook.h"

#include <QApplication>
#include <QLineEdit>

namespace lumetra {

namespace {
const QColor kLockedText(64, 64, 64);      // 8:1 and more on the light backgrounds of boxes and windows
const QColor kLockedArea(96, 96, 96);      // the locked edit area; white labels on it read 6.3:1
const QColor kLockedBoxes(232, 232, 232);  // boxes on the locked area
}  // namespace

void setReadOnlyLook(QLineEdit& box, bool readOnly) {
    box.setReadOnly(readOnly);
    QPalette p = box.palette();
    const QPalette standard = QApplication::palette(&box);
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        p.setColor(g, QPalette::Base,
                   readOnly ? standard.color(g, QPalette::Window) : standard.color(g, QPalette::Base));
    box.setPalette(p);
}

void keepLockedTextReadable(QWidget& w) {
    QPalette p = w.palette();
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, kLockedText);
    w.setPalette(p);
}

void setLockedLook(QWidget& area, bool locked) {
    area.setEnabled(!locked);
    QPalette p = area.palette();
    const QPalette standard = QApplication::palette(&area);
    p.setColor(QPalette::Disabled, QPalette::Window,
               locked ? kLockedArea : standard.color(QPalette::Disabled, QPalette::Window));
    // Unlocked, labels go back to the grey of keepLockedTextReadable, so one disabled on its own
    // stays readable.
    p.setColor(QPalette::Disabled, QPalette::WindowText, locked ? QColor(Qt::white) : kLockedText);
    p.setColor(QPalette::Disabled, QPalette::Base, kLockedBoxes);
    p.setColor(QPalette::Disabled, QPalette::Button, kLockedBoxes);
    p.setColor(QPalette::Disabled, QPalette::Text, kLockedText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, kLockedText);
    area.setPalette(p);
    // A child widget does not fill its own background by default, so the grey would not show
    // without this.
    area.setAutoFillBackground(locked);
}

}  // namespace lumetra
