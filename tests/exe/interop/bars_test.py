"""talun.exe's toolbar and status bar, judged from outside the program.

The script saves a main toolbar layout of five buttons as binary setting
300 (32-bit little-endian master-table indices: Open, Save, a separator,
Play, Stop) with the registry tool; the Windows half starts the program,
finds that layout on the toolbar in the frame's band and the status bar
along the frame's bottom, closes the toolbar from the View menu with the
keyboard and closes the program.  The setting is then still the five
entries, byte for byte: closing a toolbar never rewrites its layout."""
import os
import struct

import talun_interop as t

KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"
LAYOUT = [2, 3, 0, 21, 23]


def main():
    wine = os.environ.get("TALUN_WINE", "wine")
    out = t.scratch_dir("bars")
    data = struct.pack("<5i", *LAYOUT)
    t.tool(wine, "reg", "add", KEY, "/v", "B300", "/t", "REG_BINARY", "/d", data.hex(), "/f")
    try:
        t.run_windows("DISABLED_ProgramBars.*", out)
        values = t.reg_values(KEY)
        t.check("B300" in values, "setting 300 is kept")
        if "B300" in values:
            kind, text = values["B300"]
            t.check(kind == "REG_BINARY", "B300 is %s" % kind)
            t.check(list(struct.unpack("<5i", bytes.fromhex(text))) == LAYOUT if len(text) == 40 else False,
                    "B300 holds the five entries: %s" % text)
    finally:
        t.tool(wine, "reg", "delete", KEY, "/v", "B300", "/f", check=False)
    t.finish()


main()
