"""The kernel's integer RGB/HSL conversion (0..240 scales) against python's
colorsys.  The kernel halves by 512 where colorsys divides by 510, so the
lightness may differ by 1 and the saturation is compared away from black
and white with an allowance for the different divisor."""
import colorsys
import os
from talun_interop import run_windows, scratch_dir, check, finish

out_dir = scratch_dir("uihsl")
run_windows("DISABLED_UiHslTables.*", out_dir)


def hue_distance(a, b):
    d = abs(a - b) % 240
    return min(d, 240 - d)


rows = 0
with open(os.path.join(out_dir, "rgb2hsl.txt")) as f:
    for line in f:
        r, g, b, h, s, l = map(int, line.split())
        rows += 1
        ph, pl, ps = colorsys.rgb_to_hls(r / 255.0, g / 255.0, b / 255.0)
        check(abs(l - pl * 240) <= 1.5, "L of %d,%d,%d: %d vs %.2f" % (r, g, b, l, pl * 240))
        chroma = max(r, g, b) - min(r, g, b)
        if chroma == 0:
            check(h == 160 and s == 0, "grey %d,%d,%d gives H %d S %d" % (r, g, b, h, s))
            continue
        total = max(r, g, b) + min(r, g, b)
        # Above mid lightness the kernel divides by 512 - (max + min) where
        # colorsys takes 510 - (max + min): allow for that difference.
        tolerance = 1.5 + (240.0 * 3 / (510 - total) if total >= 250 else 0)
        if 24 <= l <= 216:
            check(abs(s - ps * 240) <= tolerance, "S of %d,%d,%d: %d vs %.2f" % (r, g, b, s, ps * 240))
        if chroma >= 8:
            check(hue_distance(h, ph * 240) <= 1.5, "H of %d,%d,%d: %d vs %.2f" % (r, g, b, h, ph * 240))
check(rows == 16 * 18 * 6, "rgb rows: %d" % rows)

rows = 0
with open(os.path.join(out_dir, "hsl2rgb.txt")) as f:
    for line in f:
        h, s, l, r, g, b = map(int, line.split())
        rows += 1
        pr, pg, pb = colorsys.hls_to_rgb(h / 240.0, l / 240.0, s / 240.0)
        for name, got, want in (("R", r, pr), ("G", g, pg), ("B", b, pb)):
            check(abs(got - want * 255) <= 3.5,
                  "%s of HSL %d,%d,%d: %d vs %.2f" % (name, h, s, l, got, want * 255))
check(rows == 35 * 11 * 13, "hsl rows: %d" % rows)
finish()
