/*
 * Holds the fixed table of menu items and picture buttons with their guards, and a registry of the
 * actions behind them. Registration stores an action under the key as given, while lookup passes
 * the key through entryAlias first, so two menu items share the action of a picture button.
 */
#include "shell/MainMenu.h"

#include <QHash>

namespace lumetra {

// Row order is menu order, as buildMenus creates a menu at its first row. Items must stay unique
// because triggerEntry stops at the first match.
const QList<MainMenuEntry>& mainMenuEntries() {
    static const QList<MainMenuEntry> entries = {
        {"程序功能", "数据备份", "数据备份", "对不起，你没有数据备份权，请联系统管理员授予！"},
        {"程序功能", "数据恢复", "数据恢复", "对不起，你没有数据恢复权，请联系统管理员授予！"},
        {"程序功能", "系统初始化", "系统初始化", "对不起，你没有系统初始化权限，请联系统管理员授予！"},
        {"程序功能", "用户登录密码修改", "", ""},
        {"程序功能", "重新连接数据库", "", ""},
        {"程序功能", "退出程序", "", ""},
        {"系统设置", "用户管理", "用户管理", "对不起，你没有用户管理权，请联系统管理员授予！"},
        {"系统设置", "使用单位设置", "系统设置", "对不起，你没有系统设置权，请联系统管理员授予！"},
        {"系统设置", "票据模式设置", "", ""},
        {"系统设置", "票据基础设置", "系统设置", "此操作需要系统设置权，请联系管理员授予。"},
        {"系统设置", "测试", "", ""},
        {"基础信息管理", "工会机构设置", "系统设置", "此操作需要系统设置权，请联系管理员授予。"},
        {"基础信息管理", "会员类别选项管理", "系统设置", "对不起，此操作需要系统设置权，请联系管理员授予。"},
        {"基础信息管理", "会员当前身份选项管理", "系统设置", "对不起，此操作需要系统设置权，请联系管理员授予。"},
        {"基础信息管理", "会员其他缴费项目管理", "", ""},
        {"会员管理", "从EXCEL导入会员", "导入会员", "对不起，你没有导入学生权，请联系管理员授予。"},
        {"会员管理", "会员信息管理", "", ""},
        {"会员管理", "查看已删除会员", "系统设置", "此操作需要系统设置权，请联系管理员授予。"},
        {"收费管理", "收费统计", "", ""},
        {"程序帮助", "关于程序", "", ""},
        {"程序帮助", "操作说明", "", ""},
        {"", "图形按钮1", "会员信息管理", "对不起，你没有会员信息管理权，请联系统管理员授予！"},
        {"", "图形按钮2", "收费统计", "对不起，你没有收费统计权，请联系统管理员授予！"},
        {"", "图形按钮3", "本级工会财务管理", "对不起，你没有本级工会财务管理权，请联系统管理员授予！"},
    };
    return entries;
}

// The rows of these two items name no right; through the alias the button's row supplies the
// check.
QString entryAlias(const QString& item) {
    if (item == QStringLiteral("会员信息管理")) return QStringLiteral("图形按钮1");
    if (item == QStringLiteral("收费统计")) return QStringLiteral("图形按钮2");
    return item;
}

namespace {
QHash<QString, EntryAction>& actions() {
    static QHash<QString, EntryAction> a;
    return a;
}
}  // namespace

// A later call for the same item replaces the action. For 收费统计 the action must be stored under
// 图形按钮2, the key that lookup uses.
void setEntryAction(const QString& item, EntryAction action) { actions().insert(item, std::move(action)); }
EntryAction entryAction(const QString& item) { return actions().value(entryAlias(item)); }

}  // namespace lumetra
