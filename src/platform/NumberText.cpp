/*
 * Turns a double into its shortest plain decimal text, which reads back unchanged.
 */
#include "platform/NumberText.h"

#include <QLocale>

namespace lumetra {

QString NumberText(double value) {
    if (value == 0) return QStringLiteral("0");  // never "-0"
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

}  // namespace lumetra
