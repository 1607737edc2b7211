#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

#include "platform/ui/StandardTranslations.h"

using namespace lumetra;

class StandardTranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void standardButtonsSpeakChinese() {
        QVERIFY(LoadStandardTranslations());
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QCOMPARE(box.button(QDialogButtonBox::Open)->text(), QStringLiteral("打开"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
    }
};

QTEST_MAIN(StandardTranslationsTest)
#include "tst_standardtranslations.moc"
