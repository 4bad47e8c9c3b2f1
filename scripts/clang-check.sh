#!/usr/bin/env bash
# Reads every translation unit of a build folder's compile_commands.json with clang's front end
# (syntax and warnings only, no code), so that the tree stays readable by clangd and clang-tidy.
# Usage: scripts/clang-check.sh [build folder]   (default build-test; it must be configured)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
scripts/deps.sh clang
clang=${QEL_CLANG:-$(command -v clang++-14 || command -v clang++)}
python3 - "$build/compile_commands.json" "$clang" "$(nproc)" <<'PY'
import concurrent.futures, json, shlex, subprocess, sys

database, clang, jobs = sys.argv[1], sys.argv[2], int(sys.argv[3])
# GCC's own switches that clang does not know; everything else is passed as the build has it.
gcc_only = ("-Wno-restrict", "-fno-sanitize-recover=undefined")


def command(entry):
    words = shlex.split(entry["command"])
    out, skip = [clang, "-fsyntax-only", "-Werror", "-Wno-unknown-warning-option"], False
    for word in words[1:]:
        if skip:
            skip = False
        elif word in ("-o", "-c"):
            skip = word == "-o"
        elif not word.startswith(gcc_only):
            out.append(word)
    return out, entry["directory"], entry["file"]


def check(entry):
    args, folder, source = command(entry)
    run = subprocess.run(args, cwd=folder, capture_output=True, text=True)
    return source, run.returncode, run.stderr


entries = json.load(open(database))
failed = 0
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for source, code, errors in pool.map(check, entries):
        if code != 0 or errors:
            failed += 1
            print(errors, end="", file=sys.stderr)
print(f"clang read {len(entries)} sources: {failed} with errors or warnings")
sys.exit(1 if failed else 0)
PY
