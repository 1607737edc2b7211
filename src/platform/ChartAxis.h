#pragma once

#include <QtGlobal>

namespace lumetra {

// Axis maxima of the statistics charts, computed on whole hundredths (cents) so that a sum of
// money is never rounded twice.

// Number of digits of the whole part of a non-negative value given in hundredths (1 below 10).
int wholePartDigits(qint64 hundredths);

// The value (in hundredths) rounded to the nearest multiple of 10 to the power digits - 1, a half
// going upward, as a whole number: 876540 with 4 digits gives 9000.
qint64 roundToLeadingPlace(qint64 hundredths, int digits);

}  // namespace lumetra
