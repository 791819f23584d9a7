"""The strip of track colour swatches in the program's resources
(app/timeline/swatchart/swatch105.bmp) as a BMP reader sees it: a 24-bit
picture of 29-pixel swatches, each one colour, one per entry of the track
palette, in the palette's order, and byte for byte what the strip's script
makes from the palette table now (a changed table without a new strip
fails here)."""
import importlib.util
import os
import struct

import talun_interop as t

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
ART = os.path.join(ROOT, "app", "timeline", "swatchart")


def main():
    spec = importlib.util.spec_from_file_location("makeswatchart", os.path.join(ART, "makeswatchart.py"))
    script = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(script)
    palette = script.palette()
    t.check(len(palette) == 12, "the palette table has %d entries" % len(palette))
    data = open(os.path.join(ART, "swatch105.bmp"), "rb").read()
    t.check(data == script.strip_bytes(palette), "the strip is not what the script makes from the palette table")

    magic, size, _, _, offset = struct.unpack_from("<2sIHHI", data, 0)
    t.check(magic == b"BM" and size == len(data), "a BMP file of its stated size")
    hsize, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    t.check(hsize == 40 and planes == 1 and bits == 24 and compression == 0, "a plain 24-bit bitmap")
    t.check(width == 29 * len(palette) and height > 0, "%d x %d for %d swatches" % (width, height, len(palette)))
    stride = (width * 3 + 3) & ~3
    for i, colour in enumerate(palette):
        seen = set()
        for y in range(height):
            row = offset + y * stride
            for x in range(29 * i, 29 * (i + 1)):
                b, g, r = data[row + 3 * x: row + 3 * x + 3]
                seen.add((r, g, b))
        t.check(seen == {colour}, "swatch %d shows %s, the palette says %s" % (i, sorted(seen), colour))
    t.finish()


if __name__ == "__main__":
    main()
