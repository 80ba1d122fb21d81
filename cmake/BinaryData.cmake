# Embedded resources. Each later unit appends its binary-data target to this list.
set(TOLVAKOR_BINARY_DATA_TARGETS)

# The editor's three JetBrains Mono cuts, taken from Debian's fonts-jetbrains-mono at build time
# and compiled in, so the look never depends on the fonts installed on the user's machine.
set(TOLVAKOR_FONT_DIR "/usr/share/fonts/truetype/jetbrains-mono" CACHE PATH
    "Folder holding JetBrainsMono-Regular.ttf, -Medium.ttf and -Bold.ttf")
foreach(cut Regular Medium Bold)
    if(NOT EXISTS "${TOLVAKOR_FONT_DIR}/JetBrainsMono-${cut}.ttf")
        message(FATAL_ERROR "JetBrainsMono-${cut}.ttf not found in ${TOLVAKOR_FONT_DIR} "
            "(install the Debian package fonts-jetbrains-mono)")
    endif()
endforeach()
juce_add_binary_data(tolvakor_fonts
    HEADER_NAME "TolvakorFonts.h"
    NAMESPACE BinaryData
    SOURCES
        "${TOLVAKOR_FONT_DIR}/JetBrainsMono-Regular.ttf"
        "${TOLVAKOR_FONT_DIR}/JetBrainsMono-Medium.ttf"
        "${TOLVAKOR_FONT_DIR}/JetBrainsMono-Bold.ttf")
set_target_properties(tolvakor_fonts PROPERTIES POSITION_INDEPENDENT_CODE ON)
list(APPEND TOLVAKOR_BINARY_DATA_TARGETS tolvakor_fonts)

# Factory presets. The files under presets/factory/ keep their folders ("QUELM/BooWa.tolvakor"),
# which the framework's binary-data step would drop, so a small script writes the embedded
# list with the paths instead.
file(GLOB_RECURSE TOLVAKOR_FACTORY_PRESET_FILES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/presets/factory/*.tolvakor")
set(TOLVAKOR_EMBEDDED_PRESETS_SOURCE "${CMAKE_BINARY_DIR}/generated/EmbeddedPresets.cpp")
add_custom_command(
    OUTPUT "${TOLVAKOR_EMBEDDED_PRESETS_SOURCE}"
    COMMAND "${CMAKE_COMMAND}"
        -DFOLDER=${CMAKE_SOURCE_DIR}/presets/factory
        -DOUTPUT=${TOLVAKOR_EMBEDDED_PRESETS_SOURCE}
        -P "${CMAKE_SOURCE_DIR}/cmake/EmbedPresets.cmake"
    DEPENDS ${TOLVAKOR_FACTORY_PRESET_FILES} "${CMAKE_SOURCE_DIR}/cmake/EmbedPresets.cmake"
    COMMENT "Embedding the factory presets"
    VERBATIM)
add_library(tolvakor_factory_presets STATIC "${TOLVAKOR_EMBEDDED_PRESETS_SOURCE}")
target_include_directories(tolvakor_factory_presets PRIVATE "${CMAKE_SOURCE_DIR}")
set_target_properties(tolvakor_factory_presets PROPERTIES POSITION_INDEPENDENT_CODE ON)
list(APPEND TOLVAKOR_BINARY_DATA_TARGETS tolvakor_factory_presets)
