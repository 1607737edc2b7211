#pragma once

#include <QDialog>

class QLineEdit;

namespace lumetra {

// Replaces the main database by a backup. The shared connection stays closed while it is open.
class DatabaseRestoreWindow : public QDialog {
    Q_OBJECT
public:
    explicit DatabaseRestoreWindow(QWidget* parent = nullptr);
    ~DatabaseRestoreWindow() override;

    void RestoreDatabase();
    void done(int result) override;

private:
    void reopenSharedConnection();

    QLineEdit* m_backup;
};

}  // namespace lumetra
