"""The Edit Details list's rows sorted by each column, and copied as text.

The Windows side sorts a project's events, markers, regions and command
markers by every column of each kind's first view and writes each order
as the tab-separated text a copy gives, then puts the events' text on the
clipboard and waits.  Here python's csv reads every file: its first line
names the columns, and the sorted column's texts must be in the order
python's sort gives them (numbers as numbers, check cells "X" first, the
rest as text).  The clipboard is read with xclip while the Windows side
holds it: it must parse as the same tab-separated rows, CR LF and all."""
import csv
import glob
import io
import os

import talun_interop as t

NUMBERS = {"Track", "Number of Takes"}
CHECKS = {"Mute", "Lock", "Select", "Loop", "Normalize"}
NAMES = {1: "Track", 4: "Start", 5: "Length", 6: "End", 8: "Mute", 10: "Lock", 11: "Select", 14: "Loop",
         15: "Normalize", 16: "Snap Offset", 24: "Number of Takes", 26: "File Path", 27: "Active Take Name",
         28: "Take Start", 57: "Position", 58: "Start", 59: "Length", 60: "End", 62: "Name", 63: "Command",
         64: "Parameters", 65: "Comment"}


def table(text):
    return list(csv.reader(io.StringIO(text, newline=""), delimiter="\t"))


def key(name):
    if name in NUMBERS:
        return lambda cell: int(cell)
    if name in CHECKS:
        return lambda cell: cell != "X"
    return lambda cell: cell


def main():
    out = t.scratch_dir("editdetailscopy")
    clip = t.run_windows_reading_clipboard("DISABLED_EditDetailsCopyFiles.*", out)

    files = sorted(glob.glob(os.path.join(out, "sorted-*.txt")))
    t.check(len(files) == 14 + 2 + 4 + 4, "a file for every column of the four kinds' first views (%d)" % len(files))
    for path in files:
        kind, column = [int(v) for v in os.path.basename(path)[7:-4].split("-")]
        rows = table(open(path, newline="", encoding="latin-1").read())
        header, body = rows[0], rows[1:]
        name = NAMES[column]
        t.check(name in header, "%s names the column %s (%s)" % (os.path.basename(path), name, header))
        if name not in header or not body:
            continue
        cells = [r[header.index(name)] for r in body]
        t.check(all(len(r) == len(header) for r in body), "every row of %s has a cell per column" % path)
        t.check(cells == sorted(cells, key=key(name)),
                "kind %d sorted by %s is in python's order: %s" % (kind, name, cells))

    copied = open(os.path.join(out, "copied.txt"), newline="", encoding="latin-1").read()
    t.check(clip is not None, "xclip read the clipboard")
    if clip is not None:
        pasted = clip.decode("latin-1")
        t.check(pasted.replace("\r\n", "\n") == copied.replace("\r\n", "\n"),
                "the clipboard holds the copied rows (%r)" % pasted[:80])
        rows = table(pasted)
        t.check(len(rows) == 8 and rows[0][0] == "Track" and all(len(r) == 14 for r in rows),
                "the clipboard parses as a header and seven rows of fourteen cells (%s)" % rows[:2])
    t.finish()


main()
