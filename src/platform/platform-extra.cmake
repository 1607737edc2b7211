# Workbook libraries: libxlsxwriter writes .xlsx, FreeXL reads .xls; .xlsx packages are read
# with zlib and Qt's XML reader.
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(FREEXL REQUIRED IMPORTED_TARGET freexl)
find_package(ZLIB REQUIRED)
target_link_libraries(platform PRIVATE PkgConfig::XLSXWRITER PkgConfig::FREEXL ZLIB::ZLIB)
# The engines' C interfaces, for reading query results straight into recordsets: the same
# libraries the Qt drivers use (sqlite3, and libpq from the root's pkg-config check).
find_package(SQLite3 REQUIRED)
target_link_libraries(platform PRIVATE SQLite::SQLite3 PkgConfig::LIBPQ)
