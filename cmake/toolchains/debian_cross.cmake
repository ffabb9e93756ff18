# What the Debian cross toolchains share: the compilers named after the target's triplet
# (Debian's g++-<triplet> packages), the target's libraries and CMake packages from its
# multiarch folders (/usr/lib/<triplet>, the :<arch> -dev packages), and qemu-user to run
# what the build made, so that CTest runs the tests on the build machine. Included by a file
# per target that sets CMAKE_SYSTEM_PROCESSOR, VASKOR_CROSS_TRIPLET, VASKOR_QEMU and the
# Debian architecture its package is for (VASKOR_DEBIAN_ARCHITECTURE).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${VASKOR_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VASKOR_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VASKOR_CROSS_TRIPLET})
set(PKG_CONFIG_EXECUTABLE ${VASKOR_CROSS_TRIPLET}-pkg-config)

# Programs (Python, gzip, dpkg-shlibdeps) are the build machine's own.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

find_program(VASKOR_QEMU_PROGRAM ${VASKOR_QEMU}-static ${VASKOR_QEMU})
if(VASKOR_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VASKOR_QEMU_PROGRAM})
endif()
