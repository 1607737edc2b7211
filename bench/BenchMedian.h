#pragma once

#include <QList>
#include <algorithm>

// The median of a few timings (milliseconds).
inline double benchMedian(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}
