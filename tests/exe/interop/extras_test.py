"""talun.exe's splash, tip of the day, About box and What's This?, as a
user meets them, judged from outside the program.

The script asks for the splash and the tip at start-up with tip 10040 (the
registry tool writes settings 10000, 10060, 10240 and 10239); the Windows
half starts talun.exe, sees the splash and then the tip, clicks Next Tip,
clears the start-up box, closes the tip, opens and closes the About box
and switches What's This? on and off, then closes the program.  The
registry then holds 10042 as the next tip (10041 was the last one shown)
and 0 for the start-up box; the settings of a quiet start are put back."""
import os

import talun_interop as t

KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"


def dword(values, name):
    kind, text = values.get(name, (None, None))
    if kind != "REG_DWORD":
        return None
    return int(text, 16)


def main():
    wine = os.environ.get("TALUN_WINE", "wine")
    out = t.scratch_dir("extras")
    t.tool(wine, "reg", "delete", KEY, "/v", "B300", "/f", check=False)
    for name, value in (("10000", 100), ("10060", 0), ("10240", 1), ("10239", 10040), ("10059", 3000)):
        t.tool(wine, "reg", "add", KEY, "/v", name, "/t", "REG_DWORD", "/d", str(value), "/f")
    try:
        t.run_windows("DISABLED_ProgramExtras.*", out)
        values = t.reg_values(KEY)
        t.check(dword(values, "10239") == 10042, "the next tip is %s" % (dword(values, "10239"),))
        t.check(dword(values, "10240") == 0, "the start-up box is %s" % (dword(values, "10240"),))
        shots = os.path.join(os.environ["TALUN_BUILD_DIR"], "screenshots")
        for name in ("program_tipofday", "program_aboutbox"):
            t.check(os.path.exists(os.path.join(shots, name + ".png")), "the picture %s" % name)
    finally:
        t.tool(wine, "reg", "add", KEY, "/v", "10240", "/t", "REG_DWORD", "/d", "0", "/f")
        t.tool(wine, "reg", "add", KEY, "/v", "10060", "/t", "REG_DWORD", "/d", "1", "/f")
    t.finish()


main()
