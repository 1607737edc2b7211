#pragma once

#include <QDateTime>

namespace lumetra {

// "Today" and "now" for the whole program; tests set a fixed time.
class Clock {
public:
    static QDateTime now();
    static QDate today();
    static void set(const QDateTime& fixed);  // invalid: back to the system clock
};

}  // namespace lumetra
