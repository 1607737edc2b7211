#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "core/WriteUnit.h"
#include "platform/Connection.h"
#include "platform/LoadedRow.h"
#include "platform/Money.h"
#include "reference/NumberSequence.h"

namespace lumetra {

// One fee record of 会员缴费记录表 as the editor writes it.
struct FeeRecord {
    QString number;
    QDateTime paidAt;
    QString payer;
    QString collector;
    QString item;  // 项目编号
    QString firstPeriod;
    QString lastPeriod;
    int periods = 0;
    Money standard;
    Money amount;
    QString remark;
};

struct FeeItem {
    QString code;
    QString name;
    QString period;
    Money standard;
};

// 姓名, 所属工会, 移动电话 of the member; empty texts without a row.
struct FeeMember {
    QString name;
    QString organisation;
    QString phone;
};
FeeMember ReadFeeMember(Connection& c, const QString& memberNumber);

// The member's fee records with their items' names and periods, in insertion order.
bool ReadMemberFeeRecords(Connection& c, const QString& memberNumber, Recordset& rs);
// The 缴费记录ID of each of the member's fees, by 缴费编号; a list reads them before its rows.
bool ReadMemberFeeIds(Connection& c, const QString& memberNumber, QHash<QString, qint64>& ids);
// The member's record of that number; false when the member has none of that number.
bool ReadFeeRecord(Connection& c, const QString& memberNumber, const QString& number, FeeRecord& record);
QList<FeeItem> ReadFeeItems(Connection& c);

// The fee numbers of today's date part by the rule 缴费编号 of 数据自动编号规则表 (JF, 年月,
// 4 digits when the rule is missing), never cut (D13); none when the rule cannot be read.
std::optional<NumberSequence> FeeNumbers(Connection& c, const QDate& today);
// The next of them, as shown before a save; empty when a read fails.
QString NextFeeNumber(Connection& c, const QDate& today);

// Writes of one member's records only; each changes exactly one row, and fails naming the
// member when the member's row is gone. The insert takes the record's number under the table's
// lock: the number shown, or the next free one when another workstation stored that meanwhile;
// `record.number` is then the number stored.
// With `loaded` (a FeeRecordRow()), the update writes only while the stored record is still the
// one loaded there (rowChange tells otherwise), and both leave there the record as stored.
WriteResult InsertFeeRecord(Connection& c, const QString& memberNumber, FeeRecord& record, LoadedRow* loaded = nullptr);
WriteResult UpdateFeeRecord(Connection& c, const QString& memberNumber, const FeeRecord& record,
                            LoadedRow* loaded = nullptr);
// A fee record as the editor loads it (by 缴费编号 and 缴费会员).
LoadedRow FeeRecordRow();
// Deletes the member's fee of that number while it is the row the list read (`listedId`, its
// 缴费记录ID then); finding none is no failure.
ExecResult DeleteFeeRecord(Connection& c, const QString& memberNumber, const QString& number, qint64 listedId);

// The receipt row of the member's record: 缴费编号, 缴费时间, 缴费会员 (the name), 交款人, 收费员,
// 项目名称, 起始周期, 截止周期, 缴费金额, 缴费说明.
bool ReadFeeReceiptRow(Connection& c, const QString& memberNumber, const QString& number, Recordset& rs);

}  // namespace lumetra
