/*
 * Declares the operator dialog, whose add or modify mode is fixed at construction and whose save
 * reads the text fields rather than the ticks.
 */
#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace lumetra {

class OrganisationPathDropDown;
class UserManagerWindow;

// Adds an operator (userEditorMode 0) or modifies the one chosen in the manager (1).
class UserEditorWindow : public QDialog {
    Q_OBJECT
public:
    explicit UserEditorWindow(UserManagerWindow* manager, QWidget* parent = nullptr);

    void ProposeNewUser();
    void SaveUser();
    void ApplyTickedRights();
    void ToggleOrgPicker();

private:
    void FillPositionList();
    void FillRightsChecklist();
    void LoadSelectedUser();
    void TickGrantedRights();
    void setUserFieldsEnabled(bool enabled);
    void ClearUserFields();

    // May be null; then no list is refreshed after a save.
    UserManagerWindow* m_manager;
    bool m_modify;
    QLineEdit* m_number;
    QLineEdit* m_name;
    QLineEdit* m_password;
    QComboBox* m_positions;
    // Made from m_positions; this is the text that is saved.
    QLineEdit* m_position;
    QLineEdit* m_department;
    OrganisationPathDropDown* m_orgs;
    QListWidget* m_checklist;
    QPlainTextEdit* m_rights;
    // Hidden in modify mode.
    QPushButton* m_new;
    QPushButton* m_save;
};

}  // namespace lumetra
