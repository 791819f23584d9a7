"""An edit made in the effect chain window is heard in the program's render.

The script writes a test tone: a 1 kHz sine in three steps of level, each
one second long (0.05, 0.3 and 0.9 of full scale, 16-bit stereo at
44.1 kHz).  The Windows half puts it on a track whose chain holds the track
compressor, opens the chain window, types a threshold and a ratio into the
compressor's page as a user does and saves the project.  talun.exe renders
the project without a window, and numpy measures the steady peak of each
step in the rendered file.  The compressor's static curve says what the
peaks must be relative to each other: below the threshold T the level
passes with the output gain Go; above it the peak becomes
Go * ((1 - c) * x + c * T), with f = T ** (1 - 1 / ratio) and
c = (1 - f) / (1 - T), a straight line from the threshold to full scale.
The ratios of the peaks are judged, so that the track's own gain and pan
do not matter; the same ratios of the unprocessed tone would fail."""
import os
import subprocess
import wave

import numpy as np

import talun_interop as t

RATE = 44100
LEVELS = (0.05, 0.3, 0.9)
THRESHOLD_DB = -20.0
RATIO = 4.0


def write_tone(path):
    n = RATE
    parts = []
    for level in LEVELS:
        k = np.arange(n)
        parts.append(level * np.sin(2 * np.pi * 1000.0 * k / RATE))
    mono = np.concatenate(parts)
    pcm = np.round(mono * 32767.0).astype("<i2")
    stereo = np.repeat(pcm, 2)
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(stereo.tobytes())
    return len(mono)


def read_pcm16(path):
    with wave.open(path, "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        data = w.readframes(w.getnframes())
    t.check(width == 2 and rate == RATE, "rendered 16-bit at 44.1 kHz (%d, %d)" % (width, rate))
    return np.frombuffer(data, dtype="<i2").reshape(-1, channels).astype(np.float64) / 32768.0


def expected_peaks():
    # With the page's defaults: no input or output gain, auto gain on.
    T = 10 ** (THRESHOLD_DB / 20.0)
    f = T ** (1 - 1 / RATIO)
    c = (1 - f) / (1 - T)
    go = f ** -0.7
    out = []
    for x in LEVELS:
        out.append(go * x if x <= T else go * ((1 - c) * x + c * T))
    return out


def main():
    out = t.scratch_dir("chainrender")
    frames = write_tone(os.path.join(out, "tone.wav"))
    # The shell's test program starts the program's shell, which reads its
    # command line as the program's: the filter goes in the environment.
    env = dict(os.environ)
    env.update({"TALUN_OUT": t.win_path(out), "GTEST_FILTER": "DISABLED_ChainWindow.PageEditSavedForTheRender",
                "GTEST_ALSO_RUN_DISABLED_TESTS": "1", "TALUN_THRESHOLD": "%g" % THRESHOLD_DB,
                "TALUN_RATIO": "%g" % RATIO, "TALUN_TONE_MS": str(frames * 1000 // RATE)})
    proc = subprocess.run([os.environ.get("TALUN_WINE", "wine"), os.environ["TALUN_TEST_EXE"]], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=240)
    text = proc.stdout.decode("utf-8", "replace")
    if proc.returncode != 0 or "[  PASSED  ] 1 test" not in text:
        print(text)
        t.fail("the Windows half failed")
    project = os.path.join(out, "chain.tal")
    if not t.check(os.path.exists(project), "the project with the edited chain is saved"):
        t.finish()

    code, text = t.run_program(["/NOWINDOW", "/OPEN:" + t.win_path(project),
                                "/RENDERAS:" + t.win_path(os.path.join(out, "out.wav")), "/EXIT"], out)
    if code != 0:
        print(text)
    t.check(code == 0, "render exit code %d" % code)
    rendered = os.path.join(out, "out.wav")
    if not t.check(os.path.exists(rendered), "out.wav is written"):
        t.finish()
    audio = read_pcm16(rendered)
    t.check(len(audio) >= frames - RATE // 100, "the render holds the tone (%d of %d frames)" % (len(audio), frames))

    # The steady peak of each step: its last half second.
    peaks = []
    for i in range(len(LEVELS)):
        part = audio[i * RATE + RATE // 2:(i + 1) * RATE - RATE // 50, 0]
        peaks.append(float(np.max(np.abs(part))) if len(part) else 0.0)
    print("rendered peaks", peaks)
    t.check(peaks[0] > 1e-3, "the tone is heard (peak %.5f)" % peaks[0])
    want = expected_peaks()
    for i in (1, 2):
        got = peaks[i] / peaks[0] if peaks[0] > 0 else 0.0
        ratio = want[i] / want[0]
        t.check(abs(got - ratio) <= 0.03 * ratio,
                "step %d over step 0: %.4f, the static curve gives %.4f (unprocessed %.4f)"
                % (i, got, ratio, LEVELS[i] / LEVELS[0]))
    t.finish()


if __name__ == "__main__":
    main()
