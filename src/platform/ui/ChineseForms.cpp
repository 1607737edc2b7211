#include "platform/ui/ChineseForms.h"

#include <QApplication>
#include <QFont>

namespace lumetra {

void UseSimplifiedChineseForms() {
    // The default font has no ideographs: their fallback follows the locale, and under C or
    // en_US it is the Japanese face, whose forms of some characters differ. Naming the Chinese
    // face right after the default family makes it the first fallback.
    static const QString kChinese = QStringLiteral("Noto Sans CJK SC");
    QFont font = QApplication::font();
    QStringList families = font.families();
    if (families.isEmpty()) families << font.family();
    if (families.contains(kChinese)) return;
    families.insert(1, kChinese);
    font.setFamilies(families);
    QApplication::setFont(font);
}

}  // namespace lumetra
