"""The Explorer window of the running program against python's own reading
of what it shows and keeps: the regions this script writes into a WAV's
"cue " and "LIST adtl" chunks appear in the region list with their start
and length; a region dragged onto a pane arrives as an open request with
the range flag and the region's range, and dropped on the Tracks window
it becomes an event whose take is that range of the file; setting 1102 is
exactly 912 bytes, its fields decode with struct at their offsets and hold
no pointer; a setting of another size opens with the layout of a first
start."""
import os
import struct
import subprocess
import sys

import talun_interop as t

RATE = 44100
# (name, start sample, length in samples)
REGIONS = [("Intro", 4410, 22050), ("Chorus take", 44100, 66150), ("Outro", 110250, 8820)]


def chunk(fourcc, data):
    pad = b"\0" if len(data) % 2 else b""
    return fourcc + struct.pack("<I", len(data)) + data + pad


def write_wav(path):
    frames = 132300  # 3 seconds of 16-bit mono silence with a ramp
    samples = b"".join(struct.pack("<h", (i % 200) - 100) for i in range(frames))
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    cues = struct.pack("<I", len(REGIONS))
    adtl = b"adtl"
    for i, (name, start, length) in enumerate(REGIONS, 1):
        cues += struct.pack("<II4sIII", i, start, b"data", 0, 0, start)
        adtl += chunk(b"labl", struct.pack("<I", i) + name.encode() + b"\0")
        adtl += chunk(b"ltxt", struct.pack("<II4sHHHH", i, length, b"rgn ", 0, 0, 0, 0))
    body = b"WAVE" + chunk(b"fmt ", fmt) + chunk(b"data", samples) + chunk(b"cue ", cues) + chunk(b"LIST", adtl)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def run_windows(out):
    exe = os.environ["TALUN_TEST_EXE"]
    wine = os.environ.get("TALUN_WINE", "wine")
    env = dict(os.environ)
    env["TALUN_OUT"] = t.win_path(out)
    # The program reads its own command line: the suite is named here.
    env["GTEST_FILTER"] = "DISABLED_ExplorerWindow.*"
    env["GTEST_ALSO_RUN_DISABLED_TESTS"] = "1"
    proc = subprocess.run([wine, exe], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=240,
                          stdin=subprocess.DEVNULL)
    text = proc.stdout.decode("utf-8", "replace")
    if proc.returncode != 0 or "[  PASSED  ] 3 tests" not in text:
        sys.stdout.write(text)
        t.fail("Windows side failed")


def seconds(text):
    h, m, s = text.split(":")
    return int(h) * 3600 + int(m) * 60 + float(s.replace(",", "."))


def read(out, name):
    with open(os.path.join(out, name), "rb") as f:
        return f.read()


def main():
    out = t.scratch_dir("explorerwnd")
    write_wav(os.path.join(out, "regions.wav"))
    run_windows(out)

    rows = [line.split("\t") for line in read(out, "regions_shown.txt").decode().splitlines()]
    t.check([r[0] for r in rows] == [r[0] for r in REGIONS], "region names %s" % [r[0] for r in rows])
    for row, (name, start, length) in zip(rows, REGIONS):
        t.check(abs(seconds(row[1]) - start / RATE) < 0.0015, "%s starts at %s, python %.3f" % (name, row[1], start / RATE))
        t.check(abs(seconds(row[2]) - length / RATE) < 0.0015, "%s lasts %s, python %.3f" % (name, row[2], length / RATE))
    caption = read(out, "caption.txt").decode()
    t.check("44,100 Hz" in caption or "44100" in caption, "summary caption %r" % caption)

    path, flags, start, length = read(out, "dropped.txt").decode().strip().split("\t")
    t.check(path.lower() == "c:\\ex_wnd\\take.wav", "dropped path %s" % path)
    t.check(int(flags) & 0x08, "dropped flags 0x%x" % int(flags))
    # 100 ns units of the second region.
    t.check(int(start) == REGIONS[1][1] * 10000000 // RATE, "dropped start %s" % start)
    t.check(abs(int(length) - REGIONS[1][2] * 10000000 // RATE) <= 1, "dropped length %s" % length)

    state = read(out, "state1102.bin")
    t.check(len(state) == 912, "setting 1102 is %d bytes" % len(state))
    if len(state) == 912:
        flags, storage, focus, tree, split, delay = struct.unpack_from("<IIiiii", state, 0)
        live = read(out, "state_live.txt").decode().strip().split("\t")
        t.check(flags == int(live[0]), "flags %d, the control had %s" % (flags, live[0]))
        t.check(flags & 0x04 and flags & 0x08, "tree and region list shown: flags 0x%x" % flags)
        t.check(tree == int(live[1]) and split == int(live[2]), "tree %d split %d, live %s" % (tree, split, live))
        t.check(delay == int(live[3]) == 1000, "preview delay %d" % delay)
        t.check(storage == 0, "a storage pointer was written: 0x%x" % storage)
        t.check(0 <= focus <= 6, "focus pane %d" % focus)
        groups = [struct.unpack_from("<9i", state, 24 + 36 * g) for g in range(8)]
        t.check(all(w > 0 for g in groups for w in g[:8]), "column widths %s" % (groups,))
        t.check(all(g[8] != 0 and -8 <= g[8] <= 8 for g in groups), "sort keys %s" % [g[8] for g in groups])
        dirs = struct.unpack_from("<8i", state, 312)
        t.check(all(d in (1, -1) for d in dirs), "region directions %s" % (dirs,))
        widths = struct.unpack_from("<4i", state, 348)
        t.check(all(w > 0 for w in widths), "region widths %s" % (widths,))
        t.check(state[364:380] == b"\0" * 16, "reserved bytes %r" % state[364:380])
        start_path = state[380:900].split(b"\0")[0].decode()
        t.check(start_path == live[4], "start path %r, the control had %r" % (start_path, live[4]))
        t.check(start_path.endswith("C:\\ex_wnd"), "start path %r" % start_path)
        t.check(state[900:912] == b"\0" * 12, "callback, its value or the pattern list written: %r" % state[900:912])
    patterns = read(out, "patterns1104.bin")
    t.check(patterns.split(b"\0")[0] == b"*.wav", "setting 1104 %r" % patterns)

    # The same region dropped on the Tracks window: an event whose take is
    # the region's range of the file.
    path, start, length, event_length = read(out, "tracksdrop.txt").decode().strip().split("\t")
    t.check(path.lower() == "c:\\ex_wnd\\take.wav", "the event plays %s" % path)
    t.check(int(start) == REGIONS[1][1] * 10000000 // RATE, "its take starts at %s in the file" % start)
    t.check(abs(int(length) - REGIONS[1][2] * 10000000 // RATE) <= 1, "and lasts %s" % length)
    t.check(int(event_length) == int(length), "the event lasts the region (%s)" % event_length)

    default = read(out, "state_default.txt").decode().strip().split("\t")
    t.check(int(default[0]) == 0x15, "a short setting opened with flags 0x%x" % int(default[0]))
    t.check(int(default[2]) == 1000, "default preview delay %s" % default[2])
    t.finish()


main()
