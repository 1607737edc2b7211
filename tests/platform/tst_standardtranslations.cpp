/*
 * Checks that Qt's own widgets show Chinese texts after LoadStandardTranslations() has run, first
 * on standard buttons and a direct catalogue lookup, then on a real file dialog listing a
 * temporary folder. Both tests load the translations before building a widget, so that its texts
 * are looked up with them in place.
 */
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include "platform/ui/Desktop.h"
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

    // The file list gives sizes, a folder's and a file's type, and dates in Chinese.
    void fileListColumnsSpeakChinese() {
        QVERIFY(LoadStandardTranslations());
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("备份")));
        QFile file(dir.filePath(QStringLiteral("会员.xlsx")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Nothing is written, so the size column has to show 0 bytes.
        file.close();
        QFileDialog dialog(nullptr, QString(), dir.path());
        Desktop::prepareFileDialog(dialog);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        // Qt's widget-based dialog gives its detail list this object name; a native dialog would
        // have no such child.
        auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(view);
        QAbstractItemModel* model = view->model();
        // The file system model lists a folder in the background, so the count is polled until
        // both entries are there.
        QTRY_COMPARE(model->rowCount(view->rootIndex()), 2);
        // Keyed by name, so the checks don't depend on the order of the rows.
        QHash<QString, QStringList> rows;
        for (int r = 0; r < 2; ++r) {
            QStringList cells;
            for (int c = 0; c < 4; ++c) cells << model->index(r, c, view->rootIndex()).data().toString();
            rows.insert(cells.first(), cells);
        }
        // The trailing blank closes the day: "2024/3/1 " does not match a cell starting
        // "2024/3/15".
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/M/d "));
        QCOMPARE(rows.value(QStringLiteral("备份")).value(2), QStringLiteral("文件夹"));
        QCOMPARE(rows.value(QStringLiteral("会员.xlsx")).value(1), QStringLiteral("0 字节"));
        QCOMPARE(rows.value(QStringLiteral("会员.xlsx")).value(2), QStringLiteral("XLSX 文件"));
        for (const QStringList& cells : std::as_const(rows))
            QVERIFY2(cells.value(3).startsWith(today), qPrintable(cells.value(3)));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("类型"));
    }
};

QTEST_MAIN(StandardTranslationsTest)
#include "tst_standardtranslations.moc"
