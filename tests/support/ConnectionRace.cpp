/*
 * Lets several threads write at once, each on its own connection, and collects a record for each
 * side. The threads open first, meet at a latch and only then run the body.
 */
#include "support/ConnectionRace.h"

#include <latch>
#include <thread>
#include <vector>

namespace lumetra::test {

QList<RaceSide> raceOnConnections(int sides, const std::function<bool(Connection&)>& open,
                                  const std::function<void(Connection&, RaceSide&)>& body) {
    std::vector<RaceSide> out(sides);  // each thread writes only its own element
    std::latch ready(sides);
    std::vector<std::thread> threads;
    threads.reserve(sides);
    for (int i = 0; i < sides; ++i)
        threads.emplace_back([&, i] {
            RaceSide& side = out[i];
            Connection c;
            const bool opened = open(c);
            // A side that failed to open still goes on to the latch, which counts all sides;
            // leaving here would block the others for good.
            if (!opened) side.failures << QStringLiteral("open: ") + c.lastError();
            ready.arrive_and_wait();  // every side opened (or failed to) before any writes
            if (opened) body(c, side);
        });
    // The threads use the latch and the records of this call by reference, so they must end before
    // it returns.
    for (std::thread& t : threads) t.join();
    return QList<RaceSide>(out.begin(), out.end());
}

QStringList raceFailures(const QList<RaceSide>& sides) {
    QStringList all;
    for (const RaceSide& s : sides) all << s.failures;
    return all;
}

QStringList raceSaved(const QList<RaceSide>& sides) {
    QStringList all;
    for (const RaceSide& s : sides) all << s.saved;
    return all;
}

}  // namespace lumetra::test
