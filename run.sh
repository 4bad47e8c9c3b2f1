#!/usr/bin/env bash
# Builds the library in Release and runs the example programs.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh host
build=${QEL_BUILD_DIR:-build-release}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
# Examples run inside the build folder, where they may leave their output files.
cd "$build"
for example in ./example_*; do
  echo "== ${example#./}"
  "$example"
done
