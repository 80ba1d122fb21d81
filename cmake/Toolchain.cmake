include("${CMAKE_CURRENT_LIST_DIR}/Ccache.cmake")

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

# Warnings for the product's own code; JUCE's sources get JUCE's own recommended set.
set(TOLVAKOR_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor
    -Wunused -Woverloaded-virtual -Wcast-align -Wnull-dereference -Wdouble-promotion -Wformat=2)
add_library(tolvakor_warnings INTERFACE)
target_compile_options(tolvakor_warnings INTERFACE ${TOLVAKOR_WARNING_FLAGS})

if(TOLVAKOR_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(TOLVAKOR_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT TOLVAKOR_SANITIZER STREQUAL "")
    message(FATAL_ERROR "TOLVAKOR_SANITIZER must be empty, 'address' or 'thread'")
endif()
