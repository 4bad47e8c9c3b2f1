#!/usr/bin/env python3
"""Finds private headers included outside the folder they belong to.

A header in `<folder>/internal/` belongs to `<folder>`: only the sources and headers under
`<folder>` include it. An exception is named, with its reason, in the page's table whose rows
read "| `private header` | `including file` | reason |"; a pair the table names that the tree
no longer has is reported too, so that the table stays true.

Usage: git ls-files ... | private_includes.py <page>   (run at the tree's root)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]*/internal/[^">]*)[">]', re.M)
ROW = re.compile(r"^\s*\|\s*`([^`]+/internal/[^`]+)`\s*\|\s*`([^`]+)`\s*\|")


def crossings(files):
    found = set()
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for header in INCLUDE.findall(text):
            if not header.startswith(("platform/", "qel")):
                header = os.path.normpath(os.path.join(os.path.dirname(path), header))
            owner = header.split("/internal/")[0]
            if not path.startswith(owner + "/"):
                found.add((header, path))
    return found


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        named = {m.groups() for m in map(ROW.match, f) if m}
    found = crossings(line.strip() for line in sys.stdin if line.strip())
    status = 0
    for header, path in sorted(found - named):
        print(f"{path} includes {header}, private to another folder: route it through a header of "
              f"its own folder, or name the pair with its reason in {sys.argv[1]}")
        status = 1
    for header, path in sorted(named - found):
        print(f"{sys.argv[1]} names {path} including {header}, which it no longer does")
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
