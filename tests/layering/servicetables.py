#!/usr/bin/env python3
"""Every table of the view services is filled by member name.

Reads the tables of app/include/talun/viewservices.h (typedef struct
XSERVICES { ... } XSERVICES;) and every initializer of one of them in app/
and tests/ (`XSERVICES name = { ... }` or `XSERVICES name{ ... }`): each
entry must start with its member's designator (`.SetRecordPath = ...`).
An entry filled by position is reported with its file and line, since two
neighbours of one type could change places there and still compile.
(The compiler itself refuses designators out of the members' order and
names that are no member.)

Usage: servicetables.py [REPO] [--except TABLE ...]
Exit status 1 when an entry is filled by position, 2 when the header has
no tables (the check would have nothing to check).
"""
import os
import re
import sys

COMMENT = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)


def blank_comments(text):
    # Keeps every offset and line where it was.
    return COMMENT.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def tables_of(header):
    return set(re.findall(r"typedef struct (\w+SERVICES) \{.*?\} \1;", blank_comments(header), re.S))


def entries(text, brace):
    """Offsets of the first character of each top-level entry of the
    braced list that opens at text[brace]."""
    depth, i, start, found = 0, brace + 1, brace + 1, []
    while i < len(text):
        c = text[i]
        if c in "\"'":
            j = i + 1
            while j < len(text) and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                found.append(start)
                break
            depth -= 1
        elif c == "," and depth == 0:
            found.append(start)
            start = i + 1
        i += 1
    firsts = []
    for s in found:
        while s < len(text) and text[s].isspace():
            s += 1
        if s < len(text) and text[s] not in ",}":
            firsts.append(s)
    return firsts


def main(argv):
    args = argv[1:]
    excepted = set()
    if "--except" in args:
        at = args.index("--except")
        excepted = set(args[at + 1:])
        args = args[:at]
    repo = args[0] if args else os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    with open(os.path.join(repo, "app", "include", "talun", "viewservices.h"), encoding="utf-8", errors="replace") as f:
        names = tables_of(f.read()) - excepted
    if not names:
        print("servicetables: no tables found in talun/viewservices.h")
        return 2
    start = re.compile(r"\b(" + "|".join(sorted(names)) + r")\s+\w+\s*=?\s*\{")
    positional, checked = [], 0
    for top in ("app", "tests"):
        for base, _, files in os.walk(os.path.join(repo, top)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(base, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = blank_comments(f.read())
                for m in start.finditer(text):
                    for at in entries(text, m.end() - 1):
                        checked += 1
                        if text[at] != ".":
                            line = text.count("\n", 0, at) + 1
                            positional.append("%s:%d: %s entry filled by position" %
                                              (os.path.relpath(path, repo), line, m.group(1)))
    for p in positional:
        print(p)
    print("servicetables: %d entries of %d tables checked, %d filled by position" %
          (checked, len(names), len(positional)))
    return 1 if positional else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
