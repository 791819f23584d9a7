"""The edit decision list as a reader of the format sees it: a header of the
24 quoted column names joined by ";", then one line per event with a take,
its fields joined by ";" and four spaces, CR LF after every line; times in
milliseconds with four decimals, rates and gains with six, switches as
TRUE/FALSE, the media type as AUDIO/VIDEO, the file name quoted with inner
quotes doubled.  The ruler track's events come first with Track 0, video
tracks count on from 1, audio tracks from 0, MIDI tracks are left out and
an event without a take keeps its ID unused.  The wide export is the same
text in UTF-16LE without a byte-order mark."""
import os

import talun_interop as t

COLUMNS = ["ID", "Track", "StartTime", "Length", "PlayRate", "Locked", "Normalized",
           "Stretched", "Looped", "OnRuler", "MediaType", "FileName", "Stream",
           "StreamStart", "StreamLength", "FadeTimeIn", "FadeTimeOut", "SustainGain",
           "CurveIn", "GainIn", "CurveOut", "GainOut", "Layer", "Color"]

# The project the Windows side builds, in 100 ns units:
# (id, track, start, length, rate, switches, type, file, stream, stream start,
#  stream length, fade in, fade out, gain, curve in, curve out, layer, colour)
# switches: Locked, Normalized, Stretched, Looped, OnRuler.
EVENTS = [
    (1, 0, 0, 20000000, 1.0, (0, 0, 0, 0, 1), "VIDEO", r"C:\media\title card.avi", 0,
     0, 20000000, 0, 0, 1.0, 2, -2, 0, -1),
    (2, 0, 15000000, 30000000, 1.0, (1, 0, 0, 1, 0), "AUDIO", r'C:\media\voice;take "1".wav', 0,
     2500000, 30000000, 1000000, 2000000, 0.5, 1, 4, 0, 12),
    # ID 3: the event without a take.
    (4, 0, 80000000, 5000000, 2.0, (0, 1, 0, 0, 0), "AUDIO", r"C:\media\b.wav", 1,
     0, 5000000, 0, 1250000, 0.25, -4, 2, 3, 7),
    (5, 1, 5000000, 10000000, 1.0, (0, 0, 1, 0, 0), "VIDEO", r"C:\media\title card.avi", 0,
     0, 10000000, 0, 0, 1.0, 2, -2, 1, -1),
    (6, 1, 1234567, 7654321, 1.0, (0, 0, 0, 0, 0), "AUDIO", r"C:\media\b.wav", 0,
     98765, 7654321, 0, 0, 0.75, 2, -2, 0, -1),
]


def ms(units):
    # Exact decimal milliseconds of a whole count of 100 ns units.
    sign = "-" if units < 0 else ""
    units = abs(units)
    return "%s%d.%04d" % (sign, units // 10000, units % 10000)


def expected_text():
    lines = [";".join('"%s"' % c for c in COLUMNS)]
    for (eid, track, start, length, rate, switches, kind, path, stream, sstart, slength,
         fin, fout, gain, cin, cout, layer, colour) in EVENTS:
        fields = [str(eid), str(track), ms(start), ms(length), "%f" % rate]
        fields += ["TRUE" if s else "FALSE" for s in switches]
        fields += [kind, '"' + path.replace('"', '""') + '"', str(stream), ms(sstart),
                   ms(slength), ms(fin), ms(fout), "%f" % gain, str(cin), "%f" % 0,
                   str(cout), "%f" % 0, str(layer), str(colour)]
        t.check(len(fields) == 24, "the judge's own line has %d fields" % len(fields))
        lines.append(";    ".join(fields))
    return "".join(line + "\r\n" for line in lines)


def main():
    out = t.scratch_dir("edltext")
    t.run_windows("EdlText.DISABLED_ExportForJudge", out)
    want = expected_text().encode("ascii")
    got = open(os.path.join(out, "project.edl"), "rb").read()
    want_lines = want.split(b"\r\n")
    got_lines = got.split(b"\r\n")
    t.check(len(got_lines) == len(want_lines),
            "%d lines, expected %d" % (len(got_lines) - 1, len(want_lines) - 1))
    for number, (w, g) in enumerate(zip(want_lines, got_lines), 1):
        t.check(w == g, "line %d:\n  got      %r\n  expected %r" % (number, g, w))
    t.check(got == want, "the ANSI export differs from the format")

    wide = open(os.path.join(out, "project16.edl"), "rb").read()
    t.check(not wide.startswith(b"\xff\xfe"), "the wide export starts with a byte-order mark")
    t.check(len(wide) == 2 * len(want), "wide export of %d bytes, expected %d" % (len(wide), 2 * len(want)))
    t.check(wide == want.decode("ascii").encode("utf-16-le"), "the wide export is not the same text in UTF-16LE")
    t.finish()


main()
