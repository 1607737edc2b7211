/*
 * Runs the form that adds or changes one member. The constructor makes a control for each editor
 * column, files it in a map under the column name and collects in m_lockedSet what the saved state
 * disables; text and setText then reach a control by its column, whatever its kind. Adding clears
 * the form and shows a next number, while editing loads the stored member and remembers its row so
 * that the save can notice a change made meanwhile. A successful save locks the form and announces
 * the member; a refused one leaves the typing in place.
 */
#include "members/MemberEditorWindow.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "core/ChangeNotifier.h"
#include "core/DatabaseSession.h"
#include "members/MemberEditorFields.h"
#include "members/MemberTable.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/ChoiceField.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReadOnlyLook.h"
#include "platform/ui/RefillingComboBox.h"
#include "platform/ui/SavePrompts.h"
#include "reference/MemberNumbering.h"
#include "reference/NamedOptionsWindow.h"
#include "reference/OptionLists.h"
#include "reference/OrganisationPathDropDown.h"

namespace lumetra {

namespace {

// More than a caption: ToggleCategoryPopup reads it off the button to tell that the pop-up is
// closed.
const QString kChoose = QStringLiteral("选择");
const QString kIdentity = QStringLiteral("当前身份");
const QString kIdCard = QStringLiteral("身份证号");
const QString kDues = QStringLiteral("每月应缴会费");
const QString kCategories = QStringLiteral("会员类别");
const QString kUnion = QStringLiteral("所属工会");
const QString kOrder = QStringLiteral("自定义排序号");
const QString kEconomy = QStringLiteral("经济状况");
const QString kRegister = QStringLiteral("在册状态");
// Joins the categories in their box and splits them again, so a category name must not contain it.
const QString kCategorySeparator = QStringLiteral("\\");
constexpr int kPairsPerRow = 3;

// Push buttons in a dialog are auto-default, and Enter in an edit box would press one of them;
// that is turned off here.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Read from the file on each call. Empty parts are skipped, so a doubled or trailing "|" adds no
// blank entry.
QStringList ethnicGroups() {
    return IniFile::read(ProgramFolder::file(QStringLiteral("ini/minzu.ini")), QStringLiteral("民族列表"),
                         QStringLiteral("民族"))
        .split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

// Without a connection the list is simply empty.
QStringList archiveLocations() {
    QStringList names;
    if (Connection* c = appContext().sharedConnection) ReadNamedOptions(*c, archiveLocationOptions(), names);
    return names;
}

}  // namespace

// Controls are built first, then wired, then the option lists are filled, and only then is a mode
// entered. The later steps look controls up by column without testing for null, so they cannot
// come earlier.
MemberEditorWindow::MemberEditorWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MemberEditorWindow"));
    setWindowTitle(QStringLiteral("人员信息编辑"));
    resize(1040, 700);

    auto* basic = new QGroupBox(QStringLiteral("基本信息"), this);
    basic->setObjectName(QStringLiteral("分组框1"));
    auto* membership = new QGroupBox(QStringLiteral("会员信息（选择当前身份后才能操作此栏）"), this);
    membership->setObjectName(QStringLiteral("分组框4"));
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("高级选择夹1"));
    QWidget* pages[3];
    const QString pageTitles[3] = {QStringLiteral("通联信息"), QStringLiteral("受教育信息"),
                                   QStringLiteral("工作信息")};
    for (int i = 0; i < 3; ++i) {
        pages[i] = new QWidget(tabs);
        tabs->addTab(pages[i], pageTitles[i]);
    }
    // The page indexes follow the tab titles above. The last return only serves a value outside
    // the enumeration.
    const auto containerOf = [&](EditorGroup g) -> QWidget* {
        switch (g) {
            case EditorGroup::Basic:
                return basic;
            case EditorGroup::Union:
                return membership;
            case EditorGroup::Contact:
                return pages[0];
            case EditorGroup::Education:
                return pages[1];
            case EditorGroup::Work:
                return pages[2];
        }
        return basic;
    };
    // Each container has its own grid and its own count of placed pairs, because the field list
    // fills them independently.
    QHash<QWidget*, QGridLayout*> grids;
    QHash<QWidget*, int> placed;
    for (QWidget* w : {static_cast<QWidget*>(basic), static_cast<QWidget*>(membership), pages[0], pages[1], pages[2]}) {
        auto* grid = new QGridLayout(w);
        grid->setContentsMargins(6, 4, 6, 4);
        grid->setVerticalSpacing(4);
        for (int c = 0; c < kPairsPerRow; ++c) grid->setColumnStretch(2 * c + 1, 1);
        grids.insert(w, grid);
        placed.insert(w, 0);
    }
    // The sixth pair of a container, n = 5, goes to row 1 with its label in column 4 and its
    // control in column 5.
    const auto place = [&](QWidget* container, const QString& label, QWidget* control) {
        QGridLayout* grid = grids.value(container);
        const int n = placed.value(container);
        const int row = n / kPairsPerRow, col = 2 * (n % kPairsPerRow);
        if (!label.isEmpty()) grid->addWidget(new QLabel(label, container), row, col, Qt::AlignRight);
        grid->addWidget(control, row, col + 1);
        placed[container] = n + 1;
    };

    m_number = new QLineEdit(basic);
    m_number->setObjectName(QStringLiteral("编辑框_会员编号"));
    setReadOnlyLook(*m_number, true);
    place(basic, QStringLiteral("编号"), m_number);
    // Already read-only, but it is enabled and disabled together with the other boxes.
    m_lockedSet << m_number;
    for (const EditorField& f : memberEditorFields()) {
        QWidget* container = containerOf(f.group);
        // A tick box carries its own caption, so it gets no label. buildControl may return a
        // holder around the box; the grid takes whatever comes back.
        place(container, f.control == EditorControl::Check ? QString() : f.label, buildControl(f, container));
    }
    // Each page's rows stay at the top.
    for (QWidget* page : pages) grids.value(page)->setRowStretch(grids.value(page)->rowCount(), 1);

    // The photo at the right of the basic group.
    auto* photoColumn = new QVBoxLayout;
    m_photo = new QLabel(basic);
    m_photo->setObjectName(QStringLiteral("图片框_照片"));
    m_photo->setFixedSize(150, 180);
    m_photo->setFrameShape(QFrame::Box);
    m_photo->setAlignment(Qt::AlignCenter);
    m_addPhoto = makeButton(basic, QStringLiteral("按钮_加入照片"), QStringLiteral("加入照片"));
    photoColumn->addWidget(m_photo, 0, Qt::AlignHCenter);
    photoColumn->addWidget(new QLabel(QStringLiteral("规格150*180"), basic), 0, Qt::AlignHCenter);
    photoColumn->addWidget(m_addPhoto, 0, Qt::AlignHCenter);
    photoColumn->addStretch(1);
    QGridLayout* basicGrid = grids.value(basic);
    // The rows share the photo's height evenly.
    for (int r = 0; r < basicGrid->rowCount(); ++r) basicGrid->setRowStretch(r, 1);
    // Column 6 is the first one right of the three pairs. The row count is final only now that all
    // fields are placed, so this cannot move above the field loop.
    basicGrid->addLayout(photoColumn, 0, 2 * kPairsPerRow, basicGrid->rowCount(), 1);
    m_lockedSet << m_addPhoto;

    // The category pop-up floats just under its box.
    m_categoryPopup = new QFrame(this);
    m_categoryPopup->setObjectName(QStringLiteral("外形框_会员类别"));
    m_categoryPopup->setFrameShape(QFrame::Box);
    m_categoryPopup->setAutoFillBackground(true);
    m_categoryList = new QListWidget(m_categoryPopup);
    m_categoryList->setObjectName(QStringLiteral("选择列表框_会员类别"));
    auto* confirm = makeButton(m_categoryPopup, QStringLiteral("按钮_确定选择会员类别"), QStringLiteral("确定选择"));
    auto* popupLayout = new QVBoxLayout(m_categoryPopup);
    popupLayout->setContentsMargins(2, 2, 2, 2);
    popupLayout->addWidget(m_categoryList, 1);
    popupLayout->addWidget(confirm);
    // The frame belongs to no layout; ToggleCategoryPopup sets its place and size each time it
    // opens.
    m_categoryPopup->hide();

    auto* buttons = new QHBoxLayout;
    m_new = makeButton(this, QStringLiteral("按钮_新增"), QStringLiteral("新增"));
    m_modify = makeButton(this, QStringLiteral("按钮_修改"), QStringLiteral("修改"));
    m_save = makeButton(this, QStringLiteral("按钮_保存"), QStringLiteral("保存"));
    auto* archiveOptions =
        makeButton(this, QStringLiteral("按钮_档案所在选项管理"), QStringLiteral("档案所在选项管理"));
    buttons->addStretch(1);
    for (QPushButton* b : {m_new, m_modify, m_save, archiveOptions}) buttons->addWidget(b);
    buttons->addStretch(1);
    // Saving is possible only while the fields are open. 新增 and 修改 are switched the opposite way
    // by the lock methods, and the option button is left alone by both.
    m_lockedSet << m_save;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(basic);
    layout->addWidget(membership);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);

    connect(m_new, &QPushButton::clicked, this, &MemberEditorWindow::EnterAddMode);
    connect(m_modify, &QPushButton::clicked, this, &MemberEditorWindow::EnterEditMode);
    connect(m_save, &QPushButton::clicked, this, &MemberEditorWindow::SaveMember);
    connect(archiveOptions, &QPushButton::clicked, this, &MemberEditorWindow::OpenArchiveLocationOptions);
    connect(m_addPhoto, &QPushButton::clicked, this, &MemberEditorWindow::LoadPhotoFromFile);
    connect(confirm, &QPushButton::clicked, this, &MemberEditorWindow::ConfirmCategories);

    // Locked boxes stay readable.
    keepLockedTextReadable(*this);
    // Opening.
    FillIdentityCombo();
    FillCategoryList();
    // ClearMemberFields passes over this column, so the value set here is what a new member starts
    // with.
    m_choices.value(kRegister)->setText(QStringLiteral("在册"));
    // Mode 1 opens an empty form for adding; any other value loads the current member for editing.
    if (appContext().memberEditorMode == 1) {
        EnterAddMode();
        return;
    }
    m_new->hide();
    // Needs the identity items filled above, from which it picks the one for the stored code. It
    // also has to run before EnterEditMode, which checks whether the read failed.
    LoadMember();
    EnterEditMode();
}

// Resets the shared mode however the window goes away, so a 1 left from adding does not carry over
// to a later opening.
MemberEditorWindow::~MemberEditorWindow() {
    CloseMemberEditor();
}

void MemberEditorWindow::CloseMemberEditor() {
    appContext().memberEditorMode = 0;
}

// Creates the control for one column, files it in the map of its kind and adds it to the locked
// set as its flags say. Dates, drop-downs and the tick box return early; all other kinds share the
// edit box built below. The result is the widget to place, which is not always the control itself.
QWidget* MemberEditorWindow::buildControl(const EditorField& f, QWidget* parent) {
    const QString editName = QStringLiteral("编辑框_") + f.column;
    const QString comboName = QStringLiteral("组合框_") + f.column;
    switch (f.control) {
        case EditorControl::Date: {
            auto* date = new DateField(f.column, f.label, parent);
            m_dates.insert(f.column, date);
            // The two parts lock separately: for 转入时间 and 转出时间 the text locks while the calendar
            // part stays enabled.
            if (f.locked) m_lockedSet << date->edit();
            if (f.pickerLocked) m_lockedSet << date->dateBox();
            return date;
        }
        case EditorControl::Combo:
        case EditorControl::Picked: {
            // Only a Picked column names an edit box here, which is why edit() is tested for null
            // before it joins the locked set.
            auto* choice =
                new ChoiceField(f.control == EditorControl::Picked ? editName : QString(), comboName, parent);
            choice->setItems(f.items);
            m_choices.insert(f.column, choice);
            // The state can be chosen but not typed, so its text stays one of the fixed items.
            if (f.column == kRegister) choice->combo()->setEditable(false);
            if (f.locked) {
                if (choice->edit()) m_lockedSet << choice->edit();
                m_lockedSet << choice->combo();
            }
            // The field list gives no items for this column; they come from the ini file through
            // the refill.
            if (f.column == QStringLiteral("民族")) choice->setRefill(ethnicGroups);
            if (f.column == QStringLiteral("档案所在")) {
                // The fixed items until the list first opens, then the option table's.
                choice->setItems({QStringLiteral("社区"), QStringLiteral("单位"), QStringLiteral("人才市场"),
                                  QStringLiteral("学校"), QStringLiteral("遗失")});
                choice->setRefill(archiveLocations);
            }
            return choice;
        }
        case EditorControl::Check: {
            // A single member holds the tick box, so the field list can have only one Check
            // column.
            m_representative = new QCheckBox(f.label, parent);
            m_representative->setObjectName(QStringLiteral("选择框_") + f.column);
            if (f.locked) m_lockedSet << m_representative;
            return m_representative;
        }
        default:
            break;
    }
    auto* box = new QLineEdit(parent);
    box->setObjectName(editName);
    m_boxes.insert(f.column, box);
    if (f.locked) m_lockedSet << box;
    // The box is the validator's parent and deletes it along with itself.
    const auto only = [box](const QString& pattern) {
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), box));
    };
    switch (f.control) {
        case EditorControl::Digits:
            only(QStringLiteral("\\d{0,6}"));
            box->setMaxLength(6);
            break;
        case EditorControl::Integer:
            // Nine digits keep the value within a 32-bit integer, as 999999999 is below
            // 2147483647.
            only(QStringLiteral("-?\\d{0,9}"));
            break;
        case EditorControl::Rate:
            // An optional minus, up to twelve digits, then any number of decimals: "0.5" and ".5"
            // both pass.
            only(QStringLiteral("-?\\d{0,12}(\\.\\d*)?"));
            break;
        case EditorControl::Money:
            break;  // read at save as every money box is: separators and full-width digits too
        case EditorControl::PathBox:
            // Stops typing only; the pickers can still set the text from code.
            box->setReadOnly(true);
            break;
        default:
            break;
    }
    if (f.column == kIdCard) {
        box->setMaxLength(18);
        box->installEventFilter(this);
        // textChanged fires for setText as well, so loading a member runs this too. The stored sex
        // and birth date then replace the derived ones, as their columns come later in the field
        // list.
        connect(box, &QLineEdit::textChanged, this, &MemberEditorWindow::ApplyIdCardNumber);
    }
    // The dues box is looked up when the signal fires, not now: it comes later in the list and
    // does not exist yet.
    if (f.column == QStringLiteral("会费计算基数") || f.column == QStringLiteral("会费计算比例"))
        connect(box, &QLineEdit::textChanged, this, &MemberEditorWindow::ComputeMonthlyDues);

    // Boxes with something beside them.
    QPushButton* beside = nullptr;
    QLabel* hint = nullptr;
    if (f.column == kUnion) {
        m_orgs = new OrganisationPathDropDown(box, this);
        beside = m_orgs->button();
    } else if (f.column == kCategories) {
        m_categoryButton = makeButton(parent, QStringLiteral("按钮_选择会员类别"), kChoose);
        connect(m_categoryButton, &QPushButton::clicked, this, &MemberEditorWindow::ToggleCategoryPopup);
        beside = m_categoryButton;
    } else if (f.column == QStringLiteral("会费计算比例")) {
        hint = new QLabel(QStringLiteral("%（直接填小数）"), parent);
    }
    // A box's picker locks with it: it would write into a locked box.
    if (beside && f.locked) m_lockedSet << beside;
    if (!beside && !hint) return box;
    // Box and companion share one grid cell through the holder. m_boxes still points to the box
    // inside, so text and setText are unaffected.
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(box, 1);
    if (beside) {
        beside->setParent(holder);
        beside->setFixedWidth(44);
        row->addWidget(beside);
    }
    if (hint) row->addWidget(hint);
    return holder;
}

// A column is filed in one map, and a missing key gives a null pointer, so the first hit answers.
// A column without a control gives an empty string.
QString MemberEditorWindow::text(const QString& column) const {
    if (QLineEdit* b = m_boxes.value(column)) return b->text();
    if (DateField* d = m_dates.value(column)) return d->text();
    if (ChoiceField* c = m_choices.value(column)) return c->text();
    if (m_representative && m_representative->objectName().endsWith(column))
        return m_representative->isChecked() ? QStringLiteral("是") : QStringLiteral("否");
    return {};
}

// Sets the control as if it had been edited: the signals of the ID card, base and rate boxes run
// their calculations. For the tick box anything but "是" clears the tick.
void MemberEditorWindow::setText(const QString& column, const QString& value) {
    if (QLineEdit* b = m_boxes.value(column)) b->setText(value);
    if (DateField* d = m_dates.value(column)) d->setText(value);
    if (ChoiceField* c = m_choices.value(column)) c->setText(value);
    if (m_representative && m_representative->objectName().endsWith(column))
        m_representative->setChecked(value == QStringLiteral("是"));
}

// Takes the texts as shown, with no conversion here. The photo bytes are filled only when a
// picture was chosen since the last load, clear or save; empty means the photo was not touched.
MemberForm MemberEditorWindow::form() const {
    MemberForm f;
    for (const EditorField& field : memberEditorFields()) f.texts.insert(field.column, text(field.column));
    f.photo = m_photoBytes;
    return f;
}

void MemberEditorWindow::FillIdentityCombo() {
    QStringList names, codes, items;
    ApplicationContext& ctx = appContext();
    // Stands in when there is no shared recordset; it lives only for this call.
    Recordset local;
    if (ctx.sharedConnection)
        ReadCodedOptionNames(*ctx.sharedConnection, ctx.sharedRecordset ? *ctx.sharedRecordset : local,
                             memberIdentityOptions(), names, &codes);
    // The code goes first so that identityCodeOf and identityItemMatches can find it again: code
    // "02" and name "甲" make "02*甲".
    for (qsizetype i = 0; i < names.size(); ++i) items << codes[i] + QLatin1Char('*') + names[i];
    m_choices.value(kIdentity)->setItems(items);
}

void MemberEditorWindow::FillCategoryList() {
    // Emptied first, so filling the list again does not double its entries.
    m_categoryList->clear();
    QStringList names;
    ApplicationContext& ctx = appContext();
    Recordset local;
    if (ctx.sharedConnection)
        ReadCodedOptionNames(*ctx.sharedConnection, ctx.sharedRecordset ? *ctx.sharedRecordset : local,
                             memberCategoryOptions(), names);
    for (const QString& name : names) {
        // The list given as parent takes the item in, so no separate add is needed.
        auto* item = new QListWidgetItem(name, m_categoryList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The flag alone draws no tick box; it appears once a check state is set.
        item->setCheckState(Qt::Unchecked);
    }
}

// 新增 and 修改 go off while the form is open, so a half-typed form cannot be cleared by a click on
// 新增.
void MemberEditorWindow::UnlockMemberFields() {
    for (QWidget* w : m_lockedSet) w->setEnabled(true);
    m_new->setEnabled(false);
    m_modify->setEnabled(false);
}

void MemberEditorWindow::LockMemberFields() {
    for (QWidget* w : m_lockedSet) w->setEnabled(false);
    m_new->setEnabled(true);
    m_modify->setEnabled(true);
}

// Clearing the base and the rate recomputes the dues, but the dues column comes after both in the
// field list and so still ends up empty.
void MemberEditorWindow::ClearMemberFields() {
    for (const EditorField& f : memberEditorFields())
        if (f.column != kRegister) setText(f.column, QString());
    // The defaults follow the loop, which would otherwise wipe them again.
    setText(kOrder, QStringLiteral("0"));
    setText(kEconomy, QStringLiteral("正常"));
    for (int i = 0; i < m_categoryList->count(); ++i) m_categoryList->item(i)->setCheckState(Qt::Unchecked);
    showPhoto({});
    m_photoBytes.clear();
}

// Without a connection the form is still opened and cleared, only with no number shown.
void MemberEditorWindow::EnterAddMode() {
    // Makes SaveMember insert a new member instead of updating one.
    m_saveAsUpdate = false;
    UnlockMemberFields();
    ClearMemberFields();
    ApplicationContext& ctx = appContext();
    m_number->clear();
    if (!ctx.sharedConnection) return;
    // Shown only: the save takes the number anew.
    LoadNumberingRule(*ctx.sharedConnection, QStringLiteral("会员编号"));
    // Made from the prefix, date part and digits in the context, the same three that SaveMember
    // hands to the insert.
    m_number->setText(
        NextMemberNumber(*ctx.sharedConnection, ctx.numberingPrefix, ctx.numberingDatePart, ctx.numberingDigits));
}

void MemberEditorWindow::EnterEditMode() {
    // After a failed read the boxes do not show the stored member, and saving them would write
    // over it.
    if (m_unread) return;
    if (Connection* c = appContext().sharedConnection) ReconnectDatabase(*c);
    // After an added member was saved, this makes the next save update that member under the
    // number shown, not insert a second one.
    m_saveAsUpdate = true;
    UnlockMemberFields();
}

void MemberEditorWindow::LoadMember() {
    loadMember(appContext().currentMemberNumber);
}

// Used both on opening and when the operator asks to reload after a conflict, so it resets
// everything remembered about the earlier load.
void MemberEditorWindow::loadMember(const QString& number) {
    ApplicationContext& ctx = appContext();
    m_number->setText(number);
    if (!ctx.sharedConnection) return;
    // The row remembered first: a change between the two reads makes the save refuse rather
    // than write over it.
    bool readFailed = false;
    m_loaded.load(*ctx.sharedConnection, {number}, &readFailed);
    m_unread = readFailed;
    if (m_unread) {
        LockMemberFields();
        // LockMemberFields has just enabled this button, so it must be switched off afterwards.
        m_modify->setEnabled(false);
        tellRowUnread(this, ctx.sharedConnection->lastError());
        return;
    }
    const std::optional<MemberRecord> member = MemberTable(*ctx.sharedConnection).read(number);
    if (!member) return;
    for (const EditorField& f : memberEditorFields()) {
        // The column stores only a code while the box shows "code*name"; the matching item is
        // looked up below.
        if (f.column == kIdentity) continue;
        setText(f.column, editorText(f, member->value(f.column)));
    }
    // The identity item of the stored code; none leaves the box empty.
    ChoiceField* identity = m_choices.value(kIdentity);
    QString item;
    for (const QString& i : identity->items())
        if (identityItemMatches(i, member->identityCode())) {
            item = i;
            break;
        }
    identity->setText(item);
    // The stored dues win over what the base and rate boxes computed.
    setText(kDues, editorText(*memberEditorField(kDues), member->value(kDues)));
    showPhoto(member->value(QStringLiteral("照片")).toByteArray());
    // The stored picture is shown but not kept as a new one, and a picture chosen before a reload
    // is dropped.
    m_photoBytes.clear();
    // The transfer as stored goes to the next update along with the form; a successful save hands
    // back the pair that replaces it.
    m_loadedTransfer = {member->text(QStringLiteral("去向工会")),
                        member->value(QStringLiteral("转出时间")).toDateTime()};
}

void MemberEditorWindow::showPhoto(const QByteArray& bytes) {
    QPixmap picture;
    if (!bytes.isEmpty()) picture.loadFromData(bytes);
    // True for empty bytes and for bytes that do not decode; both clear the frame, so no earlier
    // member's photo stays visible.
    if (picture.isNull()) {
        m_photo->clear();
        return;
    }
    m_photo->setPixmap(picture.scaled(m_photo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Three outcomes are told apart in order: the row changed meanwhile, the save was refused with a
// message, or it went through. Only the last one locks the form and tells other windows.
void MemberEditorWindow::SaveMember() {
    ApplicationContext& ctx = appContext();
    if (!ctx.sharedConnection) return;
    // Qualified because inside this class the plain name means this method.
    lumetra::SaveMember save(*ctx.sharedConnection);
    // Kept because the box is overwritten below, while an insert may have been given a different
    // number from the one shown.
    const QString shown = m_number->text();
    const MemberSaveResult r = m_saveAsUpdate ? save.update(shown, form(), m_loadedTransfer, &m_loaded)
                                              : save.insert(form(), ctx.numberingPrefix, ctx.numberingDatePart,
                                                            ctx.numberingDigits, ctx.currentUserName, &m_loaded);
    if (r.rowChange != RowChange::None) {
        // The typing stays unless the operator asks for the member as stored now.
        if (askReloadAfterRowChange(this, r.rowChange)) loadMember(shown);
        return;
    }
    if (!r.saved()) {
        prompter().information(this, r.message);
        // The refusal names the offending column. It is in one of the two maps at most, so one
        // line at most acts; a drop-down column gets no focus.
        if (DateField* d = m_dates.value(r.column)) d->edit()->setFocus();
        if (QLineEdit* b = m_boxes.value(r.column)) b->setFocus();
        return;
    }
    m_number->setText(r.number);
    m_loadedTransfer = r.transfer;
    // The picture has gone out with this save; kept, it would be sent again with the next one.
    m_photoBytes.clear();
    LockMemberFields();
    // Between opening the form and saving it another member may have taken the number, so the
    // shown and the saved one are both passed on.
    if (!m_saveAsUpdate) tellSavedNumber(this, QString(), shown, r.number);
    emit changeNotifier().membersChanged({r.number});
}

// Runs at every change of the box and does nothing until there are 18 characters. Facts that could
// not be read leave their boxes as they are. A wrong check character does not stop the filling;
// CheckIdCardLength reports it when the box is left.
void MemberEditorWindow::ApplyIdCardNumber(const QString& number) {
    if (number.size() != 18) return;
    const IdCardFacts facts = readIdCardNumber(number);
    if (!facts.sex.isEmpty()) m_choices.value(QStringLiteral("性别"))->setText(facts.sex);
    if (!facts.birthText.isEmpty()) m_dates.value(QStringLiteral("出生日期"))->setText(facts.birthText);
}

// Only informs: the text stays and the focus is not forced back. An empty number is accepted
// without a message.
void MemberEditorWindow::CheckIdCardLength() {
    const QString number = m_boxes.value(kIdCard)->text();
    if (number.isEmpty()) return;
    if (number.size() != 18)
        prompter().information(this, QStringLiteral("请输入18位身份证号！"));
    else if (!readIdCardNumber(number).checkDigitOk)
        prompter().information(this, QStringLiteral("身份证号校验位不正确，请核对！"));
}

bool MemberEditorWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && watched == m_boxes.value(kIdCard)) CheckIdCardLength();
    // The event is passed on, so the box still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

// Overwrites the dues box whenever the base or the rate changes, including an amount typed by
// hand: 3000 and 0.5 put 15 there.
void MemberEditorWindow::ComputeMonthlyDues() {
    m_boxes.value(kDues)->setText(monthlyDuesText(m_boxes.value(QStringLiteral("会费计算基数"))->text(),
                                                  m_boxes.value(QStringLiteral("会费计算比例"))->text()));
}

void MemberEditorWindow::ToggleCategoryPopup() {
    QLineEdit* box = m_boxes.value(kCategories);
    // Any other caption means the pop-up is open. Closing it this way leaves the box as it was,
    // ticks and all discarded.
    if (m_categoryButton->text() != kChoose) {
        m_categoryButton->setText(kChoose);
        m_categoryPopup->hide();
        return;
    }
    m_categoryButton->setText(QStringLiteral("关闭"));
    // Ticked as the box holds them, so a confirmation drops none.
    const QStringList held = box->text().split(kCategorySeparator, Qt::SkipEmptyParts);
    for (int i = 0; i < m_categoryList->count(); ++i) {
        QListWidgetItem* item = m_categoryList->item(i);
        // Matched on the whole text. A held category missing from the list ticks nothing here and
        // is carried over by ConfirmCategories.
        item->setCheckState(held.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
    // The box sits inside a holder and a group, while the pop-up is a child of the dialog, so the
    // point is translated to the dialog's coordinates.
    const QPoint under = box->mapTo(this, QPoint(0, box->height()));
    m_categoryPopup->setGeometry(under.x(), under.y(), box->width(), 160);
    // Brought to the front so that no sibling widget covers it.
    m_categoryPopup->raise();
    m_categoryPopup->show();
}

// The ticked categories come in list order, then the held ones the list does not know. With A and
// B listed and "B\Z" in the box, ticking A as well gives "A\B\Z".
void MemberEditorWindow::ConfirmCategories() {
    QStringList ticked;
    QStringList listed;
    for (int i = 0; i < m_categoryList->count(); ++i) {
        QListWidgetItem* item = m_categoryList->item(i);
        listed << item->text();
        if (item->checkState() == Qt::Checked) ticked << item->text();
    }
    // Categories the list no longer offers stay as they were.
    QLineEdit* box = m_boxes.value(kCategories);
    for (const QString& held : box->text().split(kCategorySeparator, Qt::SkipEmptyParts))
        if (!listed.contains(held)) ticked << held;
    box->setText(ticked.join(kCategorySeparator));
    m_categoryPopup->hide();
    m_categoryButton->setText(kChoose);
}

// Nothing is refilled here; the drop-down reads the option table through archiveLocations.
void MemberEditorWindow::OpenArchiveLocationOptions() {
    NamedOptionsWindow window(archiveLocationOptions(), this);
    Desktop::runModal(window);
}

void MemberEditorWindow::LoadPhotoFromFile() {
    const QString path = Desktop::chooseOpenFile(
        this, QString(), QString(),
        QStringLiteral("JPG图片 (*.jpg *.JPG *.Jpg);;BMP图片 (*.bmp *.BMP *.Bmp);;PNG图片 (*.png *.PNG *.Png)"));
    // An empty path means no file was chosen; the present photo stays.
    if (path.isEmpty()) return;
    const QFileInfo info(path);
    QByteArray bytes;
    // A larger file is not read into memory, and photoRefusal turns it down by size alone. A file
    // that cannot be opened leaves the bytes empty and is refused as no picture.
    if (info.size() <= kMaxPhotoBytes) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    }
    const QString refusal = photoRefusal(info.size(), bytes);
    if (!refusal.isEmpty()) {
        prompter().information(this, refusal);
        return;
    }
    // The file's own bytes are kept for the save, not the scaled picture on show. Nothing is
    // stored until SaveMember runs.
    m_photoBytes = bytes;
    showPhoto(bytes);
}

}  // namespace lumetra
