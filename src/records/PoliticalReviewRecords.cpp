/*
 * Describes the political review of a member's relatives to the shared single-record window,
 * including a button that prints the review letter. The spec is built once, on first use. Two
 * small helpers make the choice fields: one for choices emptied when a new record is begun, the
 * other for choices that carry over to it.
 */
#include "records/PoliticalReviewRecords.h"

#include <QBoxLayout>
#include <QPushButton>

#include "members/EthnicityList.h"
#include "platform/ui/ControlBuilder.h"
#include "records/RecordPrints.h"
#include "records/SingleRecordWindow.h"

namespace lumetra {

const RecordKindSpec& politicalReviewKind() {
    static const RecordKindSpec spec = [] {
        RecordKindSpec s;
        s.table = QStringLiteral("会员政审对象信息表");
        s.singleWindowName = QStringLiteral("PoliticalReviewWindow");
        s.singleTitle = QStringLiteral("政审管理");
        s.headerCaption = QStringLiteral("被考察人信息");
        s.fieldsCaption = QStringLiteral("录入政审对象信息");
        s.historyCaption = QStringLiteral("简历明细");
        // Three read-only choices whose drop-downs 新增 empties.
        const auto chosen = [](const char* name, const QStringList& items) {
            // The last argument false bars free typing, so the value has to come from the list.
            RecordField f = recordField(name, true, RecordPicker::FixedItems, false);
            f.items = items;
            f.pickerClearedAtNew = true;
            return f;
        };
        // Three choices locked with the fields but kept by 新增.
        const auto kept = [](const char* name, bool required, bool typed, const QStringList& items) {
            // Typing is left to the caller: 文化程度 and 政治面貌 accept a text outside their lists, 政审结果
            // does not.
            RecordField f = recordField(name, required, RecordPicker::FixedItems, typed);
            f.items = items;
            return f;
        };
        // Starts with an empty list because the next line supplies the choices through a function
        // instead.
        RecordField ethnicity = chosen("民族", {});
        ethnicity.itemSource = FillEthnicityList;
        s.fields = {
            recordField("政审对象", true),
            chosen("与被考察人关系", {"父子", "母子", "父女", "母女", "兄弟", "姐妹", "兄妹", "姐弟"}),
            chosen("性别", {"男", "女"}),
            ethnicity,
            recordField("出生日期", true, RecordPicker::Date),
            kept("文化程度", true, true, {"博士研究生", "硕士研究生", "本科", "大专", "高中（中专）", "初中", "小学"}),
            kept("政治面貌", false, true, {"中共党员", "民主党派党员", "无党派人士", "群众", "共青团员"}),
            recordField("现居住地", true),
            recordField("政审单位", true),
            kept("政审结果", false, false, {"合格", "不合格"})};
        // ZS with four digits; no batch window is described for this kind, so no batch numbering
        // is set.
        s.singleNumbering = {false, QStringLiteral("ZS"), 4};
        s.deleteEnabledWhileEditing = true;
        s.extraButtons = [](SingleRecordWindow& window, QBoxLayout& buttons) {
            QPushButton* print = ControlBuilder(&window, &buttons)
                                     .button(QStringLiteral("按钮_打印政审表"), QStringLiteral("打印政审表"));
            // Member and selected record are asked for at the click, so the letter follows the
            // current selection and not the one at the time the button was made.
            QObject::connect(print, &QPushButton::clicked, &window, [&window] {
                PrintPoliticalReviewLetter(window.member(), window.selectedRecordNumber(), &window);
            });
        };
        return s;
    }();
    return spec;
}

}  // namespace lumetra
