/*
 * Holds the database side of transfers out: one update that marks the member as transferred, and
 * the reads that gather the data of an introduction letter. The letter is put together from up to
 * four queries in turn, where the transfer row supplies the organisation ID for the third. The
 * write expects its caller to hold the write unit, while the reads need none.
 */
#include "records/TransferStore.h"

#include "members/IdentityShown.h"
#include "platform/Recordset.h"
#include "platform/SqlDialect.h"
#include "reference/OrganisationTree.h"

namespace lumetra {

namespace {
// Passed to query beside the SQL, which spells the table names out itself; a renamed table has to
// be changed in both places.
const QString kMembers = QStringLiteral("会员信息表");
const QString kTransfers = QStringLiteral("会员转出记录表");
const QString kOrganisations = QStringLiteral("组织机构信息表");
const QString kPayments = QStringLiteral("收费登记表");
}  // namespace

// The unnamed Held parameter is not used in the body; it makes the caller show that a write unit
// is held. The bound values follow the order of the question marks, with the member number last
// for the WHERE. requireRows turns an update that does not hit the expected row into a failure, so
// an unknown member number does not pass as success.
ExecResult TransferStore::markMemberTransferred(const WriteUnit::Held&, const QString& member, const QVariant& date,
                                                const QString& destination) const {
    return requireRows(m_connection.execute(
        QStringLiteral("UPDATE \"会员信息表\" SET \"转出时间\" = ?, \"去向工会\" = ?, \"在册状态\" = ? "
                       "WHERE \"会员编号\" = ?"),
        {m_connection.bindable(date), destination, QStringLiteral("转出"), member}));
}

bool TransferStore::letter(const QString& member, const QString& number, TransferLetterData& data) const {
    // Clears what an earlier call left, so a missing row shows as blanks. After a false return the
    // data may be partly filled.
    data = {};
    Recordset rs;
    if (!m_connection.query(rs,
                            QStringLiteral("SELECT \"姓名\", \"性别\", \"民族\", \"出生日期\", %1 AS \"当前身份\", "
                                           "\"身份证号\", \"移动电话\" FROM \"会员信息表\" WHERE \"会员编号\" = ?")
                                .arg(identityShownSql(QStringLiteral("\"会员信息表\".\"当前身份\""))),
                            {member}, kMembers))
        return false;
    rs.moveFirst();
    if (!rs.eof()) {
        data.memberName = rs.text(QStringLiteral("姓名"));
        data.sex = rs.text(QStringLiteral("性别"));
        data.ethnicity = rs.text(QStringLiteral("民族"));
        data.birth = rs.value(QStringLiteral("出生日期"));
        data.identity = rs.text(QStringLiteral("当前身份"));
        data.idCard = rs.text(QStringLiteral("身份证号"));
        data.mobile = rs.text(QStringLiteral("移动电话"));
    }

    // Both keys must match, so a number belonging to another member's transfer finds no row.
    if (!m_connection.query(rs,
                            QStringLiteral("SELECT \"记录编号\", \"转出时间\", \"接收组织名称\", \"转出组织ID\", "
                                           "\"转出组织名称\" FROM \"会员转出记录表\" "
                                           "WHERE \"会员编号\" = ? AND \"记录编号\" = ?"),
                            {member, number}, kTransfers))
        return false;
    rs.moveFirst();
    // Stays 0 when the transfer row is missing, which also skips the organisation query.
    qint64 organisation = 0;
    if (!rs.eof()) {
        data.number = rs.text(QStringLiteral("记录编号"));
        data.transferDate = rs.value(QStringLiteral("转出时间"));
        data.receiver = rs.text(QStringLiteral("接收组织名称"));
        data.fromName = rs.text(QStringLiteral("转出组织名称"));
        organisation = rs.integer(QStringLiteral("转出组织ID"));
    }

    // 0 is the tree's "无"; no row has it.
    if (organisation != 0) {
        if (!m_connection.query(rs, QStringLiteral("SELECT * FROM \"组织机构信息表\" WHERE \"ID\" = ?"), {organisation},
                                kOrganisations))
            return false;
        rs.moveFirst();
        if (!rs.eof()) {
            const Organisation o = OrganisationFromRecord(rs);
            data.address = o.address;
            data.phone = o.phone;
            data.fax = o.fax;
            data.postcode = o.postcode;
        }
    }

    // The latest payment: by its time, then by its number's sequence.
    if (!m_connection.query(rs,
                            QStringLiteral("SELECT \"截止年月\" FROM \"收费登记表\" WHERE \"人员编号\" = ? "
                                           "ORDER BY \"发生时间\", %1")
                                .arg(SqlDialect::sequenceOrder(QStringLiteral("\"总账编号\""))),
                            {member}, kPayments))
        return false;
    // The order is ascending, so the last row is the latest. Of payments made on 3 March and 9
    // May, the one of 9 May supplies 截止年月, even if the earlier one covers a later month.
    rs.moveLast();
    if (!rs.eof()) data.duesPaidTo = rs.text(QStringLiteral("截止年月"));
    return true;
}

}  // namespace lumetra
