#pragma once

#include <QString>

namespace lumetra {

// ini/sysdata.ini of the program folder, where the receipt settings live.
QString receiptSettingsPath();

struct ReceiptBasics {
    QString title;
    QString issuer;
    QString stampPath;
};

struct ReceiptPrintMode {
    int mode = -1;  // 0–3; any other value writes no mode
    bool preview = false;
    bool stubStamp = false;
    bool accountingStamp = false;
    bool receiptStamp = false;
};

// Write [票据基础] 票据标题, 票据落款, 图章路径 in that order, in one replacement of the file:
// false, with the file as it was, when it cannot be written.
bool WriteReceiptBasics(const QString& path, const ReceiptBasics& basics);
// Write [printmode] modevalue for a mode of 0–3, the three [autosign] flags in mode 3 only, then
// [previewmode] isview, in one replacement of the file: false, with the file as it was, when it
// cannot be written.
bool WriteReceiptPrintMode(const QString& path, const ReceiptPrintMode& mode);

// Put what was written into the context, for the next print.
void ApplyReceiptBasics(const ReceiptBasics& basics);
void ApplyReceiptPrintMode(const ReceiptPrintMode& mode);

}  // namespace lumetra
