# The screen demo drawn in a real terminal by e2e_terminal_screen.py.
if(NOT TARGET screen_demo)
  add_executable(screen_demo ${CMAKE_CURRENT_LIST_DIR}/tools/screen_demo.cpp)
  target_link_libraries(screen_demo PRIVATE vaskor_platform_test_hooks)
  set_target_properties(screen_demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
