# Builds for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu) and the arm64
# development files that Debian's multiarch installs beside the machine's own (scripts/deps.sh
# cross): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-toolchain.cmake (scripts/cross.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Multiarch keeps arm64's libraries in /usr/lib/aarch64-linux-gnu and shares /usr/include.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# pkg-config reads arm64's .pc files, not the machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# Programs built for ARM64 (the tests) run under qemu's user-mode emulation where it is there.
find_program(QEL_QEMU_AARCH64 qemu-aarch64-static)
if(QEL_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEL_QEMU_AARCH64})
endif()
