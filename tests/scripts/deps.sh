#!/usr/bin/env bash
# scripts/deps.sh: what each mode installs, and how an install waits while another process
# holds the package manager's lock (shown on a lock file of the test's own; nothing is
# installed).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/deps.sh
source "$root/scripts/deps.sh"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Waits for a condition; the deadline only guards against a hang.
wait_until() {
  local what=$1 deadline=$((SECONDS + 600))
  shift
  until "$@"; do
    if ((SECONDS > deadline)); then
      echo "FAIL: gave up waiting for $what" >&2
      exit 1
    fi
    sleep 0.1
  done
}

# --- The modes: each installs what its build needs and nothing of a build it does not make.
# mode | must install | must leave out
cases=(
  "libs|g++ cmake pkg-config libfreetype-dev libfontconfig-dev libpng-dev libjpeg62-turbo-dev libunistring-dev fonts-dejavu-core|libsdl2-dev libx11-dev libwayland-dev libxtst-dev libgtest-dev libbenchmark-dev xvfb openbox sway fonts-noto-cjk"
  "host|g++ libfreetype-dev libsdl2-dev libx11-dev libwayland-dev|libgtest-dev libxtst-dev libbenchmark-dev xvfb openbox sway fonts-noto-cjk"
  "tests|g++ libfreetype-dev libgtest-dev libboost-dev fonts-noto-cjk unicode-data|libsdl2-dev libx11-dev libwayland-dev libxtst-dev libbenchmark-dev xvfb openbox sway"
  "desktop|g++ libsdl2-dev libgtest-dev libxtst-dev xvfb openbox sway|libbenchmark-dev libeigen3-dev"
  "bench|libsdl2-dev libgtest-dev xvfb libbenchmark-dev libeigen3-dev|"
  "cross|g++-aarch64-linux-gnu libfreetype-dev:arm64 libfontconfig-dev:arm64 libpng-dev:arm64 libjpeg62-turbo-dev:arm64 libunistring-dev:arm64|qemu-user-static libgtest-dev:arm64 libsdl2-dev libsdl2-dev:arm64 libgtest-dev"
  "emulate|g++-aarch64-linux-gnu libfreetype-dev:arm64 qemu-user-static libgtest-dev:arm64 libgmock-dev:arm64 libboost-dev|libsdl2-dev libsdl2-dev:arm64 xvfb"
)
for case in "${cases[@]}"; do
  IFS='|' read -r mode wanted unwanted <<<"$case"
  list=$(packages_for "$mode")
  for p in $wanted; do
    grep -qx -- "$p" <<<"$list" || fail "deps.sh $mode does not install $p"
  done
  for p in $unwanted; do
    ! grep -qx -- "$p" <<<"$list" || fail "deps.sh $mode installs $p"
  done
done
# Each mode holds every package of the modes it builds on.
for pair in libs:host libs:tests host:desktop tests:desktop desktop:bench cross:emulate; do
  lacking=$(comm -23 <(packages_for "${pair%:*}" | sort -u) <(packages_for "${pair#*:}" | sort -u))
  [[ -z $lacking ]] || fail "deps.sh ${pair#*:} lacks what ${pair%:*} installs: $lacking"
done
# Several modes at once: the packages of each; an unknown mode is named.
both=$(packages_for libs format)
if ! grep -qx clang-format <<<"$both" || ! grep -qx libfreetype-dev <<<"$both"; then
  fail "deps.sh libs format gives: $both"
fi
status=0
said=$(packages_for libs nodesktop 2>&1 >/dev/null) || status=$?
[[ $status != 0 && $said == *'no mode "nodesktop"'* ]] || fail "an unknown mode gave status $status and: $said"

# A package for another architecture makes the package manager learn it, once, unless it is the
# machine's own or known already (a stand-in for dpkg answers here).
# shellcheck disable=SC2317  # called by unknown_architectures
dpkg() {
  case $1 in
    --print-architecture) echo amd64 ;;
    --print-foreign-architectures) echo i386 ;;
  esac
}
said=$(unknown_architectures g++ libpng-dev:arm64 libfreetype-dev:arm64 libc6:amd64 libc6:i386 libc6:riscv64 | paste -sd' ')
[[ $said == "arm64 riscv64" ]] || fail "the architectures to add are given as: $said"
unset -f dpkg

# --- The package manager's lock. apt holds it with fcntl; flock's locks are another kind the
# kernel lists beside them: both must be waited for.
scratch=$(mktemp -d)
holder=
trap '[[ -z $holder ]] || kill "$holder" 2>/dev/null || true; rm -rf "$scratch"' EXIT
lock=$scratch/lock-frontend
touch "$lock"
# shellcheck disable=SC2034  # read by the functions of deps.sh
package_locks=("$scratch/absent" "$lock")

# Holds the lock until the file "release" appears; $1 is the kind of lock. The holder marks
# the lock taken with the file "taken".
hold_lock() {
  rm -f "$scratch/release" "$scratch/taken"
  case $1 in
    flock)
      # shellcheck disable=SC2016  # $1 is the inner shell's
      flock "$lock" bash -c 'touch "$1/taken"; until [ -e "$1/release" ]; do sleep 0.1; done' _ "$scratch" &
      ;;
    fcntl)
      perl -e 'use Fcntl; open(my $f, ">>", "$ARGV[0]/lock-frontend") or die;
               my $range = pack("s s x4 q q l x4", F_WRLCK, 0, 0, 0, 0);
               fcntl($f, F_SETLKW, $range) or die;
               open(my $taken, ">", "$ARGV[0]/taken") or die;
               select(undef, undef, undef, 0.1) until -e "$ARGV[0]/release";' "$scratch" &
      ;;
  esac
  holder=$!
  wait_until "the $1 lock to be taken" test -e "$scratch/taken"
}
release_lock() {
  touch "$scratch/release"
  wait "$holder" || true
  holder=
}
log_says() { grep -q -- "$1" "$scratch/log"; }
waits_or_ended() { log_says "$1" || ! kill -0 "$waiter" 2>/dev/null; }

# Free: no wait, no word.
if ! wait_for_package_locks 2>"$scratch/log" || [[ -s $scratch/log ]]; then
  fail "a free lock was waited for: $(cat "$scratch/log")"
fi

for kind in flock fcntl; do
  # Held: the wait says what it waits for and by whom, and ends when the lock is let go.
  hold_lock "$kind"
  [[ $(held_package_lock) == "$lock $holder ("* ]] || fail "$kind: the holder is given as: $(held_package_lock)"
  wait_for_package_locks 2>"$scratch/log" &
  waiter=$!
  said="waiting for the package manager's lock $lock, held by process $holder"
  wait_until "the wait's word or its end" waits_or_ended "$said"
  kill -0 "$waiter" 2>/dev/null || fail "$kind: the wait ended while the lock was held: $(cat "$scratch/log")"
  log_says "$said" || fail "$kind: the wait said: $(cat "$scratch/log")"
  release_lock
  status=0
  wait "$waiter" || status=$?
  ((status == 0)) || fail "$kind: the wait failed after the lock was let go: $(cat "$scratch/log")"

  # Held past the limit: the wait fails and says so.
  hold_lock "$kind"
  status=0
  QEL_PACKAGE_LOCK_WAIT=1 wait_for_package_locks 2>"$scratch/log" || status=$?
  if ((status == 0)) || ! log_says "gave up after 1 s waiting for the package manager's lock $lock, still held by process $holder"; then
    fail "$kind: past the limit the wait gave status $status and: $(cat "$scratch/log")"
  fi
  release_lock
done

# --- A lock table that changes while it is read, as on a busy machine where other programs
# take and let go of locks all the time: no look fails, none sees a lock where none is held,
# none misses the one held. A reader that goes back in the table gets torn lines there.
churner=$scratch/churn
mkdir "$churner"
churners=()
for _ in 1 2 3 4; do
  # shellcheck disable=SC2016  # perl's variables
  perl -e 'use Fcntl; my ($dir, $n) = ($ARGV[0], 40); my @f;
           for my $i (0 .. $n - 1) { open(my $h, ">>", "$dir/$$.$i") or die; push @f, $h; }
           my $end = time + 600;
           for (my $i = 0; !-e "$dir/stop" && time < $end; $i++) {
             fcntl($f[$i % $n], F_SETLK, pack("s s x4 q q l x4", F_WRLCK, 0, $i % 7, 1, 0));
             my $j = $i + $n / 2;
             fcntl($f[$j % $n], F_SETLK, pack("s s x4 q q l x4", F_UNLCK, 0, $j % 7, 1, 0));
             if ($i == $n) { open(my $ready, ">", "$dir/$$.ready") or die; }
           }' "$churner" &
  churners+=($!)
done
stop_churners() {
  touch "$churner/stop"
  for pid in "${churners[@]}"; do wait "$pid" 2>/dev/null || true; done
  churners=()
}
trap 'stop_churners; [[ -z $holder ]] || kill "$holder" 2>/dev/null || true; rm -rf "$scratch"' EXIT
# Until each churner holds locks.
for pid in "${churners[@]}"; do
  wait_until "the churner $pid to lock" test -e "$churner/$pid.ready"
done
looks=60 wrong=0
for ((look = 0; look < looks; look++)); do
  status=0
  said=$(held_package_lock 2>&1) || status=$?
  [[ $status == 0 && -z $said ]] || { wrong=$((wrong + 1)); last="status $status: $said"; }
done
((wrong == 0)) || fail "changing table, no lock held: $wrong of $looks looks were wrong, the last $last"
hold_lock fcntl
wrong=0
for ((look = 0; look < looks; look++)); do
  status=0
  said=$(held_package_lock 2>&1) || status=$?
  [[ $status == 0 && $said == "$lock $holder ("* ]] || { wrong=$((wrong + 1)); last="status $status: $said"; }
done
((wrong == 0)) || fail "changing table, lock held: $wrong of $looks looks were wrong, the last $last"
release_lock
stop_churners

if ((failures > 0)); then
  echo "$failures failures" >&2
  exit 1
fi
echo "deps.sh: the modes and the wait for the package manager's lock are as they should be"
