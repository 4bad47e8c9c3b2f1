#!/usr/bin/env python3
"""Checks that each mode of scripts/deps.sh installs the package of every system header that
the sources it builds include.

For each mode (libs, host, tests, desktop; bench where its packages are installed), the
sources that mode builds are followed through their includes inside the tree; every
angle-bracket include of any of them that the compiler finds outside the tree (its own
search path, the folders pkg-config gives for the mode's libraries) is looked up in the
package manager (dpkg -S), and its package must be one the mode installs: one of its list
or, as apt installs them with --no-install-recommends, one that they depend on (Depends and
Pre-Depends, recursively, any installed alternative or provider of a virtual package).
What it checks is the lists, not the machine: a machine that has every package fails the
same. A header that is not found at all fails too (its package is not installed here: run
scripts/deps.sh for the mode first).

Which sources each mode builds (CMakeLists.txt):
  libs     the libraries without the desktop host and the resource generator they build with
  host     libs, the desktop host and the examples (./run.sh)
  tests    libs, the examples, the tests without the desktop's and the fuzz harnesses' replays
  desktop  all of these, the desktop host and its tests
  bench    desktop and the benchmarks

Usage: scripts/header_packages.py [--root DIR] [--deps FILE] [MODE...]
"""

import argparse
import os
import re
import subprocess
import sys
from pathlib import Path

LIBRARY_DIRS = ["platform", "qelcore", "qelnumerics", "qelcontrols", "qelmolecules"]
SOURCE_SUFFIXES = {".cpp", ".cc", ".c", ".h", ".hpp", ".in"}
# pkg-config modules whose include folders the build passes, by mode.
MODULES = {
    "libs": ["freetype2", "fontconfig", "libpng"],
    "host": ["sdl2", "x11", "wayland-client"],
    "tests": [],
    "desktop": ["xtst"],
    "bench": ["eigen3", "gsl", "openblas", "openbabel-3", "fftw3"],
}
EXTRA_DIRS = {"bench": ["/usr/include/rdkit"]}  # bench/CMakeLists.txt: PATH_SUFFIXES rdkit
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
DESKTOP_TEST = re.compile(r"(^|_)desktop_")


def fail(message):
    print(f"header_packages: {message}", file=sys.stderr)
    sys.exit(2)


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def mode_packages(deps, mode):
    out = run(["bash", "-c", 'source "$1" && packages_for "$2"', "_", str(deps), mode])
    if out.returncode != 0:
        fail(f"{deps} gives no packages for {mode}: {out.stderr.strip()}")
    return sorted(set(out.stdout.split()))


def sources(root, mode):
    """The files that the build of a mode compiles, as paths relative to root."""

    def glob(folder, pattern, recursive=True):
        base = root / folder
        found = base.rglob(pattern) if recursive else base.glob(pattern)
        return [p for p in found if p.is_file()]

    files = []
    for folder in LIBRARY_DIRS:
        files += glob(folder, "*.cpp")
    files += glob("tools/resgen", "*.cpp")  # cmake/QelResources.cmake builds it
    if mode in ("host", "tests", "desktop", "bench"):
        files += glob("examples", "*.cpp", recursive=False)
    if mode in ("host", "desktop", "bench"):
        files += glob("qelhost", "*.cpp")
    if mode in ("tests", "desktop", "bench"):
        for folder in LIBRARY_DIRS:
            for src in glob(f"tests/{folder}", "*.cpp", recursive=False):
                if mode != "tests" or not DESKTOP_TEST.search(src.stem):
                    files.append(src)
        files += glob("fuzz", "*.cpp", recursive=False)
    if mode in ("desktop", "bench"):
        files.append(root / "tests/platform/programs/desktop_program.cpp")
    if mode == "bench":
        files += glob("bench", "*.cpp")
    return files


COMPILER_DIRS = []


def search_path(mode):
    """The folders the compiler searches for <...>, outside the tree, in its order."""
    if not COMPILER_DIRS:
        COMPILER_DIRS.extend(compiler_dirs())
    dirs = COMPILER_DIRS
    extra = []
    order = ["libs", "host", "tests", "desktop", "bench"]
    wanted = {
        "libs": ["libs"],
        "host": ["libs", "host"],
        "tests": ["libs", "tests"],
        "desktop": ["libs", "host", "tests", "desktop"],
        "bench": order,
    }[mode]
    for part in wanted:
        for module in MODULES[part]:
            flags = run(["pkg-config", "--cflags-only-I", module])
            if flags.returncode == 0:
                extra += [f[2:] for f in flags.stdout.split() if f.startswith("-I")]
        extra += EXTRA_DIRS.get(part, [])
    seen, result = set(), []
    for d in extra + dirs:
        if d not in seen and os.path.isdir(d):
            seen.add(d)
            result.append(d)
    return result


def compiler_dirs():
    out = run(["g++", "-xc++", "-std=c++20", "-E", "-v", "-"], input="")
    dirs, inside = [], False
    for line in out.stderr.splitlines():
        if line.startswith("#include <...> search starts here"):
            inside = True
        elif line.startswith("End of search list"):
            break
        elif inside:
            dirs.append(line.strip())
    if not dirs:
        fail("g++ gives no include search path")
    return dirs


def includes_of(path, cache):
    if path not in cache:
        try:
            text = path.read_text(errors="replace")
        except OSError:
            text = ""
        cache[path] = INCLUDE.findall(text)
    return cache[path]


def in_tree(root, including, kind, name):
    """The file of the tree that an include names, or None."""
    candidates = []
    if kind == '"':
        candidates.append(including.parent / name)
    candidates.append(root / name)
    # Written by the configuration from a template (qelcore/qel_version.h).
    candidates.append(root / (name + ".in"))
    for c in candidates:
        if c.is_file():
            return c
    return None


def system_includes(root, mode, cache):
    """{header name: [including files]} for the <...> includes that the tree does not hold."""
    pending = list(sources(root, mode))
    seen = set()
    outside = {}
    while pending:
        f = pending.pop()
        if f in seen:
            continue
        seen.add(f)
        for kind, name in includes_of(f, cache):
            key = (f.parent if kind == '"' else None, name)
            if key not in cache:
                cache[key] = in_tree(root, f, kind, name)
            own = cache[key]
            if own is not None:
                pending.append(own)
            elif kind == "<":
                outside.setdefault(name, []).append(str(f.relative_to(root)))
    return outside, len(seen)


def installed_graph():
    """Installed packages: {name: [[alternative, ...], ...]} and {virtual name: {providers}}."""
    out = run(["dpkg-query", "-W", "-f", "${db:Status-Abbrev}\t${Package}\t${Provides}\t${Depends}\t${Pre-Depends}\n"])
    if out.returncode != 0:
        fail(f"dpkg-query failed: {out.stderr.strip()}")

    def names(field):
        return [re.sub(r"[\s(:].*", "", alt.strip()) for alt in field.split("|") if alt.strip()]

    depends, provides = {}, {}
    for line in out.stdout.splitlines():
        status, package, provided, *deps = line.split("\t")
        if not status.startswith("ii"):
            continue
        groups = []
        for field in deps:
            for group in field.split(","):
                alternatives = names(group)
                if alternatives:
                    groups.append(alternatives)
        depends[package] = groups
        for virtual in names(provided.replace(",", "|")):
            provides.setdefault(virtual, set()).add(package)
    return depends, provides


def closure(listed, depends, provides):
    """The installed packages that installing the listed ones brings (Depends, Pre-Depends)."""
    accepted, pending = set(), list(listed)
    while pending:
        p = pending.pop()
        if p in accepted:
            continue
        accepted.add(p)
        for group in depends.get(p, []):
            for alternative in group:
                if alternative in depends:
                    pending.append(alternative)
                pending.extend(provides.get(alternative, ()))
    return accepted


def owners(paths):
    """{path: {package, ...}} from dpkg -S; a path no package holds is left out."""
    result = {}
    if not paths:
        return result
    out = run(["dpkg", "-S", *sorted(paths)])
    for line in out.stdout.splitlines():
        if line.startswith("diversion ") or ": " not in line:
            continue
        packages, path = line.split(": ", 1)
        if path in paths:
            result.setdefault(path, set()).update(p.strip().split(":")[0] for p in packages.split(","))
    return result


def resolve(name, dirs):
    for d in dirs:
        candidate = os.path.join(d, name)
        if os.path.isfile(candidate):
            return os.path.normpath(candidate)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=Path(__file__).resolve().parent.parent, type=Path)
    parser.add_argument("--deps", type=Path, help="the deps.sh whose lists are checked (the tree's)")
    parser.add_argument("modes", nargs="*")
    args = parser.parse_args()
    root = args.root.resolve()
    deps = args.deps or root / "scripts/deps.sh"
    modes = args.modes or ["libs", "host", "tests", "desktop", "bench"]
    depends, provides = installed_graph()
    cache = {}
    problems = 0
    checked = []  # (mode, accepted packages, {header: including files}, files, {header: path})
    for mode in modes:
        listed = mode_packages(deps, mode)
        missing = [p for p in listed if p not in depends]
        if missing:
            if not args.modes and mode == "bench":
                print(f"header_packages: bench skipped: its packages are not installed here ({' '.join(missing)}; "
                      "scripts/deps.sh bench installs them)")
                continue
            print(f"header_packages: {mode}: its packages are not installed here: {' '.join(missing)} "
                  f"(scripts/deps.sh {mode})", file=sys.stderr)
            problems += 1
            continue
        headers, files = system_includes(root, mode, cache)
        dirs = search_path(mode)
        found = {name: resolve(name, dirs) for name in headers}
        checked.append((mode, closure(listed, depends, provides), headers, files, found))
    # One question to the package manager for every mode's headers: it reads its whole file list.
    owned = owners({p for *_, found in checked for p in found.values() if p})
    for mode, accepted, headers, files, found in checked:
        wrong = []
        for name in sorted(headers):
            path = found[name]
            where = ", ".join(sorted(headers[name])[:3]) + (" ..." if len(headers[name]) > 3 else "")
            if path is None:
                wrong.append(f"<{name}> is found nowhere here (included by {where})")
            elif path not in owned:
                wrong.append(f"<{name}> ({path}) belongs to no package (included by {where})")
            elif not owned[path] & accepted:
                wrong.append(f"<{name}> ({path}) comes with {', '.join(sorted(owned[path]))}, which {mode} does "
                             f"not install (included by {where})")
        packages = sorted({min(owned[p]) for p in found.values() if p in owned})
        if wrong:
            problems += len(wrong)
            print(f"header_packages: {mode}: {len(wrong)} of {len(headers)} system headers are not installed by "
                  f"scripts/deps.sh {mode}:", file=sys.stderr)
            for w in wrong:
                print(f"  {w}", file=sys.stderr)
        else:
            print(f"header_packages: {mode}: {len(headers)} system headers of {files} files, from {len(packages)} "
                  f"packages that it installs ({' '.join(packages)})")
    if problems:
        sys.exit(1)


if __name__ == "__main__":
    main()
