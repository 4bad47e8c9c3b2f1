#!/usr/bin/env bash
# Builds the fuzz harnesses with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for the given number of seconds, starting
# from its seed corpus. Inputs that crash, hang or fail a result check are saved under
# fuzz/crashes/<harness>/, where ./test.sh replays them from then on.
# Usage: scripts/fuzz.sh [seconds per harness, default 60] [harness ...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
scripts/deps.sh
command -v clang++ >/dev/null || { apt-get update -qq && apt-get install -y -qq --no-install-recommends clang; }
build=${QEL_FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_SANITIZE=ON -DQEL_FUZZ=ON \
  -DQEL_TESTS=OFF -DQEL_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for src in fuzz/*.cpp; do
    name=$(basename "$src" .cpp)
    case $name in replay_main|make_seeds) continue ;; esac
    harnesses+=("$name")
  done
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
for name in "${harnesses[@]}"; do
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$name/." "$work/"
  mkdir -p "fuzz/crashes/$name"
  echo "== $name ($seconds s)"
  # A hang is anything over 5 seconds; memory is capped at 2 GB.
  if ! "$build/fuzz/fuzz_$name" "$work" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
       -artifact_prefix="fuzz/crashes/$name/" -print_final_stats=1 2>"$work.log"; then
    failed=1
    tail -n 40 "$work.log"
  else
    grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$work.log" || true
  fi
  rm -rf "$work" "$work.log"
done
exit $failed
