/*
 * Registers the main menu actions that open the reference data windows. The keys must match the
 * item captions in mainMenuEntries(). Each action builds its window on the stack, runs it modally
 * and returns null, as no window is left to track.
 */
#include "platform/Desktop.h"
#include "shell/CodedOptionsWindow.h"
#include "shell/EntryRegistration.h"
#include "shell/MainMenu.h"
#include "shell/MainWindow.h"
#include "shell/OrganisationTreeWindow.h"
#include "shell/UnitNameWindow.h"

namespace lumetra {

namespace {
// The action keeps a reference to the list, not a copy, so the list must outlive the registration;
// a temporary would not do.
EntryAction codedOptions(const CodedOptionList& list) {
    return [&list](MainWindow& w) -> QWidget* {
        CodedOptionsWindow window(list, &w);
        Desktop::runModal(window);
        return nullptr;
    };
}
}  // namespace

void registerReferenceDataEntries() {
    setEntryAction(QStringLiteral("工会机构设置"), [](MainWindow& w) -> QWidget* {
        OrganisationTreeWindow window(&w);
        Desktop::runModal(window);
        return nullptr;
    });
    setEntryAction(QStringLiteral("会员类别选项管理"), codedOptions(memberCategoryOptions()));
    setEntryAction(QStringLiteral("会员当前身份选项管理"), codedOptions(memberIdentityOptions()));
    setEntryAction(QStringLiteral("会员其他缴费项目管理"), codedOptions(feeItemOptions()));
    setEntryAction(QStringLiteral("使用单位设置"), [](MainWindow& w) -> QWidget* {
        UnitNameWindow window(&w, &w);
        Desktop::runModal(window);
        return nullptr;
    });
}

}  // namespace lumetra
