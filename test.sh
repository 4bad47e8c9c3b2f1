#!/usr/bin/env bash
# Builds the library with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test;
# then builds the test programs that start threads with ThreadSanitizer and runs them again.
# Each stage says how long it took (docs/architecture.md has the figures).
set -euo pipefail
cd "$(dirname "$0")"
started=$(date +%s) stage_start=$(date +%s)
stage() {
  local now
  now=$(date +%s)
  echo "test.sh: $1 took $((now - stage_start)) s ($((now - started)) s in all; load $(cut -d' ' -f1-3 /proc/loadavg))"
  stage_start=$now
}
scripts/deps.sh desktop
build=${QEL_BUILD_DIR:-build-test}
jobs=$(nproc)
# QEL_WERROR=ON (as CI sets it) stops the build at any compiler warning.
werror=-DQEL_WERROR=${QEL_WERROR:-OFF}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQEL_SANITIZE=ON -DQEL_EXAMPLES=OFF -DQEL_TEST_EXPORTS=ON "$werror" >/dev/null
cmake --build "$build" -j"$jobs"
stage "the AddressSanitizer build"
# Headless tests must never reach a desktop of the person running them: a dialog with no
# answer would open a window there and wait. The desktop tests start X servers of their own.
unset DISPLAY WAYLAND_DISPLAY
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp  # libdbus's own leak without a session bus
# Each test program is one ctest test that runs all its tests in one process (the desktop
# programs one process per test); a failing, crashing or hanging test is named in the output.
ctest --test-dir "$build" --output-on-failure -j"$jobs"
stage "the AddressSanitizer tests"
# A project of a user's builds and runs against a fresh install, with the same sanitizers.
scripts/downstream.sh "$build" -fsanitize=address,undefined
stage "the downstream project"

# The programs labelled "threads" under ThreadSanitizer, in a build of their own that holds
# only them and the libraries they need: a data race fails the run.
tsan=${QEL_TSAN_BUILD_DIR:-build-tsan}
cmake -S . -B "$tsan" -DCMAKE_BUILD_TYPE=Debug -DQEL_TSAN=ON -DQEL_EXAMPLES=OFF -DQEL_TEST_EXPORTS=ON "$werror" >/dev/null
cmake --build "$tsan" -j"$jobs" --target threaded_tests
stage "the ThreadSanitizer build"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# With many bits of address randomisation (vm.mmap_rnd_bits) some kernels map memory where
# ThreadSanitizer cannot work and it stops at once; without the randomisation it always can.
probe="$tsan/test_platform_threads"
no_aslr=()
if ! "$probe" --gtest_list_tests >/dev/null 2>&1; then
  no_aslr=(setarch "$(uname -m)" -R)
  if ! "${no_aslr[@]}" "$probe" --gtest_list_tests >/dev/null; then
    echo "ThreadSanitizer cannot start here, not even without address randomisation" >&2
    exit 1
  fi
  echo "ThreadSanitizer runs without address randomisation"
fi
"${no_aslr[@]}" ctest --test-dir "$tsan" -L threads --output-on-failure -j"$jobs"
stage "the ThreadSanitizer tests"
