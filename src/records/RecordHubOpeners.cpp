/*
 * Fills the hub's table with openers keyed by control name; nothing opens until a stored lambda
 * runs at a press. Three local helpers bind a button to its spec and differ in how they treat the
 * press's batch flag: records passes it on, single replaces it with false and summary ignores it.
 * The specs are held by reference, so they must live as long as the table.
 */
#include "records/RecordHubOpeners.h"

#include "records/AssistanceRecords.h"
#include "records/AttendanceRecords.h"
#include "records/CondolenceRecords.h"
#include "records/DisciplineRecords.h"
#include "records/EvaluationRecords.h"
#include "records/FamilyMemberRecords.h"
#include "records/FamilyStatusWindow.h"
#include "records/InspectionRecords.h"
#include "records/PoliticalReviewRecords.h"
#include "records/PostRecords.h"
#include "records/ResumeRecords.h"
#include "records/RewardRecords.h"
#include "records/SingleRecordWindow.h"
#include "records/SummaryWindow.h"
#include "records/TalkRecords.h"
#include "records/TrainingRecords.h"
#include "records/TransferRecords.h"

namespace lumetra {

void registerRecordHubOpeners(HubOpenerTable& openers) {
    const auto records = [&openers](const char* control, const RecordKindSpec& spec) {
        // The stored lambda outlives this call, so it captures the spec alone and neither openers
        // nor control. The reference leads to the kind function's own object, such as the static
        // in postKind.
        openers.set(QString::fromUtf8(control),
                    [&spec](QWidget* parent, bool batch) { OpenRecordWindow(spec, parent, batch); });
    };
    const auto summary = [&openers](const char* control, const SummaryKindSpec& spec) {
        openers.set(QString::fromUtf8(control), [&spec](QWidget* parent, bool) { OpenSummaryWindow(spec, parent); });
    };
    records("超级按钮_考勤记录", attendanceKind());
    summary("超级按钮_考勤汇总", attendanceSummary());
    records("超级按钮_违纪记录", disciplineKind());
    summary("超级按钮_违纪汇总", disciplineSummary());
    records("超级按钮_培训记录", trainingKind());
    records("超级按钮_被谈话记录", talkKind());
    records("超级按钮_考察记录", inspectionKind());
    records("超级按钮_奖惩记录", rewardKind());
    summary("超级按钮_奖惩汇总", rewardSummary());
    records("超级按钮_帮扶记录", assistanceKind());
    summary("超级按钮_帮扶汇总", assistanceSummary());
    records("超级按钮_考评记录", evaluationKind());
    summary("超级按钮_考评汇总", evaluationSummary());
    records("超级按钮_慰问记录", condolenceKind());
    summary("超级按钮_慰问汇总", condolenceSummary());
    // Kinds without a batch window open their single window for either press.
    const auto single = [&openers](const char* control, const RecordKindSpec& spec) {
        openers.set(QString::fromUtf8(control),
                    [&spec](QWidget* parent, bool) { OpenRecordWindow(spec, parent, false); });
    };
    // Moving a kind from here to records also needs the batch settings in its spec; postKind, for
    // one, sets no batch window name, title or numbering.
    single("超级按钮_家庭成员", familyMemberKind());
    single("超级按钮_简历管理", resumeKind());
    single("超级按钮_政审管理", politicalReviewKind());
    single("超级按钮_任职记录", postKind());
    single("超级按钮_转出管理", transferKind());
    openers.set(QStringLiteral("超级按钮_当前家庭状况"), [](QWidget* parent, bool) { OpenFamilyStatusWindow(parent); });
}

}  // namespace lumetra
