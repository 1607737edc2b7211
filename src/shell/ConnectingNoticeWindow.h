#pragma once

#include <QWidget>

namespace lumetra {

// Shown while a connection attempt blocks the one thread.
class ConnectingNoticeWindow : public QWidget {
    Q_OBJECT
public:
    explicit ConnectingNoticeWindow(QWidget* parent = nullptr);
    // Shows the window and paints it before the blocking work starts.
    void showNow();
};

}  // namespace lumetra
