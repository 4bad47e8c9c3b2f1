#!/usr/bin/env bash
# The two checks that keep private code private, on small trees of their own:
# private_exports.py (run by symbols.sh) names a shipped private member that no inline code
# calls and passes over one that inline code calls, a virtual one and a public one;
# private_includes.py (run by headers.sh) names a private header included from another folder
# unless the page's table names the pair, and a pair the table names that no longer is.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# ---- Private members in a shipped list ----
mkdir -p "$scratch/include/lib/Mod"
cat >"$scratch/include/lib/Mod/TThing.h" <<'H'
#pragma once
#include "platform/plat_export.h"
QEL_API_BEGIN
namespace Mod {
class TThing {
 public:
  void Paint();
  int Inline() const { return Helper(); }
 protected:
  void Step();
 private:
  int Helper() const;
  void PaintFrame(int Width);
  virtual void Hook();
  struct TPart { void Inner(); };
};
}  // namespace Mod
QEL_API_END
H
list="$scratch/libx.txt"
printf '%s\n' 'Mod::TThing::Paint()' 'Mod::TThing::Step()' 'Mod::TThing::Helper() const' 'Mod::TThing::Hook()' >"$list"
python3 "$root/scripts/private_exports.py" "$scratch/include" "$list" >"$scratch/out" ||
  fail "public, protected, inline-called and virtual members were taken for leaked steps: $(cat "$scratch/out")"
echo 'Mod::TThing::PaintFrame(int)' >>"$list"
if python3 "$root/scripts/private_exports.py" "$scratch/include" "$list" >"$scratch/out"; then
  fail "a shipped private member passed"
elif ! grep -q 'libx.txt: Mod::TThing::PaintFrame(int) (private in lib/Mod/TThing.h)' "$scratch/out"; then
  fail "the leaked member is not named: $(cat "$scratch/out")"
fi

# ---- Private headers used across folders ----
mkdir -p "$scratch/tree/qelfix/A/internal" "$scratch/tree/qelfix/B"
echo '#pragma once' >"$scratch/tree/qelfix/A/internal/steps.h"
echo '#include "qelfix/A/internal/steps.h"' >"$scratch/tree/qelfix/A/a.cpp"
echo '#include "qelfix/A/internal/steps.h"' >"$scratch/tree/qelfix/B/b.cpp"
page="$scratch/tree/page.md"
echo '# Private code' >"$page"
files() { (cd "$scratch/tree" && find qelfix -name '*.cpp' -o -name '*.h' | sort); }
if (cd "$scratch/tree" && files | python3 "$root/scripts/private_includes.py" page.md >"$scratch/out"); then
  fail "a private header included from another folder passed"
elif ! grep -q '^qelfix/B/b.cpp includes qelfix/A/internal/steps.h' "$scratch/out"; then
  fail "the crossing is not named: $(cat "$scratch/out")"
fi
echo '| `qelfix/A/internal/steps.h` | `qelfix/B/b.cpp` | B runs A'"'"'s steps |' >>"$page"
(cd "$scratch/tree" && files | python3 "$root/scripts/private_includes.py" page.md >"$scratch/out") ||
  fail "a crossing the page names was refused: $(cat "$scratch/out")"
rm "$scratch/tree/qelfix/B/b.cpp"
if (cd "$scratch/tree" && files | python3 "$root/scripts/private_includes.py" page.md >"$scratch/out"); then
  fail "the page names a crossing that no longer is, and it passed"
fi

if [ "$failures" -gt 0 ]; then
  echo "private_checks: $failures failure(s)" >&2
  exit 1
fi
echo "private_checks: shipped private members and private headers across folders are found"
