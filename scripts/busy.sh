#!/usr/bin/env bash
# Runs a command beside N busy loops, as on a machine busy with other work, and reports how
# long it took and the load average while it ran (sampled every 10 s). The loops are started
# and ended by their process ids, also when the command fails or the script is interrupted.
# The command's exit code is the script's.
#
# Usage: scripts/busy.sh [-n N] [-q] COMMAND [ARGUMENTS...]
#   -n N   busy loops beside the command (the number of cores)
#   -q     no busy loops' start and end messages, only the closing report
# Example: scripts/busy.sh -n 32 ./.ci/run    (load about 40 on 8 cores)
set -uo pipefail

loops=$(nproc) quiet=0
while getopts "n:q" opt; do
  case $opt in
    n) loops=$OPTARG ;;
    q) quiet=1 ;;
    *) sed -n '2,10p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -eq 0 ] || ! [[ $loops =~ ^[0-9]+$ ]]; then
  sed -n '2,10p' "$0" >&2
  exit 2
fi

pids=()
sampler="" command=""
samples=$(mktemp)
stop() {
  for pid in "${pids[@]}" $sampler; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}" $sampler; do wait "$pid" 2>/dev/null || true; done
  pids=() sampler=""
}
cleanup() {
  if [ -n "$command" ]; then
    kill -TERM -- "-$command" 2>/dev/null || true
    wait "$command" 2>/dev/null || true
  fi
  stop
  rm -f "$samples"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

for _ in $(seq "$loops"); do
  sh -c 'while :; do :; done' &
  pids+=($!)
done
[ "$quiet" = 1 ] || echo "busy.sh: $loops busy loops beside: $*" >&2
# The one-minute load average every 10 seconds.
( while :; do cut -d' ' -f1 /proc/loadavg >>"$samples"; sleep 10; done ) &
sampler=$!

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
started=$(date +%s)
# In the background and in a process group of its own, so that an interrupt ends it, all that
# it started and the loops at once; with the script's own standard input.
setsid "$@" 0<&0 &
command=$!
wait "$command"
code=$?
command=""
elapsed=$(($(date +%s) - started))
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
stop

summary=$(awk 'NF { n++; s += $1; if ($1 > m) m = $1 } END { if (n) printf "mean %.1f, highest %.1f over %d samples", s / n, m, n }' "$samples")
printf 'busy.sh: exit %d after %dm%02ds (%d s) beside %d busy loops on %d cores, %s\n' \
       "$code" $((elapsed / 60)) $((elapsed % 60)) "$elapsed" "$loops" "$(nproc)" "$(date -u '+%Y-%m-%d %H:%M UTC')" >&2
printf 'busy.sh: load average (1 min) %s; at start %s, at end %s\n' \
       "${summary:-not sampled}" "$load_before" "$load_after" >&2
exit "$code"
