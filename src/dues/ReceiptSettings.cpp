/*
 * Stores the receipt settings in an ini file and carries them into the application context. Each
 * group has a Write function for the file and an Apply function for the running program, and the
 * windows apply only what was written successfully. Both print mode functions skip the same
 * values, so the file and the context stay in step.
 */
#include "dues/ReceiptSettings.h"

#include "core/ApplicationContext.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

namespace lumetra {

namespace {
QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
bool validMode(int mode) {
    return mode >= 0 && mode <= 3;
}
}  // namespace

QString receiptSettingsPath() {
    return ProgramFolder::file(QStringLiteral("ini/sysdata.ini"));
}

bool WriteReceiptBasics(const QString& path, const ReceiptBasics& b) {
    const QString section = QStringLiteral("票据基础");
    return IniFile::write(path, {{section, QStringLiteral("票据标题"), b.title},
                                 {section, QStringLiteral("票据落款"), b.issuer},
                                 {section, QStringLiteral("图章路径"), b.stampPath}});
}

bool WriteReceiptPrintMode(const QString& path, const ReceiptPrintMode& m) {
    QList<IniEntry> entries;
    if (validMode(m.mode))
        entries.append({QStringLiteral("printmode"), QStringLiteral("modevalue"), QString::number(m.mode)});
    // The stamp flags belong to the A4 mode, so a save in modes 0 to 2 passes none of them on.
    if (m.mode == 3) {
        const QString section = QStringLiteral("autosign");
        entries.append({section, QStringLiteral("cg"), flag(m.stubStamp)});
        entries.append({section, QStringLiteral("jz"), flag(m.accountingStamp)});
        entries.append({section, QStringLiteral("sj"), flag(m.receiptStamp)});
    }
    entries.append({QStringLiteral("previewmode"), QStringLiteral("isview"), flag(m.preview)});
    return IniFile::write(path, entries);
}

void ApplyReceiptBasics(const ReceiptBasics& b) {
    ApplicationContext& ctx = appContext();
    ctx.receiptTitle = b.title;
    ctx.receiptIssuer = b.issuer;
    ctx.stampImagePath = b.stampPath;
}

void ApplyReceiptPrintMode(const ReceiptPrintMode& m) {
    ApplicationContext& ctx = appContext();
    // Keep these conditions equal to those of WriteReceiptPrintMode. Mode 1 with stubStamp set
    // changes the mode and the preview here, but not stubCopyStamp.
    if (validMode(m.mode)) ctx.receiptPrintMode = m.mode;
    if (m.mode == 3) {
        ctx.stubCopyStamp = m.stubStamp;
        ctx.accountingCopyStamp = m.accountingStamp;
        ctx.receiptCopyStamp = m.receiptStamp;
    }
    ctx.receiptPreview = m.preview;
}

}  // namespace lumetra
