# 32-bit ARM (Debian armhf, a Raspberry Pi on 32-bit Raspberry Pi OS), cross-built on amd64:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armhf.cmake
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(VASKOR_CROSS_TRIPLET arm-linux-gnueabihf)
set(VASKOR_QEMU qemu-arm)
set(VASKOR_DEBIAN_ARCHITECTURE armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
