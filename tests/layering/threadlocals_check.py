#!/usr/bin/env python3
"""No module has a thread_local object whose type has a destructor.

The compiler's thread-local storage is emulated: at a thread's end it frees
the blocks of the thread's thread_local objects before the C++ runtime runs
their destructors, so such a destructor works on freed memory (a
thread_local std::vector frees whatever the heap wrote there).  Under Wine
a fault there, inside the loader's end of the thread, leaves the threads
library's key lock taken and the process hangs in its exit.  Such objects
are registered with __cxa_thread_atexit; common/threadobject.h is the
replacement.

This check reads the built objects: every member of the static libraries
that refers to __cxa_thread_atexit, and every program or library that links
it in (its own code or a static library's), is named.

Usage: threadlocals_check.py LIB_DIR BIN_DIR [NM]
Exits 1 when there is any.
"""
import os
import subprocess
import sys

SYMBOL = "__cxa_thread_atexit"


def symbols(nm, path):
    """[(member, kind, name)] of the file; member is None outside archives."""
    out = subprocess.run([nm, "-A", path], capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        # "path[:member]: [value] kind name"
        where, _, rest = line.rpartition(": ")
        if not where:
            where, _, rest = line.partition(":")
        words = rest.split()
        if len(words) < 2:
            continue
        member = where[len(path) + 1:] if where.startswith(path + ":") else None
        found.append((member, words[-2], words[-1]))
    return found


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    lib_dir, bin_dir = argv[1], argv[2]
    nm = argv[3] if len(argv) > 3 else "x86_64-w64-mingw32-nm"
    faults = []
    checked = 0
    for name in sorted(os.listdir(lib_dir)):
        # Import libraries of DLLs hold no code.
        if not name.endswith(".a") or name.endswith(".dll.a"):
            continue
        checked += 1
        for member, kind, symbol in symbols(nm, os.path.join(lib_dir, name)):
            if symbol == SYMBOL and kind == "U":
                faults.append(f"{name}({member}): a thread_local object with a destructor")
    for name in sorted(os.listdir(bin_dir)):
        if not name.lower().endswith((".exe", ".dll")):
            continue
        checked += 1
        for _, kind, symbol in symbols(nm, os.path.join(bin_dir, name)):
            if symbol == SYMBOL and kind in ("T", "t", "U"):
                faults.append(f"{name}: links {SYMBOL} (a thread_local object with a destructor)")
                break
    if not checked:
        print(f"threadlocals_check: no libraries or programs in {lib_dir} and {bin_dir}")
        return 1
    for f in faults:
        print(f)
    print(f"{len(faults)} thread_local objects with destructors in {checked} files")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
