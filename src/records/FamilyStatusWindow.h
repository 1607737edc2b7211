#pragma once

#include <QDialog>

#include "records/FamilyStatusStore.h"

class QLineEdit;
class QPushButton;

namespace lumetra {

// The family income and hardship data of the current member: six boxes of the member's own row,
// 修改 and 保存 only.
class FamilyStatusWindow : public QDialog {
    Q_OBJECT
public:
    FamilyStatusWindow(Connection& connection, QWidget* parent = nullptr);

    void LoadFamilyStatus();
    void UnlockFamilyStatusFields();
    void LockFamilyStatusFields();
    void SaveFamilyStatus();

signals:
    void saved(const QString& member);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setEditing(bool editing);

    FamilyStatusStore m_store;
    QString m_member;
    LoadedRow m_loaded = FamilyStatusStore::loadedRow();  // the member's row as shown
    bool m_unread = false;                                // the member's row could not be read: shown only, never saved
    QLineEdit* m_number;
    QLineEdit* m_name;
    QLineEdit* m_identity;
    QLineEdit* m_condition;
    QLineEdit* m_total;
    QLineEdit* m_persons;
    QLineEdit* m_perCapita;
    QLineEdit* m_cause;
    QLineEdit* m_description;
    QPushButton* m_modify;
    QPushButton* m_save;
};

// Opens the window for the current member, modally on the shared connection.
void OpenFamilyStatusWindow(QWidget* parent);

}  // namespace lumetra
