# tolvakor_compile_unreached_modules_unoptimised(<target>): for builds whose runs reach none of
# the framework's drawing, interface and audio-device modules. They come only because the
# processor can create an editor and the desktop application plays through a device.
# Unoptimised, still instrumented, they compile in a third of the time.
function(tolvakor_compile_unreached_modules_unoptimised target)
    set(sources)
    foreach(module juce_graphics juce_gui_basics juce_gui_extra
            juce_audio_devices juce_audio_formats juce_audio_utils)
        file(GLOB module_sources "${JUCE_MODULES_DIR}/${module}/*.cpp")
        list(APPEND sources ${module_sources})
    endforeach()
    set_property(SOURCE ${sources} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -O0)
endfunction()
