#pragma once

#include "support/TestSupport.h"

namespace lumetra::test {

// Makes the fixture's connection the shared one and puts the engine's connection values into
// the context, so windows and ReconnectDatabase work on the test database.
void shareFixtureConnection(DatabaseFixture& db);

}  // namespace lumetra::test
