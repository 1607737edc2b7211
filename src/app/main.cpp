/*
 * Prepares time zone, translations and forms, wires the windows to their entries and runs the main
 * window.
 */
#include <QApplication>

#include "app/ProgramWiring.h"
#include "platform/DateText.h"
#include "platform/ui/ChineseForms.h"
#include "platform/ui/StandardTranslations.h"
#include "platform/ui/WindowPlacement.h"
#include "services/ExcelExport.h"
#include "shell/MainMenu.h"
#include "shell/MainWindow.h"

int main(int argc, char** argv) {
    lumetra::pinLocalTimeZone();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumetra"));
    lumetra::LoadStandardTranslations();
    lumetra::UseSimplifiedChineseForms();
    lumetra::RemoveOldExportWorkbooks();
    // Both tables are declared before the window, so they outlive it.
    lumetra::HubOpenerTable hubOpeners = lumetra::makeHubOpenerTable();
    lumetra::EntryTable entries = lumetra::makeEntryTable();
    lumetra::wireProgram(entries, hubOpeners);
    lumetra::MainWindow window(entries);
    // A false result ends the program with exit code 0 before any main window is shown.
    if (!window.startUp()) return 0;
    lumetra::placeOverParent(window, nullptr);
    window.show();
    return QApplication::exec();
}
