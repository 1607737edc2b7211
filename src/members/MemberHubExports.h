#pragma once

namespace lumetra {

class MemberHubWindow;

// The hub's exports to Excel, each behind the export progress window; the rights gate is the
// hub's own.
// 导出表单: the grid as it shows.
void ExportHubGrid(MemberHubWindow& hub);
// 从数据库导出: the export columns of every member the operator's scope holds, deleted ones too.
void ExportMembersFromDatabase(MemberHubWindow& hub);
// 表单选择导出: the ticked rows of the grid, each in its own sheet row.
void ExportCheckedHubRows(MemberHubWindow& hub);

}  // namespace lumetra
