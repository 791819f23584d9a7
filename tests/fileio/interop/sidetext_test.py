"""The summary side text file that a save writes next to a file created
with the side-text flag, read by python.

The Windows side saves two WAV files with markers, regions and commands:
one with 8-bit side text (in the code page it names in acp.txt), one with
UTF-16LE side text.  Both must hold exactly the expected lines; the wide
one without a byte-order mark.  python's csv module must read the quoted
names back, with their commas and doubled quotes.
"""
import csv
import os

from talun_interop import check, finish, run_windows, scratch_dir

out = scratch_dir("sidetext")
P = lambda name: os.path.join(out, name)

run_windows("DISABLED_SideTextInterop.*", out)

EXPECTED = [
    "begin_marker_table",
    '00:00:00.000,\t0,\t"Intro"',
    '00:00:01.500,\t4,\t"Drop"',
    '00:00:03.000,\t0,\t"Caf\u00e9"',
    "end_marker_table",
    "",
    "begin_region_table",
    '00:00:02.000,\t00:00:05.250,\t1,\t"Verse ""A"", take 2"',
    "end_region_table",
    "begin_command_table",
    '00:01:01.001,\t"Title",\t"Hello",\t"c1",\t',
    '01:02:03.004,\t"URL",\t"",\t"",\t',
    "end_command_table",
    "",
]

acp = int(open(P("acp.txt")).read())
narrow = open(P("side_narrow.wav.txt"), "rb").read()
wide = open(P("side_wide.wav.txt"), "rb").read()
check(b"\r" not in narrow, "lines end with a line feed only")
check(not wide.startswith(b"\xff\xfe"), "the wide form has no byte-order mark")
check(len(wide) % 2 == 0 and wide[:2] == b"b\x00", "the wide form is UTF-16LE")
texts = {"narrow": narrow.decode("cp%d" % acp), "wide": wide.decode("utf-16-le")}
for form, text in texts.items():
    lines = text.split("\n")
    check(lines == EXPECTED, "%s: lines %r" % (form, lines))


def seconds(stamp):
    h, m, s = stamp.split(":")
    return int(h) * 3600 + int(m) * 60 + float(s)


# The fields as csv reads them once the TAB after each comma is dropped.
rows = list(csv.reader(l.replace(",\t", ",") for l in texts["narrow"].split("\n")))
markers = [r for r in rows[1:4]]
check([(seconds(r[0]), r[1], r[2]) for r in markers] == [(0.0, "0", "Intro"), (1.5, "4", "Drop"), (3.0, "0", "Caf\u00e9")],
      "markers read back as %r" % markers)
region = rows[7]
check(len(region) == 4 and abs(seconds(region[1]) - seconds(region[0]) - 3.25) < 1e-9
      and region[3] == 'Verse "A", take 2', "region read back as %r" % region)
commands = rows[10:12]
check([r[:4] for r in commands] == [["00:01:01.001", "Title", "Hello", "c1"], ["01:02:03.004", "URL", "", ""]],
      "commands read back as %r" % commands)

finish()
