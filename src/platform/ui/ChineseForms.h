#pragma once

namespace lumetra {

// Makes the application's font draw Chinese text in the Simplified Chinese forms of Noto Sans
// CJK SC, as the prints do, whatever the machine's language; other text keeps the font it had.
void UseSimplifiedChineseForms();

}  // namespace lumetra
