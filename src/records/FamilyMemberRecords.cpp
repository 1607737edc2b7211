/*
 * Describes the relatives of a member to the shared single-record window: the fields to type or
 * pick, the history columns and the numbering. The spec is built once, on first use. It sets no
 * batch window name, title or numbering, unlike the kinds that are also recorded in batches.
 */
#include "records/FamilyMemberRecords.h"

#include "members/EthnicityList.h"

namespace lumetra {

const RecordKindSpec& familyMemberKind() {
    static const RecordKindSpec spec = [] {
        RecordKindSpec s;
        s.table = QStringLiteral("家庭成员表");
        s.singleWindowName = QStringLiteral("FamilyMembersWindow");
        s.singleTitle = QStringLiteral("家庭成员管理");
        s.historyCaption = QStringLiteral("已有成员列表");
        // Fields with choices are prepared as named values first, because the list below takes
        // copies; items set after that list is built would be lost.
        RecordField relation = recordField("称谓", true, RecordPicker::FixedItems);
        relation.items = QStringList{"父亲", "母亲", "丈夫", "妻子", "儿子", "女儿", "爷爷", "奶奶",
                                     "孙子", "孙女", "伯伯", "叔叔", "姑妈", "舅舅", "阿姨"};
        RecordField sex = recordField("性别", false, RecordPicker::DropDown);
        sex.items = QStringList{"男", "女"};
        RecordField ethnicity = recordField("民族", false, RecordPicker::DropDown);
        // The list comes from a function, called when the choices are needed, whereas 性别 and 政治面貌
        // get theirs while the spec is built.
        ethnicity.itemSource = FillEthnicityList;
        RecordField political = recordField("政治面貌", false, RecordPicker::DropDown);
        political.items = politicalAffiliations();
        s.fields = {relation,
                    recordField(QStringLiteral("姓名"), QStringLiteral("成员姓名"), QStringLiteral("姓名"), true),
                    recordField("出生时间", false, RecordPicker::Date),
                    sex,
                    ethnicity,
                    political,
                    recordField("文化程度"),
                    recordField("工作单位及职务")};
        // Sets the history's own column list: the record number first, then the eight fields in
        // the order they are entered.
        s.historyColumns = {"记录编号", "称谓",     "姓名",     "出生时间",      "性别",
                            "民族",     "政治面貌", "文化程度", "工作单位及职务"};
        s.singleNumbering = {true, QStringLiteral("CY"), 2};
        s.retryQueries = true;
        return s;
    }();
    return spec;
}

}  // namespace lumetra
