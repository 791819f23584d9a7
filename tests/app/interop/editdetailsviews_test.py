"""The Edit Details list's saved views as the system's registry tool shows them.

The Windows side saves the view "Mine" of the events in the program's
settings twice: through the Edit Details window (the name typed into its
view list, its Save button clicked: the first built-in view's fourteen
columns) and through the views' store with the File Path column hidden.
Each time the registry tool must show the name as S0 and its columns as
B0, 8 + 4n bytes: the sort column 1, ascending 1, then each shown column's
16-bit id and width, in order, without a hidden one.  Then a
broken view (a column the events lack) is written here as slot 1 and a good
one as slot 2; loading the broken one removes it: S1 and B1 hold the good
view, slot 2 is gone."""
import struct

import talun_interop as t

KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"
ALL = [(1, 64), (4, 96), (5, 96), (6, 96), (24, 144), (27, 192), (28, 96), (26, 192), (11, 64), (8, 40), (14, 40),
       (10, 56), (15, 80), (16, 96)]
SHOWN = [c for c in ALL if c[0] != 26]


def clear(wine):
    for n in range(14):
        for v in ("S%d" % n, "B%d" % n):
            t.tool(wine, "reg", "delete", KEY, "/v", v, "/f", check=False)


def main():
    import os
    wine = os.environ.get("TALUN_WINE", "wine")
    out = t.scratch_dir("editdetailsviews")
    clear(wine)
    for test, columns in (("DISABLED_EditDetailsWindowFiles.*", ALL), ("DISABLED_EditDetailsViewFiles.*", SHOWN)):
        t.run_windows(test, out)
        values = t.reg_values(KEY)
        t.check(values.get("S0") == ("REG_SZ", "Mine"), "S0 names the view (%s)" % (values.get("S0"),))
        kind, data = values.get("B0", ("", ""))
        t.check(kind == "REG_BINARY", "B0 is binary (%s)" % kind)
        raw = bytes.fromhex(data) if kind == "REG_BINARY" else b""
        t.check(len(raw) == 8 + 4 * len(columns), "B0 is 8 + 4 x %d bytes (%d)" % (len(columns), len(raw)))
        if len(raw) >= 8:
            sort, ascending = struct.unpack_from("<II", raw)
            pairs = [struct.unpack_from("<Hh", raw, 8 + 4 * i) for i in range((len(raw) - 8) // 4)]
            t.check((sort, ascending) == (1, 1), "sorted by the track, ascending (%d, %d)" % (sort, ascending))
            t.check(pairs == columns, "the shown columns in order: %s" % pairs)
        t.check("S1" not in values, "the same name keeps its slot")

    good = struct.pack("<II", 4, 1) + struct.pack("<HhHh", 4, 96, 1, 64)
    broken = struct.pack("<II", 0, 1) + struct.pack("<HhHh", 4, 96, 62, 192)
    for n, name, value in ((1, "Broken", broken), (2, "Good", good)):
        t.tool(wine, "reg", "add", KEY, "/v", "S%d" % n, "/t", "REG_SZ", "/d", name, "/f")
        t.tool(wine, "reg", "add", KEY, "/v", "B%d" % n, "/t", "REG_BINARY", "/d", value.hex(), "/f")
    t.run_windows("DISABLED_EditDetailsViewFiles.*", out, extra_env={"TALUN_STEP": "load"})
    values = t.reg_values(KEY)
    t.check(values.get("S1") == ("REG_SZ", "Good"), "the good view moved into slot 1 (%s)" % (values.get("S1"),))
    t.check(values.get("B1", ("", ""))[1].lower() == good.hex(), "with its columns (%s)" % (values.get("B1"),))
    t.check("S2" not in values and "B2" not in values, "slot 2 is gone")
    t.check(values.get("S0") == ("REG_SZ", "Mine"), "Mine stays in slot 0")
    clear(wine)
    t.finish()


main()
