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

// An axis maximum that shows every value: the rule's value rounded as above, raised when that
// is below the largest value to the first multiple of the same place at or above it (12.00
// with 2 digits gives 20). Whole numbers; the values in hundredths.
qint64 coveringAxisMaximum(qint64 ruleHundredths, int digits, qint64 largestHundredths);

}  // namespace lumetra
