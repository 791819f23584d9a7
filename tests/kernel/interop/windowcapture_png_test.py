"""The screenshot helper's PNG files against ffmpeg's PNG decoder and
python's zlib.

The Windows side saves a picture of known pixels (more than one stored
deflate block of them); ffmpeg must decode it to exactly those pixels, and
python's zlib must accept the stream with its checksums.
"""
import os
import struct
import subprocess
import zlib

import talun_interop as ti

W, H = 300, 260

out = ti.scratch_dir("windowcapture_png")
ti.run_windows("DISABLED_WindowCaptureFiles.*", out)
path = os.path.join(out, "capture_known_pixels.png")
ti.check(os.path.exists(path), "the picture was saved")
data = open(path, "rb").read()

expected = bytearray()
for y in range(H):
    for x in range(W):
        expected += bytes((x & 0xFF, y & 0xFF, (x ^ y) & 0xFF))

proc = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=120)
ti.check(proc.returncode == 0, "ffmpeg decodes the PNG: " + proc.stderr.decode("utf-8", "replace"))
ti.check(proc.stdout == bytes(expected), "ffmpeg gives the pixels that were saved")

# The chunks with their CRCs, and the zlib stream with its Adler-32.
ti.check(data[:8] == b"\x89PNG\r\n\x1a\n", "PNG signature")
pos, idat, types = 8, b"", []
while pos < len(data):
    length, kind = struct.unpack_from(">I4s", data, pos)
    body = data[pos + 8:pos + 8 + length]
    crc, = struct.unpack_from(">I", data, pos + 8 + length)
    ti.check(zlib.crc32(kind + body) == crc, "CRC of chunk %r" % kind)
    types.append(kind)
    if kind == b"IHDR":
        ti.check(struct.unpack(">IIBBBBB", body) == (W, H, 8, 2, 0, 0, 0), "header: %r" % (body,))
    if kind == b"IDAT":
        idat += body
    pos += 12 + length
ti.check(types == [b"IHDR", b"IDAT", b"IEND"], "chunks: %r" % types)
raw = zlib.decompress(idat)
ti.check(len(raw) == H * (1 + 3 * W), "one filter byte and the pixels of each row")
ti.finish()
