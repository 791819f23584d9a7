"""The mixer plays what the program renders: a default-layout mixer (its
first output port as the one bus), and a stereo-layout mixer (a bus node
feeding that port), render a rising 440 Hz tone through the
program's render callback into an ALSA file sink.  numpy finds the rendered
samples in the sink, sample for sample after alignment; the notices arrive
in the order of the stages, the render requests between the prepare notice
and the stop; and a 0.5 s loop region repeats with a 0.5 s period."""
import os
import sys

try:
    import numpy as np
except ImportError:  # a python without numpy first on the path: use the system's
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

from talun_interop import scratch_dir, run_windows, check, finish

RATE = 44100


def play(name, test):
    out = scratch_dir("mixer_play_" + name)
    home = os.path.join(out, "home")
    os.makedirs(home)
    sink = os.path.join(out, "played.raw")
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n  format "raw"\n}\n' % sink)
    run_windows("DISABLED_MixerPlay." + test, out, extra_env={"HOME": home})
    src = np.fromfile(os.path.join(out, "source.raw"), dtype="<i2").reshape(-1, 2)
    check(os.path.exists(sink), "%s: the sink file was written" % name)
    played = np.fromfile(sink, dtype="<i2").reshape(-1, 2) if os.path.exists(sink) else np.zeros((0, 2), "<i2")
    print("%s: source frames %d, played frames %d" % (name, len(src), len(played)))
    return out, src, played


def locate(played, src, frames=4096):
    """Frame of the played stream where the source's first frames begin."""
    a = played[:, 0].astype(float)
    b = src[:frames, 0].astype(float)
    if len(a) < len(b):
        return -1
    corr = np.correlate(a, b, mode="valid")
    return int(np.argmax(corr))


# 1. Two seconds of signal, then silence, played from position 0.
out, src, played = play("signal", "RendersTheSignal")
lag = locate(played, src)
print("signal found at frame", lag)
signal_frames = 2 * RATE
check(lag >= 0, "the signal is in the sink")
if lag >= 0:
    seg = played[lag:lag + signal_frames]
    check(len(seg) == signal_frames, "the whole signal was played (%d of %d frames)" % (len(seg), signal_frames))
    if len(seg) == signal_frames:
        diff = np.abs(seg.astype(int) - src[:signal_frames].astype(int))
        check(diff.max() == 0, "played samples equal the rendered ones (largest difference %d, %d differ)"
              % (diff.max(), int((diff > 0).sum())))
        # The right channel carries half the left: the channel order holds.
        check(np.array_equal(seg[:, 1], src[:signal_frames, 1]), "right channel in place")
    # Nothing but silence once the rendered signal ends (the program renders zeros).
    tail = played[lag + signal_frames:lag + signal_frames + RATE // 2]
    check(len(tail) == 0 or np.abs(tail.astype(int)).max() == 0, "silence after the signal")

codes = [int(l) for l in open(os.path.join(out, "codes.txt")) if l.strip()]
print("render callback codes:", codes)
notices = [c for c in codes if c != 16]
check(notices == [3, 4, 2, 1, 0], "notices 3, 4, 2, 1, 0 in order: %s" % codes)
blocks = [i for i, c in enumerate(codes) if c == 16]
check(len(blocks) > 0 and blocks[0] > codes.index(3) and codes[blocks[-1] + 1] == 1,
      "render blocks after the prepare notice and up to the stop: %s" % codes)

# 2. The same through a bus node of the stereo layout.
out, src, played = play("bus", "BusRendersTheSignal")
lag = locate(played, src)
print("bus: signal found at frame", lag)
check(lag >= 0, "bus: the signal is in the sink")
if lag >= 0:
    seg = played[lag:lag + signal_frames]
    check(len(seg) == signal_frames and np.array_equal(seg, src[:signal_frames]),
          "bus: played samples equal the rendered ones")

# 3. A loop region of 0.5 s from 0.25 s: after 0.75 s the output repeats
#    with a period of exactly 22050 frames.
out, src, played = play("loop", "LoopRegionRepeats")
lag = locate(played, src)
print("loop: signal found at frame", lag)
check(lag >= 0, "loop: the signal is in the sink")
if lag >= 0:
    period = RATE // 2
    start = lag + int(0.25 * RATE)
    first = played[lag:lag + int(0.75 * RATE)]
    check(len(first) == int(0.75 * RATE) and np.array_equal(first, src[:int(0.75 * RATE)]),
          "loop: the first 0.75 s are the signal")
    # Two full repeats after the first pass: each equals the region.
    region = src[int(0.25 * RATE):int(0.75 * RATE)]
    for k in (1, 2):
        rep = played[start + k * period:start + (k + 1) * period]
        check(len(rep) == period, "loop: repeat %d was played" % k)
        if len(rep) == period:
            d = np.abs(rep.astype(int) - region.astype(int))
            check(d.max() == 0, "loop: repeat %d equals the region (largest difference %d)" % (k, d.max()))
    # The autocorrelation of the looped part peaks at the loop period.
    looped = played[start:start + 4 * period, 0].astype(float)
    if len(looped) == 4 * period:
        x = looped - looped.mean()
        lags = np.arange(period - 2000, period + 2000)
        ac = [np.dot(x[:-l], x[l:]) for l in lags]
        best = int(lags[int(np.argmax(ac))])
        print("loop: autocorrelation peak at", best)
        check(best == period, "loop: period %d frames, expected %d" % (best, period))
finish()
