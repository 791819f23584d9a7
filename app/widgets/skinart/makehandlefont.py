"""Writes the handle font "YqHandle": a 10 x 10 fixed-pitch raster font
(Windows 2.0 .fnt) of the marks the event area draws at an event's
corners.  "(" and "*" are the outline and the fill of the fade-in handle at
an event's top left, "K" and "M" those of the fade-out handle at its top
right, "r" the crossfade mark centred on a corner.  Every other character
is blank.

    python3 makehandlefont.py <path of YqHandle.fnt>
"""
import struct
import sys

W = H = 10
FIRST, LAST = 0x20, 0x7E


def left_outline(x, y):  # a right triangle in the top-left corner, 6 wide
    return x < 6 and y < 6 and (x == 0 or y == 0 or x + y == 5)


def left_fill(x, y):
    return 0 < x and 0 < y and x + y < 5


def right_outline(x, y):  # its mirror in columns 3..8
    return left_outline(8 - x, y) if 3 <= x <= 8 else False


def right_fill(x, y):
    return left_fill(8 - x, y) if 3 <= x <= 8 else False


def crossfade_mark(x, y):  # a diamond of radius 3 about (4, 4)
    return abs(x - 4) + abs(y - 4) <= 3


GLYPHS = {"(": left_outline, "*": left_fill, "K": right_outline, "M": right_fill, "r": crossfade_mark}


def glyph_bits(shape):
    # Byte columns of 8 pixels, each column H bytes from the top; the
    # leftmost pixel is the high bit.
    out = bytearray()
    for column in range((W + 7) // 8):
        for y in range(H):
            byte = 0
            for bit in range(8):
                x = column * 8 + bit
                if shape and x < W and shape(x, y):
                    byte |= 0x80 >> bit
            out.append(byte)
    return bytes(out)


def font():
    count = LAST - FIRST + 1
    header_size = 118
    table_size = (count + 1) * 4
    bits_offset = header_size + table_size
    glyph_size = ((W + 7) // 8) * H
    bitmaps = b"".join(glyph_bits(GLYPHS.get(chr(c))) for c in range(FIRST, LAST + 1))
    blank = glyph_bits(None)  # the sentinel entry's glyph
    face_offset = bits_offset + len(bitmaps) + len(blank)
    face = b"YqHandle\0"
    size = face_offset + len(face)
    copyright_ = b"Talun handle marks".ljust(60, b"\0")
    header = struct.pack(
        "<HI60sHHHHHHHBBBHBHHBHHBBBBHIIIIB",
        0x0200, size, copyright_,
        0,            # raster
        10, 72, 72,   # points, vertical and horizontal resolution: 10 pixels
        H, 0, 0,      # ascent, internal and external leading
        0, 0, 0,      # italic, underline, strike-out
        700, 2,       # weight, SYMBOL_CHARSET
        W, H,         # pixel width (fixed pitch) and height
        0x30,         # fixed pitch, FF_MODERN
        W, W,         # average and largest width
        FIRST, LAST,
        0,            # the default character: the blank space
        0,            # the break character: the space
        (W + 7) // 8 * count,
        0, face_offset, 0, bits_offset, 0)
    assert len(header) == header_size, len(header)
    table = b"".join(struct.pack("<HH", W, bits_offset + i * glyph_size) for i in range(count + 1))
    data = header + table + bitmaps + blank + face
    assert len(data) == size
    return data


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(font())
