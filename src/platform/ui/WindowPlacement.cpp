#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace lumetra {

QWidget* shownWindowOf(const QWidget* asking) {
    QWidget* window = asking ? asking->window() : nullptr;
    if (window && window->isVisible()) return window;
    QWidget* active = QApplication::activeWindow();
    return active && active->isVisible() ? active : nullptr;
}

QRect freeScreenArea(const QWidget& near) {
    const QScreen* screen = near.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect keptInside(QRect frame, const QRect& free) {
    if (free.isEmpty()) return frame;
    frame.setWidth(std::min(frame.width(), free.width()));
    frame.setHeight(std::min(frame.height(), free.height()));
    frame.moveLeft(std::clamp(frame.left(), free.left(), free.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), free.top(), free.bottom() - frame.height() + 1));
    return frame;
}

QMargins expectedFrameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    if (window.isVisible() && frame != inner)
        return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                frame.bottom() - inner.bottom()};
    if (window.windowFlags() & Qt::FramelessWindowHint) return {};
    // Before the window manager has framed it: a title bar of the style's height, at least the
    // usual one, and a thin border.
    const int title = std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), 24);
    return {4, title + 4, 4, 4};
}

void placeOverParent(QWidget& window, const QWidget* over) {
    if (window.isVisible()) return;
    centreOnScreen(window, over);
}

void centreOnScreen(QWidget& window, const QWidget* over) {
    const QWidget* anchor = shownWindowOf(over);
    if (anchor == &window) anchor = nullptr;
    const QRect free = freeScreenArea(anchor ? *anchor : window);
    if (free.isEmpty()) return;
    const QMargins frameMargins = expectedFrameMargins(window);
    window.ensurePolished();
    // The size the window takes when shown: its layout raises it to the least the contents need.
    if (QLayout* layout = window.layout()) layout->activate();
    const QSize size =
        window.testAttribute(Qt::WA_Resized) ? window.size().expandedTo(window.minimumSizeHint()) : window.sizeHint();
    QRect frame(QPoint(0, 0), size.grownBy(frameMargins));
    frame.moveCenter(anchor ? anchor->frameGeometry().center() : free.center());
    frame = keptInside(frame, free);
    const QSize inside = frame.size().shrunkBy(frameMargins);
    if (inside != window.size()) window.resize(inside);
    // The position of a window not yet framed is that of its frame: the title bar lands inside.
    window.move(frame.topLeft());
}

void placePopupUnder(QWidget& popup, const QWidget& box) {
    const QRect free = freeScreenArea(box);
    const QPoint below = box.mapToGlobal(QPoint(0, box.height()));
    QRect list(below, QSize(std::max(popup.width(), box.width()), popup.height()));
    // No room below: the list opens above the box instead.
    if (!free.isEmpty() && list.bottom() > free.bottom() &&
        box.mapToGlobal(QPoint(0, 0)).y() - list.height() >= free.top())
        list.moveBottom(box.mapToGlobal(QPoint(0, 0)).y() - 1);
    popup.setGeometry(keptInside(list, free));
}

}  // namespace lumetra
