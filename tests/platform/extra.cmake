# The screen demo drawn in a real terminal by e2e_terminal_screen.py.
if(NOT TARGET screen_demo)
  add_executable(screen_demo ${CMAKE_CURRENT_LIST_DIR}/tools/screen_demo.cpp)
  target_link_libraries(screen_demo PRIVATE vaskor_platform_test_hooks)
  set_target_properties(screen_demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()

# Swaps the console's directory between the door's check and its bind, for
# e2e_attached_console.py's race (LD_PRELOAD).
if(NOT TARGET swap_before_bind)
  add_library(swap_before_bind MODULE ${CMAKE_CURRENT_LIST_DIR}/tools/swap_before_bind.cpp)
  target_link_libraries(swap_before_bind PRIVATE ${CMAKE_DL_LIBS})
  set_target_properties(swap_before_bind PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
