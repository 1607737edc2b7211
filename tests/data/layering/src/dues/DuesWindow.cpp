#include "dues/DuesWindow.h"

#include "members/MemberTable.h"
#include "records/RecordStore.h"

// SELECT "姓名" FROM "会员信息表" in a comment is no SQL.
const QString a = QStringLiteral("SELECT \"姓名\" FROM \"会员信息表\"");
const char* caption = "请选择 from the list";

const char* b =
    "UPDATE \"收费明细表\" "
    "SET \"实缴金额\" = ?";
/* DELETE FROM "收费明细表" */
