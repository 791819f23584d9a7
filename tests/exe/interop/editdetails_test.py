"""The Edit Details pane of talun.exe under real input, judged from outside.

The Windows half opens the example project, opens Edit Details with
Alt+4, chooses "Events" in its "Show:" list with a click, E and Enter,
clicks the grid's corner and types Ctrl+C (the whole grid); it clicks the
first row's first cell, goes to its Mute cell with the arrow keys and
types F2, 1 and Enter, types a start into its Start cell (F2, the digits,
Enter) and undoes it with Ctrl+Z, saves the project with File > Save As
and waits while the clipboard is the program's.  xclip reads the
clipboard here; python's csv parses the copy: a header line naming the
Events view's fourteen columns and a row of fourteen cells an event, each
Track a track number and End = Start + Length.  The first row is then
copied by its row header and pasted onto the second row's header with
Ctrl+V.  The saved project is read back with struct: its event records
(128 bytes, audio) keep their starts and lengths, the undone start among
them, but for the second event, which is a copy of the first; the first
and its copy have the mute bit."""
import csv
import io
import os
import re
import struct

import talun_interop as t

HEADER = ["Track", "Start", "Length", "End", "Number of Takes", "Active Take Name", "Take Start", "File Path",
          "Select", "Mute", "Loop", "Lock", "Normalize", "Snap Offset"]


def seconds(text):
    m = re.match(r"^(\d+):(\d\d):(\d\d)\.(\d\d\d)$", text)
    if not m:
        return None
    h, mi, s, ms = (int(v) for v in m.groups())
    return h * 3600 + mi * 60 + s + ms / 1000.0


def events(data):
    """The audio event records of a saved project: (state, start, length)
    of each 128-byte record of media type 2, in file order."""
    found, at = [], data.find(struct.pack("<I", 128))
    while at >= 0 and at + 128 <= len(data):
        size, state, kind, _zero, start, length = struct.unpack_from("<4Iqq", data, at)
        if size == 128 and kind == 2 and _zero == 0 and length > 0 and start >= 0:
            found.append((state, start, length))
        at = data.find(struct.pack("<I", 128), at + 1)
    return found


KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"


def main():
    wine = os.environ.get("TALUN_WINE", "wine")
    # The panes of a first start (the layout of another run would keep the pane open).
    t.tool(wine, "reg", "delete", KEY, "/v", "B101", "/f", check=False)
    out = t.scratch_dir("editdetailsexe")
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    original = os.path.join(source, "examples", "demo.tal")
    copy = os.path.join(out, "saved.tal")
    if os.path.exists(copy):
        os.remove(copy)
    example = t.win_path(original)
    try:
        clip = t.run_windows_reading_clipboard("DISABLED_Program.EditDetailsListsAndCopiesTheEvents", out,
                                               extra_env={"TALUN_EXAMPLE": example, "TALUN_SAVED": t.win_path(copy)})
    finally:
        t.tool(wine, "reg", "delete", KEY, "/v", "B101", "/f", check=False)
        t.tool(wine, "reg", "delete", KEY, "/v", "S10006", "/f", check=False)
    rows_shown = open(os.path.join(out, "rows.txt")).read().strip() if os.path.exists(os.path.join(out, "rows.txt")) else ""
    t.check(rows_shown.isdigit() and int(rows_shown) >= 1, "the grid listed the events (%r rows)" % rows_shown)
    t.check(clip is not None, "xclip read the clipboard")
    copied_path = os.path.join(out, "copied.txt")
    copied = open(copied_path, "rb").read() if os.path.exists(copied_path) else b""
    rows = list(csv.reader(io.StringIO(copied.decode("latin-1"), newline=""), delimiter="\t"))
    print("copied:", rows)
    t.check(rows_shown.isdigit() and len(rows) == 1 + int(rows_shown) and rows[0] == HEADER,
            "a header of the view's columns and a row an event (%s)" % rows[:1])
    for row in rows[1:]:
        t.check(len(row) == len(HEADER), "fourteen cells a row (%s)" % row)
        if len(row) != len(HEADER):
            continue
        cells = dict(zip(HEADER, row))
        t.check(cells["Track"].isdigit() and int(cells["Track"]) >= 1, "the Track is a number (%r)" % cells["Track"])
        start, length, end = (seconds(cells[k]) for k in ("Start", "Length", "End"))
        t.check(None not in (start, length, end) and abs(start + length - end) < 0.0015,
                "End = Start + Length (%s)" % [cells["Start"], cells["Length"], cells["End"]])
    if clip is not None:
        last = clip.decode("latin-1")
        t.check(last.endswith("\n") and seconds(last.strip()) is not None,
                "the clipboard holds the Start cell copied last (%r)" % last)

    before = events(open(original, "rb").read())
    after = events(open(copy, "rb").read()) if os.path.exists(copy) else []
    print("events before:", before, "after:", after)
    t.check(len(before) >= 1 and len(after) == len(before), "the saved project keeps its events (%s)" % after)
    pasted_path = os.path.join(out, "pasted.txt")
    pasted = os.path.exists(pasted_path) and open(pasted_path).read().strip() == "1"
    if not pasted:
        t.check(len(before) < 2, "the first row was pasted onto the second")
        t.check([(s, l) for _, s, l in after] == [(s, l) for _, s, l in before],
                "the starts and lengths are kept: the typed start was undone (%s)" % after)
        gained = [i for i, ((sb, _, _), (sa, _, _)) in enumerate(zip(before, after)) if (sa & 2) and not (sb & 2)]
        t.check(len(gained) == 1, "exactly one event gained the mute bit (%s)" % gained)
    else:
        # The second event gave way to a copy of the first, which carries
        # the first's mute bit: the typed start was undone everywhere.
        want = [(s, l) for _, s, l in before]
        want[1] = want[0]
        t.check(sorted((s, l) for _, s, l in after) == sorted(want),
                "the second event is a copy of the first, the others kept (%s)" % after)
        muted = [(s, l) for st, s, l in after if st & 2]
        t.check(muted == [want[0], want[0]] and not any(st & 2 for st, _, _ in before),
                "the first event and its copy are muted (%s)" % muted)
    t.finish()


main()
