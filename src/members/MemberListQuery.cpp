/*
 * Turns the member hub's filter state into one SELECT over 会员信息表 with its values bound in order.
 * Column, sort, keyword and period names cannot be bound, so they reach the SQL text only after a
 * check against the column catalogue or a fixed list here; what the operator typed or chose
 * travels as a parameter. The statement is assembled in two lists, fields and conditions, and each
 * step that writes a "?" appends its value to the same parameter list at once. Steps therefore
 * have to stay in the order in which their text appears in the finished SQL: field list first,
 * then the WHERE conditions.
 */
#include "members/MemberListQuery.h"

#include <QSet>

#include "members/IdentityShown.h"
#include "members/RecycleBin.h"
#include "platform/ColumnCatalogue.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {

const QString kMemberTable = QStringLiteral("会员信息表");
const QString kIdentityTable = QStringLiteral("会员身份选项表");
// Computed from 出生日期 rather than read from a column, so the code lets this name past the catalogue
// check explicitly.
const QString kAge = QStringLiteral("年龄");
const QString kNumber = QStringLiteral("会员编号");
const QString kManager = QStringLiteral("管理人");

QStringList names(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* n : list) out << QString::fromUtf8(n);
    return out;
}

// "会员信息表"."col"
QString memberColumn(const QString& column) {
    // The table prefix is needed because the statement joins a second table, and because the field
    // aliases repeat the column names.
    return SqlDialect::quote(kMemberTable) + QLatin1Char('.') + SqlDialect::quote(column);
}

// The keyword as the operator typed it: every "\" escape of EscapeLikeKeyword taken away.
QString typedKeyword(const QString& escaped) {
    // The character after a backslash is copied without being examined, so "50\%" gives "50%" and
    // "a\\b" gives "a\b". A lone backslash at the very end has nothing to escape and is kept.
    QString out = QStringLiteral("");  // never null: a null value would bind as NULL
    out.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == QLatin1Char('\\') && i + 1 < escaped.size()) ++i;
        out += escaped[i];
    }
    return out;
}

// Dates of the year 1899 or earlier are the empty date; they give no age.
const QDateTime kFirstRealDate(QDate(1900, 1, 1), QTime(0, 0, 0));

}  // namespace

// Returned by hubColumnsFromSetting without a catalogue check of its own; buildMemberListQuery
// still checks each name before using it.
QStringList defaultHubColumns() {
    return names({"会员编号", "姓名", "性别", "民族", "籍贯", "政治面貌", "健康状况", "最后学历", "教育类别",
                  "参加工作时间", "工会职务", "行政职务", "党内职务", "所属工会"});
}

// Built on the first call and shared afterwards. A name added here becomes acceptable in ORDER BY,
// so it has to be a real column of 会员信息表.
const QStringList& hubSortColumns() {
    static const QStringList list = names({"会员编号", "姓名", "所属工会", "性别", "出生日期", "政治面貌", "最后学历",
                                           "最后学位", "毕业学校", "入学时间", "毕业时间", "教育类别", "参加工作时间",
                                           "到当前单位时间", "工会职务", "当前身份", "每月应缴会费"});
    return list;
}

const QStringList& hubKeywordFields() {
    static const QStringList list =
        names({"会员编号", "姓名",     "性别",     "民族",     "身份证号", "政治面貌", "当前身份",
               "所属工会", "联系电话", "微信账号", "微博账号", "最后学历", "最后学位", "毕业学校",
               "教育类别", "工作单位", "工作岗位", "行政职务", "技术职称", "工会职务", "党内职务"});
    return list;
}

const QStringList& hubPeriodColumns() {
    static const QStringList list = names({"入会时间", "申请入会时间", "出生日期", "入学时间", "毕业时间",
                                           "参加工作时间", "任工会职务时间", "转入时间", "登记时间", "亡故时间"});
    return list;
}

// Spaces around names, empty parts and repeats are dropped, the first occurrence fixing the place.
// For example "姓名, 年龄,,姓名" gives 会员编号, 姓名, 年龄.
QStringList hubColumnsFromSetting(const QString& value) {
    QStringList kept;
    QSet<QString> seen;
    for (const QString& part : value.split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        if (name.isEmpty() || seen.contains(name)) continue;
        if (name != kAge && !ColumnCatalogue::hasColumn(kMemberTable, name)) continue;
        seen.insert(name);
        kept << name;
    }
    // Tested before the member number is put in front; afterwards the list could never be empty
    // and the default would not be reached.
    if (kept.isEmpty()) return defaultHubColumns();
    // The grid reads the member number from its first field.
    kept.removeOne(kNumber);
    // Added even when the setting never named it. One removal is enough because the loop above let
    // each name in once.
    kept.prepend(kNumber);
    return kept;
}

// The columns are joined and parsed again so that they get the same treatment as a stored setting,
// including the default list when the filter carries none.
BoundQuery buildMemberListQuery(const MemberListFilter& filter, const SqlDialect& dialect, const QDate& today) {
    return buildMemberListQuery(filter, dialect, today, hubColumnsFromSetting(filter.columns.join(QLatin1Char(','))),
                                true);
}

BoundQuery buildMemberListQuery(const MemberListFilter& filter, const SqlDialect& dialect, const QDate& today,
                                const QStringList& chosen, bool withManager) {
    BoundQuery q;
    // Appended directly to a column expression, hence the leading space. It holds one "?", so each
    // use must be matched by exactly one bound pattern.
    const QString like = QLatin1Char(' ') + dialect.likeOperator() + QStringLiteral(" ?") + dialect.likeEscapeClause();

    // Field list: checked names only, 年龄 computed, 管理人 last for those who see it.
    QStringList columns;
    for (const QString& c : chosen)
        if (c != kManager && !columns.contains(c) && (c == kAge || ColumnCatalogue::hasColumn(kMemberTable, c)))
            columns << c;
    // Added after the loop that refuses 管理人 among the chosen names, so asking for that column by
    // name cannot get round the scope test.
    if (withManager && filter.scope.all) columns << kManager;
    QStringList fields;
    for (const QString& c : columns) {
        if (c == kAge) {
            const QString birth = memberColumn(QStringLiteral("出生日期"));
            fields << QStringLiteral("CASE WHEN %1 IS NULL OR %1 < ? THEN NULL ELSE %2 END AS %3")
                          .arg(birth, dialect.yearsBetween(birth, QStringLiteral("?")), SqlDialect::quote(kAge));
            // The two values follow the order of the marks inside the CASE: first the comparison
            // with 1900, then the day up to which the years are counted.
            q.params << kFirstRealDate << today;
        } else if (c == QStringLiteral("当前身份")) {
            // Shown by the identity's name; filters and sorting keep to the stored code.
            fields << identityShownSql(memberColumn(c)) + QStringLiteral(" AS ") + SqlDialect::quote(c);
        } else {
            fields << memberColumn(c) + QStringLiteral(" AS ") + SqlDialect::quote(c);
        }
    }

    // Joined with AND at the end, so each filter can only narrow the list. The recycle bin
    // condition applies whatever else is chosen.
    QStringList where;
    const BoundQuery listed = notInRecycleBinCondition(memberColumn(QStringLiteral("删除状态")));
    where << listed.sql;
    q.params << listed.params;

    const QString path = memberColumn(QStringLiteral("所属工会"));
    // 所有机构 stands for no restriction. Any other text is matched anywhere in 所属工会, with its own
    // wildcards escaped first.
    if (filter.organisationFilter != QStringLiteral("所有机构")) {
        where << path + like;
        q.params << QStringLiteral("%") + EscapeLikeKeyword(filter.organisationFilter) + QStringLiteral("%");
    }

    // Tab 0 adds no condition. The others compare their caption either with the identity's name in
    // the joined table or with the member's category list.
    if (filter.tabIndex != 0) {
        if (filter.byIdentity) {
            where << SqlDialect::quote(kIdentityTable) + QStringLiteral(".") +
                         SqlDialect::quote(QStringLiteral("身份名称")) + QStringLiteral(" = ?");
            q.params << filter.tabCaption;
        } else {
            // A whole category of the "\"-joined list: "\a\b\" holds "\b\", never a part of a name.
            where << QStringLiteral("('\\' || %1 || '\\')").arg(memberColumn(QStringLiteral("会员类别"))) + like;
            // Each pair of backslashes in the pattern is one escaped, literal backslash. Caption
            // "b" becomes "%\\b\\%", which finds "\b\" in "\a\b\" but not in "\ab\".
            q.params << QStringLiteral("%\\\\") + EscapeLikeKeyword(filter.tabCaption) + QStringLiteral("\\\\%");
        }
    }

    // The function is handed the parameter list itself, so the call has to stay between the tab's
    // value and the state's. An empty result adds no condition.
    const QString scope = memberScopeCondition(filter.scope, path, q.params);
    if (!scope.isEmpty()) where << scope;

    if (filter.state != QStringLiteral("全部")) {
        where << memberColumn(QStringLiteral("在册状态")) + QStringLiteral(" = ?");
        q.params << filter.state;
    }

    for (const KeywordCondition& k : filter.keywords) {
        if (!hubKeywordFields().contains(k.field)) {
            // A condition the window does not offer narrows to nothing rather than being dropped.
            where << QStringLiteral("1 = 0");
            continue;
        }
        if (k.contains) {
            where << memberColumn(k.field) + like;
            // The keyword must arrive already escaped; escaping it again here would make the
            // search look for the backslashes themselves. The exact comparison below needs the
            // plain text instead, hence typedKeyword.
            q.params << QStringLiteral("%") + k.keyword + QStringLiteral("%");
        } else {
            where << memberColumn(k.field) + QStringLiteral(" = ?");
            q.params << typedKeyword(k.keyword);
        }
    }

    // Unlike an unknown keyword field, a period column outside the list leaves the period out of
    // the statement altogether.
    if (filter.usePeriod && hubPeriodColumns().contains(filter.periodColumn)) {
        // From the first day at 00:00:00 to the last at 23:59:59; an unreadable day lists nobody.
        const QString column = memberColumn(filter.periodColumn);
        where << QStringLiteral("%1 >= ? AND %1 <= ?").arg(column);
        const QDate start = filter.periodStart.date();
        const QDate end = filter.periodEnd.date();
        // An invalid day is bound as a null value, and a comparison with NULL is never true in
        // SQL.
        q.params << (start.isValid() ? QVariant(QDateTime(start, QTime(0, 0, 0))) : QVariant());
        q.params << (end.isValid() ? QVariant(QDateTime(end, QTime(23, 59, 59))) : QVariant());
    }

    // An unlisted sort column falls back to the member number. Only the two fixed words below can
    // become the direction; with any other text none is written and the database sorts ascending.
    const QString sortColumn = hubSortColumns().contains(filter.sortColumn) ? filter.sortColumn : kNumber;
    QString direction;
    if (filter.sortDirection.compare(QStringLiteral("ASC"), Qt::CaseInsensitive) == 0)
        direction = QStringLiteral(" ASC");
    if (filter.sortDirection.compare(QStringLiteral("DESC"), Qt::CaseInsensitive) == 0)
        direction = QStringLiteral(" DESC");

    // The LEFT JOIN keeps members whose identity code has no row in 会员身份选项表; an inner join would
    // drop them from every tab. ORDER BY names the table's column, not the alias, so 当前身份 sorts by
    // its stored code.
    q.sql = QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
            SqlDialect::quote(kMemberTable) + QStringLiteral(" LEFT JOIN ") + SqlDialect::quote(kIdentityTable) +
            QStringLiteral(" ON ") + SqlDialect::quote(kIdentityTable) + QLatin1Char('.') +
            SqlDialect::quote(QStringLiteral("身份编号")) + QStringLiteral(" = ") +
            memberColumn(QStringLiteral("当前身份")) + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")) +
            QStringLiteral(" ORDER BY ") + memberColumn(sortColumn) + direction;
    return q;
}

}  // namespace lumetra
