"""The EQ page's band graph as a user sees it, judged with numpy: a real
drag put band 2 where the pointer went (the filter's response peaks there,
at the gain under the pointer), and the response sketch read from the
graph's pixels follows the filter's response: the shelves' plateaus at
both ends, flat between the band and the high shelf, the peak beside the
dragged handle, and nowhere more boost or cut than the filter gives (the
sketch's shapes are narrower than the filter's)."""
import os

import numpy as np

import talun_interop as ti

out = ti.scratch_dir("eqsketch")
ti.run_windows("DISABLED_CorvEqSketch.PictureAndResponse", out)
RATE = 44100.0

with open(os.path.join(out, "eq_sketch.txt")) as f:
    first = f.readline().split()
    width, height = int(first[0]), int(first[1])
    target_f, target_g = float(first[2]), float(first[3])
    bands = [list(map(int, f.readline().split())) for _ in range(4)]
pixels = np.fromfile(os.path.join(out, "eq_sketch.raw"), dtype="<u4").reshape(height, width)
ir = np.fromfile(os.path.join(out, "eq_sketch_ir.f32"), dtype="<f4").astype(np.float64)

spectrum = np.fft.rfft(ir)
bins = np.fft.rfftfreq(len(ir), 1.0 / RATE)
response = 20 * np.log10(np.maximum(np.abs(spectrum), 1e-12))


def response_at(f):
    return np.interp(f, bins, response)


# The drag: band 2 at the pointer's frequency and gain, and the response with it.
btype, gain, bwidth, freq, stages, enabled = bands[2]
ti.check(btype == 2 and enabled == 1, "band 2 is an enabled band: %s" % bands[2])
px_ratio = 1000.0 ** (1.5 / width)
ti.check(target_f / px_ratio <= freq <= target_f * px_ratio,
         "band 2 at the pointer's frequency: %d Hz for %.1f Hz" % (freq, target_f))
ti.check(abs(gain / 10.0 - target_g) <= 0.06 + 1.5 * 30.0 / height,
         "band 2 at the pointer's gain: %.1f dB for %.2f dB" % (gain / 10.0, target_g))
around = (bins > freq / 2) & (bins < freq * 2)
peak_f = bins[around][np.argmax(response[around])]
peak_g = response[around].max()
ti.check(abs(np.log2(peak_f / freq)) < 0.1, "the response peaks at band 2: %.0f Hz for %d Hz" % (peak_f, freq))
ti.check(abs(peak_g - gain / 10.0) < 1.0, "the peak is band 2's gain: %.2f dB for %.1f dB" % (peak_g, gain / 10.0))

# The sketch: per column, the coloured run from the zero line up (a boost)
# or down (a cut), 15 dB to half the height.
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
sketch_db = sketch * 15.0 / (height // 2)
column_f = 20 * 1000.0 ** (np.arange(width) / (width - 1.0))
want = response_at(column_f)

# Columns under the handles show the handles, not the sketch.
usable = np.ones(width, dtype=bool)
handle_x = []
for b in bands:
    x = int(width * np.log(b[3] / 20.0) / np.log(1000.0))
    handle_x.append(x)
    usable[max(0, x - 10):x + 11] = False
usable[:2] = usable[-2:] = False
ti.check(np.all(pixels[centre, usable] != white), "the zero line runs across the graph")
print("columns judged: %d of %d" % (np.count_nonzero(usable), width))

low = usable & (column_f < 35)
high = usable & (column_f > 17000)
middle = usable & (column_f > 5000) & (column_f < 7000)
ti.check(np.count_nonzero(low) >= 5 and np.count_nonzero(high) >= 5 and np.count_nonzero(middle) >= 5,
         "plateau columns to judge")
for name, region, level in (("low shelf", low, 6.0), ("high shelf", high, -6.0), ("between", middle, 0.0)):
    got, ref = np.median(sketch_db[region]), np.median(want[region])
    ti.check(abs(ref - level) < 1.0, "%s: the response is %.2f dB" % (name, ref))
    ti.check(abs(got - ref) < 1.0, "%s: the sketch shows %.2f dB where the response is %.2f dB" % (name, got, ref))

# Around band 2, the sketch is highest right beside its handle.
near = usable & (np.abs(np.arange(width) - handle_x[2]) <= 40)
best = np.argmax(np.where(near, sketch_db, -100))
ti.check(abs(best - handle_x[2]) <= 14, "the sketch's peak at column %d, band 2's handle at %d" % (best, handle_x[2]))
ti.check(sketch_db[best] > 0.3 * gain / 10.0, "the sketch rises toward band 2: %.2f dB" % sketch_db[best])
# Between 0 dB and the response (a pixel and a little more of slack):
# never a boost where the filter cuts, never more than it gives.
slack = 1.0
outside = usable & ((sketch_db > np.maximum(want, 0) + slack) | (sketch_db < np.minimum(want, 0) - slack))
ti.check(not np.any(outside), "the sketch lies within the response: %s" %
         [(int(x), round(sketch_db[x], 2), round(want[x], 2)) for x in np.nonzero(outside)[0][:5]])
ti.finish()
