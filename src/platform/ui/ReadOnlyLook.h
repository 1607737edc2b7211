#pragma once

class QLineEdit;
class QWidget;

namespace lumetra {

// Makes the box read-only or editable, and lets it look so: a read-only box takes the window's
// background instead of the white of a box that can be typed into.
void setReadOnlyLook(QLineEdit& box, bool readOnly);

// Locked (disabled) controls of `w` and its children stay readable: their text is drawn at
// least 4.5:1 against its background instead of the style's faint grey.
void keepLockedTextReadable(QWidget& w);

// An edit area locked or unlocked as a whole: locked, it is disabled and painted grey (96, 96,
// 96), its labels white on the grey and its boxes dark on light, all readable.
void setLockedLook(QWidget& area, bool locked);

}  // namespace lumetra
