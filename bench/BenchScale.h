#pragma once

#include <QtGlobal>

// Every seeded size times LUMETRA_BENCH_SCALE (a whole number, 1 when unset or unreadable), so the
// same benchmark measures ten times the data with LUMETRA_BENCH_SCALE=10.
inline int benchScale() {
    bool ok = false;
    const int scale = qEnvironmentVariableIntValue("LUMETRA_BENCH_SCALE", &ok);
    return ok && scale > 0 ? scale : 1;
}

inline int benchScaled(int n) {
    return n * benchScale();
}
