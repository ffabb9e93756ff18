# 64-bit ARM (Debian arm64, a Raspberry Pi 3, 4 or 5 on 64-bit Raspberry Pi OS), cross-built
# on amd64:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm64.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VASKOR_CROSS_TRIPLET aarch64-linux-gnu)
set(VASKOR_QEMU qemu-aarch64)
set(VASKOR_DEBIAN_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
