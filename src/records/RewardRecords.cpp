/*
 * Describes the reward and punishment records and the summary that counts them per member. Both
 * specs are built once, on first use. The type words stored through the record kind are the ones
 * the summary query compares with, so they must change together. QueryRewardSummary() is only
 * stored while the summary's spec is built; it calls rewardSummary() itself, so running it during
 * that construction would re-enter the static's initialisation.
 */
#include "records/RewardRecords.h"

#include "platform/Connection.h"
#include "platform/SqlDialect.h"

namespace lumetra {

const RecordKindSpec& rewardKind() {
    static const RecordKindSpec spec = [] {
        RecordKindSpec s;
        s.table = QStringLiteral("会员奖惩记录表");
        s.singleWindowName = QStringLiteral("RewardPunishmentRecordWindow");
        s.batchWindowName = QStringLiteral("RewardPunishmentBatchWindow");
        s.singleTitle = QStringLiteral("奖惩管理");
        s.batchTitle = QStringLiteral("批量奖惩记录");
        s.historyCaption = QStringLiteral("奖惩明细");
        // The boxes are named apart from the columns they write.
        const auto named = [](const char* column, const char* control, bool required,
                              RecordPicker picker = RecordPicker::None, bool typed = true) {
            return recordField(QString::fromUtf8(column), QString::fromUtf8(control), QString::fromUtf8(control),
                               required, picker, typed);
        };
        RecordField type = named("类型", "奖惩类型", true, RecordPicker::FixedItems, false);
        // A further item here would be stored but counted in neither column of the summary.
        type.items = QStringList{QStringLiteral("奖励"), QStringLiteral("惩罚")};
        s.fields = {named("时间", "奖惩日期", true, RecordPicker::Date),
                    type,
                    recordField("实施单位", true),
                    named("原因", "奖惩原因", true),
                    named("内容", "奖惩内容", true),
                    recordField("备注")};
        s.historyColumns = QStringList{QStringLiteral("记录编号"), QStringLiteral("时间"), QStringLiteral("类型"),
                                       QStringLiteral("实施单位"), QStringLiteral("原因"), QStringLiteral("内容"),
                                       QStringLiteral("备注")};
        s.singleNumbering = {false, QStringLiteral("JC"), 4};
        // Single and batch records share one form and so one yearly sequence: a batch goes on from
        // the last single number.
        s.batchNumbering = s.singleNumbering;
        s.deleteEnabledWhileEditing = true;
        return s;
    }();
    return spec;
}

const SummaryKindSpec& rewardSummary() {
    static const SummaryKindSpec spec = [] {
        SummaryKindSpec s;
        s.windowName = QStringLiteral("RewardPunishmentSummaryWindow");
        s.title = QStringLiteral("奖惩汇总管理");
        s.keywordColumns = summaryKeywordColumns();
        s.dateColumns = summaryMemberDateColumns();
        s.dateColumn = QStringLiteral("出生日期");
        s.rerunOnResize = true;
        s.build = QueryRewardSummary;
        return s;
    }();
    return spec;
}

BoundQuery QueryRewardSummary(const Connection& connection, const SummaryQueryInput& input) {
    const QString rewards = input.mode == 0 ? QStringLiteral("奖励次数") : QStringLiteral("获奖次数");
    const QString punishments = QStringLiteral("受罚次数");
    // The parameters follow the order of the marks, 奖励 then 惩罚. A member with two rewards and one
    // punishment gives 2 and 1. The titles become column aliases, which cannot be bound and are
    // therefore quoted.
    const BoundQuery counts{
        QStringLiteral("SELECT \"会员编号\", SUM(CASE WHEN \"类型\" = ? THEN 1 ELSE 0 END) AS %1, SUM(CASE WHEN "
                       "\"类型\" = ? THEN 1 ELSE 0 END) AS %2 FROM \"会员奖惩记录表\" GROUP BY \"会员编号\"")
            .arg(SqlDialect::quote(rewards), SqlDialect::quote(punishments)),
        {QStringLiteral("奖励"), QStringLiteral("惩罚")}};
    // The names passed last must equal the aliases in `counts`, hence the shared variables.
    return RegisteredMembersWithCounts(connection, input, rewardSummary().keywordColumns, rewardSummary().dateColumns,
                                       counts, {rewards, punishments});
}

}  // namespace lumetra
