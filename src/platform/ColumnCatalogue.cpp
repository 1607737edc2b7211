/*
 * Answers questions about table and column names through hash indexes made on first use from the
 * lists in ColumnCatalogueData.cpp, beside two hand-written lists for money and engine-numbered
 * columns. A kind lookup with a table goes through findTable() into that table's own kinds; one
 * with the column alone goes through a second index over all tables. Names match exactly, case
 * included. The table index points into the static lists, which must therefore stay unchanged.
 */
#include "platform/ColumnCatalogue.h"

#include <QHash>

#include "platform/ColumnCatalogueData.h"

namespace lumetra {

QString fieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::Text:
            return QStringLiteral("text");
        case FieldKind::Integer:
            return QStringLiteral("integer");
        case FieldKind::Real:
            return QStringLiteral("real");
        case FieldKind::Currency:
            return QStringLiteral("currency");
        case FieldKind::Boolean:
            return QStringLiteral("boolean");
        case FieldKind::DateTime:
            return QStringLiteral("date-time");
        case FieldKind::Bytes:
            return QStringLiteral("bytes");
    }
    // Reached only by a value outside the cases above, which gives a null string; without a
    // default case a compiler can warn about a kind that has no name yet.
    return {};
}

const QList<CatalogueTable>& ColumnCatalogue::mainTables() {
    return catalogue_data::mainTables();
}
const QList<CatalogueTable>& ColumnCatalogue::financeTables() {
    return catalogue_data::financeTables();
}

namespace {
// Every table by name with its columns' kinds, built once (the first table of a name decides).
struct IndexedTable {
    // Points into the static catalogue list and owns nothing; columns() needs it because the hash
    // keeps no column order.
    const CatalogueTable* table;
    QHash<QString, FieldKind> kinds;
};

const QHash<QString, IndexedTable>& tableIndex() {
    static const QHash<QString, IndexedTable> index = [] {
        QHash<QString, IndexedTable> h;
        for (const auto* list : {&catalogue_data::mainTables(), &catalogue_data::financeTables()})
            for (const CatalogueTable& t : *list) {
                const QString name = QString::fromUtf8(t.name);
                // 用户单位信息 is in both databases: the main one comes first and keeps the name, so the
                // finance entry is skipped here.
                if (h.contains(name)) continue;
                // The reference stays good because nothing is added to h while the columns are
                // filled in.
                IndexedTable& entry = h[name];
                entry.table = &t;
                for (int i = 0; i < t.columnCount; ++i) {
                    const QString column = QString::fromUtf8(t.columns[i].name);
                    if (!entry.kinds.contains(column)) entry.kinds.insert(column, t.columns[i].kind);
                }
            }
        return h;
    }();
    return index;
}

const IndexedTable* findTable(const QString& table) {
    const auto it = tableIndex().constFind(table);
    // The address stays valid because the index is never changed once built.
    return it == tableIndex().constEnd() ? nullptr : &*it;
}
}  // namespace

bool ColumnCatalogue::hasTable(const QString& table) {
    return findTable(table) != nullptr;
}

// An empty table is taken as in kindOf(): a column of any table will do.
bool ColumnCatalogue::hasColumn(const QString& table, const QString& column) {
    return kindOf(table, column).has_value();
}

QStringList ColumnCatalogue::columns(const QString& table) {
    QStringList out;
    if (const IndexedTable* t = findTable(table))
        for (int i = 0; i < t->table->columnCount; ++i) out << QString::fromUtf8(t->table->columns[i].name);
    return out;
}

std::optional<FieldKind> ColumnCatalogue::kindOf(const QString& table, const QString& column) {
    if (table.isEmpty()) return kindOf(column);
    if (const IndexedTable* t = findTable(table)) {
        const auto it = t->kinds.constFind(column);
        if (it != t->kinds.constEnd()) return *it;
    }
    // A known table without the column gives nothing: other tables are not tried, since the caller
    // named one.
    return std::nullopt;
}

std::optional<FieldKind> ColumnCatalogue::kindOf(const QString& column) {
    // Built once: the first table that has a column decides its kind.
    static const QHash<QString, FieldKind> byName = [] {
        QHash<QString, FieldKind> h;
        for (const auto* list : {&catalogue_data::mainTables(), &catalogue_data::financeTables()})
            for (const CatalogueTable& t : *list)
                for (int i = 0; i < t.columnCount; ++i) {
                    const QString n = QString::fromUtf8(t.columns[i].name);
                    if (!h.contains(n)) h.insert(n, t.columns[i].kind);
                }
        return h;
    }();
    const auto it = byName.constFind(column);
    if (it == byName.constEnd()) return std::nullopt;
    return *it;
}

namespace {
// Kept in step with the catalogue by hand: a column renamed only there stops being money without
// any error. The listed columns are all FieldKind::Real, but the kind alone does not tell: 会费计算比例,
// 家庭年人均收入 and 考评得分 are Real and not listed.
const QHash<QString, QStringList>& moneyColumns() {
    static const QHash<QString, QStringList> money = {
        {QStringLiteral("会员信息表"),
         {QStringLiteral("月固定收入"), QStringLiteral("会费计算基数"), QStringLiteral("每月应缴会费"),
          QStringLiteral("家庭年总收入")}},
        {QStringLiteral("收费登记表"), {QStringLiteral("月缴金额"), QStringLiteral("合计金额")}},
        {QStringLiteral("收费明细表"), {QStringLiteral("应缴金额"), QStringLiteral("实缴金额")}},
        {QStringLiteral("会费预交信息表"), {QStringLiteral("月缴标准"), QStringLiteral("应缴会费")}},
        {QStringLiteral("会员缴费记录表"), {QStringLiteral("周期缴费标准"), QStringLiteral("缴费金额")}},
        {QStringLiteral("会员缴费项目表"), {QStringLiteral("缴费标准")}},
        {QStringLiteral("财务信息表"), {QStringLiteral("收入"), QStringLiteral("支出")}},
    };
    return money;
}
}  // namespace

bool ColumnCatalogue::isMoneyColumn(const QString& table, const QString& column) {
    // An unknown table gives an empty list and so false. An empty table name does too: unlike
    // kindOf(), this overload does not then search all tables.
    return moneyColumns().value(table).contains(column);
}

// A table has at most one such column: 会员类别表 with 类别ID is true, with ID false.
bool ColumnCatalogue::isEngineNumbered(const QString& table, const QString& column) {
    static const QHash<QString, QString> identities = {
        {QStringLiteral("组织机构信息表"), QStringLiteral("ID")},
        {QStringLiteral("档案所在选项表"), QStringLiteral("ID")},
        {QStringLiteral("会员考评项目表"), QStringLiteral("ID")},
        {QStringLiteral("考察类别表"), QStringLiteral("ID")},
        {QStringLiteral("会员类别表"), QStringLiteral("类别ID")},
        {QStringLiteral("会员身份选项表"), QStringLiteral("身份ID")},
        {QStringLiteral("会员信息表"), QStringLiteral("会员ID")},
        {QStringLiteral("会员缴费记录表"), QStringLiteral("缴费记录ID")},
        {QStringLiteral("财务信息表"), QStringLiteral("ID")},
    };
    const auto it = identities.constFind(table);
    return it != identities.constEnd() && *it == column;
}

bool ColumnCatalogue::isMoneyColumn(const QString& column) {
    // The hash order is arbitrary but does not matter, as a hit in whichever table settles the
    // answer.
    for (const QStringList& columns : moneyColumns())
        if (columns.contains(column)) return true;
    return false;
}

}  // namespace lumetra
