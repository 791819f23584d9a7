"""The marker bars of talun.exe's Tracks window under real input, judged from its pictures.

The Windows half opens the example project, clicks the event area and
types M, drags the new marker's flag 120 pixels right with the mouse,
types Alt+E, U (Edit > Undo), types I (an empty loop region at the cursor, the marker's
place) and drags the loop band's start handle 150 pixels right, picturing
the Tracks window after each step.  numpy finds the markers'
colour in the bar's flag rows and the loop colour in the band's row:

- M adds a flag where the picture had none;
- the drag moves that flag to the right by about the mouse's distance
  (the grid may pull it a little), leaving its old place;
- Undo puts the flag back exactly where M made it;
- I puts the empty loop's handles at the cursor; the handle drag opens the
  loop band's colour from there about 150 pixels to the right."""
import os

import numpy as np

import talun_interop as t

KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"


def read_picture(path):
    data = open(path, "rb").read()
    w, h = np.frombuffer(data[:8], dtype="<i4")
    return np.frombuffer(data[8:], dtype="<u4").reshape(h, w) & 0xFFFFFF


def rgb(colorref):
    return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF)


def columns(pic, y0, y1, colour):
    """The columns of rows y0..y1 holding the colour."""
    return np.flatnonzero((pic[y0:y1] == colour).any(axis=0))


def main():
    out = t.scratch_dir("markerbars")
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    example = t.win_path(os.path.join(source, "examples", "demo.tal"))
    wine = os.environ.get("TALUN_WINE", "wine")
    try:
        t.run_windows("DISABLED_Program.MarkerBarsTakeRealInput", out, extra_env={"TALUN_EXAMPLE": example})
    finally:
        # The program keeps the project it closed with as the one to reopen
        # at its next start: the next runs of the suites start empty.
        t.tool(wine, "reg", "delete", KEY, "/v", "S10006", "/f", check=False)
    fx, fy, band_y, marker_ref, loop_ref = [int(v) for v in open(os.path.join(out, "bars.txt")).read().split()]
    marker, loop = rgb(marker_ref), rgb(loop_ref)
    pics = {n: read_picture(os.path.join(out, "bars-%s.pic" % n)) for n in ("clicked", "marker", "dragged", "undone", "markin", "loop")}
    rows = (fy, fy + 4)
    before = columns(pics["clicked"], *rows, marker)
    made = np.setdiff1d(columns(pics["marker"], *rows, marker), before)
    print("flag columns made by M:", made.tolist())
    t.check(len(made) > 3 and abs(int(made[0]) - fx) <= 1, "M drew a flag at x %d (%s)" % (fx, made[:3].tolist()))
    if len(made):
        dragged = np.setdiff1d(columns(pics["dragged"], *rows, marker), before)
        print("flag columns after the drag:", dragged.tolist())
        moved = int(dragged[0]) - int(made[0]) if len(dragged) else 0
        t.check(100 <= moved <= 140, "the drag moved the flag %d px right (about 120)" % moved)
        t.check(not np.isin(made[:3], dragged).any(), "the flag left its old place")
        undone = np.setdiff1d(columns(pics["undone"], *rows, marker), before)
        t.check(np.array_equal(undone, made), "Undo put the flag back where M made it (%s)" % undone[:3].tolist())
    # The band's row from just left of the marker's place (the track headers
    # lie further left) to well past the drag's end (the scroll bar lies
    # at the right); the handles' edges may break the colour for a pixel.
    lo, hi = max(fx - 10, 0), fx + 300
    band = lambda name: columns(pics[name][:, lo:hi], band_y, band_y + 1, loop) + lo

    def around(cols):
        runs = np.split(cols, np.flatnonzero(np.diff(cols) > 3) + 1) if len(cols) else []
        near = [r for r in runs if r[0] - 10 <= fx <= r[-1] + 10]
        return (int(near[0][0]), int(near[0][-1])) if near else (0, -1)

    empty = around(band("markin"))
    print("loop band around the marker after I:", empty)
    t.check(fx - 8 <= empty[0] and empty[1] <= fx + 8 and empty[1] >= empty[0],
            "I put the empty loop's handles at the cursor (%s)" % (empty,))
    opened = around(band("loop"))
    width = opened[1] - opened[0]
    print("loop band after the drag:", opened)
    t.check(130 <= width <= 170, "the handle drag opened the loop to %d px (about 150)" % width)
    t.check(abs(opened[0] - fx) <= 2, "the loop starts at the marker's place (%d)" % opened[0])
    t.finish()


main()
