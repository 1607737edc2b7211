#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace lumetra::test {

// Where the X server has the window, in root coordinates (xwininfo); empty when it cannot be read.
QRect screenRect(const QWidget& w);
// The frame the window manager put around a window, as it announces it on the window. Qt's own
// frame margins can stay at zero when they were first asked for before the window was framed.
QMargins frameExtents(const QWidget& w);
// The window as the X server has it, frame included; empty when either cannot be read.
QRect framedOnScreen(const QWidget& w);

}  // namespace lumetra::test
