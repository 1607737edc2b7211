# Workbook libraries. liborcus' pkg-config file names an include folder that Debian does not
# ship, so the orcus and ixion libraries are linked by name; ixion's headers need Boost.
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(FREEXL REQUIRED IMPORTED_TARGET freexl)
find_package(Boost REQUIRED)
target_include_directories(platform SYSTEM PRIVATE /usr/include/liborcus-0.17 /usr/include/libixion-0.17
                           ${Boost_INCLUDE_DIRS})
target_link_libraries(platform PRIVATE PkgConfig::XLSXWRITER PkgConfig::FREEXL
                      orcus-0.17 orcus-spreadsheet-model-0.17 orcus-parser-0.17 ixion-0.17)
