"""A user's session on talun.exe from a fresh Wine prefix, with real input,
judged by outside readers.

The run script's set-up (scripts/prepare-env.sh, as scripts/run.sh runs it)
makes a prefix that did not exist and registers the product in it; every
step below runs in that prefix:

1. sox writes voice.wav, 40 s of 16-bit stereo (440 Hz left, 660 Hz right).
   talun.exe starts empty; File > Open (Ctrl+O) takes the file's name in
   the dialog and puts the file on a track; Ctrl+S saves journey.tal
   (DISABLED_Program.FileOpenPlacesAMediaFile).
2. talun.exe opens journey.tal; from the Tracks window's picture (the
   event's edges give the time scale) a click on the event at 15 s puts
   the cursor there and S splits it; the right part is dragged 10 s later;
   Ctrl+S saves (DISABLED_ProgramEdits.GesturesOnTheTracksWindow).  The
   pictures show the event, then two parts with a gap between them.
3. talun.exe opens journey.tal again; File > Render As with the WAV type
   and its "Stereo, 44,100 Hz, 16 bit PCM" template writes menu.wav
   (DISABLED_ProgramRenderAs.RendersFromTheFileMenuWithATemplate).
   Before that, a second file (music.wav, 880 Hz, in its own folder) is
   dragged with the mouse from the Explorer, its folder's pattern typed
   into the Explorer's path box, onto the Tracks window below the track;
   the program is closed and its save question answered Yes
   (DISABLED_ProgramExplorerDrag.DragsAFileOntoANewTrack).
4. The saved project is opened once more and rendered without a window
   (again.wav).

Judged: the saved file's chunks, walked here without the project library,
hold the two parts that meet the edits (the left part 15 s from 0, the
right part 10 s later playing on from where the left one ends) and the
dragged file whole on a second track; the two renders
are the same samples; numpy finds the source in the left part and, 10 s
later, in the right part, silence between them, and the quick fades that
the split gives as the Parts give them (at least 10 ms: the left part
fades out at the split, the right part fades in where it cuts into its
media)."""
import os
import shutil
import subprocess
import wave

import numpy as np

import talun_interop as t
import talun_program as p
import talun_projwalk

RATE = 44100
SECONDS = 40.0
SPLIT = 15.0
MOVE = 10.0
NT = 10_000_000
QUICK = RATE // 100  # the quick fade of 10 ms
TEMPLATE = "Stereo, 44,100 Hz, 16 bit PCM"
KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"


def read(path):
    with wave.open(path, "rb") as w:
        fmt = (w.getnchannels(), w.getsampwidth(), w.getframerate())
        x = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, fmt[0])
    return fmt, x.astype(np.float64) / 32768.0


def edit(out, project, env):
    """Step 2: the split and the move, planned from the first picture."""
    proc = p.start_half("DISABLED_ProgramEdits.GesturesOnTheTracksWindow", out,
                        dict(env, TALUN_PROJECT=t.win_path(project)))
    try:
        opened = p.await_picture(os.path.join(out, "edit-open.pic"), proc)
        rows = p.saturated_bands(opened) if opened is not None else []
        print("bands at the start:", rows)
        lines = []
        # The event is the widest band (the header pane's swatches are narrow).
        rows = sorted(rows, key=lambda r: r[0] - r[1])[:1]
        if t.check(len(rows) == 1 and rows[0][1] - rows[0][0] > 200, "the Tracks window shows the opened file's event"):
            x0, x1, top, bottom = rows[0]
            y = (top + bottom) // 2
            x = lambda sec: int(round(x0 + (x1 - x0) * sec / SECONDS))
            lines = ["click %d %d" % (x(SPLIT), y), "keys - S", "picture j-split.pic",
                     "drag %d %d %d %d" % (x(30.0), y, x(30.0 + MOVE), y), "picture j-moved.pic",
                     "keys ctrl S unseen", "saved"]
        p.write_script(out, "gestures.txt", lines)
        moved = p.await_picture(os.path.join(out, "j-moved.pic"), proc) if lines else None
        p.end_half(proc)
    finally:
        if proc.poll() is None:
            proc.kill()
    if moved is not None and rows:
        x0, x1, top, bottom = rows[0]
        band = moved[top:bottom + 1]
        r, g, b = (band >> 16) & 255, (band >> 8) & 255, band & 255
        coloured = ((np.maximum(np.maximum(r, g), b) - np.minimum(np.minimum(r, g), b)) > 60).sum(axis=0) > 3
        x = lambda sec: int(round(x0 + (x1 - x0) * sec / SECONDS))
        t.check(coloured[x(1):x(SPLIT - 1)].all() and not coloured[x(SPLIT + 1):x(SPLIT + MOVE - 1)].any() and
                coloured[x(SPLIT + MOVE + 1):x(SECONDS + MOVE - 1)].all(),
                "the picture shows the two parts with the gap between them")


def main():
    build = os.environ["TALUN_BUILD_DIR"]
    source = os.environ["TALUN_SOURCE_DIR"]
    out = t.scratch_dir("journey")
    prefix, home = os.path.join(out, "prefix"), os.path.join(out, "home")
    setup = dict(os.environ, TALUN_WINEPREFIX=prefix, TALUN_HOME=home,
                 TALUN_SOUND_SINK=os.path.join(out, "sound", "out.raw"))
    env = {"WINEPREFIX": prefix, "HOME": home}
    try:
        done = subprocess.run([os.path.join(source, "scripts", "prepare-env.sh"), build], env=setup,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                              timeout=180)
        if not t.check(done.returncode == 0, "the run script's set-up makes a fresh prefix"):
            print(done.stdout.decode("utf-8", "replace"))
            t.finish()
        journey(out, setup, env)
    finally:
        # The set-up left a server that stays (the run script's): it is the
        # fresh prefix's, so it is named by that prefix (the world's own
        # server is isolate.sh's to end).
        server = shutil.which("wineserver") or "/usr/lib/wine/wineserver"
        for flag in ("-k", "-w"):
            subprocess.run([server, flag], env=dict(setup, WINEPREFIX=prefix), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
        # The prefix is large; it goes with its server.
        shutil.rmtree(prefix, ignore_errors=True)
    t.finish()


def journey(out, setup, env):
    media = os.path.join(out, "voice.wav")
    project = os.path.join(out, "journey.tal")
    t.tool("sox", "-n", "-r", str(RATE), "-c", "2", "-b", "16", media, "synth", str(SECONDS), "sine", "440",
           "sine", "660", "vol", "0.5")
    _, voice = read(media)

    # 1. File > Open and save.
    t.run_windows("DISABLED_Program.FileOpenPlacesAMediaFile", out,
                  extra_env=dict(env, TALUN_MEDIA=t.win_path(media), TALUN_SAVED=t.win_path(project)))
    if not t.check(os.path.exists(project), "the opened file is saved as journey.tal"):
        return
    first = talun_projwalk.events(open(project, "rb").read())
    t.check(first == [[0, 0, int(SECONDS * NT), 0]], "one event of the whole file at 0 (%s)" % first)

    # 2. Split and move.
    edit(out, project, env)
    events = talun_projwalk.events(open(project, "rb").read())
    print("saved events:", events)
    if not t.check(len(events) == 2, "the saved project holds the two parts (%s)" % events):
        return
    (ta, sa, la, oa), (tb, sb, lb, ob) = events
    split, moved_by = la / NT, (sb - la) / NT
    t.check(ta == tb == 0 and sa == 0 and oa == 0, "the left part plays the file from 0 at 0")
    t.check(abs(split - SPLIT) < 0.3, "the split lies at %.0f s, within a pixel (%.4f)" % (SPLIT, split))
    t.check(ob == la and la + lb == int(SECONDS * NT), "the right part plays on from the split (%s)" % events)
    t.check(abs(moved_by - MOVE) < 0.3, "the right part starts %.0f s after the split (%.4f s)" % (MOVE, moved_by))

    # 2b. A second file dragged from the Explorer onto a new track.
    drop = os.path.join(out, "drop")
    os.makedirs(drop, exist_ok=True)
    music = os.path.join(drop, "music.wav")
    t.tool("sox", "-n", "-r", str(RATE), "-c", "2", "-b", "16", music, "synth", "5", "sine", "880", "vol", "0.3")
    _, tune = read(music)
    t.run_windows("DISABLED_ProgramExplorerDrag.DragsAFileOntoANewTrack", out,
                  extra_env=dict(env, TALUN_PROJECT=t.win_path(project),
                                 TALUN_PATTERN=t.win_path(os.path.join(drop, "*.wav"))))
    events = talun_projwalk.events(open(project, "rb").read())
    print("events after the drop:", events)
    dropped = [e for e in events if e[0] == 1]
    if not t.check(len(events) == 3 and len(dropped) == 1, "the dragged file is on a second track (%s)" % events):
        return
    _, sd, ld, od = dropped[0]
    t.check(ld == 5 * NT and od == 0, "the whole dragged file plays (%s)" % dropped)

    # 3. Render As from the File menu.
    menu = os.path.join(out, "menu.wav")
    t.run_windows("DISABLED_ProgramRenderAs.RendersFromTheFileMenuWithATemplate", out,
                  extra_env=dict(env, TALUN_PROJECT=t.win_path(project), TALUN_RENDER=t.win_path(menu),
                                 TALUN_TEMPLATE=TEMPLATE))
    # 4. Opened again and rendered without a window.
    again = os.path.join(out, "again.wav")
    saved = dict(os.environ)
    os.environ.update(setup)
    try:
        code, text = t.run_program(["/NOWINDOW", "/OPEN:" + project, "/RENDERAS:" + again, "/EXIT"], out)
    finally:
        os.environ.clear()
        os.environ.update(saved)
    if not t.check(code == 0 and os.path.exists(menu) and os.path.exists(again), "both renders are written"):
        print(text)
        return
    (fm, xm), (fa, xa) = read(menu), read(again)
    t.check(fm == fa == (2, 2, RATE), "16-bit stereo at 44.1 kHz (%s, %s)" % (fm, fa))
    t.check(xm.shape == xa.shape and np.array_equal(xm, xa), "the reopened project renders the same samples")
    # The dragged file's part of the mix, where its event lies, taken out:
    # what is left must be the edited voice alone (a dragged file missing,
    # misplaced or at another gain leaves a residue the judge finds).
    at = int(round(sd * RATE / NT))
    end = min(len(xm), at + len(tune))
    t.check(end - at == len(tune), "the render holds the whole dragged file (%d of %d frames)" % (end - at, len(tune)))
    voice_only = xm.copy()
    voice_only[at:end] -= tune[:end - at]
    judge(voice_only, voice, la, sb)


def judge(x, voice, left_length, right_start):
    """The render against the source and the edits."""
    lsplit = int(round(left_length * RATE / NT))
    rstart = int(round(right_start * RATE / NT))
    tail = len(voice) - lsplit
    t.check(len(x) >= rstart + tail - 2, "the render reaches the right part's end (%d frames)" % len(x))
    lsb = 2.0 / 32768
    err = lambda a, b: float(np.abs(a - b).max()) if len(a) else 1.0
    body_left = err(x[:lsplit - QUICK - 2], voice[:lsplit - QUICK - 2])
    body_right = err(x[rstart + QUICK + 2:rstart + tail - 2], voice[lsplit + QUICK + 2:len(voice) - 2])
    gap = float(np.abs(x[lsplit + 2:rstart - 2]).max())
    after = float(np.abs(x[rstart + tail + 2:]).max()) if len(x) > rstart + tail + 2 else 0.0
    t.check(after <= lsb, "nothing else plays after the right part (%.6f)" % after)
    print("left body %.6f, right body %.6f, gap %.6f" % (body_left, body_right, gap))
    t.check(body_left <= lsb, "the left part plays the source up to its quick fade")
    t.check(body_right <= lsb, "the right part plays the source from the split on after its quick fade")
    t.check(gap <= lsb, "silence between the parts")
    # The quick fades: the last and the first millisecond at the split are
    # well below the source, the ten milliseconds as a whole below it too.
    ms = RATE // 1000

    def ratio(rendered, src):
        return float(np.sqrt((rendered ** 2).mean() / max((src ** 2).mean(), 1e-12)))

    out_last = ratio(x[lsplit - ms:lsplit], voice[lsplit - ms:lsplit])
    out_all = ratio(x[lsplit - QUICK:lsplit], voice[lsplit - QUICK:lsplit])
    in_first = ratio(x[rstart:rstart + ms], voice[lsplit:lsplit + ms])
    in_all = ratio(x[rstart:rstart + QUICK], voice[lsplit:lsplit + QUICK])
    print("fade-out at the split: last ms %.3f, last 10 ms %.3f; fade-in after it: first ms %.3f, first 10 ms %.3f"
          % (out_last, out_all, in_first, in_all))
    t.check(out_last < 0.25 and out_all < 0.8, "the left part fades out over its last 10 ms")
    t.check(in_first < 0.25 and in_all < 0.8, "the right part fades in over its first 10 ms")


main()
