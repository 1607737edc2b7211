/*
 * Makes a tree widget behave as a drop-down under an edit box and turns the chosen node into the
 * path text the box holds. placeTreeUnderBox does the geometry, both for direct callers and for
 * FloatingTree, the event filter that repeats it on a resize and handles Enter.
 * OrganisationPathDropDown joins these with a button whose caption records whether the tree is
 * open.
 */
#include "reference/OrganisationPathDropDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "core/ApplicationContext.h"
#include "reference/OrganisationTree.h"

namespace lumetra {

namespace {
const QString kChoose = QStringLiteral("选择");
constexpr int kTreeHeight = 80;  // the least it shows

// A child of the tree and deleted with it. It holds plain references to the box and the window, so
// both must exist as long as events reach it.
class FloatingTree : public QObject {
public:
    FloatingTree(QTreeWidget& tree, QWidget& box, QWidget& window, int height,
                 std::function<void(QTreeWidgetItem*)> choose)
        : QObject(&tree), m_tree(tree), m_box(box), m_window(window), m_height(height), m_choose(std::move(choose)) {
        window.installEventFilter(this);
        tree.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The resize event is not consumed, so the window still handles it.
        if (watched == &m_window && event->type() == QEvent::Resize && m_tree.isVisible())
            placeTreeUnderBox(m_tree, m_box, m_window, m_height);
        if (watched == &m_tree && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Key_Enter is the key on the number pad. Without a current item the key takes its
            // usual way.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_tree.currentItem()) {
                m_choose(m_tree.currentItem());
                return true;
            }
        }
        return false;
    }

private:
    QTreeWidget& m_tree;
    QWidget& m_box;
    QWidget& m_window;
    int m_height;
    std::function<void(QTreeWidgetItem*)> m_choose;
};
}  // namespace

void placeTreeUnderBox(QTreeWidget& tree, const QWidget& box, const QWidget& window, int height) {
    // mapTo needs the window to be an ancestor of the box.
    const QPoint under = box.mapTo(&window, QPoint(0, box.height() + 2));
    // In a window 460 high with a least height of 80, a tree starting at 60 gets 460 - 60 - 8 =
    // 392. Starting at 400 it would get 52, so it takes 80 and is cut off at the window's edge.
    tree.setGeometry(under.x(), under.y(), box.width(), std::max(height, window.height() - under.y() - 8));
    tree.raise();
}

void floatTreeUnderBox(QTreeWidget& tree, QWidget& box, QWidget& window, int height,
                       std::function<void(QTreeWidgetItem*)> choose) {
    new FloatingTree(tree, box, window, height, std::move(choose));
}

QString OrganisationPathOf(const QTreeWidgetItem* item) {
    QString path;
    // The walk goes upwards, hence prepend. A null item gives an empty path.
    for (const QTreeWidgetItem* i = item; i; i = i->parent()) path.prepend(i->text(0));
    return path;
}

OrganisationPathDropDown::OrganisationPathDropDown(QLineEdit* box, QWidget* window, const QString& rootText,
                                                   OrgItemValue value)
    : QObject(window), m_box(box), m_window(window), m_rootText(rootText), m_value(value) {
    m_button = new QPushButton(kChoose, box->parentWidget());
    m_button->setObjectName(QStringLiteral("按钮_选择组织"));
    // Push buttons in a dialog are auto-default otherwise, and Enter in an edit box could click
    // this one.
    m_button->setAutoDefault(false);
    m_tree = new QTreeWidget(window);
    m_tree->setObjectName(QStringLiteral("树型框1"));
    m_tree->setHeaderHidden(true);
    m_tree->hide();
    connect(m_button, &QPushButton::clicked, this, &OrganisationPathDropDown::toggle);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { choose(item); });
    floatTreeUnderBox(*m_tree, *m_box, *m_window, kTreeHeight, [this](QTreeWidgetItem* item) { choose(item); });
}

void OrganisationPathDropDown::toggle() {
    placeTreeUnderBox(*m_tree, *m_box, *m_window, kTreeHeight);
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
    // Closed before the signal, so a slot finds the box filled and the tree gone.
    close();
    emit chosen(path, item->data(0, Qt::UserRole).toInt());
}

}  // namespace lumetra
