#!/usr/bin/env bash
# Runs a whole test program as one ctest test: one process for all its tests, so that the
# sanitizers' start-up is paid once per program instead of once per test. What goes wrong is
# still told by the name of a test:
# - a test that fails is named by GoogleTest's own summary;
# - a program that dies (a sanitizer's report, a crash, an abort) is named by the test it
#   was in;
# - a program that fails after its last test ended (a leak found at the exit) runs each of
#   its tests alone, to name those that fail by themselves;
# - a program still running after the guard (QEL_TEST_GUARD seconds, 2400 by default) is
#   named by the test it was in; its threads' stacks are printed (gdb) and it is killed.
# The guard is only against a hang: the slowest program takes a small part of it on a machine
# at five times its cores' load.
#
# Usage: tests/shared/run_program.sh PROGRAM [GOOGLETEST ARGUMENTS...]
set -uo pipefail

program=$1
shift
name=$(basename "$program")
guard=${QEL_TEST_GUARD:-2400}
log=$(mktemp)
pid="" timer=""
cleanup() {
  for p in $pid $timer; do kill -KILL "$p" 2>/dev/null || true; done
  rm -f "$log"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# The test a log was in when it ended: the last one started and not finished.
unfinished() {
  awk '/^\[ RUN      \] / { current = $4 }
       /^\[       OK \] |^\[  FAILED  \] |^\[  SKIPPED \] / { if ($4 == current) current = "" }
       END { print current }' "$1"
}

"$program" "$@" >"$log" 2>&1 &
pid=$!
sleep "$guard" &
timer=$!
wait -n "$pid" "$timer"
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid"
  code=$?
  kill "$timer" 2>/dev/null
  wait "$timer" 2>/dev/null
  timer=""
  pid=""
  cat "$log"
else
  cat "$log"
  echo
  echo "run_program: $name was still in the test $(unfinished "$log") after $guard s; its threads:"
  if command -v gdb >/dev/null; then
    timeout 300 gdb -p "$pid" -batch -nx -ex 'thread apply all bt 30' 2>/dev/null | grep -E '^(Thread|#)'
  fi
  for child in $(pgrep -P "$pid"); do
    echo "run_program: its child $child:"
    command -v gdb >/dev/null && timeout 300 gdb -p "$child" -batch -nx -ex 'thread apply all bt 30' 2>/dev/null |
      grep -E '^(Thread|#)'
  done
  exit 1
fi

if [ "$code" -eq 0 ]; then exit 0; fi
echo
in=$(unfinished "$log")
if [ -n "$in" ]; then
  if [ "$code" -gt 128 ]; then
    echo "run_program: $name died of signal $((code - 128)) in the test $in"
  else
    echo "run_program: $name ended with exit code $code in the test $in"
  fi
elif grep -q '^\[  FAILED  \] ' "$log"; then
  echo "run_program: $name failed (the tests above)"
else
  # Every test ended and none failed, yet the program did: at its exit (a leak, a destructor).
  echo "run_program: $name failed with exit code $code after its last test; each test alone:"
  "$program" --gtest_list_tests "$@" | awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }' | while read -r test; do
    if env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX "$program" "$@" --gtest_filter="$test" >"$log" 2>&1; then
      echo "  passes alone: $test"
    else
      echo "  FAILS alone: $test"
      sed 's/^/    /' "$log"
    fi
  done
fi
exit 1
