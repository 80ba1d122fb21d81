find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB TOLVAKOR_TEST_SUPPORT CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/support/*.cpp")

# One test binary per subsystem folder under tests/, so that each suite builds on its own.
function(tolvakor_add_test_suite name folder)
    file(GLOB_RECURSE suite_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp")
    if(NOT suite_sources)
        return()
    endif()
    add_executable(${name} ${suite_sources} ${TOLVAKOR_TEST_SUPPORT})
    tolvakor_use_shared_code(${name})
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    target_link_libraries(${name} PRIVATE tolvakor_warnings GTest::gtest ${CMAKE_DL_LIBS})
    # Every test file reads the framework's and the test library's headers; parsed once per
    # suite rather than once per file, they no longer dominate a build from scratch.
    target_precompile_headers(${name} PRIVATE
        <gtest/gtest.h>
        <juce_audio_processors/juce_audio_processors.h>
        <juce_gui_basics/juce_gui_basics.h>)
    target_compile_definitions(${name} PRIVATE
        TOLVAKOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        TOLVAKOR_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300)
endfunction()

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

if(NOT TOLVAKOR_TEST_SUITES)
    include(cmake/HostTests.cmake)
    include(cmake/AppTests.cmake)
endif()
