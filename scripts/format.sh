#!/usr/bin/env bash
# Formats every C++ source of the tree by .clang-format, or with --check only reports the
# files out of format and fails when there are any.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh format
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
  clang-format --dry-run --Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
