/*
 * Builds a read-only view of one member entirely inside the constructor. The record of the current
 * member number is read through MemberTable, then one table of boxes is walked in order and turned
 * into titled groups of label and control pairs. The lambdas share the running group, grid and
 * placed counter, so a group has to be started before anything is placed in it. Values pass
 * through the editor's own editorText, which keeps the formatting of both windows alike. Without a
 * connection or a matching record the window still opens, on null values.
 */
#include "members/MemberDetailWindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "members/MemberEditorFields.h"
#include "members/MemberTable.h"
#include "platform/ui/ReadOnlyLook.h"

namespace lumetra {

namespace {

using Shown = EditorControl;

// One row of the table below. Rows of the same group must stand together: a title that returns
// after another one would open a second group box.
struct DetailBox {
    const char* group;  // nullptr: below the groups
    const char* column;
    const char* label;  // nullptr: the column's name
    Shown shown = Shown::Box;
};

// The editor keeps phones, department, posts and titles in its own columns; they are shown beside
// the older ones that imports and the batch update fill.
const DetailBox kBoxes[] = {
    {"基本信息", "姓名", nullptr},
    {"基本信息", "曾用名", nullptr},
    {"基本信息", "性别", nullptr},
    {"基本信息", "身份证号", nullptr},
    {"基本信息", "出生日期", nullptr, Shown::Date},
    {"基本信息", "民族", nullptr},
    {"基本信息", "籍贯", nullptr},
    {"基本信息", "现居住地", nullptr},
    {"基本信息", "政治面貌", nullptr},
    {"基本信息", "经济状况", nullptr},
    {"基本信息", "当前身份", nullptr},
    {"受教育信息", "最后学历", nullptr},
    {"受教育信息", "最后学位", nullptr},
    {"受教育信息", "毕业学校", nullptr},
    {"受教育信息", "入学时间", nullptr, Shown::Date},
    {"受教育信息", "毕业时间", nullptr, Shown::Date},
    {"受教育信息", "教育类别", nullptr},
    {"工作信息", "参加工作时间", nullptr, Shown::Date},
    {"工作信息", "到当前单位时间", nullptr, Shown::Date},
    {"工作信息", "工作单位", "当前工作单位"},
    {"工作信息", "工作部门", nullptr},
    {"工作信息", "工作岗位", nullptr},
    {"工作信息", "行政职务", nullptr},
    {"工作信息", "职务", nullptr},
    {"工作信息", "技术职称", nullptr},
    {"工作信息", "职称", nullptr},
    {"工作信息", "工会职务", nullptr},
    {"工作信息", "任工会职务时间", nullptr, Shown::Date},
    {"工作信息", "工会工作内容", nullptr},
    {"工作信息", "是否职工代表", nullptr, Shown::Check},
    {"会内信息", "申请入会时间", nullptr, Shown::Date},
    {"会内信息", "入会时间", nullptr, Shown::Date},
    {"会内信息", "档案所在", nullptr},
    {"会内信息", "所属工会", nullptr},
    {"会内信息", "会费计算基数", "会费缴纳计算基数", Shown::Money},
    {"会内信息", "会费计算比例", "会费缴纳计算比例", Shown::Rate},
    {"会内信息", "月固定收入", nullptr, Shown::Money},
    {"会内信息", "每月应缴会费", nullptr, Shown::Money},
    {"通联信息", "联系电话", nullptr},
    {"通联信息", "移动电话", nullptr},
    {"通联信息", "备用电话", nullptr},
    {"通联信息", "单位电话", nullptr},
    {"通联信息", "住宅电话", nullptr},
    {"通联信息", "QQ号码", nullptr},
    {"通联信息", "微信账号", nullptr},
    {"通联信息", "微博账号", nullptr},
    {"通联信息", "电子邮箱", nullptr},
    {nullptr, "自定义排序号", nullptr, Shown::Integer},
    {nullptr, "备注", nullptr},
};

// A pair takes two grid columns, label then control, so three pairs fill columns 0 to 5.
constexpr int kPairsPerRow = 3;

}  // namespace

MemberDetailWindow::MemberDetailWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MemberDetailWindow"));
    setWindowTitle(QStringLiteral("人员信息详情"));
    resize(980, 700);

    ApplicationContext& ctx = appContext();
    std::optional<MemberRecord> member;
    // Stays empty without a connection or a matching row; the lambda below then hands out null
    // values, so the loop needs no checks of its own.
    if (ctx.sharedConnection) member = MemberTable(*ctx.sharedConnection).read(ctx.currentMemberNumber);
    const auto stored = [&member](const QString& column) { return member ? member->value(column) : QVariant(); };

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    QGroupBox* group = nullptr;
    QGridLayout* grid = nullptr;
    int placed = 0;
    QString groupTitle;
    // With placed at 4 the label goes to row 1, column 2 and the control to column 3. An empty
    // label leaves its cell free, so the control still lines up with the others.
    const auto place = [&](QWidget* container, const QString& label, QWidget* control) {
        const int row = placed / kPairsPerRow, col = 2 * (placed % kPairsPerRow);
        if (!label.isEmpty()) grid->addWidget(new QLabel(label, container), row, col, Qt::AlignRight);
        grid->addWidget(control, row, col + 1);
        ++placed;
    };
    const auto newGroup = [&](const QString& title) {
        group = new QGroupBox(title, this);
        grid = new QGridLayout(group);
        grid->setContentsMargins(6, 4, 6, 4);
        grid->setVerticalSpacing(3);
        for (int c = 0; c < kPairsPerRow; ++c) grid->setColumnStretch(2 * c + 1, 1);
        placed = 0;
        groupTitle = title;
        // Only the first group finds the top row empty and goes there; the later ones go below it.
        // This holds because the photo column joins the top row after the loop.
        if (top->count() == 0)
            top->addWidget(group, 1);
        else
            layout->addWidget(group);
    };
    const auto readOnlyBox = [this](QWidget* container, const QString& name, const QString& text) {
        auto* box = new QLineEdit(text, container);
        box->setObjectName(name);
        setReadOnlyLook(*box, true);
        // A line edit given text leaves its cursor at the end, which would show only the tail of a
        // long value.
        box->setCursorPosition(0);
        return box;
    };

    for (const DetailBox& d : kBoxes) {
        const QString title = d.group ? QString::fromUtf8(d.group) : QString();
        // The null group of the last rows becomes an empty title; it differs from the title before
        // it and so starts the flat, untitled group.
        if (!group || title != groupTitle) {
            newGroup(title);
            if (title.isEmpty()) group->setFlat(true);
            // The number is not among the table's rows. Placed as soon as the group exists, it
            // takes the first cell and 姓名 the second.
            if (title == QStringLiteral("基本信息"))
                place(group, QStringLiteral("编号"),
                      readOnlyBox(group, QStringLiteral("编辑框_会员编号"), ctx.currentMemberNumber));
        }
        const QString column = QString::fromUtf8(d.column);
        const QString label = d.label ? QString::fromUtf8(d.label) : column;
        if (d.shown == Shown::Check) {
            auto* check = new QCheckBox(label, group);
            check->setObjectName(QStringLiteral("选择框_") + column);
            // Any other text, and a null value too, leaves the box unticked.
            check->setChecked(stored(column).toString() == QStringLiteral("是"));
            // Shown, not changed.
            check->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Without focus the space key cannot toggle it either, and the box need not be
            // disabled and greyed.
            check->setFocusPolicy(Qt::NoFocus);
            place(group, QString(), check);
            continue;
        }
        // editorText looks only at the column and the control kind; the remaining members just
        // complete the structure.
        const EditorField shown{column, d.shown, EditorGroup::Basic, label, {}, false, false};
        // The name of the identity is preferred to what the column stores, which is shown only
        // when the record carries no name.
        const bool namedIdentity = column == QStringLiteral("当前身份") && member && !member->identityName.isEmpty();
        QLineEdit* box = readOnlyBox(group, QStringLiteral("编辑框_") + column,
                                     namedIdentity ? member->identityName : editorText(shown, stored(column)));
        if (column == QStringLiteral("会费计算比例")) {
            auto* holder = new QWidget(group);
            auto* row = new QHBoxLayout(holder);
            row->setContentsMargins(0, 0, 0, 0);
            // The box was made as a child of the group; it moves into the holder so that box and
            // hint share one grid cell.
            box->setParent(holder);
            row->addWidget(box, 1);
            row->addWidget(new QLabel(QStringLiteral("%（直接填小数）"), holder));
            place(group, label, holder);
        } else {
            place(group, label, box);
        }
    }

    auto* photoColumn = new QVBoxLayout;
    auto* photo = new QLabel(this);
    photo->setObjectName(QStringLiteral("图片框_照片"));
    photo->setFixedSize(150, 180);
    photo->setFrameShape(QFrame::Box);
    photo->setAlignment(Qt::AlignCenter);
    QPixmap picture;
    const QByteArray bytes = stored(QStringLiteral("照片")).toByteArray();
    // Missing or undecodable bytes leave the frame empty. A 300 by 300 picture is scaled to 150 by
    // 150, as the narrower side decides.
    if (!bytes.isEmpty() && picture.loadFromData(bytes))
        photo->setPixmap(picture.scaled(photo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    photoColumn->addWidget(photo);
    photoColumn->addWidget(new QLabel(QStringLiteral("规格150*180"), this), 0, Qt::AlignHCenter);
    photoColumn->addStretch(1);
    top->addLayout(photoColumn);
    layout->addStretch(1);
}

}  // namespace lumetra
