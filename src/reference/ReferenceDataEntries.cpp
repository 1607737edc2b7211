/*
 * Fills the entry table with functions that each run one reference-data window modally on the
 * given parent. They return nullptr because the window is finished when runModal comes back, which
 * leaves no widget to hand over.
 */
#include "reference/ReferenceDataEntries.h"

#include "platform/ui/Desktop.h"
#include "reference/CodedOptionsWindow.h"
#include "reference/OrganisationTreeWindow.h"
#include "reference/UnitNameWindow.h"

namespace lumetra {

namespace {
// The opener keeps a reference to the list, not a copy, and runs long after this call. The list
// must therefore live as long as the entry table; a temporary would dangle.
EntryOpener codedOptions(const CodedOptionList& list) {
    return [&list](QWidget* parent) -> QWidget* {
        CodedOptionsWindow window(list, parent);
        Desktop::runModal(window);
        return nullptr;
    };
}
}  // namespace

void registerReferenceDataEntries(EntryTable& entries) {
    entries.set(QStringLiteral("工会机构设置"), [](QWidget* parent) -> QWidget* {
        Desktop::runModal<OrganisationTreeWindow>(parent);
        return nullptr;
    });
    entries.set(QStringLiteral("会员类别选项管理"), codedOptions(memberCategoryOptions()));
    entries.set(QStringLiteral("会员当前身份选项管理"), codedOptions(memberIdentityOptions()));
    entries.set(QStringLiteral("会员其他缴费项目管理"), codedOptions(feeItemOptions()));
    entries.set(QStringLiteral("使用单位设置"), [](QWidget* parent) -> QWidget* {
        Desktop::runModal<UnitNameWindow>(parent);
        return nullptr;
    });
}

}  // namespace lumetra
