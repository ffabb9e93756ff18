# The layers as build targets: app -> kit -> shell, comm with modem -> platform. Each layer
# compiles against a folder of links in the build tree that stands in for the repository
# root and holds only what that layer may include, so a wrong include fails the build. The
# Linux implementation's headers (platform/linux/) are private to the platform; tests and
# benchmarks reach them through vaskor_platform_test_hooks.

# vaskor_include_root(<target> <folder>...): <target> includes "<folder>/..." for each folder
# (relative to the repository root), and so does whatever links it.
function(vaskor_include_root target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(folder ${ARGN})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# The platform's declarations alone: every platform/*.h, without platform/linux/.
add_library(vaskor_platform_api INTERFACE)
set(api_root ${CMAKE_BINARY_DIR}/include/vaskor_platform_api)
file(GLOB PLATFORM_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*.h)
file(REMOVE_RECURSE ${api_root})
file(MAKE_DIRECTORY ${api_root}/platform)
foreach(header ${PLATFORM_HEADERS})
  get_filename_component(name ${header} NAME)
  file(CREATE_LINK ${header} ${api_root}/platform/${name} SYMBOLIC)
endforeach()
target_include_directories(vaskor_platform_api INTERFACE ${api_root})

# The platform: its Linux implementation sees the whole tree of platform/linux/.
file(GLOB_RECURSE PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/linux/*.cpp)
add_library(vaskor_platform STATIC ${PLATFORM_SOURCES})
target_include_directories(vaskor_platform PRIVATE ${CMAKE_SOURCE_DIR})
find_package(Threads REQUIRED)
target_link_libraries(vaskor_platform PUBLIC vaskor_platform_api Threads::Threads util)

# What tests, benchmarks and the platform's own tools may use beyond the declarations.
add_library(vaskor_platform_test_hooks INTERFACE)
target_include_directories(vaskor_platform_test_hooks INTERFACE ${CMAKE_SOURCE_DIR})
target_link_libraries(vaskor_platform_test_hooks INTERFACE vaskor_platform)

# The serial library and the modem record.
file(GLOB COMM_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/comm/*.cpp ${CMAKE_SOURCE_DIR}/modem/*.cpp)
add_library(vaskor_comm STATIC ${COMM_SOURCES})
vaskor_include_root(vaskor_comm comm modem)
target_link_libraries(vaskor_comm PUBLIC vaskor_platform)

# The DOS shell: command resolution and the swap engine.
file(GLOB SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/kit/shell/*.cpp)
add_library(vaskor_shell STATIC ${SHELL_SOURCES})
vaskor_include_root(vaskor_shell kit/shell)
target_link_libraries(vaskor_shell PUBLIC vaskor_platform)

# The door kit.
file(GLOB KIT_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/kit/core/*.cpp ${CMAKE_SOURCE_DIR}/kit/output/*.cpp
  ${CMAKE_SOURCE_DIR}/kit/console/*.cpp ${CMAKE_SOURCE_DIR}/kit/sysop/*.cpp)
add_library(vaskor_kit STATIC ${KIT_SOURCES})
vaskor_include_root(vaskor_kit kit/core kit/output kit/console kit/sysop)
target_link_libraries(vaskor_kit PUBLIC vaskor_comm vaskor_shell vaskor_platform)
