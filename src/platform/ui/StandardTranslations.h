#pragma once

namespace lumetra {

// Loads Qt's own Chinese translations (qtbase_zh_CN), so standard buttons, file dialogs and
// calendars speak the language of the windows. False when they are not installed.
bool LoadStandardTranslations();

}  // namespace lumetra
