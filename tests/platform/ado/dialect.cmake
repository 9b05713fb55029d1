# Tests of the SQL Server dialect on SQLite.
terlamo_test(test_dialect SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dialect_functions_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialect_ddl_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialect_statements_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialect_translate_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialect_test_util.h
    DEPENDS terlamo_sqlite_dialect)
