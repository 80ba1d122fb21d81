# The framework's headers, parsed once per build into a precompiled header rather than once
# per source file. Most of a file in the upper layers is the framework's audio-processor and
# interface headers; the lower layers read little or none of them, so they compile as they are.
set(TOLVAKOR_FRAMEWORK_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <juce_gui_basics/juce_gui_basics.h>)
set(TOLVAKOR_PRECOMPILED_LAYERS presets plugin ui standalone)

# Gives the product's shared code (the target the layers add their sources to, whose root is
# `root`) the precompiled framework headers, for the sources of the layers above only. The
# framework's own module sources set up their platform headers before the framework's and
# keep out of it, as do the vector kernels, which compile with instruction sets of their own.
function(tolvakor_precompile_framework_headers target root)
    target_precompile_headers(${target} PRIVATE ${TOLVAKOR_FRAMEWORK_HEADERS})

    file(GLOB module_sources "${JUCE_MODULES_DIR}/*/*.cpp")
    set_source_files_properties(${module_sources} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

    list(JOIN TOLVAKOR_PRECOMPILED_LAYERS "|" layers)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "^${root}/(${layers})/")
            set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
endfunction()
