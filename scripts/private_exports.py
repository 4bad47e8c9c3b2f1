#!/usr/bin/env python3
"""Names the private members that a library's shipped symbol list exports.

A member that a class declares private is the library's own business: only code inside the
library calls it, unless an inline function of an installed header does (then a user's program
calls it, and it must be exported). Such a member in the shipped list of exports is a step of
the library's that leaked into its interface; it is marked QEL_HIDDEN, or moved out of the
class into an unnamed namespace, instead.

Virtual members are left alone (a vtable may be emitted where a user's program sees it), and so
are constructors, destructors and operators.

Usage: private_exports.py <installed include folder> <symbol list> [<symbol list> ...]
Prints one line per private member exported and exits 1 if there is any.
"""
import os
import re
import sys

TOKEN = re.compile(r"[A-Za-z_]\w*|::|[{}();:<>,~=]|\S")


def strip(text):
    """The text without comments, string and character literals, or preprocessor lines."""
    text = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r'R"(\w*)\(.*?\)\1"', '""', text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"|\'(\\.|[^\'\\\n])*\'', '""', text)
    return re.sub(r"^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", " ", text, flags=re.M)


class Scan:
    """Private member functions (qualified class name, member) and the names inline code uses."""

    def __init__(self):
        self.private = {}  # (class, member) -> header
        self.used = set()

    def header(self, path, text):
        tokens = TOKEN.findall(strip(text))
        # Each scope: (kind, name, access); kind is namespace, class or block.
        scopes = []
        statement = []
        i = 0
        while i < len(tokens):
            t = tokens[i]
            inside_block = any(s[0] == "block" for s in scopes)
            if inside_block:
                if re.match(r"[A-Za-z_]", t):
                    self.used.add(t)
                if t == "{":
                    scopes.append(("block", "", ""))
                elif t == "}":
                    scopes.pop()
                    statement = []
                i += 1
                continue
            if t in ("public", "protected", "private") and i + 1 < len(tokens) and tokens[i + 1] == ":" \
                    and scopes and scopes[-1][0] == "class":
                kind, name, _ = scopes[-1]
                scopes[-1] = (kind, name, t)
                statement = []
                i += 2
                continue
            if t == "{":
                scopes.append(self.opened(statement, scopes))
                statement = []
            elif t == "}":
                if scopes:
                    scopes.pop()
                statement = []
            elif t == ";":
                self.declared(statement, scopes, path)
                statement = []
            elif not t.startswith("QEL_"):  # the export marks are macros without a semicolon
                statement.append(t)
            i += 1

    @staticmethod
    def opened(statement, scopes):
        if statement and statement[0] == "namespace":
            names = [t for t in statement[1:] if t != "::"]
            return ("namespace", "::".join(names), "")
        if "(" not in statement and "=" not in statement:
            for key in ("class", "struct", "union"):
                if key in statement:
                    at = statement.index(key)
                    rest = [t for t in statement[at + 1:] if t not in ("final",) and not t.startswith("QEL_")]
                    if rest and re.match(r"[A-Za-z_]", rest[0]):
                        return ("class", rest[0], "private" if key == "class" else "public")
        return ("block", "", "")

    def declared(self, statement, scopes, path):
        if not scopes or scopes[-1][0] != "class" or scopes[-1][2] != "private":
            return
        if "(" not in statement or any(t in ("virtual", "override", "friend", "operator", "~", "typedef", "using")
                                       for t in statement):
            return
        at = statement.index("(")
        if at == 0 or not re.match(r"[A-Za-z_]", statement[at - 1]):
            return
        member = statement[at - 1]
        if member == scopes[-1][1] or member.startswith("QEL_"):
            return
        self.private[(self.qualified(scopes), member)] = path

    @staticmethod
    def qualified(scopes):
        return "::".join(s[1] for s in scopes if s[0] in ("namespace", "class") and s[1])


def symbol_name(line):
    """`a::B::f(int) const` -> ('a::B', 'f'); None for what is not a member function."""
    depth = 0
    for at, c in enumerate(line):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0:
            name = line[:at]
            if "::" not in name:
                return None
            owner, member = name.rsplit("::", 1)
            return owner, member
    return None


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    include, lists = sys.argv[1], sys.argv[2:]
    scan = Scan()
    for root, _, files in os.walk(include):
        for name in sorted(files):
            if name.endswith(".h"):
                path = os.path.join(root, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    scan.header(os.path.relpath(path, include), f.read())
    leaked = []
    for symbols in lists:
        with open(symbols, encoding="utf-8") as f:
            for line in f:
                named = symbol_name(line.strip())
                if named and named in scan.private and named[1] not in scan.used:
                    leaked.append(f"{os.path.basename(symbols)}: {line.strip()} (private in {scan.private[named]})")
    for line in leaked:
        print(line)
    return 1 if leaked else 0


if __name__ == "__main__":
    sys.exit(main())
