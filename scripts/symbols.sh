#!/usr/bin/env bash
# Compares the symbols each library of a build exports with the lists kept in symbols/, so that
# a change of the libraries' interface is seen, and reviewed, as a change of a list.
#   symbols/lib<name>.txt       what the library exports: what its public headers declare
#   symbols/lib<name>.test.txt  what it exports besides for the tests (-DQEL_TEST_EXPORTS=ON)
# A list holds the library's own defined functions and variables (demangled, one a line); the
# weak copies of inline functions and templates, which come and go with the optimiser, are left
# out. A build with QEL_TEST_EXPORTS must export both lists, one without only the first.
# With --update the build rewrites the list it speaks for: a build without the test exports (as
# installed) the first, a test build the second (what it exports beyond the first).
# Usage: scripts/symbols.sh <build folder> [--update]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/symbols.sh <build folder> [--update]}
update=${2:-}
export LC_ALL=C
test_exports=OFF
if grep -q '^QEL_TEST_EXPORTS:BOOL=ON$' "$build/CMakeCache.txt"; then
  test_exports=ON
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for lib in qelplatform qelcore qelnumerics qelcontrols qelmolecules qelhost; do
  public=symbols/lib$lib.txt
  tests=symbols/lib$lib.test.txt
  touch "$public" "$tests"
  # Strong symbols only: text, data, read-only data and zero-filled data; not the linker's
  # marks of the segments' ends nor the names AddressSanitizer adds beside exported variables.
  # A build without the desktop has no host; its lists stay as they are.
  if [ "$lib" = qelhost ] && ! grep -q '^QEL_DESKTOP:BOOL=ON$' "$build/CMakeCache.txt"; then
    continue
  fi
  nm -D --defined-only -C "$build/lib$lib.so" |
    awk '$2 ~ /^[TDBR]$/ { sub(/^[^ ]* [^ ]* /, ""); print }' |
    grep -v -E '^(__odr_asan[.]|(__bss_start|_edata|_end)$)' | sort -u >"$work/actual"
  if [ "$update" = --update ]; then
    if [ "$test_exports" = OFF ]; then
      cp "$work/actual" "$public"
    else
      comm -23 "$work/actual" "$public" >"$tests"
    fi
    echo "$lib: $(wc -l <"$public") exported, $(wc -l <"$tests") for the tests"
    continue
  fi
  if [ "$test_exports" = ON ]; then
    sort -u "$public" "$tests" >"$work/expected"
  else
    cp "$public" "$work/expected"
  fi
  if ! cmp -s "$work/expected" "$work/actual"; then
    failed=1
    echo "lib$lib does not export what its lists name (+ not listed, - listed, not exported):"
    comm -13 "$work/expected" "$work/actual" | sed 's/^/  + /'
    comm -23 "$work/expected" "$work/actual" | sed 's/^/  - /'
  fi
done
# A member that its class declares private, and that no inline code of an installed header
# calls, is the library's own step: it is marked QEL_HIDDEN, never shipped.
cmake --install "$build" --prefix "$work/install" >/dev/null
shipped=()
for list in symbols/lib*.txt; do
  [[ $list == *.test.txt ]] || shipped+=("$list")
done
if ! python3 scripts/private_exports.py "$work/install/include" "${shipped[@]}" >"$work/private"; then
  failed=1
  echo "The shipped lists name private members (mark them QEL_HIDDEN in their headers):"
  sed 's/^/  /' "$work/private"
fi
if [ "$failed" = 1 ]; then
  echo "A change of the exported symbols is a change of the interface. If it is meant, rewrite the" \
       "lists with --update, from a build without QEL_TEST_EXPORTS and then from a test build," \
       "and commit them with the change."
  exit 1
fi
[ "$update" = --update ] || echo "Every library exports the symbols its lists name (test exports $test_exports)."
