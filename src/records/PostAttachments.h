#pragma once

#include <QString>

namespace lumetra {

// The approval documents of posts, kept as files in data/rzfj under the program folder. A
// record stores the file's path relative to the program folder, "\data\rzfj\<name>".

// A text made safe as part of a file name: separators, :*?"<>|, control characters and
// leading dots become "_".
QString SafeAttachmentName(const QString& text);

// The stored path for a chosen file: "\data\rzfj\" + the record and document numbers made
// safe + "." + the suffix of the chosen file's name (neither when the name has none).
QString AttachmentPath(const QString& chosenFile, const QString& recordNumber, const QString& documentNumber);

// The full path of the file a stored path names ("\" or "/" read as separators) when it is a
// plain name directly inside the program folder's data/rzfj; empty for any other path (unlike
// AttachmentFile, which takes the last part of any path).
QString AttachmentLocation(const QString& storedPath);

// Copies the source file to the file the stored path names, replacing one of that name in one
// step; false when the source is no readable file, the path lies outside data/rzfj, the folder
// is missing or the copy fails (nothing is changed then).
bool UploadAttachment(const QString& sourceFile, const QString& storedPath);

// Opens an existing attachment inside data/rzfj with the desktop's program; false (and
// nothing opened) otherwise.
bool OpenAttachment(const QString& storedPath);

}  // namespace lumetra
