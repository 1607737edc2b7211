#pragma once

#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QList>

#include "members/MemberSave.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lumetra {

class ChoiceField;
class DateField;
class OrganisationPathDropDown;
struct EditorField;

// Adds members (memberEditorMode 1) or modifies the hub's current member (0). The form, its
// load and its save are driven by memberEditorFields(); the save is SaveMember's.
class MemberEditorWindow : public QDialog {
    Q_OBJECT
public:
    explicit MemberEditorWindow(QWidget* parent = nullptr);
    ~MemberEditorWindow() override;

    void EnterAddMode();
    void EnterEditMode();
    void SaveMember();
    void LockMemberFields();
    void UnlockMemberFields();
    void ClearMemberFields();
    void LoadMember();
    void ToggleCategoryPopup();
    void ConfirmCategories();
    void OpenArchiveLocationOptions();
    void LoadPhotoFromFile();
    void CheckIdCardLength();

    // The form as the save reads it.
    MemberForm form() const;
    bool savesAsUpdate() const { return m_saveAsUpdate; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildControl(const EditorField& field, QWidget* parent);
    void FillIdentityCombo();
    void FillCategoryList();
    void ApplyIdCardNumber(const QString& text);
    void ComputeMonthlyDues();
    void CloseMemberEditor();
    QString text(const QString& column) const;
    void setText(const QString& column, const QString& text);
    void showPhoto(const QByteArray& bytes);
    // Shows the stored member of that number and remembers its row for the save's check.
    void loadMember(const QString& number);

    bool m_saveAsUpdate = false;
    bool m_unread = false;  // the stored member could not be read: shown only, never saved
    TransferValues m_loadedTransfer;
    LoadedRow m_loaded = lumetra::SaveMember::loadedRow();
    QLineEdit* m_number = nullptr;
    QHash<QString, QLineEdit*> m_boxes;
    QHash<QString, DateField*> m_dates;
    QHash<QString, ChoiceField*> m_choices;
    QCheckBox* m_representative = nullptr;
    QList<QWidget*> m_lockedSet;
    QLabel* m_photo = nullptr;
    QByteArray m_photoBytes;  // a chosen photo, saved with the next save
    OrganisationPathDropDown* m_orgs = nullptr;
    QPushButton* m_categoryButton = nullptr;
    QFrame* m_categoryPopup = nullptr;
    QListWidget* m_categoryList = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_addPhoto = nullptr;
};

}  // namespace lumetra
