#pragma once

#include <QString>
#include <QStringList>

namespace lumetra {

class Connection;
class Recordset;

// The attributes the organisation table can count, in column order: "性别", "当前身份",
// "会员类别", "政治面貌", "最后学历", "最后学位", "毕业专业", "教育类别", "民族", "职工代表",
// "工会干部".
const QStringList& organisationStatisticsAttributes();

// What to count: the ticked attributes (names of the list) and the chosen branch (a TreeCode;
// empty: the whole tree).
struct OrganisationStatisticsRequest {
    QStringList attributes;
    QString branch;
};

// One row per organisation, in TreeCode order, counting every member whatever its 在册状态,
// except those in the recycle bin (删除状态 已删除). A member counts in the node whose path is
// exactly its 所属工会 and in that node's ancestors; a path that names no node counts nowhere. The
// members' needed columns are read in one plain statement and counted here, per 所属工会 and
// distinct value, so no stored value becomes part of a statement.
class OrganisationStatisticsStore {
public:
    explicit OrganisationStatisticsStore(Connection& connection) : m_connection(connection) {}

    // Fills `table` with 工会机构 (">" per level below the top, then 机构名称), 总人数 and the
    // columns of the ticked attributes: 男性人数 and 女性人数; one per 身份名称 (counted through
    // its 身份编号); one per 类别名称 (a whole name among the "\"-joined 会员类别); one per non-empty
    // value of 政治面貌 … 民族; 职工代表数 (是否职工代表 "是"); 工会干部数 (工会职务 not empty).
    // A branch keeps the node and its descendants by whole TreeCode segments. False when a read
    // fails; the table is then closed.
    bool build(const OrganisationStatisticsRequest& request, Recordset& table);

private:
    Connection& m_connection;
};

}  // namespace lumetra
