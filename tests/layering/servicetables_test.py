#!/usr/bin/env python3
"""The check of the service tables finds what it is for: in a small tree of
its own, a table made from its list passes, a table whose members are
written by hand is reported, and an initializer entry filled by position
is reported at its line while the entries that name their member pass."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import servicetables  # noqa: E402

HEADER = r"""
/* A list and the table made from it. */
#define TALUN_DEMO_SERVICES(S)                                   \
    /* a comment between rows */                                 \
    S(First, Demo_First, void, (LPCSTR path), (path), {})        \
    S(Second, Demo_Second, void, (LPCSTR path), (path), {})
typedef struct DEMOSERVICES {
    TALUN_DEMO_SERVICES(TALUN_SERVICE_MEMBER)
} DEMOSERVICES;
typedef struct HANDSERVICES {
    void (*Only)(void);
} HANDSERVICES;
"""

FILLER = """// a table filled by name, and one with an entry by position
static const DEMOSERVICES kByName = {
    .First = first,
    .Second = [](LPCSTR) { /* , */ },
};
static const DEMOSERVICES kMixed = {
    .First = first,
    second,
};
static const HANDSERVICES kHand{.Only = only};
"""


def main():
    with tempfile.TemporaryDirectory() as repo:
        os.makedirs(os.path.join(repo, "app", "include", "talun"))
        os.makedirs(os.path.join(repo, "tests"))
        with open(os.path.join(repo, "app", "include", "talun", "viewservices.h"), "w") as f:
            f.write(HEADER)
        with open(os.path.join(repo, "app", "filler.cpp"), "w") as f:
            f.write(FILLER)
        report, tables, checked, problems = servicetables.check(repo)
        expected = [
            "app/include/talun/viewservices.h:10: HANDSERVICES is written by hand",
            "app/filler.cpp:8: DEMOSERVICES entry filled by position",
        ]
        failures = []
        if tables != 2:
            failures.append("tables found: %d, expected 2" % tables)
        if checked != 5:
            failures.append("entries checked: %d, expected 5" % checked)
        if problems != len(expected):
            failures.append("problems: %d, expected %d" % (problems, len(expected)))
        for e in expected:
            if not any(r.startswith(e) for r in report):
                failures.append("not reported: " + e)
        if any("DEMOSERVICES is written by hand" in r for r in report):
            failures.append("the table made from its list was reported as written by hand")
        # The tables excepted from the check are neither read nor reported.
        report, tables, checked, problems = servicetables.check(repo, ["HANDSERVICES"])
        if tables != 1 or problems != 1:
            failures.append("with HANDSERVICES excepted: %d tables, %d problems" % (tables, problems))
        for f in failures:
            print("servicetables_test: " + f)
        print("servicetables_test: %s" % ("failed" if failures else "passed"))
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
