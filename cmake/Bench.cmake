# Run by hand, never by CTest; build in Release with -DTOLVAKOR_BUILD_BENCH=ON.

# The helpers that benchmarks and tests share (rendering in blocks, the worst case, the built
# wavetable) live in tests/support and are included as "support/...", as the tests do.
set(TOLVAKOR_SHARED_HELPERS "${CMAKE_SOURCE_DIR}/tests")

# The offline renderer: plays a phrase or a MIDI file through the processor, writes a WAV file
# and prints the rendering speed. Run by hand; nothing here is a test.
add_executable(tolvakor_render "${CMAKE_SOURCE_DIR}/bench/Render.cpp")
tolvakor_use_shared_code(tolvakor_render)
target_include_directories(tolvakor_render PRIVATE "${TOLVAKOR_SHARED_HELPERS}")
target_link_libraries(tolvakor_render PRIVATE tolvakor_warnings ${CMAKE_DL_LIBS})

# Micro-benchmarks (Google Benchmark): every bench/*Bench.cpp goes into one binary.
find_package(benchmark REQUIRED)

file(GLOB TOLVAKOR_BENCH_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/*Bench.cpp")

add_executable(tolvakor_bench ${TOLVAKOR_BENCH_SOURCES})
tolvakor_use_shared_code(tolvakor_bench)
target_include_directories(tolvakor_bench PRIVATE "${TOLVAKOR_SHARED_HELPERS}")
target_link_libraries(tolvakor_bench PRIVATE tolvakor_warnings benchmark::benchmark
    benchmark::benchmark_main)

# Level-matching of the factory presets: renders one phrase through each and measures its
# loudness; with --write it trims the preset files toward the reference. Run by hand.
add_executable(tolvakor_factory_levels "${CMAKE_SOURCE_DIR}/bench/FactoryLevels.cpp")
tolvakor_use_shared_code(tolvakor_factory_levels)
target_include_directories(tolvakor_factory_levels PRIVATE "${TOLVAKOR_SHARED_HELPERS}")
target_link_libraries(tolvakor_factory_levels PRIVATE tolvakor_warnings)

# The CPU an open editor costs, idle and with a held note, in a real window on the display.
# Run by hand under a display (Xvfb is fine).
add_executable(tolvakor_editor_cpu "${CMAKE_SOURCE_DIR}/bench/EditorCpu.cpp")
tolvakor_use_shared_code(tolvakor_editor_cpu)
target_include_directories(tolvakor_editor_cpu PRIVATE "${TOLVAKOR_SHARED_HELPERS}")
target_link_libraries(tolvakor_editor_cpu PRIVATE tolvakor_warnings)
