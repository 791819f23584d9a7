"""Writes the strip of track colour swatches that the track headers' number
boxes and the "Track Color" menu draw: one 29 x 16 swatch per entry of the
program's track palette, side by side, as a 24-bit BMP file.

    python3 makeswatchart.py <folder>

The colours are read from the palette table g_TrackColors in
app/trackview/eventarea.cpp (its first, darkest shade of each entry), so
the table stays the one place that says them: run this again after a
change of the table.
"""
import os
import re
import struct
import sys

SWATCH_WIDTH = 29
SWATCH_HEIGHT = 16
HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "..", "..", "trackview", "eventarea.cpp")


def palette(path=TABLE):
    """The track palette as (r, g, b) triples, from the first shade of
    each entry of g_TrackColors (COLORREF values: 0x00BBGGRR)."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    table = re.search(r"g_TrackColors\[EV_TRACKCOLORS\]\[3\]\s*=\s*\{(.*?)\};", text, re.S)
    if not table:
        raise SystemExit("no g_TrackColors table in " + path)
    entries = re.findall(r"\{\s*(0x[0-9A-Fa-f]+)\s*,\s*0x[0-9A-Fa-f]+\s*,\s*0x[0-9A-Fa-f]+\s*\}", table.group(1))
    colours = []
    for e in entries:
        v = int(e, 16)
        colours.append((v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF))
    return colours


def strip_bytes(colours):
    width, height = SWATCH_WIDTH * len(colours), SWATCH_HEIGHT
    stride = (width * 3 + 3) & ~3
    row = b"".join(struct.pack("<BBB", b, g, r) * SWATCH_WIDTH for (r, g, b) in colours)
    row += b"\0" * (stride - len(row))
    bits = row * height
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    offset = 14 + len(header)
    filehdr = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    return filehdr + header + bits


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else HERE
    with open(os.path.join(folder, "swatch105.bmp"), "wb") as f:
        f.write(strip_bytes(palette()))


if __name__ == "__main__":
    main()
