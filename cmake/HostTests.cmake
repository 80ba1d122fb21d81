# A host's view of the built VST3: a separate binary that compiles JUCE's VST3 hosting and
# loads the plug-in the way a host does, without linking any of the product's code.
file(GLOB TOLVAKOR_HOST_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/host/*.cpp")

juce_add_console_app(tolvakor_host_tests PRODUCT_NAME "TolvakorHostTests")
target_sources(tolvakor_host_tests PRIVATE ${TOLVAKOR_HOST_TEST_SOURCES}
    "${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp"
    "${CMAKE_SOURCE_DIR}/tests/support/DisplayErrors.cpp")
target_compile_definitions(tolvakor_host_tests PRIVATE
    ${TOLVAKOR_JUCE_DEFINITIONS}
    JUCE_PLUGINHOST_VST3=1
    TOLVAKOR_VST3_BUNDLE="$<TARGET_FILE_DIR:Tolvakor_VST3>/../.."
    TOLVAKOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_include_directories(tolvakor_host_tests PRIVATE "${CMAKE_SOURCE_DIR}/tests")
target_link_libraries(tolvakor_host_tests PRIVATE
    juce::juce_audio_processors
    GTest::gtest)
# The plug-in it loads is the product as built. The host is only the harness around it, with a
# copy of the framework of its own: optimised lightly, that copy compiles in a third of the time.
target_compile_options(tolvakor_host_tests PRIVATE $<$<CONFIG:Release>:-O1>)
add_dependencies(tolvakor_host_tests Tolvakor_VST3)
gtest_discover_tests(tolvakor_host_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
