/*
 * Computes chart axis maxima in integers, taking hundredths and returning whole numbers.
 */
#include "platform/ChartAxis.h"

namespace lumetra {

int wholePartDigits(qint64 hundredths) {
    qint64 whole = hundredths < 0 ? -(hundredths / 100) : hundredths / 100;
    int digits = 1;
    // 98765 has the whole part 987, divided twice to reach 9: 3 digits.
    while (whole >= 10) {
        whole /= 10;
        ++digits;
    }
    return digits;
}

namespace {

qint64 leadingPlace(int digits) {
    qint64 place = 100;  // 10^(digits-1) in hundredths
    for (int i = 1; i < digits; ++i) place *= 10;
    return place;
}

}  // namespace

qint64 roundToLeadingPlace(qint64 hundredths, int digits) {
    const qint64 place = leadingPlace(digits);
    // For 876540 and 4 digits, (876540 + 50000) / 100000 = 9, times 1000 is 9000.
    return (hundredths + place / 2) / place * (place / 100);
}

qint64 coveringAxisMaximum(qint64 ruleHundredths, int digits, qint64 largestHundredths) {
    const qint64 place = leadingPlace(digits);
    // Adding place - 1 rounds up: (1200 + 999) / 1000 = 2, times 10 is 20.
    const qint64 covering = (qMax<qint64>(0, largestHundredths) + place - 1) / place * (place / 100);
    return qMax(roundToLeadingPlace(ruleHundredths, digits), covering);
}

}  // namespace lumetra
