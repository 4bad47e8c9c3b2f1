#!/usr/bin/env bash
# Compiles every installed header on its own, as a user's source that includes only it:
# a header that leans on another being included first fails here. Given a build folder, the
# build is installed into a temporary prefix first; given a prefix, its include/ is read.
# The headers are checked in parallel (QEL_HEADER_JOBS, or one per processor), with the
# compiler in CXX (g++ unless set) at -Wall -Wextra -Werror.
# Usage: scripts/headers.sh <build folder or install prefix>
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 <build folder or install prefix>" >&2
  exit 2
fi
place=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -f "$place/CMakeCache.txt" ]; then
  cmake --install "$place" --prefix "$scratch/install" >/dev/null
  include="$scratch/install/include"
else
  include="$place/include"
fi
if [ ! -d "$include" ]; then
  echo "$0: no headers in $include" >&2
  exit 2
fi

export QEL_HEADER_INCLUDE=$include QEL_HEADER_CXX=${CXX:-g++} QEL_HEADER_LOGS=$scratch/logs
mkdir -p "$QEL_HEADER_LOGS"
check_one() {
  local header=$1 log
  log="$QEL_HEADER_LOGS/$(echo "$header" | tr / _).log"
  if ! echo "#include <$header>" |
    "$QEL_HEADER_CXX" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I"$QEL_HEADER_INCLUDE" -x c++ - >"$log" 2>&1; then
    echo "$header"
  fi
}
export -f check_one

(cd "$include" && find . -name '*.h' | sed 's|^\./||' | sort) >"$scratch/headers"
count=$(wc -l <"$scratch/headers")
# A header that no public header reaches is private, and lives in a folder named internal/;
# what a public header includes from such a folder is installed with it, its mark kept.
# (Read from the source tree's git index, so checked only in a git checkout.)
source_dir=""
[ -f "$place/CMakeCache.txt" ] && source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$place/CMakeCache.txt")
if [ -n "$source_dir" ] && git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files 'platform/*.h' 'qel*/*.h' | sort) >"$scratch/tree"
  misplaced=$(comm -23 "$scratch/tree" "$scratch/headers" | grep -v '/internal/' || true)
  if [ -n "$misplaced" ]; then
    echo "headers: private headers outside an internal/ folder:" >&2
    echo "$misplaced" >&2
    exit 1
  fi
  # A private header is included only by the folder that holds its internal/ folder, unless
  # the page's table of exceptions names the pair with its reason.
  if ! (cd "$source_dir" && git ls-files 'platform/*' 'qel*/*' | grep -E '[.](h|cpp)$' |
    python3 scripts/private_includes.py docs/architecture.md); then
    exit 1
  fi
fi
# shellcheck disable=SC2016  # $1 is the argument of the inner shell
xargs -P "${QEL_HEADER_JOBS:-$(nproc)}" -I{} bash -c 'check_one "$1"' _ {} <"$scratch/headers" >"$scratch/failed"
if [ -s "$scratch/failed" ]; then
  sort "$scratch/failed" | while read -r header; do
    echo "== $header does not compile on its own:"
    head -n 20 "$QEL_HEADER_LOGS/$(echo "$header" | tr / _).log"
  done
  echo "headers: $(wc -l <"$scratch/failed") of $count installed headers do not compile on their own" >&2
  exit 1
fi
echo "headers: all $count installed headers compile on their own"
