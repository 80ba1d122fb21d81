find_package(GTest REQUIRED)
include(GoogleTest)

# What every suite compiles the same way, built once for them all: the test support's sources
# and the precompiled header of the framework's and the test library's headers, which every test
# file reads (parsed once per build rather than once per file or per suite, they no longer
# dominate a build from scratch). The suites reuse that header, so they compile with the same
# options and definitions as this target.
file(GLOB TOLVAKOR_TEST_SUPPORT CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/support/*.cpp")
# The tests check the shared code as the product is built, fully optimised; the test code around
# it is optimised lightly, which compiles in about half the time. Linked after the shared code,
# this comes after the framework's optimisation flags that the shared code passes on.
add_library(tolvakor_test_optimisation INTERFACE)
target_compile_options(tolvakor_test_optimisation INTERFACE $<$<CONFIG:Release>:-O1>)
function(tolvakor_use_test_settings target)
    tolvakor_use_shared_code(${target})
    target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    target_link_libraries(${target} PRIVATE tolvakor_test_optimisation tolvakor_warnings
        GTest::gtest ${CMAKE_DL_LIBS})
    target_compile_definitions(${target} PRIVATE
        TOLVAKOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        TOLVAKOR_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()
add_library(tolvakor_test_support OBJECT ${TOLVAKOR_TEST_SUPPORT})
tolvakor_use_test_settings(tolvakor_test_support)
# As a library it would compile position-independent code for shared objects (the shared code
# asks for it), but its objects and its precompiled header go into executables, which compile for
# them; a header precompiled for the other kind of code is refused.
target_compile_options(tolvakor_test_support PRIVATE -fPIE)
target_precompile_headers(tolvakor_test_support PRIVATE
    <gtest/gtest.h>
    ${TOLVAKOR_FRAMEWORK_HEADERS})

# One test binary per subsystem folder under tests/, so that each suite builds on its own.
function(tolvakor_add_test_suite name folder)
    file(GLOB_RECURSE suite_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp")
    if(NOT suite_sources)
        return()
    endif()
    add_executable(${name} ${suite_sources} $<TARGET_OBJECTS:tolvakor_test_support>)
    tolvakor_use_test_settings(${name})
    target_precompile_headers(${name} REUSE_FROM tolvakor_test_support)
    # With no timings from an earlier run, as in a fresh clone, CTest starts tests in the order
    # they were added. The suites holding the longest tests start first, so that none of those
    # starts last and runs on alone at the end.
    list(FIND TOLVAKOR_LONGEST_TEST_SUITES ${folder} rank)
    list(LENGTH TOLVAKOR_LONGEST_TEST_SUITES cost)
    if(rank EQUAL -1)
        set(cost 0)
    else()
        math(EXPR cost "${cost} - ${rank}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300 COST ${cost})
endfunction()
# Longest first: under the thread sanitizer the settings file's damaged-file cases run for over
# a minute, as does the meter thread resting through silence in view; the engine's renders
# through the processor take about one each.
set(TOLVAKOR_LONGEST_TEST_SUITES standalone meters plugin ui)

# Which suites to build, by folder name (for example "presets;plugin"); empty builds them all.
# A sanitizer build names only the suites it runs, so that it compiles nothing else. The host,
# install and end-to-end tests need the built plug-in and application and come only with the
# full set.
set(TOLVAKOR_TEST_SUITES "" CACHE STRING "Test suites to build (folders under tests/); empty for all")
set(TOLVAKOR_ALL_TEST_SUITES dsp engine meters presets plugin ui standalone)
foreach(suite IN LISTS TOLVAKOR_TEST_SUITES)
    if(NOT suite IN_LIST TOLVAKOR_ALL_TEST_SUITES)
        message(FATAL_ERROR "TOLVAKOR_TEST_SUITES: no suite '${suite}' (there are: ${TOLVAKOR_ALL_TEST_SUITES})")
    endif()
endforeach()
foreach(suite IN LISTS TOLVAKOR_ALL_TEST_SUITES)
    if(NOT TOLVAKOR_TEST_SUITES OR suite IN_LIST TOLVAKOR_TEST_SUITES)
        tolvakor_add_test_suite(tolvakor_${suite}_tests ${suite})
    endif()
endforeach()

# A sanitizer build without the editor's and the application's suites runs no editor and
# opens no audio device.
if(TOLVAKOR_SANITIZER AND TOLVAKOR_TEST_SUITES AND NOT "ui" IN_LIST TOLVAKOR_TEST_SUITES
        AND NOT "standalone" IN_LIST TOLVAKOR_TEST_SUITES)
    include(cmake/UnreachedModules.cmake)
    tolvakor_compile_unreached_modules_unoptimised(Tolvakor)
endif()

if(NOT TOLVAKOR_TEST_SUITES)
    include(cmake/HostTests.cmake)
    include(cmake/AppTests.cmake)
endif()
