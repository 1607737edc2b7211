/*
 * Replaces the main database from one dialog: the constructor builds the file row and closes the
 * shared connection, RestoreDatabase asks, restores, reconnects and reports, and leaving the
 * dialog makes sure the connection is open again. That connection belongs to the application
 * context and serves other code too, so both done and the destructor go through
 * reopenSharedConnection. RestoreDatabase reconnects by itself after each attempt; if that fails,
 * leaving the window tries once more.
 */
#include "admin/DatabaseRestoreWindow.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/DatabaseMaintenance.h"
#include "core/ApplicationContext.h"
#include "core/ChangeNotifier.h"
#include "core/DatabaseSession.h"
#include "platform/SchemaVersion.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "reference/PendingKeysNotice.h"

namespace lumetra {

DatabaseRestoreWindow::DatabaseRestoreWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DatabaseRestoreWindow"));
    setWindowTitle(QStringLiteral("SQL数据库恢复操作"));
    resize(734, 353);

    auto* grid = new QGridLayout;
    struct Row {
        const char* label;
        const char* box;
        const char* button;
        const char* filter;
        const char* text;
    };
    // The rows for the server's data and log file paths have no counterpart here and stay hidden.
    const Row rows[] = {
        {"备份数据", "编辑框_备份数据", "按钮_选择备份", "SQL备份文件 (*.bak)", ""},
        {"接收数据路径", "编辑框_接收数据路径", "按钮_选择数据库", "SQL数据库 (*.mdf)",
         "D:\\Program Files\\Microsoft SQL Server\\MSSQL10_50.MSSQLSERVER\\MSSQL\\DATA\\dozadevar.mdf"},
        {"接收日志路径", "编辑框_接收日志路径", "按钮_选择日志", "sql数据库日志 (*.ldf)",
         "D:\\Program Files\\Microsoft SQL Server\\MSSQL10_50.MSSQLSERVER\\MSSQL\\DATA\\dozadevar.ldf"},
    };
    const ControlBuilder make(this);
    int r = 0;
    for (const Row& row : rows) {
        auto* label = new QLabel(QString::fromUtf8(row.label), this);
        QLineEdit* box = make.box(QString::fromUtf8(row.box));
        box->setText(QString::fromUtf8(row.text));
        QPushButton* choose = make.button(QString::fromUtf8(row.button), QStringLiteral("选择"));
        // The filter is converted and copied into the lambda because rows is local to the
        // constructor, while the click comes later. A cancelled file dialog returns an empty
        // string and leaves the box as it was.
        connect(choose, &QPushButton::clicked, this, [this, box, filter = QString::fromUtf8(row.filter)] {
            const QString chosen = Desktop::chooseOpenFile(this, QString(), box->text(), filter);
            if (!chosen.isEmpty()) box->setText(chosen);
        });
        grid->addWidget(label, r, 0);
        grid->addWidget(box, r, 1);
        grid->addWidget(choose, r, 2);
        // Only row 0, the backup file, stays visible. An explicit hide() also keeps the other
        // widgets hidden when the dialog itself is shown.
        if (r > 0)
            for (QWidget* w : std::initializer_list<QWidget*>{label, box, choose}) w->hide();
        ++r;
    }
    // Found by the object name given in the first entry of rows, so that name and this one must
    // change together; otherwise m_backup is null and RestoreDatabase dereferences it.
    m_backup = findChild<QLineEdit*>(QStringLiteral("编辑框_备份数据"));
    auto* note = new QPlainTextEdit(
        QStringLiteral("备份数据文件一般以bak为扩展名；接收数据的数据库文件（即系统正在使用的数据库）以mdf为扩展名，"
                       "其日志文件以ldf为扩展名，通常与mdf文件在同一文件夹下。"),
        this);
    note->setObjectName(QStringLiteral("编辑框1"));
    note->setReadOnly(true);
    note->hide();
    QPushButton* restore = make.button(QStringLiteral("按钮_确定恢复"), QStringLiteral("确定恢复"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(note);
    layout->addStretch();
    layout->addWidget(restore, 0, Qt::AlignHCenter);
    connect(restore, &QPushButton::clicked, this, &DatabaseRestoreWindow::RestoreDatabase);

    // The database must have no open connection of this program while it is restored.
    appContext().sharedConnection->close();
}

// Covers a window destroyed without passing through done(), for example together with its parent.
DatabaseRestoreWindow::~DatabaseRestoreWindow() {
    reopenSharedConnection();
}

void DatabaseRestoreWindow::reopenSharedConnection() {
    Connection& shared = *appContext().sharedConnection;
    // The isOpen() test makes repeated calls harmless: done() and later the destructor both come
    // here, and the second finds the connection already open.
    if (!shared.isOpen()) ReconnectDatabase(shared);
}

// accept(), reject() and the window's close button all end here. The connection is reopened before
// QDialog::done, so code that continues after exec() or on finished() comes after the reconnect.
void DatabaseRestoreWindow::done(int result) {
    reopenSharedConnection();
    QDialog::done(result);
}

void DatabaseRestoreWindow::RestoreDatabase() {
    const QString file = m_backup->text();
    if (file.isEmpty()) {
        prompter().information(this, QStringLiteral("请选择备份数据！"));
        return;
    }
    if (!prompter().question(
            this, QStringLiteral("执行恢复操作将使数据库中原有的数据被替换成备份文件中的数据，原数据不可再恢复，"
                                 "请务必谨慎操作！如果当前数据库中有需要的数据，请务必先执行备份！"
                                 "现在要继续执行恢复操作么？")))
        return;
    ApplicationContext& ctx = appContext();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MaintenanceResult done = RestoreMainDatabase(*ctx.sharedConnection, ctx.connectionTarget(), file);
    // Done after success and failure alike, because RestoreMainDatabase leaves the connection
    // closed in both cases.
    ReconnectDatabase(*ctx.sharedConnection);
    // Rows of the backup that break a rule of a later version are kept, as an upgrade keeps them.
    QString notice;
    // Completing the keys needs both a replaced database and a working connection; otherwise
    // notice stays empty and the message stands alone.
    if (done && ctx.sharedConnection->isOpen()) {
        QList<SchemaVersion::PendingKey> pending;
        if (SchemaVersion::completeKeys(*ctx.sharedConnection, pending, nullptr))
            notice = PendingKeysNotice(*ctx.sharedConnection, pending);
    }
    // Pairs with setOverrideCursor above, with no return in between, and comes before the message
    // so that the operator does not answer it under a wait cursor.
    QApplication::restoreOverrideCursor();
    // Sent after the reconnect and the key completion, so directly connected slots run against the
    // restored data. It depends on the restore alone, not on whether the reconnect worked.
    if (done) emit changeNotifier().databaseReplaced();
    const QString message = MaintenanceMessage(done, QStringLiteral("恢复成功！"), QStringLiteral("恢复失败！"));
    prompter().information(this, notice.isEmpty() ? message : message + QLatin1Char('\n') + notice);
}

}  // namespace lumetra
