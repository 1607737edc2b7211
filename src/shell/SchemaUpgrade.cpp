#include "shell/SchemaUpgrade.h"

#include "platform/Connection.h"
#include "platform/SchemaVersion.h"
#include "platform/ui/Prompter.h"

namespace lumetra {

bool PrepareDatabaseSchema(QWidget* parent, Connection& connection) {
    const SchemaVersion::Reading reading = SchemaVersion::read(connection);
    QString refusal;
    if (!reading.ok || reading.version <= 0) {
        refusal = QStringLiteral("无法识别该数据库的版本，它可能不是本系统的数据库。");
    } else if (reading.version > SchemaVersion::kCurrent) {
        refusal = SchemaVersion::newerText(reading.version, false);
    } else if (reading.version < SchemaVersion::kCurrent) {
        prompter().information(parent, SchemaVersion::upgradeNotice(reading.version));
        const SchemaVersion::UpgradeResult upgraded = SchemaVersion::upgrade(connection);
        if (!upgraded) refusal = SchemaVersion::failureText(upgraded);
    }
    if (refusal.isEmpty()) return true;
    connection.close();
    prompter().information(parent, refusal);
    return false;
}

}  // namespace lumetra
