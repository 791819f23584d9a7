"""Markers made on the Tracks view's bars, as a render and a project save keep them.

The Windows side makes a marker with key M and drags it with Shift held,
a region with key R over a time selection, names both through the bars'
in-place edit and a command marker with key C through the Command
Properties dialog; it writes where each entry ended up, renders the
project to a WAV file and saves it.  A RIFF walk written here reads the
WAV file's "cue " points and its "LIST" "adtl" labels and region lengths:
each entry must sit at its time in samples, with its name and (a region)
its length; the saved project must hold the names and the command text
in UTF-16LE."""
import os
import struct

from talun_interop import check, finish, riff_chunks, run_windows, scratch_dir

RATE = 44100
out = scratch_dir("markerrender")
run_windows("DISABLED_MarkerRenderFiles.*", out)


def samples(t):
    return int(round(int(t) * RATE / 1e7))


made = {}
for line in open(os.path.join(out, "made.txt"), encoding="latin-1").read().splitlines():
    name, position, length, region = line.split()
    made[name] = (samples(position), samples(length) if region == "1" else None)
check(sorted(made) == ["Intro", "Verse"], "the bars made a marker and a region, named (%s)" % made)
check(abs(made.get("Verse", (0,))[0] - 1.05 * RATE) < 0.01 * RATE, "the drag took the marker to 1.05 s (%s)" % made)

wav = open(os.path.join(out, "markers.wav"), "rb").read()
check(wav[:4] == b"RIFF" and wav[8:12] == b"WAVE", "markers.wav is a WAV file")
chunks = riff_chunks(wav, 12, len(wav))
cue = dict(chunks).get(b"cue ", b"")
points = {}
if len(cue) >= 4:
    for n in range(struct.unpack("<I", cue[:4])[0]):
        ident, _, _, _, _, offset = struct.unpack("<II4sIII", cue[4 + 24 * n:28 + 24 * n])
        points[ident] = offset
names, spans = {}, {}
for adtl in (body for cid, body in chunks if cid == b"LIST" and body[:4] == b"adtl"):
    for sub, body in riff_chunks(adtl, 4, len(adtl)):
        ident = struct.unpack("<I", body[:4])[0]
        if sub == b"labl":
            names[ident] = body[4:].split(b"\0")[0].decode("latin-1")
        if sub == b"ltxt":
            spans[ident] = struct.unpack("<I", body[4:8])[0]
found = {names.get(i): (points[i], spans.get(i)) for i in points}
print("in the file:", found, "made:", made)
for name, (position, length) in made.items():
    got = found.get(name)
    check(got is not None and abs(got[0] - position) <= 1, "%s's cue point at sample %d (%s)" % (name, position, got))
    check(got is not None and (length is None) == (got[1] is None), "%s is a %s" % (name, "region" if length else "marker"))
    if got is not None and length is not None and got[1] is not None:
        check(abs(got[1] - length) <= 1, "%s is %d samples long (%d)" % (name, length, got[1]))

project = open(os.path.join(out, "markers.tal"), "rb").read()
for text in ("Verse", "Intro", "Sponsor", "Cue\t:Point:a:b"):
    check(text.encode("utf-16-le") in project, "the project file holds %r in UTF-16LE" % text)
finish()
