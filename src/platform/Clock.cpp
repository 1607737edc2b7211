/*
 * Gives the fixed time while a valid one is set, else the system's.
 */
#include "platform/Clock.h"

namespace lumetra {

namespace {
QDateTime& fixedTime() {
    static QDateTime t;
    return t;
}
}  // namespace

QDateTime Clock::now() {
    const QDateTime now = fixedTime().isValid() ? fixedTime() : QDateTime::currentDateTime();
    // The rebuilt value is local time without milliseconds: 10:15:30.750 gives 10:15:30.
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
}
QDate Clock::today() {
    return now().date();
}
void Clock::set(const QDateTime& fixed) {
    fixedTime() = fixed;
}

}  // namespace lumetra
