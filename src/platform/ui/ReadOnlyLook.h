#pragma once

class QLineEdit;

namespace lumetra {

// Makes the box read-only or editable, and lets it look so: a read-only box takes the window's
// background instead of the white of a box that can be typed into.
void setReadOnlyLook(QLineEdit& box, bool readOnly);

}  // namespace lumetra
