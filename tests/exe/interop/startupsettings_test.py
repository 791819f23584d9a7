"""talun.exe reads its settings at start-up without a registry call for
every setting it does not store, judged from Wine's registry trace.

A batch start (/NOWINDOW /EXIT) runs with WINEDEBUG=+reg; every query or
delete of a value whose name is a settings store name (a number, or S, B
or Z and a number) is counted.  The preferences record alone has about
270 rows and the kernel's settings some 60 more, most of them not stored:
read one call at a time, with an existence probe before each read, they
make several hundred calls.  The count may grow with what the store holds
(a stored value is probed and read), so the bound is twice the values the
program's settings keys hold after the run, plus a fixed allowance for
the settings read one at a time later in the start-up."""
import os
import re
import shutil

import talun_interop as t

KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"
ALLOWANCE = 120
NAME = re.compile(r'trace:reg:Nt(Query|Delete)ValueKey \([^,]*,L"[SBZ]?\d+"')


def stored_values():
    """The values under the program's settings key and its sub-keys."""
    text, _ = t.tool(os.environ.get("TALUN_WINE", "wine"), "reg", "query", KEY, "/s", check=False)
    return sum(1 for line in text.splitlines() if re.match(r"\s+\S+\s+REG_\w+", line))


def main():
    out = t.scratch_dir("startupsettings")
    os.environ["WINEDEBUG"] = "+reg"
    try:
        code, text = t.run_program(["/NOWINDOW", "/EXIT"], out)
    finally:
        os.environ["WINEDEBUG"] = "-all"
    t.check(code == 0, "the batch start ends with 0 (%d)" % code)
    calls = sum(1 for line in text.splitlines() if NAME.search(line))
    stored = stored_values()
    t.check(stored > 0, "the run left its settings in the registry (%d values)" % stored)
    bound = 2 * stored + ALLOWANCE
    t.check(0 < calls <= bound, "%d registry calls name settings; at most %d (2 x %d stored + %d)" %
            (calls, bound, stored, ALLOWANCE))
    print("settings calls %d, stored values %d" % (calls, stored))
    shutil.rmtree(out, ignore_errors=True)
    t.finish()


main()
