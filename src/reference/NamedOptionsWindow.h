#pragma once

#include <QDialog>

#include "reference/OptionLists.h"

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lumetra {

// The modal editor of a named option list (archive locations, evaluation items, inspection
// categories), driven by the list's descriptor.
class NamedOptionsWindow : public QDialog {
    Q_OBJECT
public:
    explicit NamedOptionsWindow(const NamedOptionList& list, QWidget* parent = nullptr);

    void RefreshOptionList();

private:
    // Fills the list and makes item `row` current when it holds `name`, else the first item
    // holding it; without one, the list's own rule after a refill holds.
    void refill(int row, const QString& name);
    void ChooseOptionItem(int row);
    void addOption();
    void modifyOption();
    void saveOption();
    void deleteOption();
    void setEditing(bool editing);
    Connection& connection() const;

    const NamedOptionList& m_list;
    QListWidget* m_items;
    QLineEdit* m_edit;
    QPushButton* m_add;
    QPushButton* m_modify = nullptr;
    QPushButton* m_save;
    QPushButton* m_delete;
    QString m_chosen;
    bool m_adding = false;
};

}  // namespace lumetra
