/*
 * Reads and writes the family income and hardship columns of a member's row. Loading also takes a
 * snapshot of the whole row, and saving hands that snapshot back so that the write goes ahead only
 * while the stored row still matches. After a successful save the snapshot is replaced, which lets
 * the caller save again without loading.
 */
#include "records/FamilyStatusStore.h"

#include "members/IdentityShown.h"
#include "platform/Recordset.h"

namespace lumetra {

LoadedRow FamilyStatusStore::loadedRow() {
    return LoadedRow(QStringLiteral("会员信息表"), {QStringLiteral("会员编号")});
}

bool FamilyStatusStore::load(const QString& member, FamilyStatus& status, LoadedRow* loaded, bool* readFailed) const {
    // Cleared before any read, so a failed load leaves default values and not those of an earlier
    // member.
    status = {};
    bool failed = false;
    if (readFailed) *readFailed = false;
    if (loaded) loaded->load(m_connection, {member}, &failed);
    Recordset rs;
    // When the snapshot read fails, the second query is skipped and both cases end in the same
    // failure report.
    if (failed ||
        !m_connection.query(
            rs,
            QStringLiteral("SELECT \"姓名\", %1 AS \"当前身份\", \"经济状况\", \"家庭年总收入\", \"家庭人口数\", "
                           "\"家庭年人均收入\", \"致困原因\", \"家庭状况说明\" FROM \"会员信息表\" "
                           "WHERE \"会员编号\" = ?")
                .arg(identityShownSql(QStringLiteral("\"会员信息表\".\"当前身份\""))),
            {member}, QStringLiteral("会员信息表"))) {
        if (readFailed) *readFailed = true;
        return false;
    }
    rs.moveFirst();
    // No such member is not a read failure: the result is false while readFailed stays false, so a
    // caller can tell the two apart.
    if (rs.eof()) return false;
    status.name = rs.text(QStringLiteral("姓名"));
    status.identity = rs.text(QStringLiteral("当前身份"));
    status.condition = rs.text(QStringLiteral("经济状况"));
    status.totalIncome = rs.money(QStringLiteral("家庭年总收入"));
    status.persons = rs.value(QStringLiteral("家庭人口数")).toLongLong();
    status.perCapitaIncome = rs.value(QStringLiteral("家庭年人均收入")).toDouble();
    status.cause = rs.text(QStringLiteral("致困原因"));
    status.description = rs.text(QStringLiteral("家庭状况说明"));
    return true;
}

WriteResult FamilyStatusStore::save(const QString& member, const FamilyStatus& status, LoadedRow& loaded) const {
    LoadedRow stored;
    WriteResult r = WriteUnit(m_connection)
                        .members({member}, MemberHold::Change)
                        .unchanged(&loaded)
                        .run([&](const WriteUnit::Held&) -> WriteResult {
                            ExecResult w = requireRows(m_connection.execute(
                                QStringLiteral("UPDATE \"会员信息表\" SET \"经济状况\" = ?, \"家庭年总收入\" = ?, "
                                               "\"家庭人口数\" = ?, \"家庭年人均收入\" = ?, \"致困原因\" = ?, "
                                               "\"家庭状况说明\" = ? WHERE \"会员编号\" = ?"),
                                {status.condition, status.totalIncome.bound(), status.persons, status.perCapitaIncome,
                                 status.cause, status.description, member}));
                            // Read again only after a successful update, and into a local copy,
                            // because the unit as a whole may still fail after this step.
                            if (w) w = LoadedRow::readAfterWrite(m_connection, &loaded, {member}, stored);
                            return w;
                        });
    // A member who no longer exists is reported as a removed row, so callers have one value to
    // check for both cases.
    if (!r.vanished.isEmpty()) r.rowChange = RowChange::Removed;
    // On failure the old snapshot stays, so a second attempt is still compared with the row the
    // user actually saw.
    if (r) loaded = stored;
    return r;
}

}  // namespace lumetra
