# Tests of the SQL Server dialect on SQLite.
terlamo_test(test_dialect SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dialect_test_util.h
    ${CMAKE_CURRENT_LIST_DIR}/dialect_functions_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialect_ddl_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialect_statements_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialect_translate_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialect_extension_test.cpp
    DEPENDS terlamo_sqlite_dialect PkgConfig::ODBC)
add_dependencies(test_dialect terlamo_sqlite_ext)
target_compile_definitions(test_dialect PRIVATE
    TERLAMO_SQLITE_EXT_PATH="$<TARGET_FILE:terlamo_sqlite_ext>")
