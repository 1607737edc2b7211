/*
 * Sends modal windows, program exit, document opening and file choosing through one shared set of
 * replaceable hooks, with Qt or the system doing the work where a hook is empty. A chooser asks
 * the chooser hook first; without one it builds a QFileDialog, dresses it in prepareFileDialog and
 * runs it through runModal, so a modal hook receives these dialogs too. openDocument answers
 * directly, while openDocumentThen can start a launcher process and report later through its
 * callback. The hooks carry no lock, so setting and using them from several threads needs outside
 * ordering.
 */
#include "platform/ui/Desktop.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QProcess>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/ui/WindowPlacement.h"

namespace lumetra {

namespace {
// An empty function or launcher text selects the default behaviour, so passing nullptr to a setter
// takes its hook away again.
struct Hooks {
    std::function<int(QDialog&)> modal;
    std::function<void(int)> exit;
    std::function<bool(const QString&)> open;
    std::function<QString(const QString&, const QString&)> chooser;
    QString launcher;
};
Hooks& hooks() {
    // Built on first use, so a hook can be set even while other static objects are still being
    // initialised.
    static Hooks h;
    return h;
}

// A file's size as the list shows it: bytes below a kilobyte, then KB, MB, GB with one decimal.
QString sizeText(qint64 bytes) {
    if (bytes < 1024) return QStringLiteral("%1 字节").arg(bytes);
    const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    // 5242880 bytes enter as 5120.0 and leave as "5.0 MB". The bound on unit keeps the index
    // inside units, so larger sizes stay in TB.
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

// The file list's size, type and date columns as the operator reads them; the file system
// model writes them in the machine's language.
class ChineseFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // File names, icons and the other roles pass through unchanged; just the shown text of
        // columns 1 to 3 is replaced.
        if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        // The view hands in a proxy index, which the file system model cannot read, so it is
        // mapped first.
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        const bool folder = files->isDir(source);
        switch (index.column()) {
            case 1:
                return folder ? QString() : sizeText(info.size());
            case 2:
                if (folder) return QStringLiteral("文件夹");
                // The suffix is what follows the last dot: "a.tar.gz" shows as "GZ 文件".
                return info.suffix().isEmpty() ? QStringLiteral("文件")
                                               : info.suffix().toUpper() + QStringLiteral(" 文件");
            default:
                return info.lastModified().toString(QStringLiteral("yyyy/M/d HH:mm"));
        }
    }
};
}  // namespace

void Desktop::prepareFileDialog(QFileDialog& dialog) {
    // The proxy model and the column setup below act on Qt's own widgets, so the native dialog is
    // turned off first.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ChineseFileColumns(&dialog));
    // The detail list shows its size, type and date columns whole; the name takes what is left.
    dialog.setViewMode(QFileDialog::Detail);
    // "treeView" is an object name inside Qt's dialog; if it is not found, the columns keep their
    // default widths. The lookup follows setProxyModel because the header takes its sections from
    // the model.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < header->count(); ++c) header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    // Takes the larger value per side: 640 x 600 becomes 820 x 600.
    dialog.resize(dialog.size().expandedTo(QSize(820, 480)));
}

int Desktop::runModal(QDialog& dialog) {
    // The hook replaces both placement and exec, and its return value counts as the dialog's
    // result; the choosers compare it with QDialog::Accepted.
    if (hooks().modal) return hooks().modal(dialog);
    placeOverParent(dialog, dialog.parentWidget());
    return dialog.exec();
}
void Desktop::setModalHook(std::function<int(QDialog&)> hook) {
    hooks().modal = std::move(hook);
}

void Desktop::exitProgram(int code) {
    // With a hook set this returns, so the caller's following code runs. std::exit does not return
    // and leaves the callers' local objects undestroyed.
    if (hooks().exit) {
        hooks().exit(code);
        return;
    }
    std::exit(code);
}
void Desktop::setExitHook(std::function<void(int)> hook) {
    hooks().exit = std::move(hook);
}

bool Desktop::openDocument(const QString& pathOrUrl) {
    if (hooks().open) return hooks().open(pathOrUrl);
    // An existing path wins; other text is parsed as a URL.
    const QUrl url = QFileInfo::exists(pathOrUrl) ? QUrl::fromLocalFile(pathOrUrl) : QUrl(pathOrUrl);
    return QDesktopServices::openUrl(url);
}
void Desktop::setOpenHook(std::function<bool(const QString&)> hook) {
    hooks().open = std::move(hook);
}

// `done` must be callable: under the hook, or with no launcher to run, it is called before this
// returns.
void Desktop::openDocumentThen(const QString& path, std::function<void(bool)> done) {
    if (hooks().open) return done(hooks().open(path));
    QString program = hooks().launcher;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (program.isEmpty()) program = QStringLiteral("xdg-open");
#endif
    if (program.isEmpty()) return done(QDesktopServices::openUrl(QUrl::fromLocalFile(path)));
    // Not owned by a window: closing one must not end the launcher (nor the program it started).
    auto* process = new QProcess;
    // Nobody reads the launcher's output, which QProcess would otherwise gather in memory.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Both connections below copy `finish`; the shared pointer gives them one callback, so
    // whichever comes first uses it up.
    auto once = std::make_shared<std::function<void(bool)>>(std::move(done));
    const auto finish = [process, once](bool opened) {
        process->deleteLater();
        if (!*once) return;
        // Emptied before the call, so a signal arriving while `done` runs cannot report twice. The
        // process is in the middle of its own signal here, hence deleteLater above.
        const std::function<void(bool)> tell = std::exchange(*once, nullptr);
        tell(opened);
    };
    QObject::connect(process, &QProcess::finished, process, [finish](int code, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        // A launcher that fails to start emits no finished signal, so it is reported here. A crash
        // also arrives through finished and is left to that.
        if (error == QProcess::FailedToStart) finish(false);
    });
    // Started after both connections, so an immediate failure is still reported. The path travels
    // as one argument without a shell, so spaces need no quoting.
    process->start(program, {path});
}

void Desktop::setDocumentLauncher(const QString& program) {
    hooks().launcher = program;
}

QString Desktop::chooseFolder(QWidget* parent, const QString& caption, const QString& start) {
    // The hook's answer is returned as it is, with no dialog built.
    if (hooks().chooser) return hooks().chooser(QStringLiteral("folder"), start);
    QFileDialog dialog(parent, caption, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    prepareFileDialog(dialog);
    // Cancelling gives an empty string, which callers must tell apart from a path.
    if (runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

QString Desktop::chooseOpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
    if (hooks().chooser) return hooks().chooser(QStringLiteral("file"), start);
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    prepareFileDialog(dialog);
    if (runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

QString Desktop::chooseSaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                                const QString& suffix) {
    if (hooks().chooser) return hooks().chooser(QStringLiteral("save"), start);
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // With suffix "txt", a typed "report" comes back as "report.txt"; a name that already has a
    // suffix keeps it.
    dialog.setDefaultSuffix(suffix);
    prepareFileDialog(dialog);
    if (runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

void Desktop::setChooserHook(std::function<QString(const QString&, const QString&)> hook) {
    hooks().chooser = std::move(hook);
}

QString Desktop::documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The standard location can name a folder that does not exist, so it is checked on disk.
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

}  // namespace lumetra
