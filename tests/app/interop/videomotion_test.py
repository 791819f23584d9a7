"""The pan/crop stream block, judged by python's struct.

The Windows side writes a record of three keyframes: the block must be
144 + 4 + 3 x 96 = 436 bytes, its header fields where the layout puts them
(size 144, flags, zoom, offsets, view size, options, grid, zero, the frame
shape of four points of four floats and 24 zero bytes, the reserved double,
the current time), then the count and each keyframe's shape and time; every
value equal to what the program's record holds (its own text).  Then python
packs a block of its own and the Windows side reads it: the record must
hold python's values.
"""
import os
import struct

from talun_interop import check, finish, run_windows, scratch_dir

out = scratch_dir("videomotion")
P = lambda name: os.path.join(out, name)

SHAPE = "<16f24x"


def shape_text(floats):
    pts = [floats[i * 4:i * 4 + 2] for i in range(4)]
    return " ".join("%g,%g" % (x, y) for x, y in pts)


def fields_of(text):
    f = {"key": []}
    for line in text.splitlines():
        name, _, rest = line.partition(" ")
        if name == "key":
            t, _, s = rest.partition(" ")
            f["key"].append((int(t), s.strip()))
        else:
            f[name] = rest.strip()
    return f


def parse(b):
    h = struct.unpack_from("<IIfffiiIfI", b, 0)
    frame = struct.unpack_from(SHAPE, b, 40)
    reserved, current = struct.unpack_from("<dq", b, 128)
    (n,) = struct.unpack_from("<i", b, 144)
    keys = []
    for i in range(n):
        at = 148 + 96 * i
        s = struct.unpack_from(SHAPE, b, at)
        (t,) = struct.unpack_from("<q", b, at + 88)
        keys.append((t, s))
    return h, frame, reserved, current, keys


# python's block: two keyframes of a 160 x 120 frame, odd values everywhere
frame = (0, 0, 0, 1, 160, 0, 0, 1, 160, 120, 0, 1, 0, 120, 0, 1)
k1 = (10.5, 8, 0, 1, 150, 8, 0, 1, 150, 100.25, 0, 1, 10.5, 100.25, 0, 1)
header = struct.pack("<IIfffiiIfI", 144, 0x1D | 0x20 | 0x100, 2.5, -12.0, 6.75, 300, 200, 1, 0.125, 0)
header += struct.pack(SHAPE, *frame) + struct.pack("<dq", 1.0, 7777777)
block = header + struct.pack("<i", 2)
block += struct.pack(SHAPE, *frame) + struct.pack("<q", 0)
block += struct.pack(SHAPE, *k1) + struct.pack("<q", 31415926)
open(P("packed.bin"), "wb").write(block)

run_windows("DISABLED_VideoMotionInterop.WriteAndRead", out)

b = open(P("written.bin"), "rb").read()
check(len(b) == 436, "three keyframes make 436 bytes, not %d" % len(b))
h, fr, reserved, current, keys = parse(b)
want = fields_of(open(P("written.txt")).read())
check(h[0] == 144, "the header size field is 144")
check(h[9] == 0, "bytes 36-39 are zero")
check(str(h[1]) == want["flags"], "flags %d vs %s" % (h[1], want["flags"]))
check(abs(h[2] - float(want["zoom"])) < 1e-6, "zoom")
ox, oy = map(float, want["offset"].split())
check(abs(h[3] - ox) < 1e-6 and abs(h[4] - oy) < 1e-6, "offsets")
check("%d %d" % (h[5], h[6]) == want["view"], "view size")
check(str(h[7]) == want["options"] and abs(h[8] - float(want["grid"])) < 1e-9, "options and grid")
check(shape_text(fr) == want["frame"], "frame shape %s vs %s" % (shape_text(fr), want["frame"]))
check(b[40 + 64:40 + 88] == bytes(24), "the frame shape's reserved bytes are zero")
check(reserved == float(want["reserved"]) and str(current) == want["current"], "reserved double and current time")
check(len(keys) == 3 and [t for t, _ in keys] == [t for t, _ in want["key"]], "keyframe times")
for (t, s), (wt, ws) in zip(keys, want["key"]):
    check(shape_text(s) == ws, "keyframe at %d: %s vs %s" % (t, shape_text(s), ws))
    check(all(s[i * 4 + 2] == 0 and s[i * 4 + 3] == 1 for i in range(4)), "z = 0 and w = 1 in every corner")

got = fields_of(open(P("packed.txt")).read())
check(got.get("result") == "0", "python's block reads: %s" % got.get("result"))
check(got.get("flags") == str(0x1D | 0x20 | 0x100), "flags read back")
check(got.get("zoom") == "2.5" and got.get("offset") == "-12 6.75", "zoom and offsets read back")
check(got.get("view") == "300 200" and got.get("grid") == "0.125", "view and grid read back")
check(got.get("current") == "7777777", "current time read back")
check(got["key"] == [(0, shape_text(frame)), (31415926, shape_text(k1))], "keyframes read back: %r" % got["key"])
finish()
