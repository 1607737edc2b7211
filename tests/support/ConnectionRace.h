#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/Connection.h"

namespace lumetra::test {

// What one side of a race did: the numbers its saves stored and the failures it met.
struct RaceSide {
    QStringList saved;
    QStringList failures;
};

// Runs `body` on `sides` threads that start together, each on a connection of its own that
// `open` opens in that thread (a side that cannot open records the failure). Returns each
// side's record once every thread has ended.
QList<RaceSide> raceOnConnections(int sides, const std::function<bool(Connection&)>& open,
                                  const std::function<void(Connection&, RaceSide&)>& body);

// The failures and the saved numbers of every side, joined.
QStringList raceFailures(const QList<RaceSide>& sides);
QStringList raceSaved(const QList<RaceSide>& sides);

}  // namespace lumetra::test
