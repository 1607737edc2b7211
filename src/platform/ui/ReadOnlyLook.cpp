#include "platform/ui/ReadOnlyLook.h"

#include <QApplication>
#include <QLineEdit>

namespace lumetra {

void setReadOnlyLook(QLineEdit& box, bool readOnly) {
    box.setReadOnly(readOnly);
    QPalette p = box.palette();
    const QPalette standard = QApplication::palette(&box);
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        p.setColor(g, QPalette::Base,
                   readOnly ? standard.color(g, QPalette::Window) : standard.color(g, QPalette::Base));
    box.setPalette(p);
}

}  // namespace lumetra
