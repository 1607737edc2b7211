/*
 * Drives the modal windows between program start and a logged-in operator, and copies receipt and
 * print options from the ini file into the application context. The window loop reports only
 * whether to go on. The two loaders depend neither on it nor on each other, and each overwrites
 * its own context fields.
 */
#include "shell/StartUp.h"

#include "core/ApplicationContext.h"
#include "platform/IniFile.h"
#include "platform/ui/Desktop.h"
#include "shell/ConnectionSettingsWindow.h"
#include "shell/LoginWindow.h"
#include "shell/Settings.h"

namespace lumetra {

bool RunStartUpWindows(QWidget* parent, bool connected) {
    // The settings window hands over to the login window after a connection, and the login
    // window back to the settings window on request; either ends the program on 取消.
    bool showSettings = !connected;
    // With connected true the first pass goes straight to login; a switch request makes the second
    // pass show the settings window, then a new login window.
    for (;;) {
        if (showSettings) {
            ConnectionSettingsWindow settings(parent);
            if (Desktop::runModal(settings) != QDialog::Accepted) return false;
        }
        LoginWindow login(parent);
        const int result = Desktop::runModal(login);
        if (result == QDialog::Accepted) return true;
        // Any result other than the switch request, a plain rejection included, ends start-up.
        if (result != LoginWindow::SwitchToSettings) return false;
        showSettings = true;
    }
}

void LoadReceiptSettings() {
    ApplicationContext& ctx = appContext();
    const QString path = Settings::sysdataPath();
    const QString section = QStringLiteral("票据基础");
    ctx.receiptTitle = IniFile::read(path, section, QStringLiteral("票据标题"));
    ctx.receiptIssuer = IniFile::read(path, section, QStringLiteral("票据落款"));
    ctx.stampImagePath = IniFile::read(path, section, QStringLiteral("图章路径"));
}

void LoadPrintSettings() {
    ApplicationContext& ctx = appContext();
    const QString path = Settings::sysdataPath();
    ctx.receiptPrintMode = IniFile::readInt(path, QStringLiteral("printmode"), QStringLiteral("modevalue"));
    // Only the exact value 1 turns this switch and the three below on; any other number means off.
    ctx.receiptPreview = IniFile::readInt(path, QStringLiteral("previewmode"), QStringLiteral("isview")) == 1;
    ctx.stubCopyStamp = IniFile::readInt(path, QStringLiteral("autosign"), QStringLiteral("cg")) == 1;
    ctx.accountingCopyStamp = IniFile::readInt(path, QStringLiteral("autosign"), QStringLiteral("jz")) == 1;
    ctx.receiptCopyStamp = IniFile::readInt(path, QStringLiteral("autosign"), QStringLiteral("sj")) == 1;
}

}  // namespace lumetra
