#!/usr/bin/env python3
"""Every table of the view services is written once and filled by member name.

Reads the tables of app/include/talun/viewservices.h.  Each table is made
from its list of services:

    #define TALUN_FRAME_SERVICES(S)   S(Member, EntryPoint, ...) rows
    typedef struct FRAMESERVICES {
        TALUN_FRAME_SERVICES(TALUN_SERVICE_MEMBER)
    } FRAMESERVICES;

A table whose members are written out by hand in the struct is reported:
its services would be written again for the entry points and the answers
without a window.  Every initializer of a table in app/ and tests/
(`XSERVICES name = { ... }` or `XSERVICES name{ ... }`) must name each
entry's member (`.SetRecordPath = ...`): an entry filled by position is
reported with its file and line, since two neighbours of one type could
change places there and still compile.  (The compiler itself refuses
designators out of the members' order and names that are no member.)

Usage: servicetables.py [REPO] [--except TABLE ...]
Exit status 1 when an entry is filled by position or a table is written by
hand, 2 when the header has no tables (the check would have nothing to
check).
"""
import os
import re
import sys

COMMENT = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)


def blank_comments(text):
    # Keeps every offset and line where it was.
    return COMMENT.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def tables_of(header):
    """{table name: (line, struct body)} of each typedef struct XSERVICES."""
    text = blank_comments(header)
    return {m.group(1): (text.count("\n", 0, m.start()) + 1, m.group(2))
            for m in re.finditer(r"typedef struct (\w+SERVICES) \{(.*?)\} \1;", text, re.S)}


def lists_of(header):
    """Names of the services lists (#define TALUN_..._SERVICES(S...))."""
    return set(re.findall(r"^[ \t]*#[ \t]*define[ \t]+(TALUN_\w+_SERVICES)\(", blank_comments(header), re.M))


def from_list(body, lists):
    """The list a struct body is made from, or None when its members are
    written out."""
    m = re.fullmatch(r"\s*(\w+)\s*\([^()]*\)\s*", body)
    return m.group(1) if m and m.group(1) in lists else None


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


def check(repo, excepted=()):
    """(report lines, tables checked, entries checked, problems found); None
    when the header has no tables."""
    header_path = os.path.join(repo, "app", "include", "talun", "viewservices.h")
    with open(header_path, encoding="utf-8", errors="replace") as f:
        header = f.read()
    tables = {n: t for n, t in tables_of(header).items() if n not in set(excepted)}
    if not tables:
        return None
    lists = lists_of(header)
    report, problems = [], 0
    for name, (line, body) in sorted(tables.items(), key=lambda t: t[1][0]):
        if not from_list(body, lists):
            report.append("%s:%d: %s is written by hand: write its services as rows of a "
                          "TALUN_..._SERVICES list and make the struct from it" %
                          (os.path.relpath(header_path, repo), line, name))
            problems += 1
    start = re.compile(r"\b(" + "|".join(sorted(tables)) + r")\s+\w+\s*=?\s*\{")
    checked = 0
    for top in ("app", "tests"):
        for base, _, files in os.walk(os.path.join(repo, top)):
            for name in sorted(files):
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
                            report.append("%s:%d: %s entry filled by position" %
                                          (os.path.relpath(path, repo), line, m.group(1)))
                            problems += 1
    return report, len(tables), checked, problems


def main(argv):
    args = argv[1:]
    excepted = []
    if "--except" in args:
        at = args.index("--except")
        excepted = args[at + 1:]
        args = args[:at]
    repo = args[0] if args else os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    result = check(repo, excepted)
    if result is None:
        print("servicetables: no tables found in talun/viewservices.h")
        return 2
    report, tables, checked, problems = result
    for r in report:
        print(r)
    print("servicetables: %d tables, %d entries checked, %d problems" % (tables, checked, problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
