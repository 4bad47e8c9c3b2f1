#!/usr/bin/env bash
# scripts/header_packages.py: every system header that the sources of a mode include comes with
# a package that scripts/deps.sh installs in that mode, and a list that lacks one fails the
# check (shown with lists of the test's own: deps.sh without Boost's headers, and without
# libunistring's; nothing is installed). Checks the modes whose packages are
# installed here.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/deps.sh
source "$root/scripts/deps.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

modes=()
installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' 2>/dev/null | awk '$1 == "ii" { print $2 }' | sort -u)
for mode in libs host tests desktop; do
  [[ -z $(comm -23 <(packages_for "$mode" | sort -u) <(cat <<<"$installed")) ]] && modes+=("$mode")
done
if ((${#modes[@]} == 0)); then
  echo "header_packages: no mode has its packages installed here (scripts/deps.sh libs); nothing to check" >&2
  exit 1
fi

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The tree's own lists.
if ! "$root/scripts/header_packages.py" "${modes[@]}" >"$scratch/out" 2>&1; then
  fail "the tree's lists: $(cat "$scratch/out")"
fi

# Without Boost's headers: the tests' references miss them; the libraries need none.
sed 's/ libboost-dev / /' "$root/scripts/deps.sh" >"$scratch/deps.sh"
status=0
"$root/scripts/header_packages.py" --deps "$scratch/deps.sh" "${modes[@]}" >"$scratch/out" 2>&1 || status=$?
for mode in "${modes[@]}"; do
  case $mode in
    tests | desktop)
      grep -q "^  <boost/multiprecision/cpp_int.hpp> .*which $mode does not install" "$scratch/out" ||
        fail "without libboost-dev, $mode was not refused: $(cat "$scratch/out")"
      ;;
    *)
      grep -q "^header_packages: $mode: .* packages that it installs" "$scratch/out" ||
        fail "without libboost-dev, $mode was refused: $(cat "$scratch/out")"
      ;;
  esac
done
if [[ " ${modes[*]} " == *" tests "* || " ${modes[*]} " == *" desktop "* ]] && ((status == 0)); then
  fail "without libboost-dev the check passed"
fi

# A package that only the libraries' own sources need, left out: every mode misses it.
sed 's/ libunistring-dev / /' "$root/scripts/deps.sh" >"$scratch/deps.sh"
status=0
"$root/scripts/header_packages.py" --deps "$scratch/deps.sh" libs >"$scratch/out" 2>&1 || status=$?
if ((status == 0)) || ! grep -q "<unigbrk.h> .* comes with libunistring-dev, which libs does not install" "$scratch/out"; then
  fail "without libunistring-dev, libs gave status $status and: $(cat "$scratch/out")"
fi

if ((failures > 0)); then
  echo "$failures failures" >&2
  exit 1
fi
echo "header_packages: each mode installs its headers' packages (${modes[*]}), and a list without one is refused"
