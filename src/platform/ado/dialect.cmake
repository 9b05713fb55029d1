# The SQL Server dialect on SQLite: translator, functions and collation.
terlamo_library(terlamo_sqlite_dialect SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sqlite_dialect.h
    ${CMAKE_CURRENT_LIST_DIR}/sqlite_dialect_p.h
    ${CMAKE_CURRENT_LIST_DIR}/sqlite_dialect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sqlite_dialect_ddl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sqlite_functions_impl.h
    ${CMAKE_CURRENT_LIST_DIR}/sqlite_functions.cpp
    DEPENDS terlamo_runtime PkgConfig::SQLITE3)

# The same functions and collation as a loadable extension (for the SQLite ODBC driver's
# LoadExt); it needs QtCore only. Entry point: sqlite3_terlamosqliteext_init.
add_library(terlamo_sqlite_ext MODULE ${CMAKE_CURRENT_LIST_DIR}/sqlite_functions_ext.cpp)
target_compile_features(terlamo_sqlite_ext PRIVATE cxx_std_20)
target_include_directories(terlamo_sqlite_ext PRIVATE ${PROJECT_SOURCE_DIR}/src ${SQLITE3_INCLUDE_DIRS})
target_link_libraries(terlamo_sqlite_ext PRIVATE Qt6::Core)
set_target_properties(terlamo_sqlite_ext PROPERTIES
    PREFIX "lib"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
