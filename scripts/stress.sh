#!/usr/bin/env bash
# Runs the tests that start threads (ctest label "threads") and the desktop tests round after
# round, optionally beside one busy loop per core, to show that they pass on a busy machine;
# prints how many rounds and tests passed and which tests failed. Not part of ./test.sh.
#
# Usage: scripts/stress.sh [-n ROUNDS] [-l] [-t] [-s all|threads|desktop] [-R REGEX]
#                          [-E REGEX] [-j JOBS] [-c COPIES] [-J BUILD_JOBS] [-k]
#   -n ROUNDS   rounds to run (3)
#   -l          one busy loop per core runs beside the tests (while :; do :; done)
#   -t          the ThreadSanitizer build (QEL_TSAN): only the threaded tests, as test.sh runs
#               them; the desktop programs are not built for it
#   -s SET      which tests: all (threaded and desktop), threads or desktop (all)
#   -R REGEX    only the tests whose names match, within the set
#   -E REGEX    not the tests whose names match
#   -j JOBS     tests run side by side within a round, as ctest -j (1)
#   -c COPIES   copies of each round run side by side (1). The tests of one program share
#               their scratch files, so copies suit tests that write none (-R matrix_square).
#   -J JOBS     jobs for building (the number of cores)
#   -k          reuse the build as it is: no configuring or building
# The build is the one test.sh uses ($QEL_BUILD_DIR or build-test; with -t $QEL_TSAN_BUILD_DIR
# or build-tsan). Each round's output is kept in <build>/stress-logs/.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=3 load=0 tsan=0 set=all regex="" exclude="" jobs=1 copies=1 build_jobs=$(nproc) reuse=0
while getopts "n:lts:R:E:j:c:J:k" opt; do
  case $opt in
    n) rounds=$OPTARG ;;
    l) load=1 ;;
    t) tsan=1 ;;
    s) set=$OPTARG ;;
    R) regex=$OPTARG ;;
    E) exclude=$OPTARG ;;
    j) jobs=$OPTARG ;;
    c) copies=$OPTARG ;;
    J) build_jobs=$OPTARG ;;
    k) reuse=1 ;;
    *) sed -n '2,22p' "$0" >&2; exit 2 ;;
  esac
done
case $set in all | threads | desktop) ;; *) echo "unknown set '$set'" >&2; exit 2 ;; esac
if [ "$tsan" = 1 ] && [ "$set" = desktop ]; then
  echo "the desktop tests do not run under ThreadSanitizer" >&2
  exit 2
fi

if [ "$tsan" = 1 ]; then
  build=${QEL_TSAN_BUILD_DIR:-build-tsan}
  options=(-DQEL_TSAN=ON)
  set=threads
else
  build=${QEL_BUILD_DIR:-build-test}
  options=(-DQEL_SANITIZE=ON)
fi

# The desktop test programs: every test source named *desktop_*, as CMakeLists.txt tells them.
desktop_targets=(desktop_program)
for src in tests/*/*desktop_*.cpp; do
  folder=$(basename "$(dirname "$src")")
  desktop_targets+=("test_${folder}_$(basename "$src" .cpp)")
done

if [ "$reuse" = 0 ]; then
  scripts/deps.sh
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug "${options[@]}" -DQEL_EXAMPLES=OFF >/dev/null
  targets=()
  if [ "$set" != desktop ]; then targets+=(threaded_tests); fi
  if [ "$set" != threads ]; then targets+=("${desktop_targets[@]}"); fi
  cmake --build "$build" -j"$build_jobs" --target "${targets[@]}"
fi

# As test.sh: no desktop of the person running this; the desktop tests start X servers and
# compositors of their own.
unset DISPLAY WAYLAND_DISPLAY
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp  # libdbus's own leak without a session bus
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
run=()
if [ "$tsan" = 1 ]; then
  # As test.sh: ThreadSanitizer may need the address randomisation off.
  probe="$build/test_platform_threads"
  if ! "$probe" --gtest_list_tests >/dev/null 2>&1; then
    run=(setarch "$(uname -m)" -R)
    echo "ThreadSanitizer runs without address randomisation"
  fi
fi

# The tests of a set, as ctest options in the array "picked". The desktop tests carry no
# label: they are the suites whose names begin with "Desktop".
pick() {
  picked=()
  case $1 in
    threads)
      picked=(-L threads)
      if [ -n "$regex" ]; then picked+=(-R "$regex"); fi
      ;;
    desktop)
      if [ -z "$regex" ]; then
        picked=(-R "^Desktop")
      else
        # Both conditions: the names, listed and matched here, become one exact pattern.
        local names
        names=$(ctest --test-dir "$build" -N -R "^Desktop" | sed -nE 's/^ *Test +#[0-9]+: (.*)$/\1/p' |
                grep -E -- "$regex" | sed 's/[].[^$*+?(){}|\\]/\\&/g' | paste -sd'|' -)
        picked=(-R "^(${names:-no desktop test matches})\$")
      fi
      ;;
  esac
  if [ -n "$exclude" ]; then picked+=(-E "$exclude"); fi
}
sets=()
case $set in
  all) sets=(threads desktop) ;;
  *) sets=("$set") ;;
esac

loops=()
stop_loops() {
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null || true; done
  loops=()
}
trap stop_loops EXIT
trap 'exit 130' INT TERM
if [ "$load" = 1 ]; then
  for _ in $(seq "$(nproc)"); do
    sh -c 'while :; do :; done' &
    loops+=($!)
  done
  echo "load: ${#loops[@]} busy loops"
fi

logs="$build/stress-logs"
mkdir -p "$logs"
rm -f "$logs"/*.log
passed_rounds=0 failed_rounds=0 tests_run=0 tests_failed=0
declare -A failures=()
started=$(date +%s)
for round in $(seq "$rounds"); do
  round_failed=0
  for s in "${sets[@]}"; do
    pids=()
    for copy in $(seq "$copies"); do
      log="$logs/round$round-$s-copy$copy.log"
      pick "$s"
      ( "${run[@]}" ctest --test-dir "$build" "${picked[@]}" -j"$jobs" --output-on-failure >"$log" 2>&1 ) &
      pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || true; done
    for copy in $(seq "$copies"); do
      log="$logs/round$round-$s-copy$copy.log"
      summary=$(grep -E "tests passed, [0-9]+ tests? failed out of [0-9]+" "$log" || true)
      if [ -z "$summary" ]; then
        if grep -q "No tests were found" "$log"; then continue; fi
        echo "round $round, $s, copy $copy: ctest gave no summary (see $log)"
        round_failed=1
        failures["(no summary)"]=$((${failures["(no summary)"]:-0} + 1))
        continue
      fi
      total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
      failed=$(sed -E 's/.*, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
      tests_run=$((tests_run + total))
      tests_failed=$((tests_failed + failed))
      if [ "$failed" != 0 ]; then
        round_failed=1
        while read -r name; do
          failures["$name"]=$((${failures["$name"]:-0} + 1))
        done < <(sed -n '/The following tests FAILED:/,$p' "$log" | sed -nE 's/^[[:space:]]*[0-9]+ - ([^ ]+) .*/\1/p')
      fi
      echo "round $round, $s, copy $copy: $summary"
    done
  done
  if [ "$round_failed" = 0 ]; then passed_rounds=$((passed_rounds + 1)); else failed_rounds=$((failed_rounds + 1)); fi
done
stop_loops

echo
echo "rounds: $rounds ($passed_rounds passed, $failed_rounds failed) in $(( $(date +%s) - started )) s" \
     "$([ "$load" = 1 ] && echo "beside one busy loop per core")$([ "$tsan" = 1 ] && echo ", ThreadSanitizer")"
echo "tests: $tests_run run, $((tests_run - tests_failed)) passed, $tests_failed failed"
for name in "${!failures[@]}"; do echo "  failed ${failures[$name]} time(s): $name"; done
echo "logs: $logs"
[ "$failed_rounds" = 0 ]
