"""The Edit Details pane of talun.exe under real input, judged from outside.

The Windows half opens the example project, opens Edit Details with
Alt+4, chooses "Events" in its "Show:" list with a click, E and Enter,
clicks the grid's first cell and types Ctrl+C, then waits while the
clipboard is the program's.  xclip reads the clipboard here and python's
csv parses it: a header line naming the Events view's fourteen columns and
one row of fourteen cells, its Track a track number and its Start, Length
and End times with End = Start + Length."""
import csv
import io
import os
import re

import talun_interop as t

HEADER = ["Track", "Start", "Length", "End", "Number of Takes", "Active Take Name", "Take Start", "File Path",
          "Select", "Mute", "Loop", "Lock", "Normalize", "Snap Offset"]


def seconds(text):
    m = re.match(r"^(\d+):(\d\d):(\d\d)\.(\d\d\d)$", text)
    if not m:
        return None
    h, mi, s, ms = (int(v) for v in m.groups())
    return h * 3600 + mi * 60 + s + ms / 1000.0


KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"


def main():
    wine = os.environ.get("TALUN_WINE", "wine")
    # The panes of a first start (the layout of another run would keep the pane open).
    t.tool(wine, "reg", "delete", KEY, "/v", "B101", "/f", check=False)
    out = t.scratch_dir("editdetailsexe")
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    example = t.win_path(os.path.join(source, "examples", "demo.tal"))
    try:
        clip = t.run_windows_reading_clipboard("DISABLED_Program.EditDetailsListsAndCopiesTheEvents", out,
                                               extra_env={"TALUN_EXAMPLE": example})
    finally:
        t.tool(wine, "reg", "delete", KEY, "/v", "B101", "/f", check=False)
        t.tool(wine, "reg", "delete", KEY, "/v", "S10006", "/f", check=False)
    rows_shown = open(os.path.join(out, "rows.txt")).read().strip() if os.path.exists(os.path.join(out, "rows.txt")) else ""
    t.check(rows_shown.isdigit() and int(rows_shown) >= 1, "the grid listed the events (%r rows)" % rows_shown)
    t.check(clip is not None, "xclip read the clipboard")
    if clip is not None:
        rows = list(csv.reader(io.StringIO(clip.decode("latin-1"), newline=""), delimiter="\t"))
        print("clipboard:", rows)
        t.check(len(rows) == 2 and rows[0] == HEADER, "a header of the view's columns and one row (%s)" % rows[:1])
        if len(rows) == 2 and len(rows[1]) == len(HEADER):
            cells = dict(zip(HEADER, rows[1]))
            t.check(cells["Track"].isdigit() and int(cells["Track"]) >= 1, "the Track is a number (%r)" % cells["Track"])
            start, length, end = (seconds(cells[k]) for k in ("Start", "Length", "End"))
            t.check(None not in (start, length, end) and abs(start + length - end) < 0.0015,
                    "End = Start + Length (%s)" % [cells["Start"], cells["Length"], cells["End"]])
    t.finish()


main()
