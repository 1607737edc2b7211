#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include "core/WriteUnit.h"
#include "platform/Connection.h"

namespace lumetra {

// What an introduction letter prints of one transfer: the member, the transfer, the
// transferring organisation (found by its row's ID) and the member's last dues payment. A row
// that is missing leaves its values empty.
struct TransferLetterData {
    // 会员信息表
    QString memberName;
    QString sex;
    QString ethnicity;
    QVariant birth;  // 出生日期 as stored
    QString identity;
    QString idCard;
    QString mobile;
    // 会员转出记录表
    QString number;
    QVariant transferDate;
    QString receiver;  // 接收组织名称
    QString fromName;  // 转出组织名称
    // 组织机构信息表
    QString address;
    QString phone;
    QString fax;
    QString postcode;
    // 收费登记表: 截止年月 of the highest 总账编号
    QString duesPaidTo;
};

// The member-side writes and the letter reads of transfers out.
class TransferStore {
public:
    explicit TransferStore(Connection& connection) : m_connection(connection) {}

    // Marks the member as transferred out (在册状态 "转出", 转出时间, 去向工会): exactly one row.
    ExecResult markMemberTransferred(const WriteUnit::Held& held, const QString& member, const QVariant& date,
                                     const QString& destination) const;
    // False when a query fails.
    bool letter(const QString& member, const QString& number, TransferLetterData& data) const;

private:
    Connection& m_connection;
};

}  // namespace lumetra
