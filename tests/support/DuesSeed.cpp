/*
 * Gives dues tests a shared database, scripted prompts and rows written with plain SQL.
 * DuesSession::setUp comes first; the seed functions then write through its connection, and the
 * destructor puts the prompter and the clock back. The seed functions stop at the first statement
 * that fails and open no transaction themselves.
 */
#include "support/DuesSeed.h"

#include <QComboBox>

#include "platform/Clock.h"
#include "support/SharedSession.h"

namespace lumetra::test {

namespace {
bool run(Connection& c, const QString& sql, const QVariantList& params = {}) {
    return c.execute(sql, params).ok;
}
}  // namespace

bool DuesSession::setUp(QString* error) {
    if (!db.setUp(error)) return false;
    shareFixtureConnection(db);
    previous = setPrompter(&prompts);
    return true;
}

DuesSession::~DuesSession() {
    // Still null when setUp failed before installing the prompter, and then there is nothing to
    // put back.
    if (previous) setPrompter(previous);
    Clock::set({});
}

// Tables are emptied in the order given, so rows that refer to others must come first where the
// database enforces it. A refusal ends the loop with the earlier tables already emptied.
bool DuesSession::empty(const QStringList& tables) {
    for (const QString& table : tables)
        if (!run(c(), QStringLiteral("DELETE FROM %1").arg(SqlDialect::quote(table)))) return false;
    return true;
}

int DuesSession::count(const QString& table) {
    return c().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlDialect::quote(table))).toInt();
}

bool chooseItem(QWidget& window, const QString& comboName, const QString& text) {
    auto* box = window.findChild<QComboBox*>(comboName);
    const int at = box ? box->findText(text) : -1;
    if (at < 0) return false;
    box->setCurrentIndex(at);
    // Setting the index from code does not emit activated, so a handler connected to that signal
    // would not run without this.
    emit box->activated(at);
    return true;
}

bool seedDuesMember(Connection& c, const QString& number, const QString& name, double monthlyDues,
                    const QString& identity, double base, double rate) {
    return run(c,
               QStringLiteral("INSERT INTO \"会员信息表\" (\"会员编号\", \"姓名\", \"当前身份\", \"每月应缴会费\", "
                              "\"会费计算基数\", \"会费计算比例\", \"在册状态\") VALUES (?, ?, ?, ?, ?, ?, '在册')"),
               {number, name, identity, monthlyDues, base, rate});
}

// The UPDATE has no WHERE: a member already in the table also gets 乙 as manager.
bool seedManagedDuesMembers(Connection& c) {
    return seedDuesMember(c, QStringLiteral("M001"), QStringLiteral("张三"), 10) &&
           seedDuesMember(c, QStringLiteral("M002"), QStringLiteral("李四"), 20) &&
           c.execute(QStringLiteral("UPDATE \"会员信息表\" SET \"管理人\" = CASE WHEN \"会员编号\" = 'M001' "
                                    "THEN '甲' ELSE '乙' END"))
               .ok;
}

// Months are texts like "2016年03月", in order, since the first and last become the header's range.
// Three months at 10 give a header total of 30 and three detail rows of 10. With no months the
// range is empty, the total 0 and no detail is written.
bool seedDuesPayment(Connection& c, const QString& number, const QString& member, const QDateTime& at,
                     const QStringList& months, double monthly, const QString& collector) {
    if (!run(c,
             QStringLiteral("INSERT INTO \"收费登记表\" (\"总账编号\", \"人员编号\", \"发生时间\", \"起始年月\", "
                            "\"截止年月\", \"缴费月数\", \"月缴金额\", \"合计金额\", \"收款人\", \"备注\") "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '')"),
             {number, member, at, months.value(0), months.value(months.size() - 1), int(months.size()), monthly,
              monthly * double(months.size()), collector}))
        return false;
    for (int i = 0; i < months.size(); ++i) {
        // The first five characters are the year with its sign, and the rest without its last
        // character is the month: "2016年08月" gives "2016年" and 8, so 下半年 and, from (8 - 1) / 3 =
        // 2, 第三季度.
        const QString year = months.at(i).left(5);
        const int month = months.at(i).mid(5).chopped(1).toInt();
        static const char* const quarters[] = {"第一季度", "第二季度", "第三季度", "第四季度"};
        const QString half = year + (month <= 6 ? QStringLiteral("上半年") : QStringLiteral("下半年"));
        // The bound keeps the index inside the array even when the month text gives a number
        // outside 1 to 12.
        const QString quarter = year + QString::fromUtf8(quarters[qBound(0, (month - 1) / 3, 3)]);
        if (!run(c,
                 QStringLiteral("INSERT INTO \"收费明细表\" (\"明细编号\", \"总账编号\", \"人员编号\", \"发生时间\", "
                                "\"年度\", \"半年\", \"季度\", \"缴费年月\", \"应缴金额\", \"实缴金额\", \"收款人\") "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {number + QStringLiteral("MX%1").arg(i + 1, 2, 10, QLatin1Char('0')), number, member, at, year, half,
                  quarter, months.at(i), monthly, monthly, collector}))
            return false;
    }
    return true;
}

}  // namespace lumetra::test
