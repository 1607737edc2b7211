#include "members/MemberEntries.h"
#include "shell/EntryRegistration.h"
#include "shell/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumetra"));
    lumetra::registerAdministrationEntries();
    lumetra::registerReferenceDataEntries();
    lumetra::registerMemberEntries();
    lumetra::MainWindow window;
    if (!window.startUp()) return 0;
    window.show();
    return QApplication::exec();
}
