"""The EQ page's band graph as a user sees it, judged with numpy and scipy.

A real drag puts band 2 where the pointer went, and the response sketch
read from the graph's pixels follows the response scipy.signal.freqz
computes from the filter's sections.

The sections come with the picture: designed from the parameters the filter
holds, at its rate.  They are known for the filter's own because they filter
an impulse (scipy.signal.lfilter) as the filter did.

The sketch is a quick one by design: a band is a raised cosine that falls to
0 dB at the band's edges, where the filter still gives about two thirds of
the band's gain in dB, and a shelf is a transition of its own slope that
reaches the shelf's nominal gain a little before the filter does (a
first-order shelf only tends to its gain; stacked stages go past it).  So
per column the sketch is judged against a band of values, not one value:

- every column: the sketch lies between the responses' cuts and boosts
  summed per band (each band's sketch has its band's sign and no more than
  its response, a shelf's no more than the larger of its response and its
  gain on the side of its plateau), give or take the tolerance;
- where a shelf's sketch is at its full gain, the sketch equals the summed
  response within the tolerance plus the shelf's own distance from its gain
  and what the other bands give there;
- inside the inner half of each band's cosine, the sketch shows at least
  half of the band's gain.

The tolerance is one pixel of the graph's height (each column's length is
a whole number of pixels, cut toward the zero line) and one sketch unit of
rounding per band.  The fixture keeps to cuts of 6 dB over two octaves: a
deeper, narrower cut's response is narrower in dB than the cosine."""
import os

import numpy as np
from scipy import signal

import talun_interop as ti

out = ti.scratch_dir("eqsketch")
ti.run_windows("DISABLED_CorvEqSketch.PictureAndResponse", out)
RATE = 44100.0
GRID = 1000
UNITS = 2048  # sketch units of 15 dB

with open(os.path.join(out, "eq_sketch.txt")) as f:
    first = f.readline().split()
    width, height = int(first[0]), int(first[1])
    target_f, target_g = float(first[2]), float(first[3])
    bands = [list(map(int, f.readline().split())) for _ in range(4)]
with open(os.path.join(out, "eq_sketch_sections.txt")) as f:
    sections = []
    for line in f:
        v = line.split()
        sections.append((int(v[0]), int(v[1]), float(v[2]), float(v[3]), float(v[4]), int(v[5])))
pixels = np.fromfile(os.path.join(out, "eq_sketch.raw"), dtype="<u4").reshape(height, width)
ir = np.fromfile(os.path.join(out, "eq_sketch_ir.f32"), dtype="<f4").astype(np.float64)


def transfer(kind, c1, c2, k):
    """One stage's b, a: a band is y = x + w - w2 with w = k x + c1 w1 + c2 w2;
    a shelf y = x + w + w1 (low) or x + w - w1 (high) with w = k x + c1 w1."""
    if kind == 2:
        return [1 + k, -c1, -c2 - k], [1, -c1, -c2]
    if kind == 1:
        return [1 + k, k - c1], [1, -c1]
    return [1 + k, -c1 - k], [1, -c1]


def stages_of(kind, stacked):
    return 1 if kind == 2 else max(1, min(4, stacked))


# The sections are the filter's: one per band that sounds, and together
# they filter an impulse as the filter did.
sounding = [b for b in range(4) if bands[b][5] and bands[b][1] != 0]
ti.check([s[0] for s in sections] == sounding, "a section per sounding band: %s for %s" % (sections, bands))
impulse = np.zeros(len(ir))
impulse[0] = 1.0
y = impulse
for _, kind, c1, c2, k, stacked in sections:
    b, a = transfer(kind, c1, c2, k)
    for _ in range(stages_of(kind, stacked)):
        y = signal.lfilter(b, a, y)
err = np.max(np.abs(y - ir))
ti.check(err < 1e-5, "the sections filter an impulse as the filter did: %.2g apart" % err)

# The response per band on the sketch's grid: 20 Hz at 0, 20 kHz at 1000.
grid_f = 20.0 * 1000.0 ** (np.arange(GRID + 1) / GRID)
response = {}
for band, kind, c1, c2, k, stacked in sections:
    b, a = transfer(kind, c1, c2, k)
    _, h = signal.freqz(b, a, worN=grid_f, fs=RATE)
    response[band] = stages_of(kind, stacked) * 20 * np.log10(np.abs(h))
total = sum(response.values())


def grid_of(f):
    return int(np.floor(GRID * np.log(f / 20.0) / np.log(1000.0) + 0.5))


# The drag: band 2 at the pointer's frequency and gain, and the filter's
# response peaks there.
btype, gain, bwidth, freq, stages, enabled = bands[2]
ti.check(btype == 2 and enabled == 1, "band 2 is an enabled band: %s" % bands[2])
px_ratio = 1000.0 ** (1.5 / width)
ti.check(target_f / px_ratio <= freq <= target_f * px_ratio,
         "band 2 at the pointer's frequency: %d Hz for %.1f Hz" % (freq, target_f))
ti.check(abs(gain / 10.0 - target_g) <= 0.06 + 1.5 * 30.0 / height,
         "band 2 at the pointer's gain: %.1f dB for %.2f dB" % (gain / 10.0, target_g))
ti.check(gain >= 60, "the drag raised band 2: %.1f dB" % (gain / 10.0))
c2 = grid_of(freq)
near = np.abs(np.arange(GRID + 1) - c2) <= 30
peak_at = np.argmax(np.where(near, response[2], -100))
ti.check(abs(peak_at - c2) <= 3, "the response peaks at band 2: %.0f Hz for %d Hz" % (grid_f[peak_at], freq))
ti.check(abs(response[2][peak_at] - gain / 10.0) < 0.3,
         "the peak is band 2's gain: %.2f dB for %.1f dB" % (response[2][peak_at], gain / 10.0))

# The sketch: per column, the coloured run from the zero line up (a boost)
# or down (a cut, whose run includes the zero line's row), 15 dB to half
# the height.
centre = height // 2
white = 0xFFFFFF
ti.check(np.count_nonzero(pixels == white) > pixels.size // 3, "the graph is mostly white")
sketch = np.zeros(width)
for x in range(width):
    column = pixels[:, x] != white
    up = 0
    while centre - 1 - up >= 0 and column[centre - 1 - up]:
        up += 1
    down = 0
    while centre + 1 + down < height and column[centre + 1 + down]:
        down += 1
    sketch[x] = up if up > 0 else (-(down + 1) if down > 0 else 0)
pixel_db = 15.0 / (height // 2)
sketch_db = sketch * pixel_db
tolerance = pixel_db + len(sections) * 15.0 / UNITS

# Columns under the handles show the handles, not the sketch.
usable = np.ones(width, dtype=bool)
for b in bands:
    x = int(width * np.log(b[3] / 20.0) / np.log(1000.0))
    usable[max(0, x - 10):x + 11] = False
usable[:2] = usable[-2:] = False
ti.check(np.all(pixels[centre, usable] != white), "the zero line runs across the graph")
# The grid points drawn in each column.
column_of = (np.arange(GRID + 1) * (width - 1)) // GRID
points = [np.nonzero((column_of == x) & (np.arange(GRID + 1) >= 1))[0] for x in range(width)]
print("columns judged: %d of %d, tolerance %.2f dB" % (np.count_nonzero(usable), width, tolerance))


def shelf_shape(b):
    """The corner, the half transition and where a shelf's sketch is at its
    full gain, on the grid."""
    kind, g, _, f, n, _ = bands[b]
    a = round(abs(g) * UNITS / 150.0)
    d = round(UNITS * 54 * n / 15000.0)
    h = a // d
    c = grid_of(f)
    idx = np.arange(GRID + 1)
    if kind == 1:
        return idx <= c - h // 2 - h - 1, idx < c
    return idx >= c + h // 2 + h + (h & 1), idx > c


# Per band and grid point, how far its sketch may go (signed like its gain).
reach = {}
full = {}
for band in response:
    kind, g = bands[band][0], bands[band][1] / 10.0
    r = response[band]
    if kind == 2:
        reach[band] = r
    else:
        full[band], plateau_side = shelf_shape(band)
        reach[band] = np.where(plateau_side, np.sign(g) * np.maximum(np.abs(r), abs(g)), r)
    ti.check(np.all(np.sign(r[np.abs(r) > 0.05]) == np.sign(g)), "band %d's response has its gain's sign" % band)
high = sum(np.maximum(v, 0) for v in reach.values())
low = sum(np.minimum(v, 0) for v in reach.values())

outside = []
for x in np.nonzero(usable)[0]:
    i = points[x]
    if len(i) == 0:
        continue
    if sketch_db[x] > high[i].max() + tolerance or sketch_db[x] < low[i].min() - tolerance:
        outside.append((int(x), round(float(grid_f[i[0]])), round(sketch_db[x], 2),
                        round(float(low[i].min()), 2), round(float(high[i].max()), 2)))
ti.check(not outside, "per column the sketch lies within the bands' responses: %s" % outside[:6])

# Where a shelf's sketch is at its full gain, it is the response.
for band in full:
    g = bands[band][1] / 10.0
    cols = [x for x in np.nonzero(usable)[0] if len(points[x]) and full[band][points[x]].all()]
    ti.check(len(cols) >= 5, "band %d's plateau shows in %d columns" % (band, len(cols)))
    worst = 0.0
    for x in cols:
        i = points[x]
        others = sum(np.abs(response[o][i]) for o in response if o != band)
        allowed = tolerance + np.abs(response[band][i] - g) + others
        worst = max(worst, float(np.max(np.abs(sketch_db[x] - total[i]) - allowed)))
    ti.check(worst <= 0, "band %d's plateau follows the response (%.2f dB beyond)" % (band, worst))

# Inside the inner half of a band's cosine, at least half of its gain.
for band in response:
    kind, g, w = bands[band][0], bands[band][1] / 10.0, bands[band][2]
    if kind != 2:
        continue
    c, half = grid_of(bands[band][3]), w * 5 // 2
    cols = [x for x in np.nonzero(usable)[0] if len(points[x]) and np.all(np.abs(points[x] - c) <= half)]
    ti.check(len(cols) >= 4, "band %d's inner half shows in %d columns" % (band, len(cols)))
    shy = [(int(x), round(sketch_db[x], 2)) for x in cols if abs(sketch_db[x]) < abs(g) / 2 - tolerance
           or np.sign(sketch_db[x]) != np.sign(g)]
    ti.check(not shy, "band %d's sketch shows at least half its %.1f dB: %s" % (band, g, shy))
ti.finish()
