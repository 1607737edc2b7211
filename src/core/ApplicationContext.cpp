/*
 * Holds the program-wide state and the two fixed name lists. Each is a function-local static, made
 * on first use and handed out by reference, so callers share one object and need no set-up call.
 */
#include "core/ApplicationContext.h"

namespace lumetra {

ApplicationContext& appContext() {
    static ApplicationContext ctx;
    return ctx;
}

// Assigns a fresh value to the same object, so references to the context stay valid. The
// connection and recordset pointers become null, but what they pointed to is not deleted.
void resetApplicationContext() {
    appContext() = ApplicationContext{};
}

// Returns a copy; later changes to the context do not reach it.
ConnectionTarget ApplicationContext::connectionTarget() const {
    ConnectionTarget t;
    t.server = databaseServer;
    t.user = databaseUser;
    t.password = databasePassword;
    return t;
}

// The operator editor compares these names with whole lines of the stored rights, so a changed
// spelling no longer matches rights already saved.
const QStringList& permissionNames() {
    static const QStringList names = {
        QStringLiteral("系统设置"),     QStringLiteral("用户管理"),         QStringLiteral("数据备份"),
        QStringLiteral("数据恢复"),     QStringLiteral("系统初始化"),       QStringLiteral("全局管理"),
        QStringLiteral("会员信息管理"), QStringLiteral("添加会员"),         QStringLiteral("修改会员"),
        QStringLiteral("删除会员"),     QStringLiteral("导入会员"),         QStringLiteral("导出会员"),
        QStringLiteral("组织调整"),     QStringLiteral("转出登记"),         QStringLiteral("考勤管理"),
        QStringLiteral("违纪管理"),     QStringLiteral("任职管理"),         QStringLiteral("培训管理"),
        QStringLiteral("考评管理"),     QStringLiteral("奖惩管理"),         QStringLiteral("考察管理"),
        QStringLiteral("政审管理"),     QStringLiteral("谈话管理"),         QStringLiteral("简历管理"),
        QStringLiteral("家庭成员管理"), QStringLiteral("亡故管理"),         QStringLiteral("慰问管理"),
        QStringLiteral("帮扶管理"),     QStringLiteral("会员经济状况管理"), QStringLiteral("会员缴费记录管理"),
        QStringLiteral("收费统计"),     QStringLiteral("缴费预置"),         QStringLiteral("缴费登记"),
        QStringLiteral("指派管理人"),   QStringLiteral("临时增加收费项目"), QStringLiteral("本级工会财务管理")};
    return names;
}

const QStringList& memberTableNames() {
    static const QStringList names = {
        QStringLiteral("会员信息表"),     QStringLiteral("会员简历表"),     QStringLiteral("会员任职记录表"),
        QStringLiteral("家庭成员表"),     QStringLiteral("考勤记录表"),     QStringLiteral("培训记录表"),
        QStringLiteral("违纪记录表"),     QStringLiteral("会员奖惩记录表"), QStringLiteral("会员考评记录表"),
        QStringLiteral("会员慰问记录表"), QStringLiteral("会员考察记录表")};
    return names;
}

}  // namespace lumetra
