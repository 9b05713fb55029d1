# Common options for every target of the project.
add_library(terlamo_options INTERFACE)
target_compile_features(terlamo_options INTERFACE cxx_std_20)
# -Wno-unused-parameter: the program's routines keep the parameter lists they were given, and
# some (event handlers, variants of one routine) leave parameters unused.
target_compile_options(terlamo_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_compile_definitions(terlamo_options INTERFACE
    QT_NO_CAST_FROM_BYTEARRAY)
target_include_directories(terlamo_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(terlamo_options INTERFACE Qt6::Core Qt6::Gui Qt6::Widgets)

# One precompiled header of the Qt and standard headers the code uses; every target reuses it.
add_library(terlamo_pch STATIC ${PROJECT_SOURCE_DIR}/src/pch/pch.cpp)
target_link_libraries(terlamo_pch PUBLIC terlamo_options)
target_precompile_headers(terlamo_pch PRIVATE ${PROJECT_SOURCE_DIR}/src/pch/pch.h)

# terlamo_library(<name> SOURCES ... [DEPENDS ...])
function(terlamo_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC terlamo_options ${ARG_DEPENDS})
    target_precompile_headers(${name} REUSE_FROM terlamo_pch)
endfunction()

# Sanitizer builds (-fsanitize=address or leak in CMAKE_CXX_FLAGS, or the fuzzing build): every
# test executable carries the leak checker's suppressions of system libraries.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*(address|leak)" OR TERLAMO_FUZZ)
    set(TERLAMO_LSAN_SUPPRESSIONS ${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp)
endif()

# terlamo_test(<name> SOURCES ... [DEPENDS ...] [LABELS ...] [FIXTURES ...])
# One gtest executable; tests are discovered when CTest runs (no display at build time).
function(terlamo_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPENDS;LABELS;FIXTURES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE terlamo_test_support ${ARG_DEPENDS})
    target_precompile_headers(${name} REUSE_FROM terlamo_pch)
    if(TERLAMO_LSAN_SUPPRESSIONS)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/lsan_options.cpp)
        target_compile_definitions(${name} PRIVATE
            TERLAMO_LSAN_SUPPRESSIONS="${TERLAMO_LSAN_SUPPRESSIONS}")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    # One variable per property: a ";" inside a value would split the pairs handed to discovery.
    set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        ENVIRONMENT_MODIFICATION "TERLAMO_SOURCE_DIR=set:${PROJECT_SOURCE_DIR}")
    if(ARG_FIXTURES)
        list(APPEND props FIXTURES_REQUIRED "${ARG_FIXTURES}")
    endif()
    if(ARG_LABELS)
        list(APPEND props LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES TIMEOUT ${ARG_TIMEOUT} ${props})
endfunction()
