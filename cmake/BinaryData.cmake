# Embedded resources: the editor's fonts and the factory presets. The fuzz project
# (tests/fuzz/) includes this file too, so both builds embed them the same way; paths are
# therefore taken from this file's place in the tree, not from the including project.
get_filename_component(TOLVAKOR_ROOT_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The editor's three JetBrains Mono cuts, taken from Debian's fonts-jetbrains-mono at build time
# and compiled in, so the look never depends on the fonts installed on the user's machine.
set(TOLVAKOR_FONT_DIR "/usr/share/fonts/truetype/jetbrains-mono" CACHE PATH
    "Folder holding JetBrainsMono-Regular.ttf, -Medium.ttf and -Bold.ttf")

# tolvakor_add_fonts(<target>): a binary-data library "TolvakorFonts.h" with the three cuts.
function(tolvakor_add_fonts target)
    foreach(cut Regular Medium Bold)
        if(NOT EXISTS "${TOLVAKOR_FONT_DIR}/JetBrainsMono-${cut}.ttf")
            message(FATAL_ERROR "JetBrainsMono-${cut}.ttf not found in ${TOLVAKOR_FONT_DIR} "
                "(install the Debian package fonts-jetbrains-mono)")
        endif()
    endforeach()
    juce_add_binary_data(${target}
        HEADER_NAME "TolvakorFonts.h"
        NAMESPACE BinaryData
        SOURCES
            "${TOLVAKOR_FONT_DIR}/JetBrainsMono-Regular.ttf"
            "${TOLVAKOR_FONT_DIR}/JetBrainsMono-Medium.ttf"
            "${TOLVAKOR_FONT_DIR}/JetBrainsMono-Bold.ttf")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# tolvakor_add_factory_presets(<target>): a library holding every file under presets/factory/.
# The files keep their folders ("QUELM/BooWa.tolvakor"), which the framework's binary-data step
# would drop, so a small script writes the embedded list with the paths instead.
function(tolvakor_add_factory_presets target)
    set(folder "${TOLVAKOR_ROOT_DIR}/presets/factory")
    file(GLOB_RECURSE files CONFIGURE_DEPENDS "${folder}/*.tolvakor")
    set(source "${CMAKE_BINARY_DIR}/generated/EmbeddedPresets.cpp")
    add_custom_command(
        OUTPUT "${source}"
        COMMAND "${CMAKE_COMMAND}" -DFOLDER=${folder} -DOUTPUT=${source}
            -P "${TOLVAKOR_ROOT_DIR}/cmake/EmbedPresets.cmake"
        DEPENDS ${files} "${TOLVAKOR_ROOT_DIR}/cmake/EmbedPresets.cmake"
        COMMENT "Embedding the factory presets"
        VERBATIM)
    add_library(${target} STATIC "${source}")
    target_include_directories(${target} PRIVATE "${TOLVAKOR_ROOT_DIR}")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

tolvakor_add_fonts(tolvakor_fonts)
tolvakor_add_factory_presets(tolvakor_factory_presets)
set(TOLVAKOR_BINARY_DATA_TARGETS tolvakor_fonts tolvakor_factory_presets)
