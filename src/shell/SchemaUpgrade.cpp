#include "shell/SchemaUpgrade.h"

#include "platform/Connection.h"
#include "platform/SchemaVersion.h"
#include "platform/ui/Prompter.h"
#include "reference/PendingKeysNotice.h"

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
    if (refusal.isEmpty()) {
        // Keys older rows broke are added once those rows are mended; until then the operator
        // learns which rows they are at every connection. A key that cannot be added now (another
        // workstation is writing) is tried again at the next one.
        QList<SchemaVersion::PendingKey> pending;
        QString error;
        if (!SchemaVersion::completeKeys(connection, pending, &error))
            qWarning("keys not added: %s", qPrintable(error));
        const QString notice = PendingKeysNotice(connection, pending);
        if (!notice.isEmpty()) prompter().information(parent, notice);
        return true;
    }
    connection.close();
    prompter().information(parent, refusal);
    return false;
}

}  // namespace lumetra
