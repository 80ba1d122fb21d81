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
    target_compile_definitions(${name} PRIVATE
        TOLVAKOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        TOLVAKOR_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300)
endfunction()

tolvakor_add_test_suite(tolvakor_dsp_tests dsp)
tolvakor_add_test_suite(tolvakor_engine_tests engine)
tolvakor_add_test_suite(tolvakor_meters_tests meters)
tolvakor_add_test_suite(tolvakor_presets_tests presets)
tolvakor_add_test_suite(tolvakor_plugin_tests plugin)
tolvakor_add_test_suite(tolvakor_ui_tests ui)
tolvakor_add_test_suite(tolvakor_standalone_tests standalone)

include(cmake/HostTests.cmake)
include(cmake/AppTests.cmake)
