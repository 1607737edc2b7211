# Workbook libraries: libxlsxwriter writes .xlsx; .xlsx packages are read with libzip, their
# sheets and shared strings parsed by expat and their small parts by Qt's XML reader; the compound
# files of .xls are read with libgsf.
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(LIBGSF REQUIRED IMPORTED_TARGET libgsf-1)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
target_link_libraries(platform PRIVATE PkgConfig::XLSXWRITER PkgConfig::LIBZIP PkgConfig::LIBGSF PkgConfig::EXPAT)
# The engines' C interfaces, for reading query results straight into recordsets: the same
# libraries the Qt drivers use (sqlite3, and libpq from the root's pkg-config check).
find_package(SQLite3 REQUIRED)
target_link_libraries(platform PRIVATE SQLite::SQLite3 PkgConfig::LIBPQ)
