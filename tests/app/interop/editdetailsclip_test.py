"""The Edit Details list's rows of markers, regions and command markers as
the program puts them on the clipboard, judged here.

The Windows side copies every row of each kind (the whole grid selected)
and writes the private block, the text and the records as the project
holds them.  Python's struct walks the block: a 64-byte header (48, 9,
the row count, the list kind, whole rows) and then one record a row (a
40-byte header with its sizes, the name and the comment in UTF-16LE, no
marker number), which must give back the project's records in the grid's
order with nothing left over.  Python's csv reads the text: a line of the
column names, then a row a record whose names match.  The commands' text
is read with xclip while the Windows side holds the clipboard."""
import csv
import io
import os
import struct

import talun_interop as t

KINDS = {4: ("Markers", ["Position", "Name"]), 5: ("Regions", ["Start", "Length", "End", "Name"]),
         6: ("Commands", ["Position", "Command", "Parameters", "Comment"])}


def records(blob, kind):
    t.check(len(blob) >= 64, "kind %d: the block holds its header (%d bytes)" % (kind, len(blob)))
    head = struct.unpack_from("<6Iqq6I", blob, 0)
    tag, follows, count, _track, _span, _zero, _origin, _length, list_kind, _first, _z1, whole, column, _z2 = head
    t.check((tag, follows, list_kind, whole, column) == (48, 9, kind, 1, 0),
            "kind %d: header 48, marker records, its list kind, whole rows (%s)" % (kind, head))
    out, at = [], 64
    for _ in range(count):
        size, zero, position, length, number, flags, name_bytes, comment_bytes = struct.unpack_from("<2Iqq4I", blob, at)
        t.check(size == 40 and zero == 0 and number == 0, "kind %d: a record header of 40 bytes, no number" % kind)
        at += size
        name = blob[at:at + name_bytes].decode("utf-16-le").rstrip("\0")
        at += name_bytes
        comment = blob[at:at + comment_bytes].decode("utf-16-le").rstrip("\0") if comment_bytes else ""
        at += comment_bytes
        out.append((position, length, flags, name, comment))
    t.check(at == len(blob), "kind %d: the records end the block (%d of %d bytes)" % (kind, at, len(blob)))
    return out


def main():
    out = t.scratch_dir("editdetailsclip")
    clip = t.run_windows_reading_clipboard("DISABLED_EditDetailsClipFiles.*", out)
    for kind, (label, columns) in KINDS.items():
        ref = []
        with open(os.path.join(out, "ref-%d.txt" % kind), encoding="latin-1", newline="") as f:
            for line in f.read().split("\n"):
                if line:
                    p, l, fl, name, comment = line.split("\t")
                    ref.append((int(p), int(l), int(fl), name, comment))
        with open(os.path.join(out, "rows-%d.bin" % kind), "rb") as f:
            got = records(f.read(), kind)
        # A marker keeps its length as it is; only a region's counts.
        t.check(got == ref, "%s: the block gives back the project's records (%s / %s)" % (label, got, ref))
        with open(os.path.join(out, "rows-%d.txt" % kind), encoding="latin-1", newline="") as f:
            text = f.read()
        rows = list(csv.reader(io.StringIO(text, newline=""), delimiter="\t"))
        t.check(text.endswith("\r\n") and rows and rows[0] == columns,
                "%s: the text starts with the column names %s (%s)" % (label, columns, rows[:1]))
        named = columns.index("Comment" if kind == 6 else "Name")
        t.check([r[named] for r in rows[1:]] == [r[3] for r in ref],
                "%s: a text row a record, in order (%s)" % (label, rows[1:]))
        if kind == 6:
            types = [r[4].split(":", 1)[0] for r in ref]
            t.check([r[1] for r in rows[1:]] == types, "Commands: the command types (%s)" % rows[1:])
            t.check(clip is not None and clip.decode("latin-1").replace("\r\n", "\n") == text.replace("\r\n", "\n"),
                    "xclip reads the commands' text (%r)" % (clip[:80] if clip else clip))
    t.finish()


main()
