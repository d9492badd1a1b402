# Cross build for 64-bit Arm with Debian's g++-aarch64-linux-gnu. GoogleTest
# comes from Debian's arm64 multiarch package (libgtest-dev:arm64, under
# /usr/lib/aarch64-linux-gnu); the tests run under qemu-aarch64 (qemu-user)
# against the cross toolchain's C and C++ runtimes.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(TERNAVO_ARM64_SYSROOT /usr/aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${TERNAVO_ARM64_SYSROOT})

# Programs (cmake, nm of the build machine) from the host; headers, libraries
# and CMake packages only for the target.
set(CMAKE_FIND_ROOT_PATH ${TERNAVO_ARM64_SYSROOT} /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
