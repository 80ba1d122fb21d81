# The desktop application as a user runs it: the script starts its own Xvfb and JACK's dummy
# back end, runs the real standalone binary with a temporary HOME and drives it with xdotool.
# Screenshots of the window, the menu and the settings dialog are kept in the build folder.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

add_test(NAME StandaloneEndToEnd
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/tests/standalone/end_to_end.py"
            "$<TARGET_FILE:Tolvakor_Standalone>" "${CMAKE_BINARY_DIR}/screenshots")
# It drives a real window with timed steps, so it runs alone: a machine busy with other tests
# makes the application miss them.
set_tests_properties(StandaloneEndToEnd PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)

# Installing into a temporary prefix puts the bundle, the application and the desktop entry in
# the folders Linux hosts and desktops look in.
add_test(NAME InstallLayout
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/standalone/install_test.sh" "${CMAKE_BINARY_DIR}")
set_tests_properties(InstallLayout PROPERTIES TIMEOUT 120)
