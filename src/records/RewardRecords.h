#pragma once

#include "core/ApplicationContext.h"
#include "records/RecordKindSpec.h"
#include "records/SummaryKindSpec.h"

namespace lumetra {

class Connection;

// Rewards and punishments given to a member (会员奖惩记录表).
const RecordKindSpec& rewardKind();
const SummaryKindSpec& rewardSummary();

// Registered members with such records and their numbers of rewards (titled 奖励次数 in mode 0,
// 获奖次数 in the search modes) and punishments (受罚次数).
BoundQuery QueryRewardSummary(const Connection& connection, const SummaryQueryInput& input);

}  // namespace lumetra
