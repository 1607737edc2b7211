#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/FieldKind.h"

namespace lumetra {

// The tables and columns of both databases with their kinds, in table order.
// Statement builders check names against it before putting them into SQL.
struct CatalogueColumn {
    const char* name;
    FieldKind kind;
};

struct CatalogueTable {
    const char* name;
    const CatalogueColumn* columns;
    int columnCount;
};

class ColumnCatalogue {
public:
    // Main database tables, then the finance database tables.
    static const QList<CatalogueTable>& mainTables();
    static const QList<CatalogueTable>& financeTables();

    static bool hasTable(const QString& table);
    static bool hasColumn(const QString& table, const QString& column);
    static QStringList columns(const QString& table);
    // Kind of a column of a table; with an empty table, the first table that has the column.
    static std::optional<FieldKind> kindOf(const QString& table, const QString& column);
    static std::optional<FieldKind> kindOf(const QString& column);
    // A real column holding an amount of money (kept in whole cents), as against rates, scores
    // and per-capita figures; with only a column, a money column of any table.
    static bool isMoneyColumn(const QString& table, const QString& column);
    static bool isMoneyColumn(const QString& column);
    // A column the engine numbers (an identity column): never written by the program's inserts.
    static bool isEngineNumbered(const QString& table, const QString& column);
};

}  // namespace lumetra
