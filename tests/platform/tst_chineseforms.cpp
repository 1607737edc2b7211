#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

#include "platform/ui/ChineseForms.h"

using namespace lumetra;

namespace {
// The families the glyphs of `text` are drawn from in `font`, in order, each once.
QStringList drawnFamilies(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns())
        if (!families.contains(run.rawFont().familyName())) families << run.rawFont().familyName();
    return families;
}
}  // namespace

class ChineseFormsTest : public QObject {
    Q_OBJECT

private slots:
    // Whatever the machine's language (the tests run under C.UTF-8, where the default font's
    // fallback for Han is the Japanese one), Chinese text on screen takes the Simplified Chinese
    // forms; Latin text keeps the font it had.
    void chineseTextTakesSimplifiedForms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("ideographs whose forms differ") << QStringLiteral("直骨角") << true;
        QTest::newRow("a union's name") << QStringLiteral("总工会机关分会") << true;
        QTest::newRow("full-width punctuation") << QStringLiteral("（，。）") << true;
        QTest::newRow("Latin letters and digits") << QStringLiteral("HY2026 admin") << false;
    }
    void chineseTextTakesSimplifiedForms() {
        QFETCH(QString, text);
        QFETCH(bool, chinese);
        const QStringList latinBefore = drawnFamilies(QStringLiteral("HY2026 admin"), QApplication::font());
        UseSimplifiedChineseForms();
        QLabel label;  // a control made afterwards, as every window is
        const QStringList drawn = drawnFamilies(text, label.font());
        QCOMPARE(drawn, chinese ? QStringList{QStringLiteral("Noto Sans CJK SC")} : latinBefore);
        // Called again, nothing changes.
        UseSimplifiedChineseForms();
        QCOMPARE(drawnFamilies(text, QLabel().font()), drawn);
    }
};

QTEST_MAIN(ChineseFormsTest)
#include "tst_chineseforms.moc"
