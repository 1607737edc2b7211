#pragma once

#include <QComboBox>

namespace lumetra {

// A drop-down that tells when its list is about to open, so the list can be refilled then, and
// when it has opened, so it can be placed.
class RefillingComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override {
        emit aboutToShowPopup();
        QComboBox::showPopup();
        emit popupShown();
    }
signals:
    void aboutToShowPopup();
    void popupShown();
};

}  // namespace lumetra
