#!/usr/bin/env bash
# Builds the fuzz harnesses with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for the given number of seconds, starting
# from its seed corpus. Inputs that crash, hang or fail a result check are saved under
# fuzz/crashes/<harness>/, where ./test.sh replays them from then on.
# Usage: scripts/fuzz.sh [seconds per harness, default 60] [harness ...]
# QEL_FUZZ_JOBS (default 1) harnesses run side by side; QEL_FUZZ_BUILD_DIR names the build.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
scripts/deps.sh host fuzz
build=${QEL_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${QEL_FUZZ_JOBS:-1}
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
logs=$(mktemp -d)

# Runs one harness; its report goes to $logs/<name>.log, its result to $logs/<name>.rc.
run() {
  local name=$1 work
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$name/." "$work/"
  mkdir -p "fuzz/crashes/$name"
  # A hang is anything over 5 seconds; memory is capped at 2 GB. The pattern matcher's
  # searches are bounded by pattern times text, so its inputs get a second at most.
  local limits=(-timeout=5)
  case $name in grep) limits=(-timeout=1 -max_len=1024) ;; esac
  local rc=0
  "$build/fuzz/fuzz_$name" "$work" -max_total_time="$seconds" "${limits[@]}" -rss_limit_mb=2048 \
    -artifact_prefix="fuzz/crashes/$name/" -print_final_stats=1 >"$logs/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$logs/$name.rc"
  rm -rf "$work"
}

for name in "${harnesses[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "== $name ($seconds s)"
  run "$name" &
done
wait

failed=0
for name in "${harnesses[@]}"; do
  if [ "$(cat "$logs/$name.rc")" != 0 ]; then
    failed=1
    echo "== $name: finding"
    tail -n 40 "$logs/$name.log"
  else
    echo "== $name: $(grep -E '^stat::number_of_executed_units' "$logs/$name.log" | tr -d ' ')"
  fi
done
rm -rf "$logs"
exit $failed
