/*
 * Ties the dues windows to the names under which the main window and the member hub look them up.
 * An entry either hands a new window back to its caller, or runs a modal dialog and returns null.
 * A hub opener returns nothing, runs its dialog modally and ignores its bool argument.
 */
#include "dues/DuesEntries.h"

#include "dues/DuesHistoryWindow.h"
#include "dues/DuesPaymentWindow.h"
#include "dues/DuesPresetWindow.h"
#include "dues/DuesStatisticsWindow.h"
#include "dues/OtherFeesWindow.h"
#include "dues/ReceiptPrintModeWindow.h"
#include "dues/ReceiptSettingsWindow.h"
#include "platform/ui/Desktop.h"

namespace lumetra {

void registerDuesEntries(EntryTable& entries) {
    entries.set(QStringLiteral("图形按钮2"), [](QWidget* parent) -> QWidget* {
        auto* statistics = new DuesStatisticsWindow(parent);
        // The window is handed back rather than run modally, so Qt deletes it on close; otherwise
        // it would stay until its parent is destroyed.
        statistics->setAttribute(Qt::WA_DeleteOnClose);
        return statistics;
    });
    entries.set(QStringLiteral("票据模式设置"), [](QWidget* parent) -> QWidget* {
        Desktop::runModal<ReceiptPrintModeWindow>(parent);
        return nullptr;
    });
    entries.set(QStringLiteral("票据基础设置"), [](QWidget* parent) -> QWidget* {
        Desktop::runModal<ReceiptSettingsWindow>(parent);
        return nullptr;
    });
}

void registerDuesHubOpeners(HubOpenerTable& openers) {
    openers.set(QStringLiteral("超级按钮_会费登记"),
                [](QWidget* parent, bool) { Desktop::runModal<DuesPaymentWindow>(parent); });
    openers.set(QStringLiteral("超级按钮_会费历史"),
                [](QWidget* parent, bool) { Desktop::runModal<DuesHistoryWindow>(parent); });
    openers.set(QStringLiteral("超级按钮_会费预置"),
                [](QWidget* parent, bool) { Desktop::runModal<DuesPresetWindow>(parent); });
    openers.set(QStringLiteral("超级按钮_其他费管理"),
                [](QWidget* parent, bool) { Desktop::runModal<OtherFeesWindow>(parent); });
}

}  // namespace lumetra
