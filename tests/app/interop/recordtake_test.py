"""Takes recorded from the test driver class's input: the device delivers a
WAV file written here (seeded noise) through the kernel's transport and
mixer to the program's record callback, which writes the take files.  One
take runs until 1.25 s of it reached the file; for the second the device
goes away once 0.5 s did.  Each take must read with python's wave module
and sox, carry the 512-byte header with its JUNK padding, equal the source
sample for sample after alignment (numpy), and have a peak file of the
take's frames whose peaks numpy computes again from the take."""
import os
import struct
import sys
import wave

try:
    import numpy as np
except ImportError:  # a python without numpy first on the path: use the system's
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

from talun_interop import check, finish, run_windows, scratch_dir, tool, win_path

RATE = 44100
out = scratch_dir("recordtake")
rng = np.random.default_rng(26)
source = (rng.standard_normal((RATE * 4, 2)) * 7000).clip(-32768, 32767).astype("<i2")
source_path = os.path.join(out, "source.wav")
with wave.open(source_path, "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(source.tobytes())

run_windows("RecordDevice.DISABLED_WritesTheTakes", out, extra_env={"TALUN_RECORD_SOURCE": win_path(source_path)})


def unix_path(path):
    return path[2:].replace("\\", "/") if path[1:2] == ":" else path


with open(os.path.join(out, "takes.txt")) as f:
    takes = [unix_path(line.strip()) for line in f if line.strip()]
check(len(takes) == 2, "two takes were written (%d)" % len(takes))

for take, least in zip(takes, (RATE, RATE // 2)):
    name = os.path.basename(take)
    raw = open(take, "rb").read()
    check(raw[38:42] == b"JUNK" and raw[504:508] == b"data", name + ": the 512-byte header with JUNK")
    with wave.open(take, "rb") as w:
        check((w.getnchannels(), w.getsampwidth(), w.getframerate()) == (2, 2, RATE),
              name + ": wave reads 2 channels of 16 bits at 44100 Hz")
        frames = w.getnframes()
        data = np.frombuffer(w.readframes(frames), dtype="<i2").reshape(-1, 2)
    check(frames == (len(raw) - 512) // 4, name + ": wave's frame count is the data behind the header")
    print("%s: %d frames (%.2f s)" % (name, frames, frames / RATE))
    check(frames >= least, name + ": %d frames recorded" % frames)
    info, _ = tool("sox", "--i", take)
    fields = dict((k.strip(), v) for k, v in (line.split(":", 1) for line in info.splitlines() if ":" in line))
    check(fields.get("Channels", "").strip() == "2", name + ": sox sees 2 channels")
    check(fields.get("Sample Rate", "").strip() == str(RATE), name + ": sox sees 44100 Hz")
    samples, _ = tool("sox", "--i", "-s", take)
    check(samples.strip() == str(frames), name + ": sox counts %s samples, wave %d" % (samples.strip(), frames))
    # The lag of the take against the source: the peak of the correlation of the left channels.
    probe = data[: min(frames, RATE // 2), 0].astype(float)
    ref = source[: len(probe) + RATE, 0].astype(float)
    lag = int(np.argmax(np.correlate(ref, probe, mode="valid")))
    check(lag == 0, name + ": the take starts at the source's first frame (lag %d)" % lag)
    differing = int(np.count_nonzero(data != source[lag:lag + frames]))
    check(differing == 0, name + ": sample-exact after alignment (%d samples differ)" % differing)

    # The peak file: its header, and one peak of every 512 frames and channel,
    # the high bytes of the block's extremes (a block shares its first frame
    # with the one before).
    peaks_path = take[:-4] + ".yqk"
    check(os.path.exists(peaks_path), name + ": a peak file beside the take")
    if os.path.exists(peaks_path):
        pk = open(peaks_path, "rb").read()
        magic, version, header, _, bits, channels, block, count = struct.unpack_from("<4sIIIIIIq", pk, 0)
        check((magic, version, header, bits, channels, block) == (b"YQPK", 1, 64, 8, 2, 512),
              name + ": peak header %r" % ((magic, version, header, bits, channels, block),))
        check(count == frames, name + ": the peak file describes %d frames (take %d)" % (count, frames))
        blocks = (frames + 511) // 512
        stored = np.frombuffer(pk[64:64 + blocks * 4], dtype="i1").reshape(-1, 2, 2)
        check(len(pk) == 64 + blocks * 4, name + ": %d bytes of peaks for %d blocks" % (len(pk) - 64, blocks))
        high = (data.astype(np.int32) >> 8).astype(np.int8)
        want = np.zeros((blocks, 2, 2), dtype=np.int8)
        for k in range(blocks):
            part = high[max(0, k * 512 - 1):(k + 1) * 512]
            want[k, :, 0] = part.min(axis=0)
            want[k, :, 1] = part.max(axis=0)
        wrong = int(np.count_nonzero(stored != want)) if stored.shape == want.shape else -1
        check(wrong == 0, name + ": the peaks are the take's (%d differ)" % wrong)
finish()
