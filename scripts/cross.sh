#!/usr/bin/env bash
# Builds every library source for ARM64 with Debian's cross compiler (cmake/aarch64-toolchain.cmake),
# so that an x86-only intrinsic without its guard, or a source that takes long double for the
# x87 format, fails here; each library links with every symbol it calls defined. The libraries
# alone: no desktop host, tests or examples. Installs what it needs first (scripts/deps.sh cross).
# Usage: scripts/cross.sh [build folder]   (build-cross when none is given; QEL_CROSS_JOBS compiles
# at once, one per processor by default)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-cross}
scripts/deps.sh cross
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-toolchain.cmake -DCMAKE_BUILD_TYPE=Release \
  -DQEL_DESKTOP=OFF -DQEL_TESTS=OFF -DQEL_EXAMPLES=OFF -DQEL_BENCH=OFF -DQEL_TEST_EXPORTS=OFF -DQEL_WERROR=ON \
  -DCMAKE_SHARED_LINKER_FLAGS=-Wl,--no-undefined >/dev/null
cmake --build "$dir" -j"${QEL_CROSS_JOBS:-$(nproc)}"
echo "cross.sh: every library source compiles for ARM64 ($(find "$dir" -name '*.cpp.o' | wc -l) objects)"
