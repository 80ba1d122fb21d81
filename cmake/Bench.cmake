# The offline renderer: plays a phrase or a MIDI file through the processor, writes a WAV file
# and prints the rendering speed. Run by hand; nothing here is a test.
add_executable(tolvakor_render "${CMAKE_SOURCE_DIR}/bench/Render.cpp")
tolvakor_use_shared_code(tolvakor_render)
target_link_libraries(tolvakor_render PRIVATE tolvakor_warnings ${CMAKE_DL_LIBS})
