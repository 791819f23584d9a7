#!/usr/bin/env python3
"""The program's libraries call only what lies beneath them.

app/CMakeLists.txt states the layering: each talun_app_library() names the
libraries it links (LINKS).  Static libraries hide an upward call until the
final link of a program, so this check reads the built libraries instead:
every symbol a library leaves undefined must be defined in the library
itself, in one beneath it (the closure of its LINKS), or outside the
program's libraries (the modules, the system).  A symbol defined only in a
library that is not beneath it is an upward (or sideways) reference.

Usage: layering_check.py APP_CMAKELISTS LIB_DIR [NM]
Prints every reference that breaks the layering, and how many; exits 1
when there is any.
"""
import os
import re
import subprocess
import sys


def layering(cmakelists):
    """{library: set of the libraries it links directly}."""
    text = open(cmakelists).read()
    # Joined lines: a call may span several.
    links = {}
    for m in re.finditer(r"^\s*talun_app_library\(([^)]*)\)", text, re.M):
        words = m.group(1).split()
        name = words[0]
        deps = set()
        if "LINKS" in words:
            for w in words[words.index("LINKS") + 1:]:
                if w in ("GLOBS", "EXCLUDE"):
                    break
                deps.add(w)
        links[name] = deps
    return links


def closure(links, name):
    seen, todo = set(), list(links.get(name, ()))
    while todo:
        lib = todo.pop()
        if lib in seen:
            continue
        seen.add(lib)
        todo.extend(links.get(lib, ()))
    return seen


def symbols(nm, archive):
    """(defined, undefined) symbol sets of a static library; undefined maps a
    symbol to the members that use it."""
    out = subprocess.run([nm, "-A", archive], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         check=True, text=True).stdout
    defined, undefined = set(), {}
    for line in out.splitlines():
        # archive:member:    address type name   (undefined: no address)
        m = re.match(r"^[^:]+:([^:]+):\s*(?:[0-9a-fA-F]+\s+)?([A-Za-z])\s+(\S+)$", line)
        if not m:
            continue
        member, kind, sym = m.groups()
        if kind == "U":
            undefined.setdefault(sym, set()).add(member)
        elif kind.isupper() or kind in "uvw":
            defined.add(sym)
    return defined, undefined


def demangle(sym):
    try:
        return subprocess.run(["c++filt"], input=sym, stdout=subprocess.PIPE, text=True).stdout.strip()
    except OSError:
        return sym


def main():
    cmakelists, libdir = sys.argv[1], sys.argv[2]
    nm = sys.argv[3] if len(sys.argv) > 3 else "x86_64-w64-mingw32-nm"
    links = layering(cmakelists)
    if not links:
        print("no talun_app_library() found in " + cmakelists)
        return 1
    defs, undefs = {}, {}
    for name in links:
        archive = os.path.join(libdir, "lib%s.a" % name)
        if not os.path.exists(archive):
            print("missing library " + archive)
            return 1
        defs[name], undefs[name] = symbols(nm, archive)
    bad = []
    for name in sorted(links):
        allowed = closure(links, name) | {name}
        for sym, members in sorted(undefs[name].items()):
            if sym in defs[name]:
                continue
            owners = {lib for lib in links if sym in defs[lib]}
            if not owners or owners & allowed:
                continue
            bad.append((name, sorted(owners), sym, sorted(members)))
    for name, owners, sym, members in bad:
        print("%s calls %s (in %s) from %s" % (name, demangle(sym), ", ".join(owners), ", ".join(members)))
    print("%d reference%s against the layering of %s" % (len(bad), "" if len(bad) == 1 else "s",
                                                         os.path.relpath(cmakelists)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
