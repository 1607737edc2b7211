#pragma once

#include <QString>
#include <functional>

class QDialog;
class QFileDialog;
class QWidget;

namespace lumetra {

// The seams through which the program reaches the desktop: modal windows, the end of the
// program, documents and addresses, file and folder choosers. Tests replace the hooks.
class Desktop {
public:
    // Runs a window modally and returns its result. Tests act in the window and close it.
    static int runModal(QDialog& dialog);
    // Builds a window of that kind on `parent` and runs it as above (the openers' form).
    template <typename Window>
    static int runModal(QWidget* parent) {
        Window window(parent);
        return runModal(window);
    }
    static void setModalHook(std::function<int(QDialog&)> hook);

    // Ends the program with the exit code.
    static void exitProgram(int code);
    static void setExitHook(std::function<void(int)> hook);

    // Opens a file or an address with its associated program; false when it cannot.
    static bool openDocument(const QString& pathOrUrl);
    static void setOpenHook(std::function<bool(const QString&)> hook);
    // Opens a file with the desktop's launcher (xdg-open, or the program setDocumentLauncher
    // names) and tells `done` whether it opened it: the launcher's exit status counts, not its
    // start. Returns at once and the windows go on working; `done` runs when the launcher ends
    // (at once under the open hook).
    static void openDocumentThen(const QString& path, std::function<void(bool opened)> done);
    // The launcher openDocumentThen runs with the file as its one argument; empty: the desktop's.
    static void setDocumentLauncher(const QString& program);

    static QString chooseFolder(QWidget* parent, const QString& caption, const QString& start);
    static QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter);
    // A file to write: `start` is the proposed name, `suffix` added when the operator types none.
    // The hook sees the kind "save".
    static QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                                  const QString& suffix);
    // The program's own file dialog (not the desktop's), its list's type and date columns in
    // Chinese like the rest of it; the choosers above use it.
    static void prepareFileDialog(QFileDialog& dialog);
    static void setChooserHook(std::function<QString(const QString& kind, const QString& start)> hook);

    // The operator's documents folder, or his home folder when there is none (a desktop
    // folder is often missing on a workstation without a desktop environment).
    static QString documentsFolder();
};

}  // namespace lumetra
