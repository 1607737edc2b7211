#pragma once

#include "records/RecordKindSpec.h"
#include "records/SummaryKindSpec.h"

namespace lumetra {

class Connection;

// Evaluations of a member on one item of 会员考评项目表 (会员考评记录表).
const RecordKindSpec& evaluationKind();
const SummaryKindSpec& evaluationSummary();

// The evaluation items of 会员考评项目表 in the order the table keeps them, each name once.
QStringList EvaluationItems(Connection& connection);

// One row per member, 姓名, 当前身份 and 考评执行日期 of every member state, with 会员编号, 姓名
// and per item the summed 考评得分 (empty where there is none). Items are bound values and the
// columns are named by position; without items only 会员编号 and 姓名.
PositionalSummary BuildEvaluationSummaryQuery(Connection& connection, const SummaryQueryInput& input);

}  // namespace lumetra
