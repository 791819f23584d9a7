"""talun.exe takes in a user's media from the command line.

1. `scripts/run.sh /NOWINDOW /OPEN:tone.wav /RENDERAS:out.wav /EXIT` from a
   scratch folder, with tone.wav a stereo 16-bit 44.1 kHz file written here
   with python's wave module: the program ends with 0 and out.wav (read by
   python's wave module) holds the file's frames, as many as the file has,
   equal to within one step of 16 bits (numpy).
2. The example project and three media files on one command line, the
   files named alone, then /SAVEAS: the saved project, read back by the
   project file's reader (the test program's listing), holds the example's
   tracks and events and, after them, one new track per file with one
   event of that file's length from its own header."""
import os
import shutil
import signal
import subprocess
import wave

import numpy as np

import talun_interop as t
from talun_media import length_of, read_listing, write_wav

RATE = 44100


def run_program(cwd, args):
    source = os.environ["TALUN_SOURCE_DIR"]
    env = dict(os.environ)
    env["TALUN_BUILD"] = os.environ["TALUN_BUILD_DIR"]
    proc = subprocess.Popen([os.path.join(source, "scripts", "run.sh")] + args, cwd=cwd, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        text = proc.communicate(timeout=180)[0].decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        text = proc.communicate()[0].decode("utf-8", "replace")
        print(text)
        t.fail("run.sh %s did not end within 180 s" % " ".join(args))
    if proc.returncode != 0:
        print(text)
    return proc.returncode


def render_media(out):
    media = write_wav(os.path.join(out, "tone.wav"), 2, RATE, RATE * 5 // 4, 3, peak=12000)
    code = run_program(out, ["/NOWINDOW", "/OPEN:tone.wav", "/RENDERAS:out.wav", "/EXIT"])
    t.check(code == 0, "the render of tone.wav ends with 0 (%d)" % code)
    rendered = os.path.join(out, "out.wav")
    if not t.check(os.path.exists(rendered), "out.wav is written"):
        return
    with wave.open(rendered, "rb") as w:
        fmt = (w.getnchannels(), w.getsampwidth(), w.getframerate())
        t.check(fmt == (2, 2, RATE), "out.wav is 16-bit stereo at 44.1 kHz (%s)" % (fmt,))
        got = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, 2).astype(np.float64) / 32768.0
    t.check(len(got) == len(media), "out.wav has the file's %d frames (%d)" % (len(media), len(got)))
    n = min(len(got), len(media))
    # The edges of an event get the program's short fades: judge inside them.
    inner = slice(RATE // 100, n - RATE // 100)
    worst = float(np.max(np.abs(got[inner] - media[inner]))) if n > RATE // 50 else 1.0
    t.check(worst <= 1.0 / 32768, "out.wav holds the file's samples (largest difference %.6f)" % worst)


def project_and_media(out):
    source = os.environ["TALUN_SOURCE_DIR"]
    build = os.environ["TALUN_BUILD_DIR"]
    for name in ("demo.tal", "demo-tone.wav"):
        shutil.copy(os.path.join(source, "examples", name), os.path.join(out, name))
    names = ["one.wav", "two.wav", "three.wav"]
    frames = [RATE // 2, RATE, RATE * 3 // 4]
    for i, (name, count) in enumerate(zip(names, frames)):
        write_wav(os.path.join(out, name), 2, RATE, count, 10 + i)
    t.run_windows("DISABLED_TimelineDropFiles.ListsAProject", out,
                  exe=os.path.join(build, "bin", "talun_app_tests.exe"),
                  extra_env={"TALUN_PROJECT": t.win_path(os.path.join(out, "demo.tal"))})
    before_tracks, before = read_listing(os.path.join(out, "listing.txt"))
    code = run_program(out, ["/NOWINDOW", "/OPEN:demo.tal"] + names + ["/SAVEAS:saved.tal", "/EXIT"])
    t.check(code == 0, "the run with a project and three media files ends with 0 (%d)" % code)
    saved = os.path.join(out, "saved.tal")
    if not t.check(os.path.exists(saved), "saved.tal is written"):
        return
    t.run_windows("DISABLED_TimelineDropFiles.ListsAProject", out,
                  exe=os.path.join(build, "bin", "talun_app_tests.exe"),
                  extra_env={"TALUN_PROJECT": t.win_path(saved)})
    tracks, events = read_listing(os.path.join(out, "listing.txt"))
    t.check(tracks == before_tracks + 3, "three tracks more than the example's %d (%s)" % (before_tracks, tracks))
    kept = [e for e in events if e[0] < before_tracks]
    t.check([e[:4] for e in kept] == [e[:4] for e in before], "the example's events are kept")
    added = sorted(e for e in events if e[0] >= before_tracks)
    t.check(len(added) == 3, "one event on each new track (%s)" % added)
    for (track, kind, start, length, path), name in zip(added, names):
        t.check(kind == 2 and start == 0, "%s: an audio event at 0 (%d, %d)" % (name, kind, start))
        t.check(length == length_of(os.path.join(out, name)), "%s: the file's length (%d)" % (name, length))
        t.check(path.lower().endswith(name), "%s: the event plays %s" % (name, path))


def main():
    out = t.scratch_dir("mediaopen")
    render_media(out)
    project_and_media(out)
    t.finish()


main()
