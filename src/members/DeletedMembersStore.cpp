/*
 * Lists the soft-deleted members and removes chosen ones for good. The listing builds one SELECT
 * over the member table, narrowed by an optional keyword search. A purge runs in a single write
 * unit: it deletes the member rows, collects the attachment paths of their posts, empties the
 * dependent tables and writes the purge log. Any failing step returns an error from the callback,
 * and the purge then reports failure without touching a file. Attachment files are handled after
 * the unit has succeeded, since deleting a file cannot be rolled back.
 */
#include "members/DeletedMembersStore.h"

#include <QFile>

#include "core/WriteUnit.h"
#include "members/IdentityShown.h"
#include "platform/BulkStatements.h"
#include "platform/ColumnCatalogue.h"
#include "platform/ProgramFolder.h"
#include "platform/Recordset.h"
#include "platform/SqlDialect.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {

const QString kMembers = QStringLiteral("会员信息表");
const QString kNumber = QStringLiteral("会员编号");
const QString kDeleted = QStringLiteral("删除状态");
const QString kPurgeLog = QStringLiteral("已删除会员编号表");
const QString kPosts = QStringLiteral("会员任职记录表");
const QString kAttachment = QStringLiteral("批文附件");

QString q(const QString& name) {
    return SqlDialect::quote(name);
}

// Wraps an error text as the result with which the purge callback gives up.
ExecResult failed(const QString& error) {
    ExecResult r;
    r.error = error;
    return r;
}

}  // namespace

const QStringList& DeletedMembersStore::searchFields() {
    // 学籍号 and 家庭住址 name no column and are not offered.
    static const QStringList fields{QStringLiteral("姓名"), QStringLiteral("身份证号"), QStringLiteral("性别"),
                                    QStringLiteral("民族"), QStringLiteral("联系电话")};
    return fields;
}

// The post table is one of these, so purge has to read the attachment paths before it works
// through this list.
const QStringList& DeletedMembersStore::purgedTables() {
    static const QStringList tables{
        QStringLiteral("会员简历表"),         QStringLiteral("会员任职记录表"), QStringLiteral("家庭成员表"),
        QStringLiteral("考勤记录表"),         QStringLiteral("培训记录表"),     QStringLiteral("违纪记录表"),
        QStringLiteral("会员奖惩记录表"),     QStringLiteral("会员考评记录表"), QStringLiteral("会员慰问记录表"),
        QStringLiteral("会员考察记录表"),     QStringLiteral("帮扶记录表"),     QStringLiteral("被谈话记录表"),
        QStringLiteral("会员政审对象信息表"), QStringLiteral("会员转出记录表"), QStringLiteral("会费预交信息表"),
    };
    return tables;
}

// The status 已删除 is the first bound value in every case, and a search adds the keyword as the
// second. Returns false when the field is refused or the query fails.
bool DeletedMembersStore::list(Recordset& rs, const QString& field, const QString& escapedKeyword) {
    static const QStringList columns{kNumber,
                                     QStringLiteral("姓名"),
                                     QStringLiteral("性别"),
                                     QStringLiteral("民族"),
                                     QStringLiteral("政治面貌"),
                                     QStringLiteral("移动电话"),
                                     QStringLiteral("入会时间"),
                                     QStringLiteral("所属工会"),
                                     QStringLiteral("当前身份"),
                                     QStringLiteral("备注")};
    QStringList quoted;
    // 当前身份 is replaced by an expression that shows the identity's name; the alias keeps the
    // original column name, so readers of the recordset find it under the same key as before.
    for (const QString& c : columns)
        quoted << (c == QStringLiteral("当前身份")
                       ? identityShownSql(q(kMembers) + QLatin1Char('.') + q(c)) + QStringLiteral(" AS ") + q(c)
                       : q(c));
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                      .arg(quoted.join(QStringLiteral(", ")), q(kMembers), q(kDeleted));
    QVariantList params{QStringLiteral("已删除")};
    if (!field.isEmpty()) {
        // A column name cannot be bound as a parameter and goes into the SQL text, so it must be
        // one of the offered fields and also exist in the catalogue. A refusal closes rs, which
        // leaves no earlier result in it.
        if (!searchFields().contains(field) || !ColumnCatalogue::hasColumn(kMembers, field)) {
            rs.close();
            return false;
        }
        sql += QStringLiteral(" AND %1 %2 ?%3")
                   .arg(q(field), m_c.dialect().likeOperator(), m_c.dialect().likeEscapeClause());
        // The wildcards are added here, around a keyword whose own wildcards the caller has
        // already escaped: 张 becomes %张% and matches anywhere in the field.
        params << QStringLiteral("%") + escapedKeyword + QStringLiteral("%");
    }
    sql += QStringLiteral(" ORDER BY %1").arg(q(kNumber));
    return m_c.query(rs, sql, params, kMembers);
}

ExecResult DeletedMembersStore::purge(const QStringList& memberNumbers, const QString& operatorName,
                                      const QDateTime& at) {
    // The row count is later compared with the size of this list, so repeats must go first: A, A,
    // B becomes A, B and two deleted rows are expected, not three.
    const QStringList members = BulkStatements::distinct(memberNumbers);
    BulkStatements bulk(m_c);
    ExecResult total;
    // Filled with arg(table, "%1"), which puts the table name in and leaves a literal %1 in the
    // text, the place where the bulk call puts its condition on the member numbers.
    const QString remove = QStringLiteral("DELETE FROM %1 WHERE %2");
    // Lives outside the callback because the paths are gathered inside the transaction but used
    // only after it.
    QStringList attachments;
    // The members' rows are held first, as every write holds them: a save for one of them that
    // holds its row ends before, and one that begins later finds the member gone.
    const WriteResult written =
        WriteUnit(m_c).members(members, MemberHold::Remove).run([&](const WriteUnit::Held&) -> WriteResult {
            // Only members still in the bin: one restored elsewhere meanwhile fails the purge.
            const ExecResult gone =
                BulkStatements::requireCount(bulk.execute(QStringLiteral("DELETE FROM %1 WHERE %3 AND %2 = '已删除'")
                                                              .arg(q(kMembers), q(kDeleted), QStringLiteral("%1")),
                                                          q(kNumber), members),
                                             members.size());
            // The table name in front of the error tells which of the many deletes failed.
            if (!gone) return failed(kMembers + QStringLiteral(": ") + gone.error);
            total.rowsAffected += gone.rowsAffected;
            // The attachments named by the posts about to go.
            if (!bulk.query(
                    QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(q(kAttachment), q(kPosts), QStringLiteral("%1")),
                    q(kNumber), members, kPosts, [&attachments](Recordset& rs) {
                        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                            if (!rs.text(kAttachment).isEmpty()) attachments << rs.text(kAttachment);
                    }))
                return failed(m_c.lastError());
            // The member rows are already gone at this point; these deletes go by number and do
            // not need them.
            for (const QString& table : purgedTables()) {
                const ExecResult r = bulk.execute(remove.arg(q(table), QStringLiteral("%1")), q(kNumber), members);
                if (!r) return failed(table + QStringLiteral(": ") + r.error);
                total.rowsAffected += r.rowsAffected;
            }
            // A number logged before (a member imported under it again) keeps one row, the latest.
            const ExecResult unlogged =
                bulk.execute(remove.arg(q(kPurgeLog), QStringLiteral("%1")), q(kNumber), members);
            if (!unlogged) return failed(kPurgeLog + QStringLiteral(": ") + unlogged.error);
            // One log row per distinct member, all with the same time and operator.
            QList<QVariantList> logged;
            logged.reserve(members.size());
            for (const QString& number : members) logged << QVariantList{number, at, operatorName};
            const ExecResult log =
                bulk.insertRows(kPurgeLog, {kNumber, QStringLiteral("删除时间"), QStringLiteral("操作员")}, logged);
            if (!log) return failed(kPurgeLog + QStringLiteral(": ") + log.error);
            return ExecResult{true, 0, {}};
        });
    // Nothing below runs unless the write unit succeeded, so a failed purge keeps its files.
    if (!written) return written;
    total.ok = true;
    removeAttachments(attachments);
    return total;
}

// Works on the state after the purge: the deleted posts no longer count as users of a file, so
// only rows of other members can keep it.
void DeletedMembersStore::removeAttachments(const QStringList& relativePaths) {
    for (const QString& path : relativePaths) {
        // Only a file the row names directly in data/rzfj.
        const QString name = AttachmentFileInFolder(path);
        if (name.isEmpty()) continue;
        // Post numbers are per member, so two members' documents can share a name: a file that a
        // remaining post row still names stays.
        Recordset rs;
        // LIKE with a leading % only preselects rows whose path ends in the name. If the query
        // fails, the file is kept, because its use elsewhere could not be ruled out.
        if (!m_c.query(
                rs,
                QStringLiteral("SELECT %1 FROM %2 WHERE %1 %3 ?%4")
                    .arg(q(kAttachment), q(kPosts), m_c.dialect().likeOperator(), m_c.dialect().likeEscapeClause()),
                {QStringLiteral("%") + EscapeLikeKeyword(name)}, kPosts))
            continue;
        bool named = false;
        // The suffix match is too wide: a search for 3.pdf also finds data/rzfj/13.pdf. Comparing
        // the last path part exactly sorts such rows out.
        for (rs.moveFirst(); !rs.eof() && !named; rs.moveNext()) named = AttachmentFile(rs.text(kAttachment)) == name;
        if (!named) QFile::remove(ProgramFolder::file(QStringLiteral("data/rzfj/") + name));
    }
}

QString AttachmentFile(const QString& relativePath) {
    QString name = relativePath;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) return {};
    return name;
}

// Rebuilds the expected path from the last part and compares it with the whole:
// data/rzfj/sub/x.pdf yields x.pdf, but data/rzfj/x.pdf differs from the stored path, so the
// result is empty. Leading slashes are dropped before the comparison.
QString AttachmentFileInFolder(const QString& relativePath) {
    const QString name = AttachmentFile(relativePath);
    QString stored = relativePath;
    stored.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (stored.startsWith(QLatin1Char('/'))) stored.remove(0, 1);
    return stored == QStringLiteral("data/rzfj/") + name ? name : QString();
}

}  // namespace lumetra
