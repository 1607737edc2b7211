/*
 * Holds the table names, column names and kinds of both databases as constant arrays, one array a
 * table, and hands them out as two lists. table() pairs a name with its array and takes the column
 * count from the array's type; mainTables() and financeTables() gather the pairs in static lists
 * on their first call. ColumnCatalogue builds its indexes from these, main tables first, so the
 * order here also decides which entry wins when a name comes twice. A new table needs both an
 * array and a line in a list: an array alone is never found.
 */
#include "platform/ColumnCatalogueData.h"

#include <cstddef>

namespace lumetra::catalogue_data {

namespace {

// Columns in the order of the creation scripts: the column pickers and the import and export
// field lists show them in this order. One column a line, so the tables read like the scripts.

// clang-format off

constexpr CatalogueColumn kAdministrator[] = {
    {"用户名称", FieldKind::Text},
    {"用户密码", FieldKind::Text},
};

// 用户名称 and 用户密码 are also in kAdministrator, which comes first and so answers a kind lookup that
// names no table.
constexpr CatalogueColumn kUserAccount[] = {
    {"用户编号", FieldKind::Text},
    {"用户名称", FieldKind::Text},
    {"用户密码", FieldKind::Text},
    {"用户职位", FieldKind::Text},
    {"所属部门", FieldKind::Text},
    {"操作权限", FieldKind::Text},
};

// 排序号 comes again in kPositionOption. Kinds of a shared name have to agree, as a lookup by column
// alone sees the first one only.
constexpr CatalogueColumn kRightItem[] = {
    {"权限项目", FieldKind::Text},
    {"排序号", FieldKind::Integer},
};

// 使用单位 names both the table and its only column; tables and columns are looked up apart, so the
// two do not clash.
constexpr CatalogueColumn kUsingUnit[] = {
    {"使用单位", FieldKind::Text},
};

// Listed as 用户单位信息, a name the finance list uses too. This one is indexed, so
// ColumnCatalogue::columns() gives these five names for it, not the finance table's one.
constexpr CatalogueColumn kUnitLetterhead[] = {
    {"单位名称", FieldKind::Text},
    {"所在地址", FieldKind::Text},
    {"联系电话", FieldKind::Text},
    {"传真号码", FieldKind::Text},
    {"联系人", FieldKind::Text},
};

// isEngineNumbered() is true for ID alone; 本ID and 父ID are ordinary Integer columns that an insert
// may write.
constexpr CatalogueColumn kOrganisation[] = {
    {"ID", FieldKind::Integer},
    {"本ID", FieldKind::Integer},
    {"父ID", FieldKind::Integer},
    {"机构名称", FieldKind::Text},
    {"负责人", FieldKind::Text},
    {"联系电话", FieldKind::Text},
    {"传真号码", FieldKind::Text},
    {"邮政编码", FieldKind::Text},
    {"通讯地址", FieldKind::Text},
    {"TreeCode", FieldKind::Text},
};

// ID is engine-numbered, which leaves 档案所在 for inserts to write.
constexpr CatalogueColumn kArchiveLocationOption[] = {
    {"ID", FieldKind::Integer},
    {"档案所在", FieldKind::Text},
};

// 考评项目 comes again in kEvaluationRecord, Text in both, so either table gives the same kind.
constexpr CatalogueColumn kEvaluationItemOption[] = {
    {"ID", FieldKind::Integer},
    {"考评项目", FieldKind::Text},
};

constexpr CatalogueColumn kInspectionCategoryOption[] = {
    {"ID", FieldKind::Integer},
    {"考察类别", FieldKind::Text},
};

// The engine-numbered column is 类别ID, not ID. isEngineNumbered() spells the name out, so a rename
// here has to be made there too.
constexpr CatalogueColumn kMemberCategoryOption[] = {
    {"类别ID", FieldKind::Integer},
    {"类别编号", FieldKind::Text},
    {"类别名称", FieldKind::Text},
};

// 身份ID is numbered by the engine; 身份编号 is a separate Text column that inserts may write.
constexpr CatalogueColumn kMemberIdentityOption[] = {
    {"身份ID", FieldKind::Integer},
    {"身份编号", FieldKind::Text},
    {"身份名称", FieldKind::Text},
};

// Unlike the option tables above, this one has no engine-numbered column: 编号 is Text and may be
// written like the others.
constexpr CatalogueColumn kPositionOption[] = {
    {"编号", FieldKind::Text},
    {"职位名", FieldKind::Text},
    {"排序号", FieldKind::Integer},
};

// Real does not say that 缴费标准 is money; its entry in moneyColumns() does.
constexpr CatalogueColumn kFeeItem[] = {
    {"项目编号", FieldKind::Text},
    {"项目名称", FieldKind::Text},
    {"缴费周期", FieldKind::Text},
    {"缴费标准", FieldKind::Real},
};

constexpr CatalogueColumn kNumberingRule[] = {
    {"规则名称", FieldKind::Text},
    {"编号前缀", FieldKind::Text},
    {"前缀附加", FieldKind::Text},
    {"编号位数", FieldKind::Integer},
};

// 会员ID is numbered by the engine, while 会员编号 is the Text column whose name the record tables below
// repeat. Of the Real columns, 会费计算比例 and 家庭年人均收入 are not money; the other four are. 是否职工代表 is
// Text, not Boolean, and 照片 is the catalogue's only Bytes column.
constexpr CatalogueColumn kMemberRecord[] = {
    {"会员ID", FieldKind::Integer},
    {"会员编号", FieldKind::Text},
    {"自定义排序号", FieldKind::Integer},
    {"姓名", FieldKind::Text},
    {"会员证号", FieldKind::Text},
    {"曾用名", FieldKind::Text},
    {"身份证号", FieldKind::Text},
    {"性别", FieldKind::Text},
    {"出生日期", FieldKind::DateTime},
    {"出生地", FieldKind::Text},
    {"民族", FieldKind::Text},
    {"籍贯", FieldKind::Text},
    {"现居住地", FieldKind::Text},
    {"邮政编码", FieldKind::Text},
    {"政治面貌", FieldKind::Text},
    {"加入组织时间", FieldKind::DateTime},
    {"健康状况", FieldKind::Text},
    {"移动电话", FieldKind::Text},
    {"单位电话", FieldKind::Text},
    {"住宅电话", FieldKind::Text},
    {"QQ号码", FieldKind::Text},
    {"微信账号", FieldKind::Text},
    {"微博账号", FieldKind::Text},
    {"电子邮箱", FieldKind::Text},
    {"最后学历", FieldKind::Text},
    {"最后学位", FieldKind::Text},
    {"毕业学校", FieldKind::Text},
    {"毕业专业", FieldKind::Text},
    {"入学时间", FieldKind::DateTime},
    {"毕业时间", FieldKind::DateTime},
    {"教育类别", FieldKind::Text},
    {"参加工作时间", FieldKind::DateTime},
    {"到当前单位时间", FieldKind::DateTime},
    {"工作单位", FieldKind::Text},
    {"工作部门", FieldKind::Text},
    {"技术职称", FieldKind::Text},
    {"行政职务", FieldKind::Text},
    {"行政职务级别", FieldKind::Text},
    {"行政任职时间", FieldKind::DateTime},
    {"党内职务", FieldKind::Text},
    {"党内职务级别", FieldKind::Text},
    {"党内任职时间", FieldKind::DateTime},
    {"离退状态", FieldKind::Text},
    {"离退时间", FieldKind::DateTime},
    {"工会职务", FieldKind::Text},
    {"工会职务级别", FieldKind::Text},
    {"任工会职务时间", FieldKind::DateTime},
    {"工会工作内容", FieldKind::Text},
    {"申请入会时间", FieldKind::DateTime},
    {"入会时间", FieldKind::DateTime},
    {"所属工会", FieldKind::Text},
    {"来源工会", FieldKind::Text},
    {"当前身份", FieldKind::Text},
    {"档案所在", FieldKind::Text},
    {"服务卡号1", FieldKind::Text},
    {"服务卡号2", FieldKind::Text},
    {"转入时间", FieldKind::DateTime},
    {"登记时间", FieldKind::DateTime},
    {"在册状态", FieldKind::Text},
    {"是否职工代表", FieldKind::Text},
    {"经济状况", FieldKind::Text},
    {"月固定收入", FieldKind::Real},
    {"会费计算基数", FieldKind::Real},
    {"会费计算比例", FieldKind::Real},
    {"每月应缴会费", FieldKind::Real},
    {"备注", FieldKind::Text},
    {"管理人", FieldKind::Text},
    {"转出时间", FieldKind::DateTime},
    {"去向工会", FieldKind::Text},
    {"会员类别", FieldKind::Text},
    {"删除状态", FieldKind::Text},
    {"照片", FieldKind::Bytes},
    {"家庭年总收入", FieldKind::Real},
    {"家庭人口数", FieldKind::Integer},
    {"家庭年人均收入", FieldKind::Real},
    {"致困原因", FieldKind::Text},
    {"家庭状况说明", FieldKind::Text},
    {"亡故时间", FieldKind::DateTime},
    {"亡故原因", FieldKind::Text},
    {"拟任工会职务", FieldKind::Text},
    {"拟任工会职务级别", FieldKind::Text},
    {"联系电话", FieldKind::Text},
    {"备用电话", FieldKind::Text},
    {"工作岗位", FieldKind::Text},
    {"职务", FieldKind::Text},
    {"职称", FieldKind::Text},
};

// From here to kTransferRecord each table opens with 记录编号 and 会员编号, both Text and neither
// engine-numbered.
constexpr CatalogueColumn kResumeEntry[] = {
    {"记录编号", FieldKind::Text},
    {"会员编号", FieldKind::Text},
    {"起始日期", FieldKind::DateTime},
    {"截止日期", FieldKind::DateTime},
    {"所在单位", FieldKind::Text},
    {"经历内容", FieldKind::Text},
    {"证明人", FieldKind::Text},
};

// The period is 起始时间 to 截止时间 here, but 起始日期 to 截止日期 in kResumeEntry: a lookup with the other
// table's names finds nothing. 批文附件 is Text, not Bytes.
constexpr CatalogueColumn kPostRecord[] = {
    {"记录编号", FieldKind::Text},
    {"会员编号", FieldKind::Text},
    {"起始时间", FieldKind::DateTime},
    {"截止时间", FieldKind::DateTime},
    {"任职单位", FieldKind::Text},
    {"所任职务", FieldKind::Text},
    {"批复时间", FieldKind::DateTime},
    {"批复单位", FieldKind::Text},
    {"批文字号", FieldKind::Text},
    {"其他说明", FieldKind::Text},
    {"批文附件", FieldKind::Text},
};

// The birth column is 出生时间, not 出生日期 as in kMemberRecord. 姓名, 性别, 民族 and 政治面貌 are in both tables.
constexpr CatalogueColumn kFamilyMember[] = {
    {"记录编号", FieldKind::Text},
    {"会员编号", FieldKind::Text},
    {"称谓", FieldKind::Text},
    {"姓名", FieldKind::Text},
    {"出生时间", FieldKind::DateTime},
    {"性别", FieldKind::Text},
    {"民族", FieldKind::Text},
    {"政治面貌", FieldKind::Text},
    {"文化程度", FieldKind::Text},
    {"工作单位及职务", FieldKind::Text},
};

// 备注 recurs in many tables: a lookup by that name alone gives its kind but not which table was
// meant.
constexpr CatalogueColumn kAttendanceRecord[] = {
    {"记录编号", FieldKind::Text},
    {"会员编号", FieldKind::Text},
    {"考勤时间", FieldKind::DateTime},
    {"考勤类型", FieldKind::Text},
    {"次数", FieldKind::Integer},
    {"备注", FieldKind::Text},
};

// 培训学时 is an Integer, so a value such as 1.5 does not fit its kind.
constexpr CatalogueColumn kTrainingRecord[] = {
    {"记录编号", FieldKind::Text},
    {"会员编号", FieldKind::Text},
    {"起始时间", FieldKind::DateTime},
    {"截止时间", FieldKind::DateTime},
    {"培训地点", FieldKind::Text},
    {"施训单位", FieldKind::Text},
    {"培训内容", FieldKind::Text},
    {"培训学时", FieldKind::Integer},
    {"其他说明", FieldKind::Text},
};

// This table has 其他说明 where others have 备注; neither name finds the other.
constexpr CatalogueColumn kDisciplineRecord[] = {
    {"记录编号", FieldKind::Text},
    {"会员编号", FieldKind::Text},
    {"违纪时间", FieldKind::DateTime},
    {"违纪地点", FieldKind::Text},
    {"违纪内容", FieldKind::Text},
    {"受罚情况", FieldKind::Text},
    {"施罚单位", FieldKind::Text},
    {"其他说明", FieldKind::Text},
};

// Lookups compare whole names, so the short 时间 here is not found by asking for 考勤时间, nor the other
// way round.
constexpr CatalogueColumn kRewardRecord[] = {
    {"记录编号", FieldKind::Text},
    {"会员编号", FieldKind::Text},
    {"时间", FieldKind::DateTime},
    {"类型", FieldKind::Text},
    {"实施单位", FieldKind::Text},
    {"原因", FieldKind::Text},
    {"内容", FieldKind::Text},
    {"备注", FieldKind::Text},
};

// 考评得分 is Real but a score, so code that treats amounts specially has to ask isMoneyColumn()
// rather than go by the kind.
constexpr CatalogueColumn kEvaluationRecord[] = {
    {"记录编号", FieldKind::Text},
    {"会员编号", FieldKind::Text},
    {"考评执行日期", FieldKind::DateTime},
    {"考评起始日期", FieldKind::DateTime},
    {"考评截止日期", FieldKind::DateTime},
    {"考评项目", FieldKind::Text},
    {"考评结果", FieldKind::Text},
    {"考评得分", FieldKind::Real},
    {"备注", FieldKind::Text},
};

constexpr CatalogueColumn kCondolenceRecord[] = {
    {"记录编号", FieldKind::Text},
    {"会员编号", FieldKind::Text},
    {"慰问日期", FieldKind::DateTime},
    {"慰问地点", FieldKind::Text},
    {"慰问原因", FieldKind::Text},
    {"执行慰问人", FieldKind::Text},
    {"慰问礼品", FieldKind::Text},
    {"备注", FieldKind::Text},
};

// 考察类别 is Text like the column of the same name in kInspectionCategoryOption, not that table's
// Integer ID.
constexpr CatalogueColumn kInspectionRecord[] = {
    {"记录编号", FieldKind::Text},
    {"会员编号", FieldKind::Text},
    {"考察日期", FieldKind::DateTime},
    {"考察人", FieldKind::Text},
    {"考察类别", FieldKind::Text},
    {"考察内容", FieldKind::Text},
    {"考察意见", FieldKind::Text},
    {"备注", FieldKind::Text},
};

// 起始时间 and 截止时间 are in kPostRecord and kTrainingRecord too. A kind changed only here would not
// reach a lookup by column alone, which kPostRecord answers.
constexpr CatalogueColumn kAssistanceRecord[] = {
    {"记录编号", FieldKind::Text},
    {"会员编号", FieldKind::Text},
    {"起始时间", FieldKind::DateTime},
    {"截止时间", FieldKind::DateTime},
    {"帮扶对象姓名", FieldKind::Text},
    {"帮扶对象类别", FieldKind::Text},
    {"帮扶内容", FieldKind::Text},
    {"当前状态", FieldKind::Text},
    {"其他说明", FieldKind::Text},
};

constexpr CatalogueColumn kTalkRecord[] = {
    {"记录编号", FieldKind::Text},
    {"会员编号", FieldKind::Text},
    {"谈话时间", FieldKind::DateTime},
    {"谈话地点", FieldKind::Text},
    {"谈话人", FieldKind::Text},
    {"谈话人职务", FieldKind::Text},
    {"谈话内容", FieldKind::Text},
    {"其他说明", FieldKind::Text},
};

// 性别, 民族, 出生日期, 政治面貌 and 现居住地 are in kMemberRecord as well, so a statement joining the two tables
// has to qualify them.
constexpr CatalogueColumn kPoliticalReviewRecord[] = {
    {"记录编号", FieldKind::Text},
    {"会员编号", FieldKind::Text},
    {"政审对象", FieldKind::Text},
    {"与被考察人关系", FieldKind::Text},
    {"性别", FieldKind::Text},
    {"民族", FieldKind::Text},
    {"出生日期", FieldKind::DateTime},
    {"文化程度", FieldKind::Text},
    {"政治面貌", FieldKind::Text},
    {"现居住地", FieldKind::Text},
    {"政审单位", FieldKind::Text},
    {"政审结果", FieldKind::Text},
};

// 转出组织ID is an Integer but not engine-numbered, so an insert may write it.
constexpr CatalogueColumn kTransferRecord[] = {
    {"记录编号", FieldKind::Text},
    {"会员编号", FieldKind::Text},
    {"转出时间", FieldKind::DateTime},
    {"档案转往单位", FieldKind::Text},
    {"接收组织名称", FieldKind::Text},
    {"转出组织ID", FieldKind::Integer},
    {"转出组织名称", FieldKind::Text},
    {"转出经办人", FieldKind::Text},
    {"介绍信领取人", FieldKind::Text},
    {"备注", FieldKind::Text},
};

// Has 人员编号 where the record tables above have 会员编号, so hasColumn() with 会员编号 is false here. 起始年月
// and 截止年月 are Text, not DateTime.
constexpr CatalogueColumn kPaymentHeader[] = {
    {"总账编号", FieldKind::Text},
    {"人员编号", FieldKind::Text},
    {"发生时间", FieldKind::DateTime},
    {"起始年月", FieldKind::Text},
    {"截止年月", FieldKind::Text},
    {"缴费月数", FieldKind::Integer},
    {"月缴金额", FieldKind::Real},
    {"合计金额", FieldKind::Real},
    {"收款人", FieldKind::Text},
    {"备注", FieldKind::Text},
};

// 总账编号, 人员编号 and 发生时间 repeat from kPaymentHeader and need qualifying in a join. The money columns
// differ: 应缴金额 and 实缴金额 here, 月缴金额 and 合计金额 there.
constexpr CatalogueColumn kPaymentDetail[] = {
    {"明细编号", FieldKind::Text},
    {"总账编号", FieldKind::Text},
    {"人员编号", FieldKind::Text},
    {"发生时间", FieldKind::DateTime},
    {"姓名", FieldKind::Text},
    {"年度", FieldKind::Text},
    {"半年", FieldKind::Text},
    {"季度", FieldKind::Text},
    {"缴费年月", FieldKind::Text},
    {"应缴金额", FieldKind::Real},
    {"实缴金额", FieldKind::Real},
    {"收款人", FieldKind::Text},
};

// 缴费月数 is a count and stays out of the money list; 月缴标准 and 应缴会费 are in it.
constexpr CatalogueColumn kDuesPreset[] = {
    {"会员编号", FieldKind::Text},
    {"起始年月", FieldKind::Text},
    {"截止年月", FieldKind::Text},
    {"缴费月数", FieldKind::Integer},
    {"月缴标准", FieldKind::Real},
    {"应缴会费", FieldKind::Real},
    {"操作员", FieldKind::Text},
};

// 缴费记录ID is engine-numbered, 缴费编号 is not. 周期缴费标准 contains the name 缴费标准 of kFeeItem, but money
// columns match by whole name, so each has its own entry in moneyColumns().
constexpr CatalogueColumn kFeeRecord[] = {
    {"缴费记录ID", FieldKind::Integer},
    {"缴费编号", FieldKind::Text},
    {"缴费会员", FieldKind::Text},
    {"缴费时间", FieldKind::DateTime},
    {"交款人", FieldKind::Text},
    {"收费员", FieldKind::Text},
    {"缴费项目", FieldKind::Text},
    {"起始周期", FieldKind::Text},
    {"截止周期", FieldKind::Text},
    {"缴费周期数", FieldKind::Integer},
    {"周期缴费标准", FieldKind::Real},
    {"缴费金额", FieldKind::Real},
    {"缴费说明", FieldKind::Text},
};

constexpr CatalogueColumn kChargePeriod[] = {
    {"时段编号", FieldKind::Text},
    {"时段名称", FieldKind::Text},
};

constexpr CatalogueColumn kPurgedMemberNumber[] = {
    {"会员编号", FieldKind::Text},
    {"删除时间", FieldKind::DateTime},
    {"操作员", FieldKind::Text},
};

// As an Integer, version 10 ranks above 9; as Text it would sort below.
constexpr CatalogueColumn kSchemaVersion[] = {
    {"版本号", FieldKind::Integer},
};

// The finance database, a file of its own.

constexpr CatalogueColumn kFinanceEntry[] = {
    {"ID", FieldKind::Integer},
    {"财务编号", FieldKind::Text},
    {"发生时间", FieldKind::DateTime},
    {"收支类别", FieldKind::Text},
    {"经费类别", FieldKind::Text},
    {"收支摘要", FieldKind::Text},
    {"经手人", FieldKind::Text},
    {"收入", FieldKind::Real},
    {"支出", FieldKind::Real},
};

// 经费类别 is in kFinanceEntry too, which comes earlier in the finance list and answers a lookup by
// column alone.
constexpr CatalogueColumn kFundCategory[] = {
    {"经费类别", FieldKind::Text},
};

// The main table of the same name is the one indexed, so hasColumn() accepts 所在地址 for 用户单位信息
// although this table lacks it; only financeTables() shows this shorter form.
constexpr CatalogueColumn kFinanceUnitName[] = {
    {"单位名称", FieldKind::Text},
};

// clang-format on

template <std::size_t N>
constexpr CatalogueTable table(const char* name, const CatalogueColumn (&columns)[N]) {
    // N comes from the array reference, so the count cannot drift from the rows: kUserAccount
    // gives 6. The array is pointed to, not copied, which works because each one is a constant
    // that lives as long as the program; a local array passed here would leave a dangling pointer.
    return {name, columns, static_cast<int>(N)};
}

}  // namespace

// Later calls return the same list. The table index keeps pointers to its entries, so the list
// must never be changed. Each name has to stand beside its own array: all arrays have the same
// element type, so a wrong pairing compiles and gives a table another's columns. The names are
// read as UTF-8, so the literals have to be compiled as UTF-8.
const QList<CatalogueTable>& mainTables() {
    static const QList<CatalogueTable> tables = {
        table("管理员表", kAdministrator),
        table("用户权限信息表", kUserAccount),
        table("权限项目表", kRightItem),
        table("使用单位", kUsingUnit),
        table("用户单位信息", kUnitLetterhead),
        table("组织机构信息表", kOrganisation),
        table("档案所在选项表", kArchiveLocationOption),
        table("会员考评项目表", kEvaluationItemOption),
        table("考察类别表", kInspectionCategoryOption),
        table("会员类别表", kMemberCategoryOption),
        table("会员身份选项表", kMemberIdentityOption),
        table("用户职位选项表", kPositionOption),
        table("会员缴费项目表", kFeeItem),
        table("数据自动编号规则表", kNumberingRule),
        table("会员信息表", kMemberRecord),
        table("会员简历表", kResumeEntry),
        table("会员任职记录表", kPostRecord),
        table("家庭成员表", kFamilyMember),
        table("考勤记录表", kAttendanceRecord),
        table("培训记录表", kTrainingRecord),
        table("违纪记录表", kDisciplineRecord),
        table("会员奖惩记录表", kRewardRecord),
        table("会员考评记录表", kEvaluationRecord),
        table("会员慰问记录表", kCondolenceRecord),
        table("会员考察记录表", kInspectionRecord),
        table("帮扶记录表", kAssistanceRecord),
        table("被谈话记录表", kTalkRecord),
        table("会员政审对象信息表", kPoliticalReviewRecord),
        table("会员转出记录表", kTransferRecord),
        table("收费登记表", kPaymentHeader),
        table("收费明细表", kPaymentDetail),
        table("会费预交信息表", kDuesPreset),
        table("会员缴费记录表", kFeeRecord),
        table("收费时段表", kChargePeriod),
        table("已删除会员编号表", kPurgedMemberNumber),
        table("数据库版本表", kSchemaVersion),
    };
    return tables;
}

// Indexed after mainTables(), so a name used in both is decided there: ID alone is answered by
// 组织机构信息表, not by 财务信息表.
const QList<CatalogueTable>& financeTables() {
    static const QList<CatalogueTable> tables = {
        table("财务信息表", kFinanceEntry),
        table("经费类别表", kFundCategory),
        table("用户单位信息", kFinanceUnitName),
    };
    return tables;
}

}  // namespace lumetra::catalogue_data
