#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLineEdit;

namespace lumetra {

class RefillingComboBox;

// A value picked from a list, in one of two forms:
// - with an edit box (editName given): the edit box "编辑框_…" holds the value (read-only unless
//   the caller makes it typeable) and the drop-down "组合框_…" beside it shows only its button;
//   choosing an item copies its text into the edit box;
// - without (editName empty): the drop-down is editable and its own text is the value.
// The items are fixed (setItems) or refilled each time the list is about to open (setRefill);
// the value is never changed by a refill, and a value that is no item stays as it is.
//
//   auto* f = new ChoiceField(QStringLiteral("编辑框_离退状态"), QStringLiteral("组合框_离退状态"), parent);
//   f->setItems({QStringLiteral("离休"), QStringLiteral("退休")});
//   auto* g = new ChoiceField(QString(), QStringLiteral("组合框_民族"), parent);
//   g->setRefill([] { return readEthnicGroups(); });
//   f->setText(stored); ... f->text();
class ChoiceField : public QWidget {
    Q_OBJECT
public:
    ChoiceField(const QString& editName, const QString& comboName, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }  // null in the drop-down-only form
    RefillingComboBox* combo() const { return m_combo; }

    void setItems(const QStringList& items);
    QStringList items() const;
    // Called for the items each time the list is about to open; an empty function stops refilling.
    void setRefill(std::function<QStringList()> source);
    // Refills now (as opening the list does); nothing happens without a refill function.
    void refill();

    QString text() const;
    void setText(const QString& text);
    void clear() { setText(QString()); }

signals:
    // An item was chosen from the list (its text is now the value).
    void picked(const QString& text);

private:
    QLineEdit* m_edit = nullptr;
    RefillingComboBox* m_combo;
    std::function<QStringList()> m_source;
};

}  // namespace lumetra
