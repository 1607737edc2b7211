/*
 * Checks two settings windows on three levels: what the controls show, what reaches the ini file,
 * and what the application context holds afterwards. Each test gets a fresh program folder without
 * the ini file, an empty prompter and a reset context, so the values a window starts from are
 * those the test puts into the context. Saving must write the file first and change the context
 * only if that worked. Modal dialogs are answered by hooks, which a test removes again after use.
 */
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTreeView>
#include <QtTest>

#include "core/ApplicationContext.h"
#include "dues/ReceiptPrintModeWindow.h"
#include "dues/ReceiptSettingsWindow.h"
#include "platform/IniFile.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "support/ModalScript.h"
#include "support/TestSupport.h"

using namespace lumetra;
using namespace lumetra::test;

// The two receipt settings windows against ini/sysdata.ini and the context.
class ReceiptSettingsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestProgramFolder> folder;
    // Its address is handed to setPrompter for the whole run, so init resets it by assignment and
    // the installed pointer stays valid.
    ScriptedPrompter prompts;
    Prompter* previous = nullptr;

    QString ini() const { return folder->file(QStringLiteral("ini/sysdata.ini")); }
    // A missing file or key reads as an empty string, so an empty result alone does not tell a key
    // never written from one written empty.
    QString read(const char* section, const char* key) const {
        return IniFile::read(ini(), QString::fromUtf8(section), QString::fromUtf8(key));
    }
    // Stops the whole run with the control's name if it is missing, so callers can use the pointer
    // unchecked.
    template <typename T>
    T* child(QWidget& w, const char* name) {
        T* c = w.findChild<T*>(QString::fromUtf8(name));
        if (!c) qFatal("no control %s", name);
        return c;
    }

private slots:
    void initTestCase() { previous = setPrompter(&prompts); }
    void cleanupTestCase() { setPrompter(previous); }
    void init() {
        folder = std::make_unique<TestProgramFolder>();
        // Without the file each value read later was written by the test itself or by the window
        // under test.
        QFile::remove(ini());
        prompts = ScriptedPrompter();
        resetApplicationContext();
    }

    // The stamp is a picture: the chooser offers image files only, and its list shows the size,
    // type and date of each whole.
    void stampChooserOffersPictures() {
        QTemporaryDir pictures;
        // The upper-case suffix checks that the filter also takes .JPG, and the text file must not
        // be offered. One byte each is enough, as the list goes by names.
        for (const char* name : {"章.png", "旧章.JPG", "说明.txt"}) {
            QFile f(pictures.filePath(QString::fromUtf8(name)));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
        }
        appContext().stampImagePath = pictures.filePath(QStringLiteral("章.png"));
        ReceiptSettingsWindow w;
        QStringList filters, listed, cut;
        bool loaded = false;
        // Takes the place of the chooser's modal run and returns its result. It captures locals by
        // reference, so it has to be removed before they go out of scope.
        Desktop::setModalHook([&](QDialog& d) {
            auto* chooser = qobject_cast<QFileDialog*>(&d);
            // A dialog of another kind is just cancelled; loaded then stays false and the test
            // fails below.
            if (!chooser) return int(QDialog::Rejected);
            filters = chooser->nameFilters();
            chooser->setDirectory(pictures.path());
            chooser->show();
            auto* list = chooser->findChild<QTreeView*>(QStringLiteral("treeView"));
            const auto rows = [list] { return list->model()->rowCount(list->rootIndex()); };
            // The file model fills its rows in the background, so the list is polled for up to
            // five seconds until both pictures are there.
            loaded = QTest::qWaitFor([&] { return rows() >= 2; }, 5000);
            QTest::qWait(100);
            // The space an item view keeps beside its text, a frame margin plus one pixel on
            // either side: with a frame margin of 3 this adds 8 pixels to the text width.
            const int margin = 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 2;
            for (int r = 0; r < rows(); ++r) {
                const QModelIndex name = list->model()->index(r, 0, list->rootIndex());
                // A disabled row cannot be chosen, so it does not count as offered.
                if (!(list->model()->flags(name) & Qt::ItemIsEnabled)) continue;
                listed << name.data().toString();
                // Starts after the name column: only size, type and date must fit their columns
                // whole.
                for (int c = 1; c < list->model()->columnCount(list->rootIndex()); ++c) {
                    const QString text = list->model()->index(r, c, list->rootIndex()).data().toString();
                    if (list->fontMetrics().horizontalAdvance(text) + margin > list->columnWidth(c)) cut << text;
                }
            }
            chooser->hide();
            return int(QDialog::Rejected);
        });
        click(w, QStringLiteral("按钮_选择图章"));
        Desktop::setModalHook({});
        // Checked here and not in the hook, because the test macros return without a value and the
        // hook has to return an int.
        QVERIFY(loaded);
        QCOMPARE(filters.size(), 1);
        for (const char* suffix : {"*.png", "*.jpg", "*.bmp", "*.JPG"})
            QVERIFY2(filters.first().contains(QString::fromUtf8(suffix)), qPrintable(filters.first()));
        // Sorting goes by code point, not by dictionary: 旧 comes before 章.
        listed.sort();
        QCOMPARE(listed, (QStringList{"旧章.JPG", "章.png"}));
        QCOMPARE(cut, QStringList());
        // The chooser was cancelled, so the path from before stays.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_图章路径")), pictures.filePath(QStringLiteral("章.png")));
    }

    void basics() {
        appContext().receiptTitle = QStringLiteral("旧标题");
        ReceiptSettingsWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("票据基础信息设置"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_票据标题")), QStringLiteral("旧标题"));
        setText(w, QStringLiteral("编辑框_票据标题"), QString());
        setText(w, QStringLiteral("编辑框_票据落款"), QStringLiteral("某某工会"));
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList{"请输入票据标题和票据落款！"});
        // The issuer was filled in, but the save is all or nothing: with the title missing,
        // neither is written.
        QCOMPARE(read("票据基础", "票据落款"), QString());

        // The hook answers for the chooser with a fixed path. No such file exists, and the window
        // accepts the path as given.
        Desktop::setChooserHook([](const QString&, const QString&) { return QStringLiteral("/srv/章.png"); });
        click(w, QStringLiteral("按钮_选择图章"));
        Desktop::setChooserHook({});
        QCOMPARE(textOf(w, QStringLiteral("编辑框_图章路径")), QStringLiteral("/srv/章.png"));
        setText(w, QStringLiteral("编辑框_票据标题"), QStringLiteral("工会会费收据"));
        // Shown so that the check at the end means something: the window is no longer visible
        // because the save closed it.
        w.show();
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages.last(), QStringLiteral("票据基础信息设置成功！"));
        QCOMPARE(read("票据基础", "票据标题"), QStringLiteral("工会会费收据"));
        QCOMPARE(read("票据基础", "票据落款"), QStringLiteral("某某工会"));
        QCOMPARE(read("票据基础", "图章路径"), QStringLiteral("/srv/章.png"));
        QCOMPARE(appContext().receiptTitle, QStringLiteral("工会会费收据"));
        QCOMPARE(appContext().receiptIssuer, QStringLiteral("某某工会"));
        QCOMPARE(appContext().stampImagePath, QStringLiteral("/srv/章.png"));
        QVERIFY(!w.isVisible());

        // An empty stamp path is kept as empty.
        ReceiptSettingsWindow again;
        // Title and issuer come from the context the first save filled, so clearing the path is
        // the only change and the save is not refused.
        setText(again, QStringLiteral("编辑框_图章路径"), QString());
        click(again, QStringLiteral("按钮_保存"));
        // The key held a path before, so an empty result means the save overwrote it rather than
        // skipped it.
        QCOMPARE(read("票据基础", "图章路径"), QString());
        QCOMPARE(appContext().stampImagePath, QString());
    }

    void unwritableIniFolder() {
        // With the whole folder gone, the windows have nowhere to write their file.
        QVERIFY(QDir(folder->file(QStringLiteral("ini"))).removeRecursively());
        appContext().receiptTitle = QStringLiteral("旧标题");
        appContext().receiptPrintMode = 1;
        ReceiptSettingsWindow basics;
        setText(basics, QStringLiteral("编辑框_票据标题"), QStringLiteral("新标题"));
        setText(basics, QStringLiteral("编辑框_票据落款"), QStringLiteral("某某工会"));
        basics.show();
        click(basics, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList{"信息保存失败！"});
        // The context keeps its old title, so the running program does not print with settings
        // that would be lost at the next start.
        QCOMPARE(appContext().receiptTitle, QStringLiteral("旧标题"));
        QVERIFY(basics.isVisible());

        ReceiptPrintModeWindow mode;
        mode.show();
        child<QRadioButton>(mode, "单选框_普通A4纸模式")->click();
        click(mode, QStringLiteral("按钮_确定"));
        QCOMPARE(prompts.messages.last(), QStringLiteral("信息保存失败！"));
        // The clicked mode was 3; as with the title, the failed write leaves the context alone,
        // and the window stays open for another try.
        QCOMPARE(appContext().receiptPrintMode, 1);
        QVERIFY(mode.isVisible());
        // The failed saves must not create the folder either.
        QVERIFY(!QFileInfo::exists(folder->file(QStringLiteral("ini"))));
    }

    void printMode_data() {
        QTest::addColumn<int>("storedMode");
        QTest::addColumn<bool>("storedStamps");
        QTest::addColumn<QString>("radio");  // empty: none clicked
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QStringList>("ini");  // modevalue, cg, jz, sj, isview ("" = not written)
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<bool>>("stamps");
        QTest::newRow("A4 with the receipt copy stamped")
            << 3 << false << "单选框_普通A4纸模式" << QStringList{"选择框_收据联盖章"}
            << QStringList{"3", "0", "0", "1", "0"} << 3 << QList<bool>{false, false, true};
        // The stamp boxes end up unticked in this row, yet the stamps stay on: outside mode 3 they
        // are neither written nor taken into the context. The three 1s in the file are the ones
        // printMode puts there beforehand.
        QTest::newRow("A4 to the small ticket keeps the stamps")
            << 3 << true << "单选框_小票模式" << QStringList{"选择框_是否预览"} << QStringList{"0", "1", "1", "1", "1"}
            << 0 << QList<bool>{true, true, true};
        // Here the stored 1s are overwritten with 0, because saving in mode 3 writes all three
        // stamps.
        QTest::newRow("to A4 from another mode: stamps start unticked")
            << 1 << true << "单选框_普通A4纸模式" << QStringList{} << QStringList{"3", "0", "0", "0", "0"} << 3
            << QList<bool>{false, false, false};
        QTest::newRow("half-page voucher")
            << 0 << false << "单选框_二分空白凭证模式" << QStringList{} << QStringList{"1", "", "", "", "0"} << 1
            << QList<bool>{false, false, false};
        // No radio button is clicked, so the save leaves the unknown 7 in the context and writes
        // no modevalue, rather than falling back to a mode nobody chose.
        QTest::newRow("stored mode outside 0 to 3: only the preview")
            << 7 << false << "" << QStringList{"选择框_是否预览"} << QStringList{"", "", "", "", "1"} << 7
            << QList<bool>{false, false, false};
    }
    void printMode() {
        QFETCH(int, storedMode);
        QFETCH(bool, storedStamps);
        QFETCH(QString, radio);
        QFETCH(QStringList, ticks);
        // The local list hides the method ini(), which is why the path is fetched through this->
        // further down.
        QFETCH(QStringList, ini);
        QFETCH(int, mode);
        QFETCH(QList<bool>, stamps);
        ApplicationContext& ctx = appContext();
        ctx.receiptPrintMode = storedMode;
        ctx.stubCopyStamp = ctx.accountingCopyStamp = ctx.receiptCopyStamp = storedStamps;
        if (storedStamps)
            for (const char* key : {"cg", "jz", "sj"})
                QVERIFY(IniFile::write(this->ini(), QStringLiteral("autosign"), QString::fromUtf8(key),
                                       QStringLiteral("1")));

        ReceiptPrintModeWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("打印票据模式类型设置"));
        auto* stampGroup = child<QGroupBox>(w, "分组框3");
        QCOMPARE(stampGroup->isHidden(), storedMode != 3);
        // Stamps stored under another mode are not shown as ticked; the boxes reflect them only
        // when the window opens in mode 3.
        QCOMPARE(child<QCheckBox>(w, "选择框_存根联盖章")->isChecked(), storedMode == 3 && storedStamps);
        if (!radio.isEmpty()) w.findChild<QRadioButton*>(radio)->click();
        QCOMPARE(stampGroup->isHidden(), mode != 3);
        // Applies to rows that switch into mode 3, and has to run before the loop below sets the
        // boxes.
        for (const char* box : {"选择框_存根联盖章", "选择框_记账联盖章", "选择框_收据联盖章"})
            if (mode == 3 && storedMode != 3) QVERIFY(!child<QCheckBox>(w, box)->isChecked());
        // Sets every box to the state the row asks for, hidden ones included, so a box not listed
        // in ticks is actively unticked.
        for (const char* box : {"选择框_存根联盖章", "选择框_记账联盖章", "选择框_收据联盖章", "选择框_是否预览"})
            child<QCheckBox>(w, box)->setChecked(ticks.contains(QString::fromUtf8(box)));
        click(w, QStringLiteral("按钮_确定"));
        QCOMPARE(prompts.messages, QStringList{"票据打印模式设置完成！"});
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        QCOMPARE((QStringList{read("printmode", "modevalue"), read("autosign", "cg"), read("autosign", "jz"),
                              read("autosign", "sj"), read("previewmode", "isview")}),
                 ini);
        QCOMPARE(ctx.receiptPrintMode, mode);
        QCOMPARE((QList<bool>{ctx.stubCopyStamp, ctx.accountingCopyStamp, ctx.receiptCopyStamp}), stamps);
        QCOMPARE(ctx.receiptPreview, ticks.contains(QStringLiteral("选择框_是否预览")));
    }

    void samplePictures() {
        ReceiptPrintModeWindow w;
        auto* picture = child<QLabel>(w, "图片框1");
        QSet<qint64> seen;
        for (const char* radio :
             {"单选框_小票模式", "单选框_二分空白凭证模式", "单选框_三分空白凭证模式", "单选框_普通A4纸模式"}) {
            child<QRadioButton>(w, radio)->click();
            // The sample is swapped by the click itself, so it is read right after each one.
            const QImage image = picture->pixmap().toImage();
            QVERIFY2(!image.isNull(), radio);
            seen.insert(image.cacheKey());
            // Something is drawn on the white paper.
            bool ink = false;
            // Looks at every second pixel in both directions and stops at the first one darker
            // than mid-grey, so strokes of two pixels or more cannot be missed.
            for (int y = 0; y < image.height() && !ink; y += 2)
                for (int x = 0; x < image.width() && !ink; x += 2) ink = qGray(image.pixel(x, y)) < 128;
            QVERIFY2(ink, radio);
        }
        QCOMPARE(seen.size(), 4);
    }
};

QTEST_MAIN(ReceiptSettingsTest)
#include "tst_receiptsettings.moc"
