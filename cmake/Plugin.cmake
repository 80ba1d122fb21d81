# The product's code lives in JUCE's shared-code static library "Tolvakor"; the VST3, the
# standalone application, the tests and the benchmarks all link it, so JUCE compiles once.
juce_add_plugin(Tolvakor
    PRODUCT_NAME "Tolvakor"
    COMPANY_NAME "Kelvanmoor"
    VERSION "${TOLVAKOR_VERSION}"
    BUNDLE_ID "com.kelvanmoor.tolvakor"
    PLUGIN_MANUFACTURER_CODE Kvmr
    PLUGIN_CODE Tvkr
    FORMATS VST3 Standalone
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Instrument Synth)

# Each layer's folder lists its own sources in its CMakeLists.txt through tolvakor_sources(), so
# adding a file to a layer is one line there. The layers, lowest first; each may include only
# the ones above it in this list.
function(tolvakor_sources)
    set(files)
    foreach(file IN LISTS ARGN)
        list(APPEND files "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
    endforeach()
    target_sources(Tolvakor PRIVATE ${files})
    # JUCE's module sources compile inside this target too; only the product's own get our
    # warnings.
    set_source_files_properties(${files} TARGET_DIRECTORY Tolvakor
        PROPERTIES COMPILE_OPTIONS "${TOLVAKOR_WARNING_FLAGS}")
endfunction()

foreach(layer dsp engine meters presets plugin ui standalone)
    add_subdirectory("${CMAKE_SOURCE_DIR}/${layer}" "${CMAKE_BINARY_DIR}/layers/${layer}")
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/FrameworkHeaders.cmake")
tolvakor_precompile_framework_headers(Tolvakor "${CMAKE_SOURCE_DIR}")

target_include_directories(Tolvakor PUBLIC "${CMAKE_SOURCE_DIR}")
# JUCE's headers are not ours to keep warning-free.
target_include_directories(Tolvakor SYSTEM PUBLIC "${JUCE_MODULES_DIR}")

target_compile_definitions(Tolvakor PUBLIC ${TOLVAKOR_JUCE_DEFINITIONS})

# The standalone application is the product's own (standalone/StandaloneApp), not JUCE's plain
# wrapper: JUCE's standalone client then only supplies main() and asks for
# juce_CreateApplication().
target_compile_definitions(Tolvakor PUBLIC
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)

target_link_libraries(Tolvakor
    PRIVATE
        ${TOLVAKOR_BINARY_DATA_TARGETS}
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags)

# Everything that compiles against the product's headers (tests, benchmarks) needs the
# same include paths and definitions as the shared code, or JUCE's classes differ in layout.
function(tolvakor_use_shared_code target)
    target_link_libraries(${target} PRIVATE Tolvakor ${TOLVAKOR_BINARY_DATA_TARGETS})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Tolvakor,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Tolvakor,COMPILE_DEFINITIONS>)
endfunction()
