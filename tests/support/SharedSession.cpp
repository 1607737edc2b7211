/*
 * Points the application context at the fixture's open connection and one static recordset; the
 * raw connection pointer is valid only while the fixture keeps that connection.
 */
#include "support/SharedSession.h"

#include "core/ApplicationContext.h"

namespace lumetra::test {

void shareFixtureConnection(DatabaseFixture& db) {
    static Recordset sharedRecordset;
    ApplicationContext& ctx = appContext();
    ctx.sharedConnection = db.connection.get();
    ctx.sharedRecordset = &sharedRecordset;
    const ConnectionTarget t = engineTarget();
    ctx.databaseServer = t.server;
    ctx.databaseUser = t.user;
    ctx.databasePassword = t.password;
}

}  // namespace lumetra::test
