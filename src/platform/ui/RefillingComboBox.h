#pragma once

#include <QComboBox>

namespace lumetra {

// A drop-down that tells when its list is about to open, so the list can be refilled then.
class RefillingComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override {
        emit aboutToShowPopup();
        QComboBox::showPopup();
    }
signals:
    void aboutToShowPopup();
};

}  // namespace lumetra
