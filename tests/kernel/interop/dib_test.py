"""Bitmaps of every pixel type against ffmpeg's BMP decoder.

1. The kernel writes each of its 17 pixel types as a .bmp (file header plus
   the packed DIB; types that BMP readers do not know go through the
   kernel's copy into a 32-bit bitmap) together with the pixels its own
   fetch gives.  ffmpeg decodes each file to bgra; the pixels must agree.
2. ffmpeg writes .bmp files in its pixel formats; the kernel reads them and
   its fetch must give ffmpeg's own decoding.  Damaged headers are refused.
"""
import os
import struct

import talun_interop as ti

W, H = 13, 7


def decode(path):
    out, _ = ti.tool("ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "bgra", "-")
    return out


def decode_bytes(path):
    import subprocess
    proc = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "bgra", "-"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=120)
    if proc.returncode != 0:
        ti.fail("ffmpeg could not decode %s: %s" % (path, proc.stderr.decode("utf-8", "replace")))
    return proc.stdout


def kernel_pixels(path):
    data = open(path, "rb").read()
    return [struct.unpack_from("<4H", data, i) for i in range(0, len(data), 8)]


# Bits of each channel that the type holds (compared at the top bits).
BITS = {16: 8, 17: 8, 18: 8, 19: 8, 20: 8, 21: 8, 22: 8, 23: 8, 24: 8, 25: 5, 26: 5, 27: 8, 28: 8,
        29: 8, 30: 8, 31: 8, 32: 8}


def compare(name, ffmpeg_bgra, pixels, bits, green_bits=None, alpha=False, tolerance=0):
    ti.check(len(ffmpeg_bgra) == 4 * len(pixels), "%s: %d decoded bytes for %d pixels"
             % (name, len(ffmpeg_bgra), len(pixels)))
    bad = 0
    for i, p in enumerate(pixels):
        dec = ffmpeg_bgra[4 * i:4 * i + 4]
        if len(dec) < 4:
            break
        for c in range(3 + (1 if alpha else 0)):
            nb = green_bits if (c == 1 and green_bits) else bits
            if abs(((p[c] >> 8) >> (8 - nb)) - (dec[c] >> (8 - nb))) > tolerance:
                bad += 1
    ti.check(bad == 0, "%s: %d channel values differ from ffmpeg" % (name, bad))


def main():
    out = ti.scratch_dir("dib")
    ti.run_windows("DISABLED_DibInterop.WriteEveryType", out)
    for t in range(16, 33):
        name = "type%d" % t
        pixels = kernel_pixels(os.path.join(out, name + ".pix"))
        ti.check(len(pixels) == W * H, "%s: %d pixels" % (name, len(pixels)))
        dec = decode_bytes(os.path.join(out, name + ".bmp"))
        # Floats reach bytes by x 255 in the copy but by x 65535 in the fetch.
        compare(name, dec, pixels, BITS[t], green_bits=6 if t == 26 else None, tolerance=1 if t == 32 else 0)

    # Files made by ffmpeg, read by the kernel.
    made = []
    src = os.path.join(out, "src.png")
    ti.tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=%dx%d:rate=1" % (W + 4, H + 2),
            "-frames:v", "1", src)
    for fmt in ("bgr24", "bgra", "rgb555le", "rgb565le", "pal8", "monob", "rgb4_byte"):
        name = "made_" + fmt
        ti.tool("ffmpeg", "-v", "error", "-y", "-i", src, "-pix_fmt", fmt, os.path.join(out, name + ".bmp"))
        made.append(name)
    # Damaged headers: negative height, more than 256 colours, a size beyond the file.
    good = open(os.path.join(out, "made_pal8.bmp"), "rb").read()
    for name, offset, value, fmt in (("bad_height", 14 + 8, -5, "<i"), ("bad_colours", 14 + 32, 300, "<I"),
                                     ("bad_width", 14 + 4, 0x7FFFFFF, "<i"), ("bad_planes", 14 + 12, 0, "<H")):
        data = bytearray(good)
        struct.pack_into(fmt, data, offset, value)
        open(os.path.join(out, name + ".bmp"), "wb").write(bytes(data))
        made.append(name)
    open(os.path.join(out, "made.txt"), "w").write("\n".join(made) + "\n")
    ti.run_windows("DISABLED_DibInterop.ReadMadeFiles", out)
    for name in made:
        if name.startswith("bad_"):
            ti.check(os.path.exists(os.path.join(out, name + ".refused")), "%s was not refused" % name)
            continue
        pix_path = os.path.join(out, name + ".pix")
        if not ti.check(os.path.exists(pix_path), "%s was refused" % name):
            continue
        pixels = kernel_pixels(pix_path)
        dec = decode_bytes(os.path.join(out, name + ".bmp"))
        bits = 5 if name.endswith("555le") or name.endswith("565le") else 8
        compare(name, dec, pixels, bits, green_bits=6 if name.endswith("565le") else None)
    ti.finish()


if __name__ == "__main__":
    main()
