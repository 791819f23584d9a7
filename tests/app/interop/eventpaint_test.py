"""Waveforms of events as the track view paints them, against numpy.

The script writes a mono and a stereo WAV with python's wave (8000 Hz,
16 bits, values on multiples of 256 under a slow envelope, so that the
peak levels of every resolution keep them exactly).  The Windows side makes
a project of each file, builds its peak file and paints the event into a
32-bit picture at three zooms: half a sample per pixel (a line through the
samples), 512 samples per pixel (bars from the peak file) and the whole
event (4096 samples per pixel).  Here each picture is judged: per pixel
column, the rows in the waveform colour must be exactly the bar that the
column's numpy min/max gives on the painter's scale (a column's samples
start with the last sample of the column before it: neighbouring peaks
share their boundary frame, which keeps the waveform continuous; the
event's outline covers its first column), a stereo event shows
two bands with a black separator row between them, and at the sample zoom
every sample's point of the line lies on the line's colour.

The fade ramp tables and the eight ramp bitmaps must equal python's
computation byte for byte.
"""
import math
import os
import wave

import numpy as np

from talun_interop import check, fail, finish, run_windows, scratch_dir

out = scratch_dir("eventpaint")
P = lambda name: os.path.join(out, name)

RATE = 8000
FRAMES = 400 * 4096
WAVE_PIXEL = 0x008080   # colour 0's dark entry (COLORREF 0x808000) as a pixel
BLACK, GUIDE = 0x000000, 0x808080
UNIT = 10_000_000 // RATE  # 100 ns units per sample

rng = np.random.default_rng(46)
t = np.arange(FRAMES)
envelope = 0.15 + 0.85 * np.abs(np.sin(2 * np.pi * t / (FRAMES / 7.3)))
signals = {}
for name, channels in (("mono", 1), ("stereo", 2)):
    data = np.empty((FRAMES, channels), dtype=np.int16)
    for c in range(channels):
        steps = np.round(rng.integers(-127, 128, FRAMES) * (envelope if c == 0 else envelope[::-1]))
        data[:, c] = (steps * 256).astype(np.int16)
    signals[name] = data
    with wave.open(P(name + ".wav"), "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data.tobytes())

run_windows("DISABLED_EventPaintInterop.*", out, timeout=600)


def trunc_div(a, b):
    """C division: toward zero."""
    q = abs(int(a)) // abs(int(b))
    return q if (a >= 0) == (b > 0) else -q


def round_away(v):
    return math.floor(v + 0.5) if v >= 0 else -math.floor(-v + 0.5)


def bands(top, h, channels):
    """(band top, band height) per drawn channel and the scale divisor."""
    if channels >= 2:
        q, ch = (h - 1) // 4, (h - 1) // 2
        return [(top, ch), (top + ch + 1, ch)], max(1, 32768 // q), top + ch
    return [(top, h)], max(1, 32768 // (h // 2)), None


pictures = [line.split() for line in open(P("pictures.txt")) if line.strip()]
check(len(pictures) == 6, "six pictures written (%d)" % len(pictures))
for name, pw, ph, left, top, right, bottom, view_left, span in pictures:
    pw, ph, left, top, right, bottom = map(int, (pw, ph, left, top, right, bottom))
    view_left, span = int(view_left), int(span)
    kind = name.split("_")[0]
    zoom = name.split("_")[1].split(".")[0]
    data = signals[kind]
    channels = data.shape[1]
    img = np.fromfile(P(name), dtype=np.uint32).reshape(ph, pw) & 0xFFFFFF
    h = bottom - top
    band_list, s, separator = bands(top, h, channels)
    if separator is not None:
        row = img[separator, max(left + 1, 0):min(right, pw)]
        check(bool(np.all(row == BLACK)), "%s: the separator row %d is black" % (name, separator))
        check(not np.any(img[band_list[0][0]:band_list[0][0] + band_list[0][1], max(left, 0):min(right, pw)] == BLACK),
              "%s: no black inside the first band" % name)
    if zoom == "samples":
        # Half a sample per pixel: the line through the samples.
        tpp = span / pw
        vis_from = view_left - round_away(6 * tpp)
        vis_to = view_left + round_away((pw + 6) * tpp)
        first = math.ceil(vis_from / UNIT)
        last = math.floor(vis_to / UNIT)
        x_of = lambda time: round_away((time - view_left) * pw / span)
        x0, x1 = x_of(first * UNIT), x_of(last * UNIT)
        k, p = last - first, x1 - x0
        checked = 0
        for c, (bt, bh) in enumerate(band_list):
            centre = bt + bh // 2
            for i in range(k + 1):
                x = x0 + i * p // k
                if x < 0 or x >= pw:
                    continue
                y = centre - trunc_div(int(data[first + i, c]), s)
                # Points outside the band are clipped; the outline covers the
                # event's first column and its top and bottom rows.
                if y < bt or y >= bt + bh or y in (top, bottom - 1) or x == left:
                    continue
                checked += 1
                if img[y, x] != WAVE_PIXEL:
                    fail("%s: sample %d of channel %d is not on the line at (%d, %d): 0x%06X"
                         % (name, first + i, c, x, y, img[y, x]))
        check(checked > 150, "%s: %d sample points checked" % (name, checked))
        continue
    per_column = 512 if zoom == "peaks" else FRAMES // pw
    mismatches = 0
    for x in range(max(left + 1, 0), min(right, pw)):
        k = x - left
        block = data[max(0, k * per_column - 1):(k + 1) * per_column]
        for c, (bt, bh) in enumerate(band_list):
            mn, mx = int(block[:, c].min()), int(block[:, c].max())
            y_bottom = min(bt + bh // 2 - trunc_div(mn, s) + 1, bt + bh)
            y_top = max(bt, bt + bh // 2 - trunc_div(mx, s))
            rows = np.nonzero(img[bt:bt + bh, x] == WAVE_PIXEL)[0] + bt
            want = [y for y in range(y_top, y_bottom) if y not in (top, bottom - 1)]
            if list(rows) != want:
                mismatches += 1
                if mismatches <= 5:
                    print("%s column %d channel %d: rows %s, numpy min %d max %d gives %d..%d"
                          % (name, x, c, (rows.min(), rows.max()) if len(rows) else "none", mn, mx, y_top, y_bottom - 1))
    check(mismatches == 0, "%s: every column's bar equals numpy's min/max (%d columns differ)" % (name, mismatches))

raw = open(P("ramps.bin"), "rb").read()
check(len(raw) == 3 * 256 + 8 * 256 * 8 * 4, "ramp dump size %d" % len(raw))
step = 1 / 255
t0 = bytes(int(i * step * 255) for i in range(256))
t1 = bytes(int((i * step) ** 3.4 * 255) for i in range(256))
t2 = bytes(int((1 - (1 - i * step) ** 3.4) * 255) for i in range(256))
check(raw[0:256] == t0, "linear table equals python's")
check(raw[256:512] == t1, "slow table equals python's: %s" % [i for i in range(256) if raw[256 + i] != t1[i]])
check(raw[512:768] == t2, "fast table equals python's: %s" % [i for i in range(256) if raw[512 + i] != t2[i]])
columns = [
    lambda n: t0[0], lambda n: t0[255], lambda n: t0[n], lambda n: t0[255 - n],
    lambda n: t1[n], lambda n: t2[255 - n], lambda n: t2[n], lambda n: t1[255 - n],
]
for r, value in enumerate(columns):
    want = bytearray()
    for row in range(8):
        for n in range(256):
            v = 128 if row in (0, 7) else value(n)
            want += bytes((v, v, v, v))
    got = raw[768 + r * 8192:768 + (r + 1) * 8192]
    check(got == bytes(want), "ramp %d equals python's byte for byte" % r)

finish()
