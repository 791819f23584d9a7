"""The Trimmer's selection placed on the timeline, judged in the saved
project file.

The Windows half shows a 4 s WAV in the Trimmer and, once, drags the
selection 1 s..2.5 s onto the Tracks window; once more it copies
1 s..2.5 s and then the region 2 s..2.5 s named "Verse" with Copy and
pastes them at 3 s and 6 s.  Each project is saved into this folder.

Walked here with a RIFF-64 walker of the project file's lists and chunks
(GUID, 64-bit size, 8-byte alignment): the events and their takes.  The
dropped project holds one event of 1.5 s whose take starts 1 s into the
file; the copied one holds events at 3 s (1.5 s, take from 1 s, named
after the file without its extension) and at 6 s (0.5 s, take from 2 s, named "Verse"); every
take's media record is the shown file."""
import ntpath
import os
import struct
import uuid

import talun_interop as t

SECOND = 10_000_000


def guid(text):
    return uuid.UUID(text).bytes_le


T = "-00C04F8EDB8A"
RIFF = guid("66666972-912E-11CF-A5D6-28DB04C10000")
LIST = guid("7473696C-912F-11CF-A5D6-28DB04C10000")
MEDIA_POOL = guid("B28F2D5B-230F-11D2-86AF" + T)
MEDIA = guid("B28F2D5D-230F-11D2-86AF" + T)
EVENT = guid("4D6C074A-2316-11D2-86B0" + T)
EVENT_RECORD = guid("168D206A-2321-11D2-86B0" + T)
TAKE = guid("168D206D-2321-11D2-86B0" + T)


def text(data, offset, count):
    return data[offset:offset + count].decode("utf-16-le").split("\0")[0] if count else ""


def walk(b, start, end, found, parent=None):
    pos = start
    while pos < end:
        if not t.check(end - pos >= 24 and pos % 8 == 0, "a chunk header at %d" % pos):
            return
        gid, size = b[pos:pos + 16], struct.unpack_from("<Q", b, pos + 16)[0]
        if not t.check(24 <= size <= end - pos and size % 8 == 0, "chunk at %d: size %d" % (pos, size)):
            return
        if gid == LIST:
            kind = b[pos + 24:pos + 40]
            if kind == EVENT:
                event = {"takes": []}
                found["events"].append(event)
                walk(b, pos + 40, pos + size, found, event)
            else:
                walk(b, pos + 40, pos + size, found, parent)
        else:
            data = b[pos + 24:pos + size]
            if gid == MEDIA:
                found["media"].append(text(data, 24, struct.unpack_from("<I", data, 16)[0]))
            elif gid == EVENT_RECORD and parent is not None:
                parent["start"], parent["length"] = struct.unpack_from("<qq", data, 16)
                parent["active"] = struct.unpack_from("<i", data, 32)[0]
            elif gid == TAKE and parent is not None:
                number, _, _, start, length, name_bytes = struct.unpack_from("<iiIqqI", data, 4)
                parent["takes"].append((number, start, length, text(data, 40, name_bytes)))
        pos += size


def read_project(path):
    b = open(path, "rb").read()
    t.check(b[:16] == RIFF and struct.unpack_from("<Q", b, 16)[0] == len(b), "%s: the file header" % path)
    found = {"media": [], "events": []}
    walk(b, 40, len(b), found)
    return found


def main():
    out = t.scratch_dir("trimmerdrop")
    for name in ("dropped", "copied"):
        for ext in (".tal", ".txt"):
            if os.path.exists(os.path.join(out, name + ext)):
                os.remove(os.path.join(out, name + ext))
    t.run_windows("TrimmerWindow.DraggingTheSelectionOntoTheTracksWindowPlacesAnEventOfIt:"
                  "TrimmerWindow.CopyPutsTheSelectionOnTheClipboardAndAPasteOnTheTimelinePlacesIt", out)
    expected = {
        "dropped": [(None, 3 * SECOND // 2, SECOND, None)],
        "copied": [(3 * SECOND, 3 * SECOND // 2, SECOND, "the file's name"), (6 * SECOND, SECOND // 2, 2 * SECOND, "Verse")],
    }
    for name, events in expected.items():
        path = os.path.join(out, name + ".tal")
        if not t.check(os.path.exists(path), "%s: the project was saved" % name):
            continue
        media_path = open(os.path.join(out, name + ".txt"), encoding="latin-1").read().strip()
        stem = os.path.splitext(ntpath.basename(media_path))[0]
        found = read_project(path)
        placed = sorted(found["events"], key=lambda e: e.get("start", -1))
        print(name, "media:", found["media"], "events:", placed)
        if not t.check(len(placed) == len(events), "%s: %d events: %r" % (name, len(events), placed)):
            continue
        for e, (start, length, take_start, take_name) in zip(placed, events):
            if start is not None:
                t.check(e.get("start") == start, "%s: the event starts at %s: %r" % (name, start, e))
            t.check(e.get("length") == length, "%s: the event lasts %d: %r" % (name, length, e))
            if not t.check(len(e["takes"]) == 1 and e.get("active") == 0, "%s: one active take: %r" % (name, e)):
                continue
            number, strm_start, strm_length, tname = e["takes"][0]
            t.check(strm_start == take_start, "%s: the take starts %d into the file: %r" % (name, take_start, e))
            t.check(strm_length >= length, "%s: the take covers the event: %r" % (name, e))
            t.check(0 <= number < len(found["media"]) and found["media"][number].lower() == media_path.lower(),
                    "%s: the take's media is the shown file: %r" % (name, found["media"]))
            if take_name == "the file's name":
                take_name = stem
            if take_name is not None:
                t.check(tname == take_name, "%s: the take is named %r: %r" % (name, take_name, tname))


main()
t.finish()
