# The differential test of the VT profile runs the adapted bytes through libvterm.
find_library(VTERM_LIBRARY vterm REQUIRED)
find_path(VTERM_INCLUDE_DIR vterm.h REQUIRED)
target_include_directories(${TEST_TARGET} PRIVATE ${VTERM_INCLUDE_DIR})
target_link_libraries(${TEST_TARGET} PRIVATE ${VTERM_LIBRARY})
# It reads the demo board's screens from the source tree.
target_compile_definitions(${TEST_TARGET} PRIVATE QUENDRIL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
