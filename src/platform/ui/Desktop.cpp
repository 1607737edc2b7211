#include "platform/ui/Desktop.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QStandardPaths>
#include <QUrl>
#include <cstdlib>

namespace lumetra {

namespace {
struct Hooks {
    std::function<int(QDialog&)> modal;
    std::function<void(int)> exit;
    std::function<bool(const QString&)> open;
    std::function<QString(const QString&, const QString&)> chooser;
};
Hooks& hooks() {
    static Hooks h;
    return h;
}

// The file list's type and date columns as the operator reads them; the file system model
// writes them in the machine's language.
class ChineseFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != 2 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        if (index.column() == 3) return info.lastModified().toString(QStringLiteral("yyyy年M月d日 HH:mm"));
        if (files->isDir(source)) return QStringLiteral("文件夹");
        return info.suffix().isEmpty() ? QStringLiteral("文件") : info.suffix().toUpper() + QStringLiteral(" 文件");
    }
};
}  // namespace

void Desktop::prepareFileDialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ChineseFileColumns(&dialog));
}

int Desktop::runModal(QDialog& dialog) {
    if (hooks().modal) return hooks().modal(dialog);
    return dialog.exec();
}
void Desktop::setModalHook(std::function<int(QDialog&)> hook) {
    hooks().modal = std::move(hook);
}

void Desktop::exitProgram(int code) {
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
    const QUrl url = QFileInfo::exists(pathOrUrl) ? QUrl::fromLocalFile(pathOrUrl) : QUrl(pathOrUrl);
    return QDesktopServices::openUrl(url);
}
void Desktop::setOpenHook(std::function<bool(const QString&)> hook) {
    hooks().open = std::move(hook);
}

QString Desktop::chooseFolder(QWidget* parent, const QString& caption, const QString& start) {
    if (hooks().chooser) return hooks().chooser(QStringLiteral("folder"), start);
    QFileDialog dialog(parent, caption, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    prepareFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

QString Desktop::chooseOpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
    if (hooks().chooser) return hooks().chooser(QStringLiteral("file"), start);
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    prepareFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

QString Desktop::chooseSaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                                const QString& suffix) {
    if (hooks().chooser) return hooks().chooser(QStringLiteral("save"), start);
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    prepareFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

void Desktop::setChooserHook(std::function<QString(const QString&, const QString&)> hook) {
    hooks().chooser = std::move(hook);
}

QString Desktop::documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

}  // namespace lumetra
