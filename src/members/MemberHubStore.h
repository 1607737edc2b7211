#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/MemberScope.h"
#include "platform/Connection.h"

namespace lumetra {

// The reads behind the member hub and its side panel. Those that fill a recordset leave the
// rows in it for the caller and are false when the query fails.
class MemberHubStore {
public:
    explicit MemberHubStore(Connection& connection) : m_c(connection) {}

    // The category tab names: the identities (会员身份选项表 by 身份ID) or the member categories
    // (会员类别表 by 类别ID), in the tables' own order; nothing when the read fails.
    std::optional<QStringList> categoryTabNames(Recordset& rs, bool byIdentity);
    // 联系电话, 政治面貌, 身份证号, 现居住地 and 照片 of the member.
    bool memberBasics(Recordset& rs, const QString& memberNumber);
    // The member's dues preset in the operator's set: 起始年月, 截止年月, 缴费月数, 月缴标准, 应缴会费.
    bool duesPreset(Recordset& rs, const QString& memberNumber, const QString& operatorName);
    // The member's payments, newest first: 缴费年月, 应缴, 实缴; `latest` > 0 keeps that many.
    bool paymentHistory(Recordset& rs, const QString& memberNumber, int latest);

    // The member columns taken to Excel by 从数据库导出, in sheet order.
    static const QStringList& exportColumns();
    // Those columns of every member row within the scope, soft-deleted members included, by
    // 会员编号.
    bool exportMembers(Recordset& rs, const MemberScope& scope);

private:
    Connection& m_c;
};

}  // namespace lumetra
