/*
 * Declares a dialog whose whole content is made by its constructor.
 */
#pragma once

#include <QDialog>

namespace lumetra {

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);
};

}  // namespace lumetra
