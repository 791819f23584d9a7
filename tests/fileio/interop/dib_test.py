"""Bitmap files through the DIB file filter against python and ImageMagick.

1. python writes bitmaps byte by byte from the format (1-, 4- and 8-bit with
   palettes, 16-bit 5:5:5, 16-bit 5:6:5 bit fields, 24- and 32-bit, and the
   12-byte core header of 8 and 24 bits) with pixels it knows (black and
   white for 1 bit, as the kernel's pictures read it); ImageMagick writes
   24-bit, uncompressed palette, core-header and long-header bitmaps of a
   picture.
   The Windows side reads each through the filter and has the kernel turn
   the picture into 32-bit pixels: they must be python's pixels (16-bit
   kinds compared at their 5 or 6 bits) and ImageMagick's own decoding.
2. A 24-bit bitmap written by the filter must read back in ImageMagick with
   the pixels it was given.
"""
import os
import struct
import subprocess
import sys

try:
    import numpy as np
except ImportError:
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

from talun_interop import check, finish, run_windows, scratch_dir, tool

out = scratch_dir("dib")
P = lambda name: os.path.join(out, name)
W, H = 19, 7
expected = {}   # name -> (H, W, 3) rgb uint8, and the bits of each channel compared
precision = {}


def rows_bottom_up(rows, row_bytes):
    pitch = (row_bytes + 3) // 4 * 4
    return b"".join(r + b"\0" * (pitch - len(r)) for r in reversed(rows))


def write_bmp(name, bits, rows, row_bytes, colours=b"", core=False, masks=None, compression=0, entries=0):
    body = rows_bottom_up(rows, row_bytes)
    if core:
        info = struct.pack("<IHHHH", 12, W, H, 1, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, bits, compression, len(body), 2835, 2835, entries, 0)
    extra = b"".join(struct.pack("<I", m) for m in masks) if masks else b""
    offset = 14 + len(info) + len(extra) + len(colours)
    head = b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset)
    with open(P(name), "wb") as f:
        f.write(head + info + extra + colours + body)


rng = np.random.default_rng(61)


def indexed(bits, core=False):
    n = 1 << bits
    palette = rng.integers(0, 256, size=(n, 3), dtype=np.uint8)  # r, g, b
    if bits == 1:
        # The kernel's pictures read 1-bit bitmaps as black and white.
        palette = np.array([[0, 0, 0], [255, 255, 255]], dtype=np.uint8)
    index = rng.integers(0, n, size=(H, W))
    per = 8 // bits
    rows = []
    for y in range(H):
        packed = bytearray()
        for x0 in range(0, W, per):
            v = 0
            for k in range(per):
                i = index[y, x0 + k] if x0 + k < W else 0
                v |= int(i) << (8 - bits * (k + 1))
            packed.append(v)
        rows.append(bytes(packed))
    entry = (lambda c: bytes((c[2], c[1], c[0]))) if core else (lambda c: bytes((c[2], c[1], c[0], 0)))
    colours = b"".join(entry(c) for c in palette)
    name = "in_py%d%s.bmp" % (bits, "core" if core else "")
    write_bmp(name, bits, rows, (W * bits + 7) // 8, colours, core=core, entries=0 if core else n)
    expected[name] = palette[index]
    precision[name] = (8, 8, 8)


for b in (1, 4, 8):
    indexed(b)
indexed(8, core=True)

rgb = rng.integers(0, 256, size=(H, W, 3), dtype=np.uint8)
for bits, core in ((24, False), (24, True), (32, False)):
    rows = []
    for y in range(H):
        px = rgb[y][:, ::-1]  # b, g, r
        if bits == 32:
            px = np.concatenate([px, np.full((W, 1), 255, np.uint8)], axis=1)
        rows.append(px.astype(np.uint8).tobytes())
    name = "in_py%d%s.bmp" % (bits, "core" if core else "")
    write_bmp(name, bits, rows, W * bits // 8, core=core)
    expected[name] = rgb
    precision[name] = (8, 8, 8)

# 16 bits: 5:5:5 in BI_RGB, and 5:6:5 as bit fields.
r5 = rng.integers(0, 32, size=(H, W))
g5 = rng.integers(0, 32, size=(H, W))
g6 = rng.integers(0, 64, size=(H, W))
b5 = rng.integers(0, 32, size=(H, W))
v555 = (r5 << 10) | (g5 << 5) | b5
v565 = (r5 << 11) | (g6 << 5) | b5
for name, v, masks, green in (("in_py16.bmp", v555, None, g5), ("in_py16bf.bmp", v565, (0xF800, 0x07E0, 0x001F), g6)):
    rows = [v[y].astype("<u2").tobytes() for y in range(H)]
    write_bmp(name, 16, rows, W * 2, masks=masks, compression=3 if masks else 0)
    expected[name] = np.stack([r5, green, b5], axis=2)
    precision[name] = (5, 6 if masks else 5, 5)

# ImageMagick's bitmaps of one picture: 24-bit (BMP3), a palette, the core
# header (BMP2) and its default long header.
with open(P("picture.rgb"), "wb") as f:
    f.write(rgb.tobytes())
src = ["-size", "%dx%d" % (W, H), "-depth", "8", "rgb:" + P("picture.rgb")]
for name, args in (("in_im24.bmp", ["-type", "TrueColor", "BMP3:"]),
                   ("in_im8.bmp", ["-type", "Palette", "-compress", "None", "BMP3:"]),
                   ("in_im_core.bmp", ["-type", "TrueColor", "BMP2:"]),
                   ("in_im_v5.bmp", ["-type", "TrueColor", "BMP:"])):
    tool("convert", *src, *args[:-1], args[-1] + P(name))
    raw = subprocess.run(["convert", P(name), "-depth", "8", "rgb:-"], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, timeout=60).stdout
    expected[name] = np.frombuffer(raw, np.uint8).reshape(H, W, 3)
    precision[name] = (8, 8, 8)

run_windows("DISABLED_DibInterop.ReadAndWrite", out)

for name, want in sorted(expected.items()):
    path = P(name + ".bgra")
    if not check(os.path.exists(path), "%s was read through the filter" % name):
        continue
    got = np.fromfile(path, np.uint8)
    if not check(got.size == W * H * 4, "%s gave %d by %d pixels" % (name, W, H)):
        continue
    got = got.reshape(H, W, 4)[:, :, 2::-1].astype(np.int32)  # r, g, b
    bad = 0
    for c, bits in enumerate(precision[name]):
        g = got[:, :, c] >> (8 - bits)
        w = want[:, :, c].astype(np.int32)
        bad += int(np.count_nonzero(g != w))
    check(bad == 0, "%s: the filter's pixels are the writer's (%d channel values differ)" % (name, bad))

# What the filter wrote reads in ImageMagick: 13 by 6, 24 bits.
ident, _ = tool("identify", "-format", "%w %h %z", P("written.bmp"))
check(ident.strip() == "13 6 8", "ImageMagick identifies the written bitmap: " + ident)
raw = subprocess.run(["convert", P("written.bmp"), "-depth", "8", "rgb:-"], stdout=subprocess.PIPE,
                     stderr=subprocess.PIPE, timeout=60).stdout
got = np.frombuffer(raw, np.uint8).reshape(6, 13, 3).astype(np.int32)
y, x = np.mgrid[0:6, 0:13]
want = np.stack([x + y, y * 20, x * 9], axis=2)
check(np.array_equal(got, want), "ImageMagick reads the written pixels (%d differ)"
      % int(np.count_nonzero(got != want)))
finish()
