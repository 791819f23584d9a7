"""WAV files made by sox enter the media pool, and the disk reader's blocks
are the file's samples.

sox makes files of 8, 16, 24 and 32 bits, integer and float, mono to six
channels (sox writes the extensible layout beyond two channels or 16 bits;
"wavpcm" forces the plain one).  The Windows side adds each file to the
pool twice (the second time in lower case, which must find the same
record) and writes the stream records; they must equal what soxi says.
It then reads the disk reader's block at 1,000 random frames of each file,
in turn through the raw, the worker's and the caller's reads; the blocks
must be byte-equal to python's wave reads (a chunk walk of the script's own
for the layouts wave does not read).

Last, the script cuts a file short while the Windows side holds it open:
every read past the cut must give silence and the read failure, in time.
"""
import os
import random
import struct
import subprocess
import sys
import time
import wave

from talun_interop import check, fail, finish, run_windows, scratch_dir, tool, win_path

out = scratch_dir("mediapool")
P = lambda name: os.path.join(out, name)

files = {
    # name: sox output options
    "in_u8_mono.wav": ["-r", "22050", "-b", "8", "-c", "1"],
    "in_s16_stereo.wav": ["-r", "44100", "-b", "16", "-c", "2"],
    "in_s16_3ch.wav": ["-r", "32000", "-b", "16", "-c", "3"],
    "in_s24_mono.wav": ["-r", "48000", "-b", "24", "-c", "1", "-t", "wavpcm"],
    "in_s24_4ch.wav": ["-r", "96000", "-b", "24", "-c", "4"],
    "in_s32_stereo.wav": ["-r", "44100", "-b", "32", "-e", "signed-integer", "-c", "2", "-t", "wavpcm"],
    "in_f32_6ch.wav": ["-r", "48000", "-b", "32", "-e", "floating-point", "-c", "6"],
}
durations = {"in_u8_mono.wav": 2.3, "in_s16_stereo.wav": 3.1, "in_s16_3ch.wav": 1.7, "in_s24_mono.wav": 2.9,
             "in_s24_4ch.wav": 1.1, "in_s32_stereo.wav": 1.9, "in_f32_6ch.wav": 1.3}
for name, opts in files.items():
    tool("sox", "-n", *opts, P(name), "synth", str(durations[name]), "sine", "440", "noise", "gain", "-3")


def data_chunk(path):
    """The fmt fields and the data bytes, by a walk of the RIFF chunks."""
    raw = open(path, "rb").read()
    if raw[:4] != b"RIFF" or raw[8:12] != b"WAVE":
        fail("%s is not a WAV file" % path)
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(raw):
        cid, size = raw[pos:pos + 4], struct.unpack("<I", raw[pos + 4:pos + 8])[0]
        body = raw[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif cid == b"data":
            data = body
        pos += 8 + size + (size & 1)
    return fmt, data


rng = random.Random(23)
samples = {}
for name in files:
    fmt, data = data_chunk(P(name))
    align = fmt[4]
    frames = len(data) // align
    picks = [0, frames - 1, frames - 64] + [rng.randrange(frames) for _ in range(997)]
    with open(P(name + ".frames"), "w") as f:
        f.write("\n".join(str(x) for x in picks))
    samples[name] = (picks, align, frames, data)

run_windows("DISABLED_MediaInterop.PoolRecordsAndBlocks", out)

records = {}
for line in open(P("pool.txt")):
    parts = line.split()
    records[parts[0]] = [int(x) for x in parts[1:]]

for name in files:
    rec = records.get(name)
    if not check(rec is not None, "%s: no pool record" % name):
        continue
    tag, channels, rate, bits, frames, ntlength = rec
    soxi = {flag: tool("soxi", flag, P(name))[0].strip() for flag in ("-c", "-r", "-b", "-s", "-e", "-D")}
    check(str(channels) == soxi["-c"], "%s: channels %d, soxi %s" % (name, channels, soxi["-c"]))
    check(str(rate) == soxi["-r"], "%s: rate %d, soxi %s" % (name, rate, soxi["-r"]))
    check(str(bits) == soxi["-b"], "%s: bits %d, soxi %s" % (name, bits, soxi["-b"]))
    check(str(frames) == soxi["-s"], "%s: frames %d, soxi %s" % (name, frames, soxi["-s"]))
    float_data = "Floating" in soxi["-e"]
    check(tag == (3 if float_data else 1), "%s: format tag %d for %s" % (name, tag, soxi["-e"]))
    check(abs(ntlength / 1e7 - float(soxi["-D"])) < 1e-5, "%s: length %d, soxi %s s" % (name, ntlength, soxi["-D"]))

    picks, align, total, data = samples[name]
    wave_data = None
    if name.endswith(("u8_mono.wav", "s16_stereo.wav", "s24_mono.wav", "s32_stereo.wav")):
        # Plain PCM layouts: python's wave is the judge.
        with wave.open(P(name), "rb") as w:
            check(w.getnframes() == frames, "%s: wave frames %d" % (name, w.getnframes()))
            wave_data = w.readframes(w.getnframes())
        check(wave_data == data, "%s: the chunk walk and wave disagree" % name)
    blob = open(P(name + ".blocks"), "rb").read()
    pos, bad = 0, 0
    for frame in picks:
        n = struct.unpack("<i", blob[pos:pos + 4])[0]
        got = blob[pos + 4:pos + 4 + n * align]
        pos += 4 + n * align
        # A block holds the frame and what follows it up to the block's end.
        want_n = min(64, total - frame)
        source = wave_data if wave_data is not None else data
        if not 1 <= n <= want_n or got != source[frame * align:(frame + n) * align]:
            bad += 1
            if bad <= 3:
                print("%s: frame %d: %d frames differ" % (name, frame, n))
    check(bad == 0, "%s: %d of %d blocks differ from the file's samples" % (name, bad, len(picks)))

# A file cut short while it is open.
tool("sox", "-n", "-r", "44100", "-b", "16", "-c", "2", P("cut.wav"), "synth", "4", "sine", "300", "gain", "-6")
full = os.path.getsize(P("cut.wav"))
env = dict(os.environ)
env["TALUN_OUT"] = win_path(out)
proc = subprocess.Popen([os.environ.get("TALUN_WINE", "wine"), os.environ["TALUN_TEST_EXE"],
                         "--gtest_filter=DISABLED_MediaInterop.FileCutShortWhileOpen",
                         "--gtest_also_run_disabled_tests"],
                        env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
deadline = time.time() + 120
while not os.path.exists(P("ready.txt")) and proc.poll() is None and time.time() < deadline:
    time.sleep(0.05)
if os.path.exists(P("ready.txt")):
    os.truncate(P("cut.wav"), full // 3)
    open(P("cut.txt"), "w").write("cut")
try:
    text = proc.communicate(timeout=180)[0].decode("utf-8", "replace")
except subprocess.TimeoutExpired:
    proc.kill()
    fail("the reads of the cut file hung")
if not check(proc.returncode == 0 and "[  PASSED  ]" in text, "cut file: the Windows side failed"):
    sys.stdout.write(text)
if os.path.exists(P("cut_report.txt")):
    sys.stdout.write(open(P("cut_report.txt")).read())

finish()
