"""A batch render of many tracks uses the machine's processors and writes
the same bytes as a render on one processor; a project of thousands of
tracks of one file renders in a bounded time.

1. Forty-eight tracks, each its own twelve-second file (16-bit stereo,
   16-bit mono, 24-bit stereo, and one at 48 kHz that the render resamples),
   loud noise and tones (float sums whose rounding depends on the order
   they are taken in), in a project made by talun.exe itself (/OPEN: of
   every file, /SAVEAS:; a new project's 16 bits).  The project is rendered twice: once
   with the process bound to one processor (the program then renders and
   mixes every track on its own render threads, one after another), once
   on every processor this test may use.  The two outputs must be the same
   bytes (cmp), the parallel run must have run more threads than the
   one-processor run, and what the output holds beside numpy's sum of the
   44.1 kHz tracks must be the resampled track at its level.
2. 2,400 tracks that all play one short WAV (the file opened 2,400 times,
   as a user who drops it again and again): the render ends within its
   bound with the file's samples times 2,400."""
import os
import subprocess
import signal
import time
import wave

import numpy as np

import talun_interop as t

TRACKS = 48
RATE = 44100
SECONDS = 12
MANY = 2400
BOUND_S = 60  # both renders take seconds; a stall or a growth worse than linear passes it


def write_wav(path, samples, rate, width):
    with wave.open(path, "wb") as w:
        w.setnchannels(samples.shape[1])
        w.setsampwidth(width)
        w.setframerate(rate)
        if width == 3:
            raw = samples.astype("<i4").tobytes()
            data = b"".join(raw[i:i + 3] for i in range(0, len(raw), 4))
            w.writeframes(data)
        else:
            w.writeframes(samples.astype("<i2").tobytes())


def read_wav(path):
    with wave.open(path, "rb") as w:
        params = (w.getnchannels(), w.getsampwidth(), w.getframerate())
        raw = w.readframes(w.getnframes())
    if params[1] == 3:
        b = np.frombuffer(raw, np.uint8).reshape(-1, 3).astype(np.int32)
        v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
        v = np.where(v >= 1 << 23, v - (1 << 24), v)
    else:
        v = np.frombuffer(raw, "<i2").astype(np.int32)
    return params, v.reshape(-1, params[0])


def render(folder, project, out, cpus):
    """Renders the project with the process bound to the processors; returns
    (exit code, standard error, the most threads seen, seconds)."""
    program = os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "talun.exe")
    args = [os.environ.get("TALUN_WINE", "wine"), program, "/NOWINDOW", "/OPEN:" + project,
            "/RENDERAS:" + out, "/EXIT"]
    began = time.monotonic()
    proc = subprocess.Popen(args, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, start_new_session=True,
                            preexec_fn=lambda: os.sched_setaffinity(0, cpus))
    most = 0
    while proc.poll() is None:
        try:
            most = max(most, len(os.listdir("/proc/%d/task" % proc.pid)))
        except OSError:
            pass
        if time.monotonic() - began > BOUND_S:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            t.check(False, "the render of %s did not end within %d s" % (project, BOUND_S))
            return None, "", most, BOUND_S
        time.sleep(0.01)
    err = proc.stderr.read().decode("latin-1")
    err = "\n".join(line for line in err.splitlines()
                    if line.strip() and not line.startswith(("wine:", "fixme:", "err:", "warn:", "ALSA lib")))
    return proc.returncode, err, most, time.monotonic() - began


def make_project(folder, paths, project):
    rsp = os.path.join(folder, project + ".rsp")
    with open(rsp, "w") as f:
        f.write("\n".join(["/OPEN:" + t.win_path(p) for p in paths] +
                          ["/SAVEAS:" + t.win_path(os.path.join(folder, project))]) + "\n")
    code, err = t.run_batch(folder, "@" + t.win_path(rsp), timeout=300)
    return t.check(code == 0 and os.path.exists(os.path.join(folder, project)),
                   "talun.exe makes %s of %d files: exit code %s %r" % (project, len(paths), code, err))


def same_bytes(a, b):
    return subprocess.run(["cmp", "-s", a, b]).returncode == 0


def parallel_case(out):
    media = os.path.join(out, "media")
    os.makedirs(media)
    rng = np.random.default_rng(48)
    n = np.arange(RATE * SECONDS)
    paths = []
    total = np.zeros((RATE * SECONDS, 2), np.float64)
    resampled = None
    for i in range(TRACKS):
        # Loud, different in every track: sums whose float rounding depends
        # on the order they are taken in.
        tone = 0.3 * np.sin(2 * np.pi * (50 + 37 * i) * n / RATE)
        noise = rng.uniform(-0.6, 0.6, (len(n), 2))
        x = (tone[:, None] + noise) / TRACKS
        path = os.path.join(media, "t%02d.wav" % i)
        if i == 1:
            # At 48 kHz: resampled block by block by its track.
            m = np.arange(48000 * SECONDS)
            # A tone (noise near the top of the band would lose level to the
            # converter's low-pass): judged by its level below.
            y = np.repeat((0.8 * np.sin(2 * np.pi * 440 * m / 48000))[:, None], 2, axis=1) / TRACKS
            write_wav(path, np.round(y * 32767), 48000, 2)
            resampled = path
        elif i % 3 == 0 and i > 0:
            s = np.round(x[:, :1] * 32767).astype(np.int64)
            write_wav(path, s, RATE, 2)
            total += np.repeat(s / 32768.0, 2, axis=1)
        elif i % 3 == 1:
            s = np.round(x * (1 << 23)).astype(np.int64)
            write_wav(path, s, RATE, 3)
            total += s / float(1 << 23)
        else:
            s = np.round(x * 32767).astype(np.int64)
            write_wav(path, s, RATE, 2)
            total += s / 32768.0
        paths.append(path)
    if not make_project(out, paths, "par.tal"):
        return

    cpus = sorted(os.sched_getaffinity(0))
    code1, err1, threads1, s1 = render(out, "par.tal", "one.wav", {cpus[0]})
    code2, err2, threads2, s2 = render(out, "par.tal", "all.wav", set(cpus))
    print("one processor: %.1f s, %d threads at most; %d processors: %.1f s, %d threads at most" %
          (s1, threads1, len(cpus), s2, threads2))
    for code, err, name in ((code1, err1, "one.wav"), (code2, err2, "all.wav")):
        t.check(code == 0 and err == "", "the render to %s exits with 0 and reports nothing: %s %r" % (name, code, err))
    one, every = os.path.join(out, "one.wav"), os.path.join(out, "all.wav")
    if not (t.check(os.path.exists(one) and os.path.exists(every), "both renders write their output")):
        return
    t.check(len(cpus) >= 3, "the test may use at least 3 processors (it has %d)" % len(cpus))
    t.check(threads2 > threads1 + 1, "the render on %d processors runs more threads (%d) than on one (%d)" %
            (len(cpus), threads2, threads1))
    t.check(same_bytes(one, every), "the render on %d processors writes the same bytes as on one" % len(cpus))
    params, got = read_wav(every)
    t.check(params == (2, 2, RATE), "the output is 16-bit stereo at %d Hz: %s" % (RATE, params))
    if not t.check(len(got) == len(total), "the output holds the project's %d frames: %d" % (len(total), len(got))):
        return
    # What is left beside numpy's sum of the 44.1 kHz tracks is the
    # resampled track: its level is judged.
    _, r48 = read_wav(resampled)
    rest = got - total * 32768.0
    level = np.sqrt(np.mean(rest[RATE:-RATE] ** 2))
    expected = np.sqrt(np.mean(r48.astype(np.float64) ** 2))
    t.check(abs(level / expected - 1.0) < 0.05,
            "beside the other tracks' sum the output holds the resampled track at its level (%.0f, want %.0f)" %
            (level, expected))
    t.check(np.abs(got).max() > 8000, "the sum is far from silence (%d)" % np.abs(got).max())


def many_case(out):
    rng = np.random.default_rng(2400)
    samples = rng.integers(-3, 4, (RATE // 4, 2))
    path = os.path.join(out, "one.wav")
    write_wav(path, samples, RATE, 2)
    if not make_project(out, [path] * MANY, "many.tal"):
        return
    code, err, _, seconds = render(out, "many.tal", "many.wav", set(os.sched_getaffinity(0)))
    print("render of %d tracks of one file: %.1f s" % (MANY, seconds))
    t.check(code == 0 and err == "", "the render of %d tracks exits with 0 and reports nothing: %s %r" %
            (MANY, code, err))
    if not t.check(os.path.exists(os.path.join(out, "many.wav")), "the render writes many.wav"):
        return
    params, got = read_wav(os.path.join(out, "many.wav"))
    t.check(params == (2, 2, RATE) and len(got) == len(samples),
            "many.wav is 16-bit stereo, %d frames: %s %d" % (len(samples), params, len(got)))
    if len(got) == len(samples):
        off = np.abs(got - samples * MANY)
        t.check(off.max() <= 1, "many.wav is the file's samples times %d (largest difference %d)" % (MANY, off.max()))


def main():
    out = t.scratch_dir("paralleltracks")
    for name, case in (("parallel", parallel_case), ("many", many_case)):
        os.makedirs(os.path.join(out, name))
        case(os.path.join(out, name))
    t.finish()


main()
