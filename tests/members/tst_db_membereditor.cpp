/*
 * Drives the member editor and the detail window through their own controls against a seeded
 * database, then checks what the boxes show, what the row holds and which prompts came up. The
 * window under test takes its orders from appContext(): mode 1 opens an empty form for a new
 * member, mode 0 opens the member named by currentMemberNumber, so both are set before the window
 * is built. The test functions share one connection, a scripted prompter and the path handed out
 * by the file chooser, and init() puts these back before every test. Other workstations are played
 * by further connections opened on the same database folder, or by direct writes on the shared
 * one.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include "members/MemberDetailWindow.h"
#include "members/MemberEditorFields.h"
#include "members/MemberEditorWindow.h"
#include "members/MemberSave.h"
#include "members/MemberTable.h"
#include "platform/Clock.h"
#include "platform/DateText.h"
#include "platform/ui/ChoiceField.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/RefillingComboBox.h"
#include "support/ConnectionRace.h"
#include "support/ModalScript.h"
#include "support/SharedSession.h"
#include "support/TestSupport.h"
#include "tst_db_memberhub_seed.h"

using namespace lumetra;
using namespace lumetra::test;
using namespace hubtest;

namespace {

// What an operator types into the editor for one member: column -> text.
QHash<QString, QString> typedMember() {
    // The keys do double duty: fill() appends them to a control prefix to find the box, and
    // stored() uses the same words as column names. A key that fits neither a line edit nor an
    // editable combo box fails the test.
    QHash<QString, QString> t;
    // Some texts come back from the database in another form, which addModeAndRoundTrip relies on:
    // 5432.105 returns as 5432.11, 3333 as 3333.00 and 2010-06-01 as 2010年6月1日. The blank entries
    // are typed too, so those boxes are actively emptied.
    const char* texts[][2] = {
        {"姓名", "新会员"},
        {"曾用名", "旧名"},
        {"会员证号", "ZH-007"},
        {"出生地", "杭州"},
        {"籍贯", "浙江宁波"},
        {"民族", "回族"},
        {"政治面貌", "共青团员"},
        {"健康状况", "良好"},
        {"经济状况", "困难"},
        {"备注", "备注一行"},
        {"自定义排序号", "12"},
        {"工会职务", "委员"},
        {"工会职务级别", "二级"},
        {"工会工作内容", "宣传"},
        {"月固定收入", "5432.105"},
        {"会费计算基数", "3333"},
        {"会费计算比例", "0.5"},
        {"来源工会", "外市总工会"},
        {"去向工会", ""},
        {"服务卡号1", "0012"},
        {"服务卡号2", "K2"},
        {"移动电话", "13800000001"},
        {"单位电话", "0571-1"},
        {"住宅电话", "0571-2"},
        {"QQ号码", "10001"},
        {"微博账号", "wb"},
        {"微信账号", "wx"},
        {"电子邮箱", "a@b.c"},
        {"邮政编码", "010020"},
        {"现居住地", "某路1号"},
        {"最后学历", "大学本科"},
        {"最后学位", "学士"},
        {"毕业学校", "某大学"},
        {"毕业专业", "会计"},
        {"教育类别", "全日制"},
        {"工作单位", "某公司"},
        {"工作部门", "财务部"},
        {"行政职务", "科长"},
        {"行政职务级别", "正科"},
        {"技术职称", "会计师"},
        {"党内职务", "支部委员"},
        {"党内职务级别", "无"},
        {"离退状态", ""},
        {"入会时间", "2010年7月1日"},
        {"申请入会时间", "2010-06-01"},
        {"加入组织时间", ""},
        {"入学时间", "2004年9月1日"},
        {"毕业时间", "2008年6月30日"},
        {"参加工作时间", "2008年7月15日"},
        {"到当前单位时间", ""},
        {"行政任职时间", "2020年1月2日"},
        {"党内任职时间", ""},
        {"离退时间", ""},
        {"任工会职务时间", "2021年3月4日"},
        {"转入时间", "2015年5月6日"},
        {"转出时间", ""},
        {"档案所在", "人才市场"},
        {"会员类别", "劳动模范\\先进工作者"},
        {"所属工会", "总工会机关分会"},
    };
    // The narrow literals are decoded as UTF-8, so the source has to stay in that encoding.
    // insert() replaces an existing key, which means a column listed twice would keep its last
    // text.
    for (const auto& row : texts) t.insert(QString::fromUtf8(row[0]), QString::fromUtf8(row[1]));
    return t;
}

// Digits 7 to 14 give the birth date, 1985-03-07, and the odd 17th digit gives 男. The final 0 is
// the correct check digit: the weighted sum of the first 17 digits is 199, and 199 mod 11 = 1
// stands for 0.
const QString kIdCard = QStringLiteral("110105198503071230");

// Writes a one-colour picture to path and returns the file's bytes as they are on disk, so a
// caller can compare them with the stored photo. The format argument decides the encoding,
// whatever the file's extension says.
QByteArray pictureFile(const QString& path, const char* format, int side) {
    QImage image(side, side + 4, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 200));
    image.save(path, format);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

// Each private slot is one test, and the helpers above them act as the operator. QCOMPARE and
// QVERIFY leave just the function they stand in, so a failure inside a helper marks the test as
// failed while its caller carries on.
class MemberEditorTest : public QObject {
    Q_OBJECT
    HubFixture fixture;
    // A reference into the fixture, which therefore has to be declared first: members are
    // initialised in the order of declaration.
    ScriptedPrompter& prompts = fixture.prompts;
    // Refers to the fixture's pointer itself and not to the connection behind it, so it can be
    // bound here while the connection is created later in initTestCase().
    std::unique_ptr<Connection>& connection = fixture.db.connection;
    QTemporaryDir files;
    // The path the file chooser will answer with. Set it before clicking 按钮_加入照片; an empty string
    // plays a cancelled chooser.
    QString chosenFile;

    // Reads one column of one member straight from the table, past any window. A failed query and
    // an unknown number both give an invalid QVariant, which converts to an empty string, a zero
    // or empty bytes.
    QVariant stored(const QString& number, const QString& column) {
        Recordset rs;
        // A column name cannot be bound as a parameter, so it is put into the SQL text, while the
        // member number is bound.
        if (!connection->query(rs,
                               QStringLiteral("SELECT \"%1\" FROM \"会员信息表\" WHERE \"会员编号\" = ?").arg(column),
                               {number}, QStringLiteral("会员信息表")))
            return {};
        rs.moveFirst();
        return rs.eof() ? QVariant() : rs.value(0);
    }
    // Counts every row of the table, those marked as deleted included, since there is no condition
    // on 删除状态.
    int memberCount() { return connection->scalar(QStringLiteral("SELECT COUNT(*) FROM \"会员信息表\"")).toInt(); }

    // Types the texts into the editor's controls, as the operator would.
    void fill(MemberEditorWindow& w, const QHash<QString, QString>& texts) {
        // QHash gives its entries in no fixed order, so the result must not depend on which box is
        // filled first. Fields that write into others, such as the ID card number, are therefore
        // typed separately after this call.
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            const QString edit = QStringLiteral("编辑框_") + it.key();
            auto* box = w.findChild<QLineEdit*>(edit);
            auto* combo = w.findChild<QComboBox*>(QStringLiteral("组合框_") + it.key());
            // The line edit wins where both controls exist; a combo box is used only if text can
            // be typed into it.
            if (box) {
                box->setText(it.value());
            } else if (combo && combo->isEditable()) {
                combo->setEditText(it.value());
            } else {
                // QFAIL returns from fill() alone; the calling test goes on with the remaining
                // columns untyped, though it is already marked as failed.
                QFAIL(qPrintable(QStringLiteral("no typeable control for ") + it.key()));
            }
        }
    }
    // Items read code*name, as in S01*在职会员. Matching the code together with the asterisk keeps a
    // shorter code such as S0 from hitting S01.
    void chooseIdentity(MemberEditorWindow& w, const QString& code) {
        auto* combo = child<QComboBox>(w, QStringLiteral("组合框_当前身份"));
        QVERIFY(combo);
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i).startsWith(code + QLatin1Char('*'))) {
                combo->setCurrentIndex(i);
                // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by
                // the user, so the signal is sent by hand to reach whatever listens for it.
                emit combo->activated(i);
                return;
            }
        QFAIL("no such identity");
    }
    // The result is dereferenced at once, so name must belong to an existing control. isEnabled()
    // is also false when a parent of the control is disabled.
    bool enabled(QWidget& w, const QString& name) { return child<QWidget>(w, name)->isEnabled(); }
    // A new member with the typed values, identity S01, the ID card number and a photo; its number.
    QString addMember(const QHash<QString, QString>& texts, QByteArray* photo = nullptr) {
        // The mode has to be set anew for each call, because it falls back to 0 when an editor
        // window is destroyed, and this one is destroyed on return.
        appContext().memberEditorMode = 1;
        MemberEditorWindow w;
        fill(w, texts);
        // Typed after fill() because an 18-digit number writes the sex and the birth date into the
        // form, and typedMember() supplies neither.
        setText(w, QStringLiteral("编辑框_身份证号"), kIdCard);
        chooseIdentity(w, QStringLiteral("S01"));
        if (photo) {
            // The path must be in place before the click, as the chooser hook hands it out during
            // that click. The capital extension shows that .PNG is taken as well as .png.
            chosenFile = files.filePath(QStringLiteral("photo.PNG"));
            *photo = pictureFile(chosenFile, "PNG", 40);
            click(w, QStringLiteral("按钮_加入照片"));
        }
        click(w, QStringLiteral("按钮_保存"));
        // Read after the save, not before: if the number first shown was taken meanwhile, the save
        // moves on to the next one and the box shows that.
        return textOf(w, QStringLiteral("编辑框_会员编号"));
    }

private slots:
    // Runs once before all tests. The fixture must be up before its connection is shared, and the
    // connection then serves every test.
    void initTestCase() {
        QString error;
        QVERIFY2(fixture.setUp(&error), qPrintable(error));
        shareFixtureConnection(fixture.db);
        QVERIFY(files.isValid());
        // The hook reads chosenFile at the moment of each call, so a test changes the answer by
        // assigning the field and need not install the hook again.
        Desktop::setChooserHook([this](const QString&, const QString&) { return chosenFile; });
    }
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees the members or prompts of the one before it.
    void init() {
        reseed(*connection);
        exec(*connection, QStringLiteral("DELETE FROM \"会员转出记录表\""));
        // Assigned in place, because prompts is a reference into the fixture. Messages, questions
        // and scripted answers all start empty, which lets the tests compare whole lists.
        prompts = ScriptedPrompter();
        chosenFile.clear();
        logInAs(QStringLiteral("录入员"));
        // Expected values depend on this moment: new numbers begin with HY202605, and 登记时间 is
        // stored as 2026-05-20.
        Clock::set(QDateTime(QDate(2026, 5, 20), QTime(10, 0)));
    }
    void cleanupTestCase() { Clock::set(QDateTime()); }

    void addModeAndRoundTrip() {
        appContext().memberEditorMode = 1;
        QByteArray photo;
        QString number;
        {
            // Opened and dropped without saving. The number it shows is not used up by that, so
            // the member added below still gets HY2026050001.
            MemberEditorWindow w;
            QCOMPARE(w.windowTitle(), QStringLiteral("人员信息编辑"));
            QVERIFY(!enabled(w, QStringLiteral("按钮_新增")) && !enabled(w, QStringLiteral("按钮_修改")));
            QVERIFY(enabled(w, QStringLiteral("按钮_保存")));
            // Made of the prefix HY, the year and month of the pinned clock, and a four-digit
            // counter: HY + 202605 + 0001.
            QCOMPARE(textOf(w, QStringLiteral("编辑框_会员编号")), QStringLiteral("HY2026050001"));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_自定义排序号")), QStringLiteral("0"));
            QCOMPARE(w.form().texts.value(QStringLiteral("经济状况")), QStringLiteral("正常"));
            QCOMPARE(w.form().texts.value(QStringLiteral("在册状态")), QStringLiteral("在册"));
        }
        QCOMPARE(appContext().memberEditorMode, 0);  // reset when the window goes
        const QHash<QString, QString> typed = typedMember();
        // Passing photo makes addMember() choose a picture as well and return its bytes here, to
        // be compared with the stored column.
        number = addMember(typed, &photo);
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join(QLatin1Char('|'))));
        QCOMPARE(number, QStringLiteral("HY2026050001"));

        // Stored by kind.
        QCOMPARE(stored(number, QStringLiteral("姓名")).toString(), QStringLiteral("新会员"));
        // The combo box shows S01*在职会员, but the column holds just the code before the asterisk.
        QCOMPARE(stored(number, QStringLiteral("当前身份")).toString(), QStringLiteral("S01"));
        // Nobody typed the sex or the birth date: both come from the ID card number, the sex from
        // its 17th digit, 3, which is odd.
        QCOMPARE(stored(number, QStringLiteral("性别")).toString(), QStringLiteral("男"));
        QCOMPARE(toDateTime(stored(number, QStringLiteral("出生日期"))), QDateTime(QDate(1985, 3, 7), QTime(0, 0)));
        QCOMPARE(toDateTime(stored(number, QStringLiteral("申请入会时间"))), QDateTime(QDate(2010, 6, 1), QTime(0, 0)));
        // A date box left blank is stored as the emptyDate() marker, and the boxes show that
        // marker as blank again when the member is reopened.
        QCOMPARE(toDateTime(stored(number, QStringLiteral("加入组织时间"))), emptyDate());
        QCOMPARE(toDateTime(stored(number, QStringLiteral("转出时间"))), emptyDate());
        // The clock stands at 10:00, yet the stored time is midnight: just the day of registration
        // is kept.
        QCOMPARE(toDateTime(stored(number, QStringLiteral("登记时间"))), QDateTime(QDate(2026, 5, 20), QTime(0, 0)));
        // 5432.105 is rounded to cents with the half going up, giving 5432.11.
        QCOMPARE(stored(number, QStringLiteral("月固定收入")).toDouble(), 5432.11);
        QCOMPARE(stored(number, QStringLiteral("会费计算比例")).toDouble(), 0.5);
        // The rate is a percentage: 3333 × 0.5 / 100 = 16.665, rounded to 16.67. This value was
        // computed by the form and not typed.
        QCOMPARE(stored(number, QStringLiteral("每月应缴会费")).toDouble(), 16.67);
        QCOMPARE(stored(number, QStringLiteral("自定义排序号")).toInt(), 12);
        // Card numbers and postcodes must remain text, or 0012 would become 12 and 010020 would
        // become 10020.
        QCOMPARE(stored(number, QStringLiteral("服务卡号1")).toString(), QStringLiteral("0012"));
        QCOMPARE(stored(number, QStringLiteral("邮政编码")).toString(), QStringLiteral("010020"));
        QCOMPARE(stored(number, QStringLiteral("是否职工代表")).toString(), QStringLiteral("否"));
        QCOMPARE(stored(number, QStringLiteral("在册状态")).toString(), QStringLiteral("在册"));
        // The manager is the user who was logged in when the member was added, here the one set by
        // init().
        QCOMPARE(stored(number, QStringLiteral("管理人")).toString(), QStringLiteral("录入员"));
        QCOMPARE(stored(number, QStringLiteral("删除状态")).toString(), QString());
        // The file's bytes are stored unchanged; a picture decoded and encoded again would be
        // likely to fail this comparison.
        QCOMPARE(stored(number, QStringLiteral("照片")).toByteArray(), photo);

        // Reopened for 修改: every box shows what was typed, the fields unlocked, 新增 hidden.
        logInAs(QStringLiteral("另一位"));
        // Both values have to be set before the window is built below. A different user is logged
        // in by now, which lets the later check on 管理人 tell a kept value from a rewritten one.
        appContext().memberEditorMode = 0;
        appContext().currentMemberNumber = number;
        {
            MemberEditorWindow w;
            QVERIFY(w.savesAsUpdate());
            QVERIFY(child<QWidget>(w, QStringLiteral("按钮_新增"))->isHidden());
            QVERIFY(enabled(w, QStringLiteral("编辑框_姓名")) && enabled(w, QStringLiteral("按钮_保存")));
            const MemberForm shown = w.form();
            // Starts from the typed texts and replaces those that change on the way through the
            // database, then adds the fields that the form filled in itself.
            QHash<QString, QString> expected = typed;
            expected.insert(QStringLiteral("月固定收入"), QStringLiteral("5432.11"));
            expected.insert(QStringLiteral("会费计算基数"), QStringLiteral("3333.00"));
            expected.insert(QStringLiteral("申请入会时间"), QStringLiteral("2010年6月1日"));
            expected.insert(QStringLiteral("出生日期"), QStringLiteral("1985年3月7日"));
            expected.insert(QStringLiteral("性别"), QStringLiteral("男"));
            expected.insert(QStringLiteral("身份证号"), kIdCard);
            // Stored as S01, shown with its name again: on loading, the code is matched to the
            // full item of the combo box.
            expected.insert(QStringLiteral("当前身份"), QStringLiteral("S01*在职会员"));
            expected.insert(QStringLiteral("每月应缴会费"), QStringLiteral("16.67"));
            expected.insert(QStringLiteral("是否职工代表"), QStringLiteral("否"));
            expected.insert(QStringLiteral("在册状态"), QStringLiteral("在册"));
            // QVERIFY2 is used in place of QCOMPARE so that a failure names the column concerned,
            // which a bare comparison inside a loop would not.
            for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                QVERIFY2(shown.texts.value(it.key()) == it.value(),
                         qPrintable(it.key() + QStringLiteral(": ") + shown.texts.value(it.key())));
            QVERIFY(!child<QLabel>(w, QStringLiteral("图片框_照片"))->pixmap().isNull());

            // An update: changed values, another state; the photo stays as it was.
            setText(w, QStringLiteral("编辑框_姓名"), QStringLiteral("改后"));
            setText(w, QStringLiteral("编辑框_入会时间"), QStringLiteral("2011年1月1日"));
            child<QCheckBox>(w, QStringLiteral("选择框_是否职工代表"))->setChecked(true);
            auto* state = child<QComboBox>(w, QStringLiteral("组合框_在册状态"));
            state->setCurrentIndex(state->findText(QStringLiteral("转出")));
            // No picture was chosen in this window, so this save has to leave the photo column as
            // it is; the comparison with the original bytes follows after the block.
            click(w, QStringLiteral("按钮_保存"));
            QVERIFY(prompts.messages.isEmpty());
            QVERIFY(!enabled(w, QStringLiteral("按钮_保存")) && enabled(w, QStringLiteral("按钮_修改")));
            // Every box locks, with the pickers that write into them; 在册状态 and the transfer
            // dates' calendars stay usable.
            QStringList open;
            // The name prefix sorts out the line edits that Qt itself creates inside editable
            // combo boxes and date edits, which findChildren() returns too.
            for (QLineEdit* box : w.findChildren<QLineEdit*>())
                if (box->objectName().startsWith(QStringLiteral("编辑框_")) && box->isEnabled())
                    open << box->objectName();
            QVERIFY2(open.isEmpty(), qPrintable(open.join(u' ')));
            QVERIFY(!enabled(w, QStringLiteral("按钮_选择会员类别")));
            QVERIFY(enabled(w, QStringLiteral("组合框_在册状态")) && enabled(w, QStringLiteral("日期框_转入时间")));
            QVERIFY(!enabled(w, QStringLiteral("日期框_入会时间")));
        }
        // One more than the seed: the second save changed the row and did not insert another.
        QCOMPARE(memberCount(), int(std::size(kMembers)) + 1);
        QCOMPARE(stored(number, QStringLiteral("姓名")).toString(), QStringLiteral("改后"));
        QCOMPARE(toDateTime(stored(number, QStringLiteral("入会时间"))), QDateTime(QDate(2011, 1, 1), QTime(0, 0)));
        QCOMPARE(stored(number, QStringLiteral("是否职工代表")).toString(), QStringLiteral("是"));
        QCOMPARE(stored(number, QStringLiteral("在册状态")).toString(), QStringLiteral("转出"));
        QCOMPARE(stored(number, QStringLiteral("照片")).toByteArray(), photo);
        // Saved by 另一位, yet the manager is still the user who added the member, so an update does
        // not write this column anew.
        QCOMPARE(stored(number, QStringLiteral("管理人")).toString(), QStringLiteral("录入员"));
        QCOMPARE(toDateTime(stored(number, QStringLiteral("登记时间"))), QDateTime(QDate(2026, 5, 20), QTime(0, 0)));
        QCOMPARE(stored(number, QStringLiteral("删除状态")).toString(), QString());
    }

    // Uses one window for a whole run of work: save a new member, start the next with 新增, save it,
    // then reopen it with 修改. The window has to change from inserting to updating along the way.
    void addAgainAndModifyAfterInsert() {
        appContext().memberEditorMode = 1;
        MemberEditorWindow w;
        QHash<QString, QString> typed = typedMember();
        fill(w, typed);
        chooseIdentity(w, QStringLiteral("S01"));
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_会员编号")), QStringLiteral("HY2026050001"));
        // Locked after the save, the boxes stay readable.
        w.show();
        const double contrast = drawnTextContrast(w, *child<QLineEdit>(w, QStringLiteral("编辑框_姓名")));
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
        // 新增 gives the empty form again with the next number.
        click(w, QStringLiteral("按钮_新增"));
        // The first number is now in the table, so the counter goes up to 0002. This is a preview;
        // the number is settled when the member is saved.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_会员编号")), QStringLiteral("HY2026050002"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_服务卡号1")), QString());
        QCOMPARE(textOf(w, QStringLiteral("编辑框_会员类别")), QString());
        QCOMPARE(textOf(w, QStringLiteral("编辑框_入会时间")), QString());
        QCOMPARE(textOf(w, QStringLiteral("编辑框_自定义排序号")), QStringLiteral("0"));
        // A number taken by another workstation since: the save takes the next one.
        exec(*connection, QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\") VALUES (?, ?)"),
             {QStringLiteral("HY2026050002"), QStringLiteral("别处")});
        // The row inserted just above now holds the number this window still shows, so the save
        // below meets an occupied number.
        typed.insert(QStringLiteral("姓名"), QStringLiteral("第二位"));
        fill(w, typed);
        chooseIdentity(w, QStringLiteral("S01"));
        click(w, QStringLiteral("按钮_保存"));
        // The form showed 0002 and the member went in as 0003. The box has to follow, since 修改
        // below works on the member just stored.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_会员编号")), QStringLiteral("HY2026050003"));
        QCOMPARE(stored(QStringLiteral("HY2026050003"), QStringLiteral("姓名")).toString(), QStringLiteral("第二位"));
        // The number moved is told.
        QCOMPARE(prompts.messages,
                 QStringList{QStringLiteral("编号已改为 HY2026050003（HY2026050002 已被其他工作站使用）。")});
        // Emptied so that the last check of this test sees just the messages that come after this
        // point.
        prompts.messages.clear();
        // 修改 after an insert edits the member just inserted.
        click(w, QStringLiteral("按钮_修改"));
        setText(w, QStringLiteral("编辑框_备注"), QStringLiteral("补记"));
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(stored(QStringLiteral("HY2026050003"), QStringLiteral("备注")).toString(), QStringLiteral("补记"));
        // Three more than the seed: the two saved here and the one placed by the direct insert.
        // The edit made through 修改 adds no row.
        QCOMPARE(memberCount(), int(std::size(kMembers)) + 3);
        QVERIFY(prompts.messages.isEmpty());
    }

    // Each row names one column, the text that replaces its valid value, the identity to choose
    // and the message expected. Everything else comes from typedMember(), so the replaced value is
    // the sole cause of the refusal.
    void refusals_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("message");
        const QString required = QStringLiteral("姓名 和 当前身份 必须填写才能保存！");
        // Three spaces count as a blank name; the text is not empty as such, so a plain test for
        // emptiness would let it through.
        QTest::newRow("blank name") << "姓名"
                                    << "   "
                                    << "S01" << required;
        // An empty identity tells refusals() to skip the choice, so the combo box stays as the new
        // form left it.
        QTest::newRow("no identity") << "姓名"
                                     << "某人"
                                     << "" << required;
        QTest::newRow("member without 入会时间") << "入会时间"
                                                 << ""
                                                 << "S01"
                                                 << "当前所编辑处理的人员为会员身份，需填写入会时间！";
        // The text has the right shape but names a day that does not exist, so checking the
        // pattern alone would not catch it.
        QTest::newRow("unreadable date") << "出生日期"
                                         << "1985年2月30日"
                                         << "S01"
                                         << "出生日期不是有效的日期，请重新录入！";
        QTest::newRow("unreadable 转出时间") << "转出时间"
                                             << "明年"
                                             << "S01"
                                             << "转出时间不是有效的日期，请重新录入！";
        QTest::newRow("negative income") << "月固定收入"
                                         << "-10"
                                         << "S01"
                                         << "月固定收入应为0至999,999,999.99之间的金额！";
        // The value lies far above the upper limit and is also too large for a 64-bit integer. The
        // message calls the field 会费缴纳计算基数, which differs from its column name.
        QTest::newRow("twenty-digit dues base") << "会费计算基数"
                                                << "99999999999999999999"
                                                << "S01"
                                                << "会费缴纳计算基数应为0至999,999,999.99之间的金额！";
    }
    void refusals() {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, identity);
        QFETCH(QString, message);
        appContext().memberEditorMode = 1;
        MemberEditorWindow w;
        QHash<QString, QString> typed = typedMember();
        // Replaces the valid text under the same key, or adds the key where typedMember() has
        // none, as with 出生日期.
        typed.insert(column, text);
        fill(w, typed);
        if (!identity.isEmpty()) chooseIdentity(w, identity);
        click(w, QStringLiteral("按钮_保存"));
        // Comparing with a list of one also proves that the save stops at its first complaint and
        // does not go on to raise others.
        QCOMPARE(prompts.messages, QStringList{message});
        QCOMPARE(memberCount(), int(std::size(kMembers)));
        QVERIFY(enabled(w, QStringLiteral("按钮_保存")));
        // A refusal leaves the text as typed, spaces and all, so the operator can correct it; it
        // is not trimmed or reformatted.
        QCOMPARE(w.form().texts.value(column), text);
    }

    // The same blank 入会时间 that is refused for S01 in refusals() is accepted for S02, so the rule
    // depends on the chosen identity.
    void nonMemberWithoutJoiningDate() {
        appContext().memberEditorMode = 1;
        MemberEditorWindow w;
        QHash<QString, QString> typed = typedMember();
        typed.insert(QStringLiteral("入会时间"), QString());
        fill(w, typed);
        chooseIdentity(w, QStringLiteral("S02"));  // 在职非会员
        click(w, QStringLiteral("按钮_保存"));
        QVERIFY(prompts.messages.isEmpty());
        // The window chose this number, so it is read back from the box and then used to look up
        // the row.
        const QString number = textOf(w, QStringLiteral("编辑框_会员编号"));
        QCOMPARE(toDateTime(stored(number, QStringLiteral("入会时间"))), emptyDate());
        QCOMPARE(stored(number, QStringLiteral("当前身份")).toString(), QStringLiteral("S02"));
    }

    // The extension in the first column also tells refusedPhotos() how to make the file: .jpg gets
    // plain text, anything else a large bitmap.
    void refusedPhotos_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("text named .jpg") << "fake.jpg"
                                         << "所选文件不是JPG、BMP或PNG图片！";
        QTest::newRow("over 1 MB") << "big.bmp"
                                   << "照片文件不能大于1MB！";
    }
    void refusedPhotos() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        const QString path = files.filePath(file);
        // The file carries a picture's extension without a picture's content, so the refusal has
        // to come from looking at the bytes.
        if (file.endsWith(QStringLiteral(".jpg"))) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture at all");
        } else {
            // The bitmap is 620 by 624 pixels. At three bytes a pixel that is already 1,160,640
            // bytes, and the check makes sure the file really passes the limit before the test
            // relies on it.
            QVERIFY(pictureFile(path, "BMP", 620).size() > kMaxPhotoBytes);
        }
        appContext().memberEditorMode = 0;
        appContext().currentMemberNumber = QStringLiteral("M001");
        // The stored photo is a recognisable text, so any write to the column during the save
        // below would show. The UPDATE also sets 入会时间, without which a member identity cannot be
        // saved.
        const QByteArray before = QByteArray("old photo bytes");
        exec(*connection,
             QStringLiteral("UPDATE \"会员信息表\" SET \"照片\" = ?, \"入会时间\" = ? WHERE \"会员编号\" = ?"),
             {before, QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QStringLiteral("M001")});
        // Built after the UPDATE: the editor compares the row with what it loaded, and a change
        // made later would have the save refused for that reason.
        MemberEditorWindow w;
        chosenFile = path;
        click(w, QStringLiteral("按钮_加入照片"));
        QCOMPARE(prompts.messages, QStringList{message});
        QVERIFY(w.form().photo.isEmpty());
        click(w, QStringLiteral("按钮_保存"));
        // The same single message as before: the save went through without a complaint. The form
        // held no photo, and an empty photo leaves the stored one alone instead of clearing it.
        QCOMPARE(prompts.messages, QStringList{message});
        QCOMPARE(stored(QStringLiteral("M001"), QStringLiteral("照片")).toByteArray(), before);
        // A cancelled chooser changes nothing either.
        chosenFile.clear();
        click(w, QStringLiteral("按钮_加入照片"));
        // The count stands at one, so a cancelled chooser raises no message of its own.
        QCOMPARE(prompts.messages.size(), 1);
    }

    // A failed save keeps form and state; the transfer record moves only with a saved member.
    void failuresKeepEverything() {
        // Follows one member, M005, through a deletion elsewhere, a return as a new row and two
        // further saves. Each stage builds on the prompts and rows left by the one before, so the
        // blocks cannot be reordered.
        exec(*connection,
             QStringLiteral("UPDATE \"会员信息表\" SET \"入会时间\" = ?, \"去向工会\" = ?, \"转出时间\" = ? "
                            "WHERE \"会员编号\" = ?"),
             {QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QStringLiteral("甲工会"),
              QDateTime(QDate(2025, 1, 2), QTime(0, 0)), QStringLiteral("M005")});
        // Used for two records of the same member. ZC20250009 is the later one by number and by
        // date; saves are expected to change it and to leave ZC20240012 alone.
        const QString transfer = QStringLiteral(
            "INSERT INTO \"会员转出记录表\" (\"记录编号\", \"会员编号\", \"转出时间\", \"接收组织名称\") VALUES (?, ?, "
            "?, ?)");
        exec(*connection, transfer,
             {QStringLiteral("ZC20250009"), QStringLiteral("M005"), QDateTime(QDate(2025, 1, 2), QTime(0, 0)),
              QStringLiteral("甲工会")});
        exec(*connection, transfer,
             {QStringLiteral("ZC20240012"), QStringLiteral("M005"), QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
              QStringLiteral("旧工会")});
        // Runs a fresh query on each call, so one lambda serves to check the record before and
        // after every save.
        const auto record = [this](const QString& number, const QString& column) {
            return connection->scalar(
                QStringLiteral("SELECT \"%1\" FROM \"会员转出记录表\" WHERE \"记录编号\" = ?").arg(column), {number});
        };
        appContext().memberEditorMode = 0;
        appContext().currentMemberNumber = QStringLiteral("M005");
        // The editor loads the member here, with 甲工会 and 2025-01-02 as the transfer values that
        // later edits are measured against.
        MemberEditorWindow w;
        QCOMPARE(textOf(w, QStringLiteral("编辑框_转出时间")), QStringLiteral("2025年1月2日"));
        setText(w, QStringLiteral("编辑框_去向工会"), QStringLiteral("乙工会"));
        setText(w, QStringLiteral("编辑框_备注"), QStringLiteral("未存"));

        // Purged at another workstation: nothing written, the transfer record untouched.
        Connection other;
        // A separate connection to the same folder stands for the other workstation, so its
        // changes reach the editor through the database alone.
        QVERIFY(fixture.db.folder->open(other));
        // Kept before the row goes, because the row put back later needs the same name.
        QString purgedName = stored(QStringLiteral("M005"), QStringLiteral("姓名")).toString();
        QVERIFY(
            other.execute(QStringLiteral("DELETE FROM \"会员信息表\" WHERE \"会员编号\" = ?"), {QStringLiteral("M005")})
                .ok);
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("该数据已在其他工作站被删除，本次修改未保存！")});
        // The form already says 乙工会, but the member was not saved, so the transfer record must
        // still say 甲工会. Writing the record first would break this.
        QCOMPARE(record(QStringLiteral("ZC20250009"), QStringLiteral("接收组织名称")).toString(),
                 QStringLiteral("甲工会"));
        QVERIFY(enabled(w, QStringLiteral("按钮_保存")) && enabled(w, QStringLiteral("编辑框_姓名")));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_备注")), QStringLiteral("未存"));
        // The window still regards the member as an existing one; otherwise the next click would
        // insert it afresh instead of finding it gone.
        QVERIFY(w.savesAsUpdate());

        // Back again, as another row: the save is refused as a changed member; reloaded, the
        // stored row is shown, and the typing done again saves with the latest transfer record.
        QVERIFY(other
                    .execute(QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\") VALUES (?, ?)"),
                             {QStringLiteral("M005"), purgedName})
                    .ok);
        // No answer was scripted for this question, and the reload seen below shows that it then
        // counts as yes.
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.questions,
                 QStringList{QStringLiteral("该数据已在其他工作站被修改，本次修改未保存。是否重新载入该数据？")});
        QCOMPARE(stored(QStringLiteral("M005"), QStringLiteral("备注")).toString(), QString());
        // The row that came back holds just a number and a name, so the reload empties the other
        // boxes and the typing is lost.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_备注")), QString());
        QCOMPARE(textOf(w, QStringLiteral("编辑框_去向工会")), QString());
        setText(w, QStringLiteral("编辑框_去向工会"), QStringLiteral("乙工会"));
        setText(w, QStringLiteral("编辑框_转出时间"), QStringLiteral("2025年1月2日"));
        setText(w, QStringLiteral("编辑框_备注"), QStringLiteral("未存"));
        // The new row has neither identity nor 入会时间, and the save would be refused without the
        // first, or without the second for S01.
        chooseIdentity(w, QStringLiteral("S01"));
        setText(w, QStringLiteral("编辑框_入会时间"), QStringLiteral("2000年1月1日"));
        click(w, QStringLiteral("按钮_保存"));
        // Still the one message about the deletion: the reload prompt went into questions, and
        // this save raised nothing.
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(stored(QStringLiteral("M005"), QStringLiteral("备注")).toString(), QStringLiteral("未存"));
        QCOMPARE(record(QStringLiteral("ZC20250009"), QStringLiteral("接收组织名称")).toString(),
                 QStringLiteral("乙工会"));
        QCOMPARE(toDateTime(record(QStringLiteral("ZC20250009"), QStringLiteral("转出时间"))),
                 QDateTime(QDate(2025, 1, 2), QTime(0, 0)));
        QCOMPARE(record(QStringLiteral("ZC20240012"), QStringLiteral("接收组织名称")).toString(),
                 QStringLiteral("旧工会"));

        // Changed back in the same window: the record follows again; an empty date goes as the empty date.
        click(w, QStringLiteral("按钮_修改"));
        setText(w, QStringLiteral("编辑框_去向工会"), QStringLiteral("甲工会"));
        setText(w, QStringLiteral("编辑框_转出时间"), QString());
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(record(QStringLiteral("ZC20250009"), QStringLiteral("接收组织名称")).toString(),
                 QStringLiteral("甲工会"));
        QCOMPARE(toDateTime(record(QStringLiteral("ZC20250009"), QStringLiteral("转出时间"))), emptyDate());

        // Neither changed: the record is left alone.
        exec(*connection, QStringLiteral("UPDATE \"会员转出记录表\" SET \"接收组织名称\" = ? WHERE \"记录编号\" = ?"),
             {QStringLiteral("手改"), QStringLiteral("ZC20250009")});
        // The record now says 手改 while the form still says 甲工会. A save compares the two transfer
        // fields with the member's own earlier values, not with the record, so the handwritten
        // value survives.
        click(w, QStringLiteral("按钮_修改"));
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(record(QStringLiteral("ZC20250009"), QStringLiteral("接收组织名称")).toString(),
                 QStringLiteral("手改"));
    }

    // Another workstation changes the member after the editor loaded it: 保存 writes nothing and
    // keeps both the typing and the other change; reloaded on request, the next save writes.
    void changedElsewhereIsKept_data() {
        // Two ways for the member to change elsewhere: a write to one column of the table, and a
        // full save from another editor. Both must be noticed.
        QTest::addColumn<QString>("how");
        QTest::newRow("bulk change") << "bulk";
        QTest::newRow("another editor's save") << "editor";
    }
    void changedElsewhereIsKept() {
        QFETCH(QString, how);
        // Adds the member through the editor so that its row is complete and a later refusal can
        // have no other cause than the change elsewhere.
        const QString number = addMember(typedMember());
        appContext().memberEditorMode = 0;
        appContext().currentMemberNumber = number;
        MemberEditorWindow w;
        // Copied before anything is typed here, so the other editor's save carries the old 备注 and
        // differs from the stored row in 工作单位 alone.
        MemberForm theirs = w.form();
        theirs.texts.insert(QStringLiteral("工作单位"), QStringLiteral("别处单位"));
        setText(w, QStringLiteral("编辑框_备注"), QStringLiteral("本机"));
        Connection other;
        QVERIFY(fixture.db.folder->open(other));
        QString column = QStringLiteral("工作单位"), theirValue = QStringLiteral("别处单位");
        if (how == QStringLiteral("bulk")) {
            QVERIFY(MemberTable(other).setColumns({number}, {{column, theirValue}}));
        } else {
            QVERIFY(SaveMember(other).update(number, theirs, {}).saved());
        }
        // One answer for two questions: the first prompt is declined, the second finds the script
        // used up and is taken as yes.
        prompts.answers = {false};
        click(w, QStringLiteral("按钮_保存"));
        const QString changed = QStringLiteral("该数据已在其他工作站被修改，本次修改未保存。是否重新载入该数据？");
        QCOMPARE(prompts.questions, QStringList{changed});
        // Declining loses neither side: the row keeps the other workstation's value, and the box
        // below keeps the text typed here.
        QCOMPARE(stored(number, column).toString(), theirValue);
        QCOMPARE(stored(number, QStringLiteral("备注")).toString(), QStringLiteral("备注一行"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_备注")), QStringLiteral("本机"));
        QVERIFY(enabled(w, QStringLiteral("按钮_保存")));
        // Asked again and answered yes: the stored member in the boxes, and a save writes.
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.questions.size(), 2);
        // The reload puts the stored text back in place of 本机, which is why it is typed again
        // before the last save.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_备注")), QStringLiteral("备注一行"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_工作单位")), theirValue);
        setText(w, QStringLiteral("编辑框_备注"), QStringLiteral("本机"));
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList());
        // No third question, so the reload also renewed the state that the save compares the row
        // with.
        QCOMPARE(prompts.questions.size(), 2);
        QCOMPARE(stored(number, QStringLiteral("备注")).toString(), QStringLiteral("本机"));
        // The other change survives the full save because the reload had brought it into this form
        // first.
        QCOMPARE(stored(number, column).toString(), theirValue);
    }

    // The stored member cannot be read when the editor opens: it says why and can only be read,
    // so no save goes over a row it never compared.
    void unreadMemberIsNeverSaved() {
        const QString number = addMember(typedMember());
        appContext().memberEditorMode = 0;
        appContext().currentMemberNumber = number;
        // With the table renamed, the read made while the window is being built fails, although
        // the connection itself still works.
        QVERIFY(connection->execute(QStringLiteral("ALTER TABLE \"会员信息表\" RENAME TO \"会员信息表_\"")).ok);
        {
            MemberEditorWindow w;
            // Renamed back before any check on the window, because a failing QCOMPARE returns at
            // once and would leave the table under the wrong name for the following tests.
            QVERIFY(connection->execute(QStringLiteral("ALTER TABLE \"会员信息表_\" RENAME TO \"会员信息表\"")).ok);
            QCOMPARE(prompts.messages.size(), 1);
            QVERIFY2(prompts.messages.first().startsWith(QStringLiteral("该数据读取失败，本窗口只能查看，不能保存。")),
                     qPrintable(prompts.messages.first()));
            QVERIFY(!enabled(w, QStringLiteral("按钮_保存")));
            QVERIFY(!enabled(w, QStringLiteral("按钮_修改")));
            // Calls the method directly, past the disabled button, to show that the lock does not
            // rest on the button alone.
            w.EnterEditMode();
            QVERIFY(!enabled(w, QStringLiteral("按钮_保存")));
        }
        QCOMPARE(stored(number, QStringLiteral("备注")).toString(), QStringLiteral("备注一行"));
    }

    // A member another workstation moved to the recycle bin after the editor loaded it: every 保存
    // is refused as deleted there, with no reload offered, and the row stays as it is in the bin;
    // once brought back (恢复数据) it takes writes again.
    void noSaveIntoTheRecycleBin() {
        // The window loads the member while it is still in use; the deletion comes afterwards
        // through the other connection. A soft delete keeps the row and marks it in 删除状态.
        const QString number = addMember(typedMember());
        appContext().memberEditorMode = 0;
        appContext().currentMemberNumber = number;
        MemberEditorWindow w;
        setText(w, QStringLiteral("编辑框_备注"), QStringLiteral("本机"));
        Connection other;
        QVERIFY(fixture.db.folder->open(other));
        QVERIFY(MemberTable(other).softDelete({number}));
        const QString refused = QStringLiteral("会员“%1”已在其他工作站被删除，数据未保存！").arg(number);
        // The second try matters because a first refusal must not leave the window in a state that
        // lets the next save through.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            click(w, QStringLiteral("按钮_保存"));
            QCOMPARE(prompts.questions, QStringList());
            // Messages pile up over the attempts, so the list expected is the same text once after
            // the first click and twice after the second.
            QCOMPARE(prompts.messages, QStringList(attempt, refused));
            QCOMPARE(stored(number, QStringLiteral("备注")).toString(), QStringLiteral("备注一行"));
            QCOMPARE(stored(number, QStringLiteral("删除状态")).toString(), QStringLiteral("已删除"));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_备注")), QStringLiteral("本机"));
            QVERIFY(enabled(w, QStringLiteral("按钮_保存")));
        }
        // Neither the bulk change nor a second deletion writes into the bin; 恢复数据 does.
        QVERIFY(!MemberTable(other).setColumns({number}, {{QStringLiteral("备注"), QStringLiteral("批量")}}));
        QVERIFY(!MemberTable(other).softDelete({number}));
        QCOMPARE(stored(number, QStringLiteral("备注")).toString(), QStringLiteral("备注一行"));
        QVERIFY(MemberTable(other).undelete({number}));
        // The very call that failed above now succeeds, so it was the deleted state and not the
        // arguments that stopped it.
        QVERIFY(MemberTable(other).setColumns({number}, {{QStringLiteral("备注"), QStringLiteral("批量")}}));
        QCOMPARE(stored(number, QStringLiteral("备注")).toString(), QStringLiteral("批量"));
    }

    void numberTakenInsideTheSave() {
        // A member stored under the number between taking it and the insert: the insert fails whole.
        SaveMember save(*connection);
        // Receives the number from inside the save, as the test cannot know beforehand which one
        // will be taken.
        QString taken;
        // The hook runs after the number is chosen and before the row is inserted, the one gap in
        // which a rival row can appear. It writes on the same connection, so the rival row belongs
        // to the save's own transaction.
        save.afterNumberTaken = [this, &taken](const QString& number) {
            taken = number;
            exec(*connection, QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\") VALUES (?, ?)"),
                 {number, QStringLiteral("抢先")});
        };
        MemberForm form;
        form.texts = typedMember();
        // typedMember() has no identity, so it is added here in the form the combo box would give,
        // with code and name.
        form.texts.insert(QStringLiteral("当前身份"), QStringLiteral("S01*在职会员"));
        const MemberSaveResult r =
            save.insert(form, QStringLiteral("HY"), QStringLiteral("年月"), 4, QStringLiteral("甲"));
        QCOMPARE(r.kind, MemberSaveResult::Kind::Failed);
        // The refusal in the operator's words, naming the number taken; the engine's own text last.
        const QStringList lines = r.message.split(QLatin1Char('\n'));
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE(lines.mid(0, 2),
                 (QStringList{QStringLiteral("数据保存失败！"), QStringLiteral("会员编号 %1 已存在").arg(taken)}));
        QCOMPARE(lines.size(), 3);
        // Just the opening words are compared, since the rest is the database engine's own text
        // and may change with it.
        QVERIFY2(lines.last().startsWith(QStringLiteral("技术信息：")), qPrintable(r.message));
        // Back at the seed count: the failed save took the rival row down with it, as both were
        // written in one transaction.
        QCOMPARE(memberCount(), int(std::size(kMembers)));
        // Without this the hook would occupy the number again and the second save would fail in
        // the same way.
        save.afterNumberTaken = nullptr;
        QVERIFY(save.insert(form, QStringLiteral("HY"), QStringLiteral("年月"), 4, QStringLiteral("甲")).saved());
    }

    // Two workstations saving new members at once: none fails for a number the other took, and
    // each save reports the number its row was stored under.
    void racedInsertsAllSave() {
        // The count is taken first so that the final check can be stated as a difference of 60
        // rows.
        const int before = memberCount();
        MemberForm form;
        form.texts = typedMember();
        form.texts.insert(QStringLiteral("当前身份"), QStringLiteral("S01*在职会员"));
        // Each side opens a connection of its own. The form is captured by reference and shared by
        // both, which works because the sides only read it.
        const QList<RaceSide> sides = raceOnConnections(
            2, [this](Connection& mine) { return fixture.db.folder->open(mine); },
            [&form](Connection& mine, RaceSide& side) {
                SaveMember save(mine);
                // Thirty saves on each of two sides make many chances for both to reach for the
                // same number, 60 members in all.
                for (int i = 0; i < 30; ++i) {
                    const MemberSaveResult r =
                        save.insert(form, QStringLiteral("RC"), QStringLiteral("无"), 4, QStringLiteral("甲"));
                    // The number in the result is collected, not one worked out beforehand, since
                    // a save may have moved past a number the other side took.
                    if (r.saved())
                        side.saved << r.number;
                    else
                        side.failures << r.error;
                }
            });
        QCOMPARE(raceFailures(sides), QStringList());
        QStringList reported = raceSaved(sides);
        // Each side reports in its own order, so the joined list is sorted to match the query.
        // Text order equals number order here because the counter has a fixed width of four
        // digits.
        reported.sort();
        // This local list hides the member function stored() for the rest of the function.
        QStringList stored;
        QVERIFY(columnTexts(*connection,
                            QStringLiteral("SELECT \"会员编号\" FROM \"会员信息表\" WHERE \"会员编号\" LIKE "
                                           "'RC%' ORDER BY \"会员编号\""),
                            stored));
        QCOMPARE(reported, stored);
        QCOMPARE(stored.size(), 60);
        // With 60 rows and a last number of RC0060, the counter ran from 0001 without a gap. The
        // numbers carry no date, unlike those made with 年月.
        QCOMPARE(stored.last(), QStringLiteral("RC0060"));
        QCOMPARE(memberCount(), before + 60);
    }

    void pickers() {
        appContext().memberEditorMode = 1;
        MemberEditorWindow w;
        // The window must be shown, because isVisible() is false for every child of a hidden
        // window and the pop-up checks below depend on it.
        w.show();
        // ID card: sex and birth date at 18 characters; leaving the box checks length and check digit.
        auto* id = child<QLineEdit>(w, QStringLiteral("编辑框_身份证号"));
        // The 17th digit, 4, is even and gives 女; digits 7 to 14 give 1990-12-31. Setting the text
        // is enough, before the box loses focus.
        id->setText(QStringLiteral("110105199012310043"));
        QCOMPARE(w.form().texts.value(QStringLiteral("性别")), QStringLiteral("女"));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_出生日期")), QStringLiteral("1990年12月31日"));
        QFocusEvent out(QEvent::FocusOut);
        // sendEvent() delivers the event before it returns, so the checks made on leaving the box
        // are finished by the next line.
        QCoreApplication::sendEvent(id, &out);
        QVERIFY(prompts.messages.isEmpty());
        id->setText(QStringLiteral("110105850307123"));
        // An old 15-digit number does not touch the birth date, which still shows the value from
        // the 18-digit number before it.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_出生日期")), QStringLiteral("1990年12月31日"));
        QCoreApplication::sendEvent(id, &out);
        // Same first 17 digits as kIdCard, whose right check digit is 0, so the 5 at the end must
        // be reported.
        id->setText(QStringLiteral("110105198503071235"));
        QCoreApplication::sendEvent(id, &out);
        id->clear();
        QCoreApplication::sendEvent(id, &out);
        // Three departures but two messages: the cleared box raised none, so the ID card number
        // may be left empty.
        QCOMPARE(prompts.messages, (QStringList{QStringLiteral("请输入18位身份证号！"),
                                                QStringLiteral("身份证号校验位不正确，请核对！")}));

        // Dues from base and rate.
        setText(w, QStringLiteral("编辑框_会费计算基数"), QStringLiteral("3000"));
        setText(w, QStringLiteral("编辑框_会费计算比例"), QStringLiteral("0.5"));
        // 3000 × 0.5 / 100 = 15, shown with two decimals. Setting the two boxes is enough to bring
        // the result up to date.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_每月应缴会费")), QStringLiteral("15.00"));

        // A date picked in a date box.
        child<QDateEdit>(w, QStringLiteral("日期框_入会时间"))->setDate(QDate(2016, 3, 1));
        QCOMPARE(textOf(w, QStringLiteral("编辑框_入会时间")), QStringLiteral("2016年3月1日"));

        // Categories: the pop-up opens with the box's categories ticked; one kept that the list lacks.
        setText(w, QStringLiteral("编辑框_会员类别"), QStringLiteral("先进工作者\\旧类别"));
        click(w, QStringLiteral("按钮_选择会员类别"));
        auto* list = child<QListWidget>(w, QStringLiteral("选择列表框_会员类别"));
        QVERIFY(child<QWidget>(w, QStringLiteral("外形框_会员类别"))->isVisible());
        // The box was filled by hand just before, so the tick shows that the pop-up reads the
        // box's text on opening.
        QCOMPARE(list->findItems(QStringLiteral("先进工作者"), Qt::MatchExactly).first()->checkState(), Qt::Checked);
        list->findItems(QStringLiteral("普通会员"), Qt::MatchExactly).first()->setCheckState(Qt::Checked);
        click(w, QStringLiteral("按钮_确定选择会员类别"));
        // The ticked categories come in the order of the list, not in the order of ticking, and
        // 旧类别, which has no entry to tick, is put at the end instead of being dropped.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_会员类别")), QStringLiteral("普通会员\\先进工作者\\旧类别"));
        QVERIFY(!child<QWidget>(w, QStringLiteral("外形框_会员类别"))->isVisible());

        // Organisation path.
        click(w, QStringLiteral("按钮_选择组织"));
        auto* tree = child<QTreeWidget>(w, QStringLiteral("树型框1"));
        QVERIFY(tree->isVisible());
        // Searched recursively because the office lies below the top level, where a plain
        // findItems() would not look.
        const auto office = tree->findItems(QStringLiteral("办公室"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(office.size(), 1);
        emit tree->itemDoubleClicked(office.first(), 0);
        // The path is the names joined without a separator. Choosing a node replaces the whole
        // text in the box.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_所属工会")), QStringLiteral("总工会机关分会办公室"));
        // Enter on a node chooses it, and reaches no button of the window; the tree reaches
        // down to the window's bottom and follows its size.
        click(w, QStringLiteral("按钮_选择组织"));
        QVERIFY(tree->isVisible());
        // Remembered before the resize, so that the tree's bottom edge can be expected to move by
        // the same 100 pixels.
        const int bottom = tree->geometry().bottom();
        QVERIFY2(tree->height() > 80 && bottom >= w.height() - 20, qPrintable(QString::number(tree->height())));
        w.resize(w.width(), w.height() + 100);
        // Polls until the value fits, since the new size may reach the tree only after events have
        // been processed.
        QTRY_COMPARE(tree->geometry().bottom(), bottom + 100);
        tree->setCurrentItem(tree->topLevelItem(0));
        // The ID card messages from earlier are still in the list, so it is compared with this
        // copy and not with an empty list.
        const QStringList messagesBefore = prompts.messages;
        QTest::keyClick(tree, Qt::Key_Return);
        QVERIFY(!tree->isVisible());
        // For a top-level node the path is just its own text.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_所属工会")), tree->topLevelItem(0)->text(0));
        QCOMPARE(prompts.messages, messagesBefore);

        // Ethnic groups from the installed list, each time the list opens.
        auto* ethnic = child<RefillingComboBox>(w, QStringLiteral("组合框_民族"));
        // The signal is sent by hand, which runs the refill without a pop-up window having to
        // open.
        emit ethnic->aboutToShowPopup();
        QVERIFY(ethnic->count() > 50);
        QCOMPARE(ethnic->itemText(0), QStringLiteral("汉族"));

        // File locations: the five fixed items, then the option table's once the list opens.
        auto* archive = child<RefillingComboBox>(w, QStringLiteral("组合框_档案所在"));
        QCOMPARE(archive->count(), 5);
        exec(*connection, QStringLiteral("DELETE FROM \"档案所在选项表\""));
        exec(*connection, QStringLiteral("INSERT INTO \"档案所在选项表\" (\"档案所在\") VALUES (?)"),
             {QStringLiteral("档案馆")});
        emit archive->aboutToShowPopup();
        // One item, not six: the rows of the option table take the place of the fixed items and
        // are not added to them.
        QCOMPARE(archive->count(), 1);
        emit archive->activated(0);
        QCOMPARE(textOf(w, QStringLiteral("编辑框_档案所在")), QStringLiteral("档案馆"));
    }

    void storedValueOutsideTheLists() {
        // Gives M003 values that the combo boxes do not offer, and an identity code that is a mere
        // prefix of real ones. 入会时间 is filled in as well, so that it cannot be a cause of refusal.
        exec(*connection,
             QStringLiteral("UPDATE \"会员信息表\" SET \"民族\" = ?, \"最后学历\" = ?, \"入会时间\" = ?, "
                            "\"当前身份\" = ? WHERE \"会员编号\" = ?"),
             {QStringLiteral("未识别民族"), QStringLiteral("函授"), QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
              QStringLiteral("S0"), QStringLiteral("M003")});
        appContext().memberEditorMode = 0;
        appContext().currentMemberNumber = QStringLiteral("M003");
        MemberEditorWindow w;
        // An unlisted text has to survive loading, or the next save would overwrite it with a
        // blank or with the first item of the list.
        QCOMPARE(w.form().texts.value(QStringLiteral("民族")), QStringLiteral("未识别民族"));
        QCOMPARE(w.form().texts.value(QStringLiteral("最后学历")), QStringLiteral("函授"));
        // An identity code that names no item (S0 is no S01): the box is empty and the save refuses.
        QCOMPARE(textOf(w, QStringLiteral("编辑框_当前身份")), QString());
        click(w, QStringLiteral("按钮_保存"));
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("姓名 和 当前身份 必须填写才能保存！")});
        chooseIdentity(w, QStringLiteral("S03"));
        click(w, QStringLiteral("按钮_保存"));
        // Still the one message from the refused attempt, so choosing an identity was all that the
        // second save needed.
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(stored(QStringLiteral("M003"), QStringLiteral("民族")).toString(), QStringLiteral("未识别民族"));
        QCOMPARE(stored(QStringLiteral("M003"), QStringLiteral("最后学历")).toString(), QStringLiteral("函授"));
        QCOMPARE(stored(QStringLiteral("M003"), QStringLiteral("当前身份")).toString(), QStringLiteral("S03"));
    }

    void detailView() {
        // Sets one column for each way the detail window shows a value: an empty date, a real
        // date, a flag, a rate, an amount, plain text and a zero.
        exec(*connection,
             QStringLiteral("UPDATE \"会员信息表\" SET \"入学时间\" = ?, \"参加工作时间\" = ?, \"是否职工代表\" = ?, "
                            "\"会费计算比例\" = ?, \"每月应缴会费\" = ?, \"移动电话\" = ?, \"技术职称\" = ?, "
                            "\"联系电话\" = ?, \"自定义排序号\" = ? WHERE \"会员编号\" = ?"),
             {emptyDate(), QDateTime(QDate(2016, 3, 1), QTime(0, 0)), QStringLiteral("否"), 0.5, 15.0,
              QStringLiteral("13900000000"), QStringLiteral("工程师"), QStringLiteral("老电话"), 0,
              QStringLiteral("M001")});
        appContext().currentMemberNumber = QStringLiteral("M001");
        {
            MemberDetailWindow w;
            QCOMPARE(w.windowTitle(), QStringLiteral("人员信息详情"));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_会员编号")), QStringLiteral("M001"));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_姓名")), QStringLiteral("张三"));
            // The column holds emptyDate(), and the window turns that into a blank box instead of
            // showing the marker as a date.
            QCOMPARE(textOf(w, QStringLiteral("编辑框_入学时间")), QString());
            QCOMPARE(textOf(w, QStringLiteral("编辑框_参加工作时间")), QStringLiteral("2016年3月1日"));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_出生日期")), QStringLiteral("1980年5月1日"));
            // A rate is shown without padding zeros, while the amount below, stored as 15.0, is
            // shown with two decimals.
            QCOMPARE(textOf(w, QStringLiteral("编辑框_会费计算比例")), QStringLiteral("0.5"));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_每月应缴会费")), QStringLiteral("15.00"));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_自定义排序号")), QStringLiteral("0"));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_移动电话")), QStringLiteral("13900000000"));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_技术职称")), QStringLiteral("工程师"));
            QCOMPARE(textOf(w, QStringLiteral("编辑框_联系电话")), QStringLiteral("老电话"));
            // The detail window shows the name of the identity alone, where the editor shows code
            // and name together.
            QCOMPARE(textOf(w, QStringLiteral("编辑框_当前身份")), QStringLiteral("在职会员"));
            QVERIFY(!child<QCheckBox>(w, QStringLiteral("选择框_是否职工代表"))->isChecked());
            QVERIFY(child<QLabel>(w, QStringLiteral("图片框_照片"))->pixmap().isNull());
            QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("按钮_加入照片")));
            // Every box is read-only and looks so: the window's background, not a typing white.
            for (QLineEdit* box : w.findChildren<QLineEdit*>()) {
                QVERIFY2(box->isReadOnly(), qPrintable(box->objectName()));
                // A box that is read-only in Qt keeps its usual base colour, so the palette has to
                // be changed for the box to look different. It is compared with the window colour
                // here and with the application's default below.
                QVERIFY2(box->palette().color(QPalette::Base) == box->palette().color(QPalette::Window),
                         qPrintable(box->objectName()));
                QVERIFY(box->palette().color(QPalette::Base) != QApplication::palette().color(QPalette::Base));
            }
        }
        // A member that is gone: empty texts, 0 in the number boxes.
        appContext().currentMemberNumber = QStringLiteral("nobody");
        // The number exists in no row, and the window must still open instead of stopping on the
        // failed lookup.
        MemberDetailWindow gone;
        QCOMPARE(textOf(gone, QStringLiteral("编辑框_姓名")), QString());
        // The zero follows the format of each box: two decimals for an amount, none for the rate.
        QCOMPARE(textOf(gone, QStringLiteral("编辑框_月固定收入")), QStringLiteral("0.00"));
        QCOMPARE(textOf(gone, QStringLiteral("编辑框_会费计算比例")), QStringLiteral("0"));
    }
};

// Builds the application object that widgets need and runs the private slots. The generated code
// included below is needed because the class with Q_OBJECT is declared in a source file and not in
// a header.
QTEST_MAIN(MemberEditorTest)
#include "tst_db_membereditor.moc"
