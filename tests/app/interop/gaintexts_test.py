"""The gain texts of the handle read-outs and the volume envelope points
against python's own decibels: tenths d = 200 log10(g), moved 0.1 away from
zero and truncated, 0 at unity and -Inf at silence or at -60 dB and below,
printed with one decimal."""
import math
import os
import struct

import talun_interop as t


def expected(g):
    if g == 1.0:
        d = 0
    elif g <= 0.0:
        return "is -Inf. dB"
    else:
        v = 200.0 * math.log10(g)
        d = int(v + 0.1) if g > 1.0 else int(v - 0.1)
    if d <= -600:
        return "is -Inf. dB"
    sign = "-" if d < 0 else ""
    return "is %s%d.%d dB" % (sign, abs(d) // 10, abs(d) % 10)


def main():
    out = t.scratch_dir("gaintexts")
    t.run_windows("DISABLED_GainTexts.Dump", out)
    lines = open(os.path.join(out, "gains.txt"), encoding="latin-1").read().splitlines()
    t.check(len(lines) > 400, "%d gains written" % len(lines))
    wrong = []
    for line in lines:
        bits, readout, status = line.split("\t")
        g = struct.unpack("<f", struct.pack("<I", int(bits, 16)))[0]
        text = expected(g)
        if readout != "Gain " + text:
            wrong.append("gain %r: read-out %r, python %r" % (g, readout, text))
        if not (status.startswith("Volume at ") and status.endswith(" " + text)):
            wrong.append("gain %r: status %r, python %r" % (g, status, text))
    t.check(not wrong, "%d texts differ:\n  %s" % (len(wrong), "\n  ".join(wrong[:10])))
    t.finish()


main()
