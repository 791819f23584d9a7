"""The frame's panes of talun.exe across runs, judged from outside the program.

A first start docks the Explorer and the Trimmer as two tabs of one docker
slot and the Mixer beside them; the Windows half floats Plug-Ins, clicks the
Trimmer's tab and closes the program.  The registry tool then shows setting
101 as exactly 448 bytes: seven 64-byte entries (command, dock flags,
position word, floating size, WINDOWPLACEMENT), which python's struct
decodes.  A second start shows the same layout.  A short and a damaged
setting 101 each give the layout of a first start, and the clean shut-down
writes a whole table again."""
import os
import struct

import talun_interop as t

KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"
ENTRY = struct.Struct("<IIIii" + "III" + "ii" + "ii" + "iiii")


def setting_101():
    values = t.reg_values(KEY)
    if "B101" not in values:
        return None
    kind, data = values["B101"]
    t.check(kind == "REG_BINARY", "B101 is %s" % kind)
    return bytes.fromhex(data)


def entries(data):
    out = []
    for i in range(7):
        f = ENTRY.unpack_from(data, 64 * i)
        out.append({"command": f[0], "dock": f[1], "position": f[2], "float": (f[3], f[4]),
                    "length": f[5], "show": f[7], "rect": f[12:16]})
    return out


def write_101(wine, data):
    t.tool(wine, "reg", "add", KEY, "/v", "B101", "/t", "REG_BINARY", "/d", data.hex(), "/f")


def main():
    wine = os.environ.get("TALUN_WINE", "wine")
    out = t.scratch_dir("panes")
    t.tool(wine, "reg", "delete", KEY, "/v", "B101", "/f", check=False)
    # The docker's height and the left margin as a first start has them.
    t.tool(wine, "reg", "add", KEY, "/v", "10087", "/t", "REG_DWORD", "/d", "310", "/f")

    t.run_windows("DISABLED_Program.PanesDockedFloatedAndTabbed", out)
    data = setting_101()
    t.check(data is not None and len(data) == 448,
            "setting 101 is %s bytes" % (None if data is None else len(data)))
    if data is not None and len(data) == 448:
        e = entries(data)
        commands = [x["command"] for x in e]
        t.check(commands == [0, 40411, 40412, 40413, 0, 40415, 0], "reopening commands %s" % commands)
        for pane in (1, 2, 3):
            t.check(e[pane]["dock"] & 3 == 3, "pane %d docked: flags 0x%x" % (pane, e[pane]["dock"]))
        t.check(e[5]["dock"] & 3 == 1, "Plug-Ins floats: flags 0x%x" % e[5]["dock"])
        slot = lambda p: (e[p]["position"] >> 8) & 0xF
        tab = lambda p: (e[p]["position"] >> 12) & 0xF
        t.check(slot(1) == slot(2) == 0, "Explorer and Trimmer share slot 0: %d %d" % (slot(1), slot(2)))
        t.check(e[1]["position"] & 0x10 and e[2]["position"] & 0x10, "both are stacked")
        t.check(e[2]["position"] & 0x20 and not e[1]["position"] & 0x20, "the Trimmer's tab is in front")
        t.check(sorted((tab(1), tab(2))) == [0, 1], "tabs %d and %d" % (tab(1), tab(2)))
        t.check(e[1]["float"][0] > 0 and e[1]["float"][1] > 0, "the Explorer's floating size %s" % (e[1]["float"],))
        t.check(slot(3) == 1 and not e[3]["position"] & 0x10, "the Mixer has slot 1 alone")
        left = struct.unpack("<h", struct.pack("<H", e[3]["position"] >> 16))[0]
        t.check(left == e[3]["rect"][0] and left > e[1]["rect"][2],
                "the Mixer's slot starts at %d, its window at %d" % (left, e[3]["rect"][0]))
        for pane in (1, 2, 3, 5):
            t.check(e[pane]["length"] == 44, "pane %d placement length %d" % (pane, e[pane]["length"]))
        r = e[5]["rect"]
        t.check(r[2] - r[0] == 360 and r[3] - r[1] == 260, "Plug-Ins' rectangle %s" % (r,))

    t.run_windows("DISABLED_Program.PanesComeBackAsTheyWereLeft", out)

    good = data if data is not None and len(data) == 448 else bytes(448)
    damaged = bytearray(good)
    struct.pack_into("<I", damaged, 64 * 5 + 20, 0x1234)  # a placement length no run writes
    for what, value in (("short", good[:100]), ("damaged", bytes(damaged))):
        write_101(wine, value)
        t.run_windows("DISABLED_Program.DefaultPaneLayout", out)
        after = setting_101()
        t.check(after is not None and len(after) == 448, "after a %s setting 101 the table is whole" % what)
        if after is not None and len(after) == 448:
            commands = [x["command"] for x in entries(after)]
            t.check(commands == [0, 40411, 40412, 40413, 0, 0, 0],
                    "after a %s setting the default panes are open: %s" % (what, commands))

    t.finish()


main()
