#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace lumetra {

// Where windows, message boxes and lists open: over the window they belong to, and wholly on
// its screen, the window manager's frame and title bar included.

// The shown window a new window of `asking` goes over: the window of `asking` when it is shown,
// else the active window; none when no window is shown.
QWidget* shownWindowOf(const QWidget* asking);

// The area of the screen a window near `near` may take: that screen's available area.
QRect freeScreenArea(const QWidget& near);

// The rectangle of `frame` moved (and, when larger, shrunk) into `free`.
QRect keptInside(QRect frame, const QRect& free);

// Places a top-level window about to be shown: centred over shownWindowOf(over) (or the
// screen's centre when there is none), its frame kept on the screen;
// a window larger than the screen is made smaller. A window already on screen stays where it is.
void placeOverParent(QWidget& window, const QWidget* over);
// The same for a window being shown (from its showEvent, before the window system maps it), or
// one to be placed again.
void centreOnScreen(QWidget& window, const QWidget* over);

// Moves an open pop-up list under `box`, its left edge at the box's, at least as wide as the
// box; above the box when there is no room below. The list stays on the box's screen.
void placePopupUnder(QWidget& popup, const QWidget& box);

// The frame a window manager adds around a top-level window: the one measured on a window
// shown, or a title bar's height and a thin border before it is.
QMargins expectedFrameMargins(const QWidget& window);

}  // namespace lumetra
