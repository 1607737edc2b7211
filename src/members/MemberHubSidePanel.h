#pragma once

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumetra {

class DataGrid;
class Recordset;

// The label text of a member's first dues preset row of the recordset; the texts empty and
// the numbers 0 when the recordset holds no row.
QString DuesPresetText(const Recordset& presetRows);

// The right-hand panel of the member hub: the current member's basic data, dues preset and
// payment history. It folds away to its toggle.
class MemberHubSidePanel : public QGroupBox {
    Q_OBJECT
public:
    explicit MemberHubSidePanel(QWidget* parent = nullptr);

    // Empties the boxes, the picture, the preset label and the history grid.
    void clear();
    // ShowMemberBasics, ShowDuesPreset and LoadPaymentHistory for currentMemberNumber.
    void showCurrentMember();
    void ShowMemberBasics();
    void ShowDuesPreset();
    void LoadPaymentHistory();

    bool isCollapsed() const { return m_collapsed; }
    DataGrid& historyGrid() const { return *m_history; }

private:
    void toggle();

    bool m_collapsed = false;
    QPushButton* m_toggle;
    QWidget* m_body;
    QLabel* m_title;
    QLineEdit* m_phone;
    QLineEdit* m_politics;
    QLineEdit* m_idNumber;
    QLineEdit* m_address;
    QLabel* m_photo;
    QLabel* m_preset;
    QCheckBox* m_showAll;
    DataGrid* m_history;
};

}  // namespace lumetra
