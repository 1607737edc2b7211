#pragma once

#include <QList>

#include "platform/ColumnCatalogue.h"

namespace lumetra::catalogue_data {

// Defined in ColumnCatalogueData.cpp, kept in step with installed/sqldb.db and installed/cwdb.sql.
const QList<CatalogueTable>& mainTables();
const QList<CatalogueTable>& financeTables();

}  // namespace lumetra::catalogue_data
