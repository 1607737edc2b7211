/*
 * Shows the basic data, dues preset and payments of the member whose number stands in the
 * application context. The three parts load one after another through panelQuery, which puts each
 * result into one reused recordset, so a part must take its values out before the next read
 * starts. A failed read arrives as an empty recordset, and the controls then show no member data.
 * Folding hides the body and leaves the loaded contents in place.
 */
#include "members/MemberHubSidePanel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <tuple>

#include "core/ApplicationContext.h"
#include "members/MemberHubStore.h"
#include "platform/Connection.h"
#include "platform/Money.h"
#include "platform/Recordset.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ReadOnlyLook.h"
#include "services/GridFill.h"

namespace lumetra {

namespace {

constexpr int kPanelWidth = 270;
constexpr int kHistoryRows = 12;

// Runs a read of the panel on the shared recordset; the recordset is empty when it fails.
Recordset& panelQuery(const std::function<bool(MemberHubStore&, Recordset&)>& read) {
    ApplicationContext& ctx = appContext();
    // Static because a reference to it is returned and the caller reads the rows afterwards.
    static Recordset local;
    Recordset& rs = ctx.sharedRecordset ? *ctx.sharedRecordset : local;
    std::optional<MemberHubStore> store;
    if (ctx.sharedConnection) store.emplace(*ctx.sharedConnection);
    // With no connection or a failed read the recordset is emptied, so rows of an earlier query
    // can't pass for this member's.
    if (!store || !read(*store, rs)) rs.reset({}, {}, {});
    rs.moveFirst();
    return rs;
}

}  // namespace

QString DuesPresetText(const Recordset& rs) {
    const bool any = rs.recordCount() > 0;
    auto textOf = [&](const char* field) {
        return any ? Recordset::valueText(rs.valueAt(0, rs.fieldIndex(QString::fromUtf8(field)))) : QString();
    };
    auto moneyOf = [&](const char* field) {
        return any ? Money::fromValue(rs.valueAt(0, rs.fieldIndex(QString::fromUtf8(field)))) : Money();
    };
    const qint64 months = any ? rs.valueAt(0, rs.fieldIndex(QStringLiteral("缴费月数"))).toLongLong() : 0;
    // Without a row the sentence is still built, from empty texts and zeros, and begins "-，0个月".
    return textOf("起始年月") + QStringLiteral("-") + textOf("截止年月") + QStringLiteral("，") +
           QString::number(months) + QStringLiteral("个月，每月应缴") + moneyOf("月缴标准").text() +
           QStringLiteral("元，合计应缴") + moneyOf("应缴会费").text() + QStringLiteral("元");
}

MemberHubSidePanel::MemberHubSidePanel(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("分组框_右侧面板"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);

    auto* head = new QHBoxLayout;
    const ControlBuilder inHead(this, head);
    m_toggle = inHead.button(QStringLiteral("按钮_右伸缩"), QStringLiteral(">>"));
    m_toggle->setFixedWidth(28);
    m_title = inHead.label(QStringLiteral("标签_右栏标题"), QStringLiteral("附加信息"));
    head->setStretchFactor(m_title, 1);
    outer->addLayout(head);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_body, 1);
    const ControlBuilder inBody(m_body, body);

    QGroupBox* basics = inBody.group(QStringLiteral("分组框_会员基本信息"), QStringLiteral("会员基本信息"));
    const ControlBuilder fields(basics, new QFormLayout(basics));
    // Each tuple carries the address of a member pointer, which lets the loop store the box it has
    // just built.
    for (auto [box, name, label] :
         {std::tuple{&m_phone, "编辑框_电话", "联系电话"}, std::tuple{&m_politics, "编辑框_政治面貌", "政治面貌"},
          std::tuple{&m_idNumber, "编辑框_身份证号", "身份证号"}, std::tuple{&m_address, "编辑框_现居住地", "住址"}}) {
        *box = fields.box(QString::fromUtf8(name), QString::fromUtf8(label));
        setReadOnlyLook(**box, true);
    }
    m_photo = fields.label(QStringLiteral("图片框_照片"), {});
    m_photo->setFixedSize(90, 120);
    m_photo->setFrameShape(QFrame::Box);
    m_photo->setAlignment(Qt::AlignCenter);

    QGroupBox* preset = inBody.group(QStringLiteral("分组框_会费预置信息"), QStringLiteral("会费预置信息"));
    m_preset = ControlBuilder(preset, new QVBoxLayout(preset)).label(QStringLiteral("标签_会费预置"), {});
    m_preset->setWordWrap(true);

    QGroupBox* history = inBody.group(QStringLiteral("分组框_历史缴费状态表"), QStringLiteral("历史缴费记录"));
    body->setStretchFactor(history, 1);
    auto* historyLayout = new QVBoxLayout(history);
    m_showAll = ControlBuilder(history, historyLayout)
                    .checkBox(QStringLiteral("选择框_显示全部缴费记录"), QStringLiteral("显示全部记录"));
    m_history = new DataGrid(history);
    m_history->setObjectName(QStringLiteral("高级表格_历史缴费状态"));
    m_history->setReadOnly(true);
    historyLayout->addWidget(m_history, 1);

    // The width is fixed in both states, so the list beside the panel gets the space that folding
    // frees.
    setFixedWidth(kPanelWidth);
    connect(m_toggle, &QPushButton::clicked, this, &MemberHubSidePanel::toggle);
    // Bound to clicked, so the history loads again when the operator ticks the box, not when code
    // sets it.
    connect(m_showAll, &QCheckBox::clicked, this, &MemberHubSidePanel::LoadPaymentHistory);
}

void MemberHubSidePanel::toggle() {
    // The button's text is the state that decides: ">>" means open. Both texts must stay exactly
    // as they are here and in the constructor.
    m_collapsed = m_toggle->text() == QStringLiteral(">>");
    m_toggle->setText(m_collapsed ? QStringLiteral("<<") : QStringLiteral(">>"));
    m_body->setVisible(!m_collapsed);
    m_title->setVisible(!m_collapsed);
    // Folded, the panel is as wide as its toggle plus a margin: 28 + 6 = 34.
    setFixedWidth(m_collapsed ? m_toggle->width() + 6 : kPanelWidth);
}

void MemberHubSidePanel::clear() {
    // Only the display is emptied; currentMemberNumber and the tick of 显示全部记录 stay as they are.
    for (QLineEdit* e : {m_phone, m_politics, m_idNumber, m_address}) e->clear();
    m_preset->clear();
    m_photo->clear();
    m_history->setContents({}, {});
}

void MemberHubSidePanel::showCurrentMember() {
    ShowMemberBasics();
    ShowDuesPreset();
    LoadPaymentHistory();
}

void MemberHubSidePanel::ShowMemberBasics() {
    const QString number = appContext().currentMemberNumber;
    const Recordset& rs = panelQuery([&](MemberHubStore& s, Recordset& r) { return s.memberBasics(r, number); });
    m_phone->setText(rs.text(QStringLiteral("联系电话")));
    m_politics->setText(rs.text(QStringLiteral("政治面貌")));
    m_idNumber->setText(rs.text(QStringLiteral("身份证号")));
    m_address->setText(rs.text(QStringLiteral("现居住地")));
    QPixmap photo;
    // The picture is fitted into 90 x 120 without distortion, so one of 300 x 300 becomes 90 x 90.
    // Data that is missing or is no picture clears the label, or the previous member's photo would
    // remain.
    if (photo.loadFromData(rs.bytes(QStringLiteral("照片"))))
        m_photo->setPixmap(photo.scaled(m_photo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        m_photo->clear();
}

void MemberHubSidePanel::ShowDuesPreset() {
    const QString number = appContext().currentMemberNumber;
    const QString operatorName = appContext().currentUserName;
    const Recordset& rs =
        panelQuery([&](MemberHubStore& s, Recordset& r) { return s.duesPreset(r, number, operatorName); });
    m_preset->setText(DuesPresetText(rs));
}

void MemberHubSidePanel::LoadPaymentHistory() {
    const QString number = appContext().currentMemberNumber;
    // 0 asks paymentHistory for all payments; otherwise the newest 12 are read.
    const int latest = m_showAll->isChecked() ? 0 : kHistoryRows;
    Recordset& rs = panelQuery([&](MemberHubStore& s, Recordset& r) { return s.paymentHistory(r, number, latest); });
    // The two names are the aliases paymentHistory gives its amount columns, so renaming them
    // there means renaming them here.
    FillGridFromRecordset(*m_history, {QStringLiteral("应缴"), QStringLiteral("实缴")}, rs, false);
    rs.close();
    m_history->setColumnWidth(1, 100);
}

}  // namespace lumetra
