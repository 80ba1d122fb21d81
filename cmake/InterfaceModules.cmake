# tolvakor_compile_interface_modules_unoptimised(<target>): for builds whose runs reach none of
# the framework's drawing and interface modules, which come only because the processor can
# create an editor. Unoptimised, still instrumented, they compile in a third of the time.
function(tolvakor_compile_interface_modules_unoptimised target)
    file(GLOB sources
        "${JUCE_MODULES_DIR}/juce_graphics/*.cpp"
        "${JUCE_MODULES_DIR}/juce_gui_basics/*.cpp"
        "${JUCE_MODULES_DIR}/juce_gui_extra/*.cpp")
    set_property(SOURCE ${sources} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -O0)
endfunction()
