#pragma once

class QWidget;

namespace lumetra {

// The connection and login windows of the start-up road, until an operator is logged in.
// `connected`: the stored settings opened the shared connection. False when the program ends.
bool RunStartUpWindows(QWidget* parent, bool connected);

// Reads the receipt and print settings of ini/sysdata.ini into the context.
void LoadReceiptSettings();
void LoadPrintSettings();

}  // namespace lumetra
