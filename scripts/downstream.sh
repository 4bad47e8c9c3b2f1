#!/usr/bin/env bash
# Installs the built libraries into a temporary prefix and builds and runs the downstream
# project of tests/downstream against them: once through the CMake package, once through
# pkg-config and a plain compiler command. Extra compiler flags (the sanitizers of the
# test build) come as arguments.
# Usage: scripts/downstream.sh <build folder> [compiler flags...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
shift
flags="$*"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix/install" >/dev/null

cmake -S tests/downstream -B "$prefix/cmake-build" -DCMAKE_PREFIX_PATH="$prefix/install" \
      -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$prefix/cmake-build" >/dev/null
echo "downstream (CMake package): $("$prefix/cmake-build/downstream")"

export PKG_CONFIG_PATH="$prefix/install/lib/pkgconfig"
# shellcheck disable=SC2046,SC2086
g++ -std=c++20 $flags tests/downstream/main.cpp -o "$prefix/plain" $(pkg-config --cflags --libs qelnumerics)
echo "downstream (pkg-config): $(LD_LIBRARY_PATH="$prefix/install/lib" "$prefix/plain")"
