#include "platform/ChartAxis.h"

namespace lumetra {

int wholePartDigits(qint64 hundredths) {
    qint64 whole = hundredths < 0 ? -(hundredths / 100) : hundredths / 100;
    int digits = 1;
    while (whole >= 10) {
        whole /= 10;
        ++digits;
    }
    return digits;
}

qint64 roundToLeadingPlace(qint64 hundredths, int digits) {
    qint64 place = 100;  // 10^(digits-1) in hundredths
    for (int i = 1; i < digits; ++i) place *= 10;
    return (hundredths + place / 2) / place * (place / 100);
}

}  // namespace lumetra
