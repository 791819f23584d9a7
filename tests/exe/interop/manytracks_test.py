"""A batch render of a project of thousands of short tracks ends, in a
bounded time, with the mix of them all.

The project holds 1,500 tracks, each playing its own one-second WAV file
(a different tone and noise in each) from the timeline's start; it is made
by talun.exe itself (/OPEN: of every file from a response file, then
/SAVEAS:).  Each file needs its own blocks of the disk reader's cache, and
together they need more blocks than the cache may hold: the render must
give blocks back once it has made their samples, or it waits for ever with
the output at its header.  The render then runs with a bound on its time;
its exit code, standard error and output are checked, the output against
the sum of the sources that numpy makes (16-bit, within a step of rounding
per sample)."""
import os
import time
import wave

import numpy as np

import talun_interop as t

TRACKS = 1500
RATE = 44100
BOUND_S = 90  # a render that stalls never ends; a sound one takes seconds


def main():
    out = t.scratch_dir("manytracks")
    media = os.path.join(out, "media")
    os.makedirs(media)
    rng = np.random.default_rng(1500)
    total = np.zeros((RATE, 2), np.int64)
    lines = []
    for i in range(TRACKS):
        n = np.arange(RATE)
        tone = 6 * np.sin(2 * np.pi * (60 + 7 * i) * n / RATE)
        samples = np.round(tone[:, None] + rng.integers(-4, 5, (RATE, 2))).astype("<i2")
        path = os.path.join(media, "t%04d.wav" % i)
        with wave.open(path, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(samples.tobytes())
        total += samples
        lines.append("/OPEN:" + t.win_path(path))
    rsp = os.path.join(out, "make.rsp")
    with open(rsp, "w") as f:
        f.write("\n".join(lines + ["/SAVEAS:" + t.win_path(os.path.join(out, "many.tal"))]) + "\n")
    code, err = t.run_batch(out, "@" + t.win_path(rsp), timeout=300)
    if not t.check(code == 0 and os.path.exists(os.path.join(out, "many.tal")),
                   "the project of %d tracks is made: exit code %s %r" % (TRACKS, code, err)):
        t.finish()

    began = time.monotonic()
    code, err = t.run_batch(out, "/OPEN:many.tal", "/RENDERAS:many.wav", timeout=BOUND_S)
    seconds = time.monotonic() - began
    if code is None:
        leftover = [n for n in os.listdir(out) if n.endswith(".rendering")]
        print("the render of %d tracks did not end; work files left:" % TRACKS, leftover,
              [os.path.getsize(os.path.join(out, n)) for n in leftover])
        t.finish()
    print("render of %d one-second tracks: %.1f s" % (TRACKS, seconds))
    t.check(code == 0, "the render exits with 0: %s (standard error %r)" % (code, err))
    t.check(err == "", "a render that succeeds reports nothing: %r" % err)
    path = os.path.join(out, "many.wav")
    if t.check(os.path.exists(path), "the render writes many.wav"):
        with wave.open(path, "rb") as w:
            t.check((w.getnchannels(), w.getsampwidth(), w.getframerate()) == (2, 2, RATE),
                    "many.wav is 16-bit stereo at %d Hz" % RATE)
            got = np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(-1, 2).astype(np.int64)
        t.check(len(got) == RATE, "many.wav holds the project's second: %d frames" % len(got))
        if len(got) == RATE:
            off = np.abs(got - total)
            t.check(off.max() <= 1, "many.wav is the sum of the %d tracks (largest difference %d, mean %.3f)" %
                    (TRACKS, off.max(), off.mean()))
            t.check(np.abs(total).max() > 2000, "the sum is far from silence")
    t.finish()


main()
