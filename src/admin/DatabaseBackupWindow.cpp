/*
 * Builds the dialog that asks for a folder and starts a full backup of the main database from it.
 * The folder field is the only state the steps share: it is filled with a default, may be replaced
 * by the chooser or by typing, and is read when the backup runs. The checks and the writing are
 * left to BackupMainDatabase, whose result is shown as one message.
 */
#include "admin/DatabaseBackupWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/DatabaseMaintenance.h"
#include "core/ApplicationContext.h"
#include "platform/Clock.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"

namespace lumetra {

DatabaseBackupWindow::DatabaseBackupWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DatabaseBackupWindow"));
    setWindowTitle(QStringLiteral("备份数据"));
    resize(545, 150);

    const ControlBuilder make(this);
    m_folder = make.box(QStringLiteral("编辑框_备份目录"));
    auto* choose = make.button(QStringLiteral("按钮_选择"), QStringLiteral("选择"));
    auto* run = make.button(QStringLiteral("按钮_执行备份"), QStringLiteral("执行备份"));

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("备份文件保存目录"), this));
    row->addWidget(m_folder, 1);
    row->addWidget(choose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(run, 0, Qt::AlignHCenter);

    connect(choose, &QPushButton::clicked, this, &DatabaseBackupWindow::ChooseBackupFolder);
    connect(run, &QPushButton::clicked, this, &DatabaseBackupWindow::BackupDatabase);
    DefaultBackupFolder();
}

void DatabaseBackupWindow::DefaultBackupFolder() {
    QString path = Desktop::documentsFolder();
    // "/home/a/" becomes "/home/a"; the size test keeps a bare "/" from becoming empty.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    m_folder->setText(path);
}

void DatabaseBackupWindow::ChooseBackupFolder() {
    // Replaces the text unconditionally; an empty result is refused later by BackupMainDatabase.
    m_folder->setText(Desktop::chooseFolder(this, QStringLiteral("存放目录"), m_folder->text()));
}

void DatabaseBackupWindow::BackupDatabase() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MaintenanceResult done = BackupMainDatabase(*appContext().sharedConnection, m_folder->text(), Clock::now());
    // Pops the wait cursor before the message opens, so the prompt doesn't show it.
    QApplication::restoreOverrideCursor();
    // A successful result may still carry a reason, such as objects left out, which is added below
    // the success text.
    prompter().information(
        this, MaintenanceMessage(done, QStringLiteral("数据备份成功！"), QStringLiteral("数据备份失败！")));
}

}  // namespace lumetra
