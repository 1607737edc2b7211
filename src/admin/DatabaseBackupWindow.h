#pragma once

#include <QDialog>

class QLineEdit;

namespace lumetra {

// Writes a full backup of the main database into a chosen folder.
class DatabaseBackupWindow : public QDialog {
    Q_OBJECT
public:
    explicit DatabaseBackupWindow(QWidget* parent = nullptr);

    void ChooseBackupFolder();
    void BackupDatabase();

private:
    void DefaultBackupFolder();

    QLineEdit* m_folder;
};

}  // namespace lumetra
