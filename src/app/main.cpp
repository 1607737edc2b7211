#include <QApplication>

#include "admin/AdministrationEntries.h"
#include "members/MemberEntries.h"
#include "reference/ReferenceDataEntries.h"
#include "shell/MainMenu.h"
#include "shell/MainWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumetra"));
    lumetra::HubOpenerTable hubOpeners = lumetra::makeHubOpenerTable();
    lumetra::EntryTable entries = lumetra::makeEntryTable();
    lumetra::registerAdministrationEntries(entries);
    lumetra::registerReferenceDataEntries(entries);
    lumetra::registerMemberEntries(entries, hubOpeners);
    lumetra::MainWindow window(entries);
    if (!window.startUp()) return 0;
    window.show();
    return QApplication::exec();
}
