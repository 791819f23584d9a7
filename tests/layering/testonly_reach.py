#!/usr/bin/env python3
"""Functions the program's headers declare that only the tests call.

Reads the declarations of app/include/talun/*.h (C-style functions named
Area_Name) and counts, for each, the places in app/ outside those headers
that name it: the definition is one, so a name seen at most once in app/
that tests/ names is reach the program itself has no use for (test-only);
one that tests/ does not name either is dead.  Comments are left out of
the counts.

Usage: testonly_reach.py [--dead] [--check] [REPO]   (default: the
repository this file is in)
Prints the test-only names by header, then the count; --dead lists the
dead ones instead; --check ends with 1 when any is listed.
"""
import os
import re
import sys

DECL = re.compile(r"^\s*(?:extern\s+\"C\"\s+)?[A-Za-z_][\w\s\*&:<>,]*?[\s\*&]([A-Z][A-Za-z0-9]*_[A-Za-z0-9_]+)\s*\(", re.M)
SERVICE_ROW = re.compile(r"\bS\(\s*[A-Za-z_]\w*\s*,\s*([A-Z][A-Za-z0-9]*_[A-Za-z0-9_]+)\s*,")
COMMENT = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)


def sources(root, exts=(".cpp", ".h", ".c", ".rc")):
    for base, _, files in os.walk(root):
        for f in files:
            if f.endswith(exts):
                yield os.path.join(base, f)


def text_of(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return COMMENT.sub(" ", f.read())


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    dead_only = "--dead" in sys.argv
    repo = args[0] if args else os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    include = os.path.join(repo, "app", "include", "talun")
    declared = {}
    # Entry points that a service list's rows make (S(Member, Name, ...)):
    # the macro writes their definition, so app/ never spells it out and
    # its first use there is already a caller.
    generated = set()
    for h in sorted(os.listdir(include)):
        if not h.endswith(".h"):
            continue
        body = text_of(os.path.join(include, h))
        generated.update(SERVICE_ROW.findall(body))
        # Macros and typedefs of function pointers declare nothing callable.
        body = re.sub(r"^\s*#.*$", " ", body, flags=re.M)
        body = re.sub(r"typedef[^;]*;", " ", body)
        for m in DECL.finditer(body):
            declared.setdefault(m.group(1), h)
    word = re.compile(r"\b([A-Z][A-Za-z0-9]*_[A-Za-z0-9_]+)\b")

    def counts(root, skip=None):
        n = {}
        for p in sources(root):
            if skip and os.path.abspath(p).startswith(skip):
                continue
            for w in word.findall(text_of(p)):
                if w in declared:
                    n[w] = n.get(w, 0) + 1
        return n

    in_app = counts(os.path.join(repo, "app"), skip=os.path.abspath(include) + os.sep)
    in_tests = counts(os.path.join(repo, "tests"))
    by_header = {}
    for name, h in declared.items():
        program = in_app.get(name, 0) + (1 if name in generated else 0)
        tests = in_tests.get(name, 0)
        if program > 1:
            continue
        if dead_only and tests == 0:
            by_header.setdefault(h, []).append(name)
        elif not dead_only and tests > 0:
            by_header.setdefault(h, []).append(name)
    total = 0
    for h in sorted(by_header):
        names = sorted(by_header[h])
        total += len(names)
        print("%s: %s" % (h, " ".join(names)))
    print("%d %s" % (total, "dead" if dead_only else "test-only"))
    if "--check" in sys.argv and total:
        sys.exit(1)


if __name__ == "__main__":
    main()
