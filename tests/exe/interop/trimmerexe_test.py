"""The Trimmer of talun.exe under real input, with the history of an
earlier run.

The settings are given the history an earlier run would have stored:
b.wav, a.wav and a file that no longer exists, newest first.  The Windows
half starts talun.exe, brings the Trimmer forward with Alt+2, writes the
history combo's rows, chooses a.wav with the keyboard, drags a selection
across the waveform, clicks on it, types M and clicks Save on the
Trimmer's toolbar, selects the range again and copies it with Ctrl+C
(writing the clipboard's private data), and closes the program.

Judged here: the rows are "(None)" and the three files in their stored
order, the missing one marked; a RIFF walk of a.wav finds one cue point,
named as a marker, inside the file, and the md5 of its "data" chunk is
unchanged; the copy is one audio event item over the selected range of
a.wav, named "a"; the stored history keeps its order after the run."""
import hashlib
import os
import struct

import talun_interop as t

KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"
RATE = 44100


def write_wav(path, frames, seed):
    data = bytearray()
    s = seed
    for _ in range(frames):
        s = (s * 1103515245 + 12345) & 0xFFFFFFFF
        v = ((s >> 16) % 40000) - 20000
        data += struct.pack("<hh", v, v)
    fmt = struct.pack("<HHIIHH", 1, 2, RATE, RATE * 4, 4, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + bytes(data)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    return hashlib.md5(bytes(data)).hexdigest()


def riff(path):
    blob = open(path, "rb").read()
    out, pos = [], 12
    while pos + 8 <= len(blob):
        cid, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        out.append((cid, blob[pos + 8:pos + 8 + size]))
        pos += 8 + size + (size & 1)
    return out


def check_clip(path):
    """The clipboard's private data after Ctrl+C in the Trimmer: a header
    of one event item, an audio event item of one take starting at 0, and
    that take (found by its 48-byte record, whose path is a.wav) over a
    range of a.wav as long as the item, named "a"."""
    blob = open(path, "rb").read() if os.path.exists(path) else b""
    if not t.check(len(blob) >= 64 + 124, "the copy's data (%d bytes)" % len(blob)):
        return
    kind, item_kind, count = struct.unpack_from("<III", blob, 0)
    t.check((kind, item_kind, count) == (48, 49, 1), "a header of one event item: %r" % ((kind, item_kind, count),))
    ekind, media_type = struct.unpack_from("<Ii", blob, 64)
    start, length = struct.unpack_from("<qq", blob, 64 + 24)
    active, takes = struct.unpack_from("<ii", blob, 64 + 112)
    print("copied item:", ekind, media_type, start, length, active, takes)
    t.check(ekind == 49 and media_type == 2 and start == 0 and active == 0 and takes == 1,
            "an audio event item of one take from 0")
    t.check(0 < length <= 3 * 10_000_000, "the item is the selection's length (%d)" % length)
    found = None
    for at in range(64 + 124, len(blob) - 48):
        if struct.unpack_from("<I", blob, at)[0] != 48:
            continue
        tstart, tlength, name_bytes, path_bytes = struct.unpack_from("<qqII", blob, at + 16)
        if not (0 < path_bytes < 4096 and name_bytes < 4096 and at + 48 + name_bytes + path_bytes <= len(blob)):
            continue
        text = blob[at + 48 + name_bytes:at + 48 + name_bytes + path_bytes].decode("utf-16-le", "replace")
        if text.rstrip("\0").lower().endswith("\\a.wav"):
            name = blob[at + 48:at + 48 + name_bytes].decode("utf-16-le", "replace").rstrip("\0")
            found = (tstart, tlength, name)
            break
    print("copied take:", found)
    if t.check(found is not None, "the take of a.wav is in the copy"):
        tstart, tlength, name = found
        t.check(tstart > 0 and tlength == length and tstart + tlength <= 3 * 10_000_000,
                "the take is the selected range inside the file (%d + %d)" % (tstart, tlength))
        t.check(name == "a", "the clip is named after the file without its extension (%r)" % name)


def main():
    wine = os.environ.get("TALUN_WINE", "wine")
    out = t.scratch_dir("trimmerexe")
    a, b = os.path.join(out, "a.wav"), os.path.join(out, "b.wav")
    md5 = write_wav(a, 3 * RATE, 7)
    write_wav(b, RATE, 11)
    stored = [t.win_path(b), t.win_path(a), t.win_path(os.path.join(out, "gone.wav"))]
    for n in range(16):
        t.tool(wine, "reg", "delete", KEY, "/v", "S%d" % (1300 + n), "/f", check=False)
    for n, path in enumerate(stored):
        t.tool(wine, "reg", "add", KEY, "/v", "S%d" % (1300 + n), "/t", "REG_SZ", "/d", path, "/f")
    try:
        t.run_windows("DISABLED_TrimmerProgram.*", out)
        after = t.reg_values(KEY)
    finally:
        for n in range(16):
            t.tool(wine, "reg", "delete", KEY, "/v", "S%d" % (1300 + n), "/f", check=False)
        t.tool(wine, "reg", "delete", KEY, "/v", "S10006", "/f", check=False)
    rows = open(os.path.join(out, "rows.txt")).read().splitlines() if os.path.exists(os.path.join(out, "rows.txt")) else []
    want = ["(None)", stored[0], stored[1], stored[2] + " (missing)"]
    t.check(rows == want, "the combo lists the stored history in order: %r" % rows)
    chunks = riff(a)
    datas = [p for c, p in chunks if c == b"data"]
    t.check(len(datas) == 1 and hashlib.md5(datas[0]).hexdigest() == md5, "the data chunk is unchanged")
    cues = [p for c, p in chunks if c == b"cue "]
    points = []
    if cues:
        n = struct.unpack("<I", cues[0][:4])[0]
        points = [struct.unpack("<II4sIII", cues[0][4 + 24 * i:28 + 24 * i]) for i in range(n)]
    labels = []
    for c, p in chunks:
        if c == b"LIST" and p[:4] == b"adtl":
            q = 4
            while q + 8 <= len(p):
                sid, size = p[q:q + 4], struct.unpack("<I", p[q + 4:q + 8])[0]
                if sid == b"labl":
                    labels.append(p[q + 12:q + 8 + size].split(b"\0")[0].decode("latin-1"))
                q += 8 + size + (size & 1)
    print("cue points:", [(p[0], p[5]) for p in points], "labels:", labels)
    t.check(len(points) == 1, "one cue point was saved: %r" % points)
    if len(points) == 1:
        t.check(0 < points[0][5] < 3 * RATE, "the marker lies inside the file (frame %d)" % points[0][5])
    # M went through the markers bar, which inserts markers without a name
    # as it does on the timeline.
    t.check(labels in ([], [""]), "the marker has no name: %r" % labels)
    check_clip(os.path.join(out, "clip.bin"))
    kept = [after.get("S%d" % (1300 + n), (None, None))[1] for n in range(3)]
    t.check(kept == stored, "the stored history keeps its order: %r" % kept)
    t.check("S1303" not in after, "nothing more was stored")


main()
t.finish()
