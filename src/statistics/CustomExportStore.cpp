/*
 * Turns a custom export request into one SELECT and runs it. Table and field names are checked
 * against the column catalogue and quoted, while the keyword travels as a bound parameter. The
 * statement and its parameter list grow side by side, so conditions and parameters must be added
 * in the same order. The field lists offered to the user come from the same catalogue that the
 * builder checks.
 */
#include "statistics/CustomExportStore.h"

#include "platform/ColumnCatalogue.h"
#include "platform/Connection.h"
#include "platform/EngineRefusal.h"
#include "platform/Recordset.h"
#include "platform/SqlDialect.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {
const QString kMembers = QStringLiteral("会员信息表");
}

// Keeps the catalogue's column order; the four columns left out are dropped by exact name.
QStringList customExportFields(const QString& table) {
    static const QStringList never{QStringLiteral("照片"), QStringLiteral("删除状态"), QStringLiteral("会员编号"),
                                   QStringLiteral("会员ID")};
    QStringList out;
    for (const QString& c : ColumnCatalogue::columns(table))
        if (!never.contains(c)) out << c;
    return out;
}

// The order is that of the list below, not of the catalogue.
QStringList customExportKeywordFields() {
    QStringList out;
    for (const char* name : {"所在年级", "所在班", "姓名", "身份证号", "性别", "民族", "籍贯", "家庭住址", "联系电话"})
        if (ColumnCatalogue::hasColumn(kMembers, QString::fromUtf8(name))) out << QString::fromUtf8(name);
    return out;
}

bool buildCustomExportQuery(const CustomExportRequest& r, const SqlDialect& dialect, QString& sql, QVariantList& params,
                            QString& error) {
    params.clear();
    // Names cannot be bound as parameters, so an unknown table is refused before its name goes
    // into the statement.
    if (!ColumnCatalogue::hasTable(r.table)) {
        error = QStringLiteral("数据表“%1”不存在！").arg(r.table);
        return false;
    }
    const QString t = SqlDialect::quote(r.table);
    const QString m = SqlDialect::quote(kMembers);
    const QString number = SqlDialect::quote(QStringLiteral("会员编号"));
    QStringList select{t + QLatin1Char('.') + number,
                       m + QStringLiteral(".\"姓名\" AS ") + SqlDialect::quote(QStringLiteral("会员姓名"))};
    for (const QString& f : r.fields) {
        // The exported table wins when both tables have the field, so a shared column shows the
        // table's own value.
        const QString owner = ColumnCatalogue::hasColumn(r.table, f)    ? t
                              : ColumnCatalogue::hasColumn(kMembers, f) ? m
                                                                        : QString();
        if (owner.isEmpty()) {
            error = QStringLiteral("%1中没有“%2”字段，请重新选择要导出的字段！").arg(r.table, f);
            return false;
        }
        select << owner + QLatin1Char('.') + SqlDialect::quote(f);
    }
    sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + t;
    // The left join keeps rows whose number matches no member; their member columns come out NULL.
    // When the member table itself is exported, t and m are the same name and no join is needed.
    if (r.table != kMembers) sql += QStringLiteral(" LEFT JOIN %1 ON %1.%3 = %2.%3").arg(m, t, number);
    QStringList where;
    // The deletion test applies only with a keyword. IS NULL is needed because a comparison with
    // NULL is not true and would drop members without a status.
    if (r.keyword) {
        where << QStringLiteral("(%1.\"删除状态\" <> '已删除' OR %1.\"删除状态\" IS NULL)").arg(m);
        // A field the member table lacks finds nothing rather than everything.
        if (customExportKeywordFields().contains(r.keywordField) || r.keywordField == QStringLiteral("所属工会")) {
            where << QStringLiteral("%1.%2 %3 ?%4")
                         .arg(m, SqlDialect::quote(r.keywordField), dialect.likeOperator(), dialect.likeEscapeClause());
            // The keyword is matched anywhere in the field: 张 is bound as %张%.
            params << QLatin1Char('%') + EscapeLikeKeyword(r.keywordText) + QLatin1Char('%');
        } else {
            where << QStringLiteral("1 = 0");
        }
    }
    // The scope receives params after the keyword was added, so its condition has to follow the
    // keyword's in where for the placeholders to line up.
    const QString scope = memberScopeCondition(r.scope, m + QStringLiteral(".\"所属工会\""), params);
    if (!scope.isEmpty()) where << scope;
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + t + QLatin1Char('.') + number;
    return true;
}

// A request that cannot be built never reaches the database; error then holds the builder's
// message, otherwise the text made from the connection's last error.
bool CustomExportStore::read(const CustomExportRequest& request, Recordset& rows, QString& error) {
    QString sql;
    QVariantList params;
    if (!buildCustomExportQuery(request, m_c.dialect(), sql, params, error)) return false;
    if (!m_c.query(rows, sql, params, request.table)) {
        error = failureText(QStringLiteral("数据读取失败，请检查数据库连接后重试。"), m_c.lastError());
        return false;
    }
    return true;
}

}  // namespace lumetra
