#include "reference/OrganisationPathDropDown.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "core/ApplicationContext.h"
#include "reference/OrganisationTree.h"

namespace lumetra {

namespace {
const QString kChoose = QStringLiteral("选择");
}  // namespace

QString OrganisationPathOf(const QTreeWidgetItem* item) {
    QString path;
    for (const QTreeWidgetItem* i = item; i; i = i->parent()) path.prepend(i->text(0));
    return path;
}

OrganisationPathDropDown::OrganisationPathDropDown(QLineEdit* box, QWidget* window, const QString& rootText,
                                                   OrgItemValue value)
    : QObject(window), m_box(box), m_window(window), m_rootText(rootText), m_value(value) {
    m_button = new QPushButton(kChoose, box->parentWidget());
    m_button->setObjectName(QStringLiteral("按钮_选择组织"));
    m_button->setAutoDefault(false);
    m_tree = new QTreeWidget(window);
    m_tree->setObjectName(QStringLiteral("树型框1"));
    m_tree->setHeaderHidden(true);
    m_tree->hide();
    connect(m_button, &QPushButton::clicked, this, &OrganisationPathDropDown::toggle);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { choose(item); });
}

void OrganisationPathDropDown::placeUnderBox() {
    const QPoint under = m_box->mapTo(m_window, QPoint(0, m_box->height() + 2));
    m_tree->setGeometry(under.x(), under.y(), m_box->width(), 80);
    m_tree->raise();
}

void OrganisationPathDropDown::toggle() {
    placeUnderBox();
    if (m_button->text() == kChoose) {
        m_button->setText(QStringLiteral("关闭"));
        m_tree->show();
        Recordset local;
        ApplicationContext& ctx = appContext();
        FillOrgTree(*m_tree, ctx.sharedRecordset ? *ctx.sharedRecordset : local, m_rootText, m_value);
        m_tree->expandAll();
    } else {
        close();
    }
}

void OrganisationPathDropDown::close() {
    m_tree->hide();
    m_button->setText(kChoose);
}

void OrganisationPathDropDown::choose(QTreeWidgetItem* item) {
    if (!item) return;
    const QString path = OrganisationPathOf(item);
    m_box->setText(path);
    close();
    emit chosen(path, item->data(0, Qt::UserRole).toInt());
}

}  // namespace lumetra
