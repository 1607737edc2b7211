#include "platform/ui/Desktop.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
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
}  // namespace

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
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

QString Desktop::chooseOpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
    if (hooks().chooser) return hooks().chooser(QStringLiteral("file"), start);
    return QFileDialog::getOpenFileName(parent, caption, start, filter);
}

QString Desktop::chooseSaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                                const QString& suffix) {
    if (hooks().chooser) return hooks().chooser(QStringLiteral("save"), start);
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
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
