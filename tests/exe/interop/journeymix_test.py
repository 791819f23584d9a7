"""The mixing half of a user's session on talun.exe, with real input, judged
by outside readers: the steps after the ones exe.interop.journey_test walks.

sox writes eight mono files: 4 s of 440 Hz, then 6 s each of white noise
after 3.5 s of silence, 550, 660, ... 1210 Hz; the app test program puts file k on
track k at k quarter seconds (more tracks than the Tracks window shows).
talun.exe opens the project; its Windows half does what this script plans
from each picture before (DISABLED_ProgramJourney.WorksTheMixAsTheScriptSays):

1. the wheel scrolls the rows down and back up; in every picture each
   header's number box has the colour of the events in the row beside it
   (the headers' swatches are the tracks' colours);
2. a click near 0 s and Ctrl+Up zoom in; from the picture (the first
   event's 4 s give the time scale) its right edge is dragged 1.5 s to the
   left (a trim inside its media) and its fade-in handle 1 s to the right;
3. track 3's mute button (its header's "M") is clicked;
4. track 2's FX button opens the plug-in chooser: its FX folder, "Track
   EQ", Add, OK; on the EQ's page in the chain window band 2's tab is
   chosen and 9 typed into its gain box; Escape ends the window; Ctrl+S
   saves (kept as before.tal);
5. the Bus A fader thumb in the Mixer (found in the Mixer's picture: the
   faders are drawn without windows of their own) is dragged 40 pixels down;
   the program is closed and its save question answered Yes.

File > Render As renders the saved project (menu.wav); talun.exe renders
before.tal without a window (before.wav).  A second session solos tracks 1
and 2 with their headers' "S" buttons and closes saving; the saved project
is rendered again without a window (again.wav).

Judged by reading the saved file here (its chunks walked without the
project library): the trimmed and faded event, the muted and soloed
tracks, the EQ in track 2's chain, the Bus A value changed; and with numpy
and scipy, against the sources:
- menu.wav is before.wav times one gain below 1, the fader's, which is
  the gain Bus A's saved channel values give (1 before the drag);
- in before.wav the 660 .. 1210 Hz tracks play at one level, the muted
  550 Hz track not at all; what is left where the first event plays is
  the 440 Hz source under the fade-in the file gives (its length and
  curve), whole until the trim, a 10 ms quick fade-out at the trimmed end
  and silence after it, sample by sample;
- what is left where the noise plays, against the noise source
  (scipy.signal.csd / welch), is +9 dB at the band's 1 kHz and 0 dB far
  from it;
- again.wav is menu.wav without the 660 .. 1210 Hz tracks (the solo), and
  the same fader, trim, fade and EQ."""
import os
import shutil
import wave

import numpy as np
from scipy import signal

import talun_interop as t
import talun_headers as h
import talun_projwalk
from talun_program import (await_picture, end_half, forget_start_settings, header_edge, saturated_bands, start_half,
                           write_script)

RATE = 44100
COUNT = 8
SECONDS = 6.0
NT = 10_000_000
FREQS = [440.0 + 110.0 * k for k in range(COUNT)]  # track 1's file is noise instead
NOISE, MUTED, TRIMMED = 1, 2, 0
PLAIN = list(range(3, COUNT))
SILENT_LEAD = 3.5  # the noise file's silence before the noise
FIRST_SECONDS, TRIM_BY, FADE_TO = 4.0, 1.5, 1.0
BAND_GAIN = 9.0
TEMPLATE = "Stereo, 44,100 Hz, 16 bit PCM"
HALF = "DISABLED_ProgramJourney.WorksTheMixAsTheScriptSays"
THUMB_EDGE = 0x9E9E9E


def read(path):
    with wave.open(path, "rb") as w:
        x = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, w.getnchannels())
        return w.getframerate(), x.astype(np.float64) / 32768.0


def placed(source, start_frames, total):
    out = np.zeros(total)
    n = max(0, min(len(source), total - start_frames))
    out[start_frames:start_frames + n] = source[:n]
    return out


def fader_thumbs(pic):
    """The Mixer's fader thumbs, left to right: (middle x, middle y) of each
    box whose top and bottom rows are runs of the thumb's edge grey (at
    least 16 pixels, the groove's dark line allowed inside)."""
    edge = (pic == THUMB_EDGE) | (pic == 0x6A6A6A)
    runs = []
    for y in range(pic.shape[0]):
        x = 0
        row = edge[y]
        while x < len(row):
            if row[x] and pic[y, x] == THUMB_EDGE:
                start = x
                while x < len(row) and row[x]:
                    x += 1
                if x - start >= 16:
                    runs.append((y, start, x))
            else:
                x += 1
    thumbs = []
    for y, a, b in runs:
        below = [r for r in runs if r[1] == a and r[2] == b and 10 <= r[0] - y <= 40]
        if below:
            thumbs.append(((a + b) // 2, (y + below[0][0]) // 2))
    return sorted(set(thumbs))


def event_rows(pic, edge):
    """Per track shown: (first x, last x + 1) of its events' colour, and its
    row's top and bottom (from its number box to the next one)."""
    boxes = h.number_boxes(pic)
    bands = saturated_bands(pic, edge)
    rows = {}
    for i, (top, _, k) in enumerate(boxes):
        bottom = boxes[i + 1][0] if i + 1 < len(boxes) else pic.shape[0]
        inrow = [b for b in bands if top <= (b[2] + b[3]) // 2 < bottom]
        if inrow:
            rows[k] = (min(b[0] for b in inrow), max(b[1] for b in inrow), top, bottom)
    return rows


def session(out, project, env, plan):
    """One run of the half: plan(step, proc) gives each step's lines (None
    ends it)."""
    proc = start_half(HALF, out, dict(env, TALUN_PROJECT=t.win_path(project)))
    try:
        step = 0
        while True:
            lines = plan(step, proc)
            if lines is None:
                write_script(out, "mix-%d.txt" % step, ["closesave"])
                break
            write_script(out, "mix-%d.txt" % step, lines)
            if lines and lines[-1] == "closesave":
                break
            step += 1
        end_half(proc)
    finally:
        if proc.poll() is None:
            proc.kill()
    return True


def main():
    out = t.scratch_dir("journeymix")
    home, _ = t.alsa_file_sink(out)
    sources = []
    for k in range(COUNT):
        f = os.path.join(out, "tone%d.wav" % (k + 1))
        if k == TRIMMED:
            t.tool("sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", f, "synth", str(FIRST_SECONDS), "sine",
                   str(FREQS[k]), "vol", "0.1")
        elif k == NOISE:
            t.tool("sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", f, "synth", str(SECONDS - SILENT_LEAD),
                   "whitenoise", "vol", "0.1", "pad", str(SILENT_LEAD), "0")
        else:
            t.tool("sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", f, "synth", str(SECONDS), "sine",
                   str(FREQS[k]), "vol", "0.1")
        sources.append(read(f)[1][:, 0])
    app_tests = os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "talun_app_tests.exe")
    t.run_windows("DISABLED_ExampleProject.WritesManyTracks", out, exe=app_tests,
                  extra_env={"TALUN_TRACKS": str(COUNT)})
    project = os.path.join(out, "rows.tal")
    t.forget_header_width()
    env = {"HOME": home}
    try:
        journey(out, project, env, sources)
    finally:
        forget_start_settings()
    t.finish()


def journey(out, project, env, sources):
    before = os.path.join(out, "before.tal")
    state = {}

    def first_session(step, proc):
        pic_path = lambda n: os.path.join(out, n)
        if step == 0:
            pic = await_picture(pic_path("mix-open.pic"), proc)
            if pic is None:
                return None
            boxes = h.judge_rows("as opened", pic, lambda k: k == 0)
            if not boxes:
                return None
            state["edge"] = header_edge(pic)
            inside = (state["edge"] + pic.shape[1]) // 2, pic.shape[0] // 2
            return ["wheel %d %d -2" % inside, "picture mix-down.pic", "wheel %d %d -12" % inside,
                    "picture mix-end.pic", "wheel %d %d 14" % inside, "picture mix-top.pic",
                    "click %d %d" % (state["edge"] + 4, boxes[-1][0] + 30), "keys ctrl up", "picture mix-zoom0.pic"]
        if step == 1:
            firsts = []
            for name in ("down", "end", "top"):
                pic = await_picture(pic_path("mix-%s.pic" % name), proc)
                if pic is None:
                    return None
                boxes = h.judge_rows("scrolled " + name, pic)
                firsts.append(boxes[0][2] if boxes else -1)
            print("first header shown: down %d, at the end %d, back up %d" % tuple(firsts))
            t.check(0 < firsts[0] <= firsts[1] and firsts[2] == 0, "the wheel scrolls the rows and headers together")
            state["zoom"] = 0
        if step >= 1 and "pps" not in state:
            # Ctrl+Up until the events are wide enough to work their edges,
            # the whole first event still in sight.
            pic = await_picture(pic_path("mix-zoom%d.pic" % state["zoom"]), proc)
            if pic is None:
                return None
            rows = event_rows(pic, state["edge"])
            if not t.check(TRIMMED in rows and rows[TRIMMED][1] < pic.shape[1] - 30,
                           "the first event shows whole (%s)" % rows):
                return None
            # The first event (at 0, as long as its file) gives the scale.
            x0, x1 = rows[TRIMMED][0], rows[TRIMMED][1]
            pps = (x1 - x0) / FIRST_SECONDS
            print("zoom %d: %.1f pixels a second" % (state["zoom"], pps))
            if pps < 40 and state["zoom"] < 4:
                state["zoom"] += 1
                return ["keys ctrl up", "picture mix-zoom%d.pic" % state["zoom"]]
            t.check(pps >= 40, "the zoom shows the events wide enough to work their edges")
            state["pps"] = pps
            origin = x0
            print("zoomed to %.1f pixels a second, 0 s at x %.1f" % (pps, origin))
            if not t.check(TRIMMED in rows and NOISE in rows and MUTED in rows, "tracks 1 to 3 show (%s)" % rows):
                return None
            boxes = h.number_boxes(pic)
            top, bottom = rows[TRIMMED][2:]
            etop, y = top + 2, top + (bottom - top) * 3 // 4
            end = int(round(origin + FIRST_SECONDS * pps))
            cut = int(round(origin + (FIRST_SECONDS - TRIM_BY) * pps))
            fade = int(round(origin + FADE_TO * pps))
            start = int(round(origin))
            mute = h.header_buttons(pic, [b for b in boxes if b[2] == MUTED][0], state["edge"])
            fx = h.header_buttons(pic, [b for b in boxes if b[2] == NOISE][0], state["edge"])
            if not t.check(len(mute) >= 4 and len(fx) >= 4, "the headers' buttons are found (%s, %s)" % (mute, fx)):
                return None
            m = mute[-2]
            f = [b for b in fx if b[0] > fx[1][2] + 20][0]
            return ["drag %d %d %d %d" % (end - 2, y, cut - 2, y), "picture mix-trimmed.pic",
                    "drag %d %d %d %d" % (start + 2, etop + 2, fade + 2, etop + 2), "picture mix-faded.pic",
                    "click %d %d" % ((m[0] + m[2]) // 2, (m[1] + m[3]) // 2), "picture mix-muted.pic",
                    "fx %d %d Track EQ" % ((f[0] + f[2]) // 2, (f[1] + f[3]) // 2), "eqband 2 %g" % BAND_GAIN,
                    "chainclose", "keys ctrl S unseen", "saved", "mixerpicture mix-mixer0.pic"]
        if "mixer" not in state:
            state["mixer"] = True
            pic = await_picture(os.path.join(out, "mix-mixer0.pic"), proc)
            if pic is None:
                return None
            shutil.copyfile(project, before)
            thumbs = fader_thumbs(pic)
            print("fader thumbs in the Mixer:", thumbs)
            if not t.check(len(thumbs) >= 2, "the Mixer shows the preview and Bus A faders"):
                return None
            x, y = thumbs[-1]
            return ["mixerdrag %d %d %d %d" % (x, y, x, y + 40), "mixerpicture mix-mixer1.pic", "closesave"]
        return None

    session(out, project, env, first_session)
    with open(before, "rb") as f:
        kept = f.read()
    with open(project, "rb") as f:
        saved = f.read()
    tracks_before, buses_before = talun_projwalk.tracks(kept)
    tracks_saved, buses_saved = talun_projwalk.tracks(saved)
    print("saved tracks:", [(tr["state"], tr["chain"], tr["events"]) for tr in tracks_saved[:3]])
    if not t.check(len(tracks_saved) == COUNT, "the saved project holds the %d tracks" % COUNT):
        return
    ev = tracks_saved[TRIMMED]["events"]
    if not t.check(len(ev) == 1, "one event on track 1"):
        return
    ev = ev[0]
    t.check(abs(ev["length"] / NT - (FIRST_SECONDS - TRIM_BY)) < 0.1, "the event is trimmed by %.0f s (%.3f s long)"
            % (TRIM_BY, ev["length"] / NT))
    t.check(abs(ev["fade_in"] / NT - FADE_TO) < 0.1, "the fade-in handle gives a %.0f s fade (%.3f s)"
            % (FADE_TO, ev["fade_in"] / NT))
    t.check(ev["fade_out"] == NT // 100, "the trim inside the media gives the end a 10 ms quick fade (%d)"
            % ev["fade_out"])
    t.check([tr["state"] & 3 for tr in tracks_saved] == [2 if k == MUTED else 0 for k in range(COUNT)],
            "track 3 alone is muted (%s)" % [tr["state"] for tr in tracks_saved])
    t.check([tr["chain"] for tr in tracks_saved] == [1 if k == NOISE else 0 for k in range(COUNT)],
            "track 2 alone has an effect")
    values_before, values_saved = talun_projwalk.bus_values(buses_before), talun_projwalk.bus_values(buses_saved)
    print("bus values before the drag %s, saved %s" % (values_before, values_saved))
    t.check(len(values_saved) >= 1 and values_saved != values_before, "Bus A's value changed with the drag")

    # The renders.
    menu = os.path.join(out, "menu.wav")
    t.run_windows("DISABLED_ProgramRenderAs.RendersFromTheFileMenuWithATemplate", out,
                  extra_env=dict(env, TALUN_PROJECT=t.win_path(project), TALUN_RENDER=t.win_path(menu),
                                 TALUN_TEMPLATE=TEMPLATE))
    unfaded = os.path.join(out, "before.wav")
    code, text = t.run_program(["/NOWINDOW", "/OPEN:" + before, "/RENDERAS:" + unfaded, "/EXIT"], out)
    if not t.check(code == 0 and os.path.exists(menu) and os.path.exists(unfaded), "the renders are written"):
        print(text)
        return
    (ra, a), (rb, b) = read(menu), read(unfaded)
    t.check(ra == rb == RATE and a.shape[1] == b.shape[1] == 2, "16-bit stereo at 44.1 kHz")
    n = min(len(a), len(b))
    a, b = a[:n, 0], b[:n, 0]
    gain = float(np.dot(a, b) / np.dot(b, b))
    rest = float(np.abs(a - gain * b).max())
    print("the fader's gain %.4f (%.2f dB), what is left %.6f" % (gain, 20 * np.log10(gain), rest))
    t.check(gain < 0.9 and rest < 3.0 / 32768, "the render after the drag is the one before at the fader's gain")
    if values_saved and values_before:
        t.check(values_before[0] == (1.0, 1.0) and all(abs(v - gain) < 2e-3 for v in values_saved[0]),
                "Bus A's saved channel values give that gain (%s)" % (values_saved[0],))
    judge_mix(b, sources, ev)

    # Second session: solo tracks 1 and 2, save; render again.
    def second_session(step, proc):
        if step > 0:
            return None
        pic = await_picture(os.path.join(out, "mix-open.pic"), proc)
        boxes = h.number_boxes(pic) if pic is not None else []
        edge = header_edge(pic) if pic is not None else 0
        lines = []
        for k in (TRIMMED, NOISE):
            box = [bx for bx in boxes if bx[2] == k]
            buttons = h.header_buttons(pic, box[0], edge) if box else []
            if not t.check(len(buttons) >= 4, "track %d's solo button is found" % (k + 1)):
                return None
            s = buttons[-1]
            lines += ["click %d %d" % ((s[0] + s[2]) // 2, (s[1] + s[3]) // 2)]
        return lines + ["picture mix-solo.pic", "closesave"]

    os.remove(os.path.join(out, "mix-open.pic"))
    for i in range(3):
        if os.path.exists(os.path.join(out, "mix-%d.txt" % i)):
            os.remove(os.path.join(out, "mix-%d.txt" % i))
    session(out, project, env, second_session)
    with open(project, "rb") as f:
        resaved = f.read()
    tracks_again, _ = talun_projwalk.tracks(resaved)
    t.check([tr["state"] & 3 for tr in tracks_again] ==
            [1 if k in (TRIMMED, NOISE) else 2 if k == MUTED else 0 for k in range(COUNT)],
            "tracks 1 and 2 are soloed, track 3 still muted (%s)" % [tr["state"] for tr in tracks_again])
    again = os.path.join(out, "again.wav")
    code, text = t.run_program(["/NOWINDOW", "/OPEN:" + project, "/RENDERAS:" + again, "/EXIT"], out)
    if not t.check(code == 0 and os.path.exists(again), "the reopened project renders"):
        print(text)
        return
    c = read(again)[1][:, 0]
    n = min(len(a), len(c))
    others = sum(placed(sources[k], int(k * RATE / 4), n) for k in PLAIN)
    level = float(np.mean(levels_of(b, sources, PLAIN)))
    expect = a[:n] - gain * level * others
    print("solo render against the full one without the other tracks: %.6f" % float(np.abs(c[:n] - expect).max()))
    t.check(float(np.abs(c[:n] - expect).max()) < 4.0 / 32768,
            "the solo render is the full one without the tracks not soloed (fader, trim, fade and EQ kept)")


def levels_of(x, sources, ks):
    """The levels at which tracks ks play in x, solved together where only
    the sines play: after the first event's end and before the noise."""
    a, b = int(round((FIRST_SECONDS - TRIM_BY + 0.1) * RATE)), int(round((0.25 + SILENT_LEAD - 0.05) * RATE))
    columns = np.stack([placed(sources[k], int(k * RATE / 4), len(x))[a:b] for k in ks], axis=1)
    return [float(v) for v in np.linalg.lstsq(columns, x[a:b], rcond=None)[0]]


def judge_mix(x, sources, ev):
    """The render before the fader drag against the sources and the edits."""
    total = len(x)
    levels = levels_of(x, sources, PLAIN + [MUTED])
    print("levels of the 660 .. 1210 Hz tracks %s, of the muted one %.5f" % (["%.4f" % v for v in levels[:-1]],
                                                                            levels[-1]))
    level = float(np.mean(levels[:-1]))
    t.check(level > 0.3 and max(abs(v - level) for v in levels[:-1]) < 2e-3, "the untouched tracks play at one level")
    t.check(abs(levels[-1]) < 1e-3, "the muted track does not play")
    rest = x - level * sum(placed(sources[k], int(k * RATE / 4), total) for k in PLAIN)
    # The first event: 440 Hz from 0 under its fades, nothing after its end.
    length = int(round(ev["length"] * RATE / NT))
    fin = ev["fade_in"] * RATE / NT
    fout = ev["fade_out"] * RATE / NT
    i = np.arange(length, dtype=np.float64)

    def fade_level(kind, l0, l1, u):
        """A fade's level from l0 to l1 at u (0 .. 1) of its length: curve
        -2 rises as the square of u, curve 2 as one less the square of what
        is left, any other straight."""
        if kind == -2:
            return l0 + u * u * (l1 - l0)
        if kind == 2:
            return l1 - (1.0 - u) ** 2 * (l1 - l0)
        return l0 + u * (l1 - l0)

    env = np.ones(length)
    up = i < fin
    env[up] = fade_level(ev["curve_in"], 0.0, 1.0, i[up] / fin)
    down = i > length - fout
    env[down] = fade_level(ev["curve_out"], 1.0, 0.0, (i[down] - (length - fout)) / fout)
    expected = np.zeros(int(SILENT_LEAD * RATE))
    expected[:length] = level * ev["gain"] * sources[TRIMMED][:length] * env
    region = rest[:len(expected)]
    err = np.abs(region - expected)
    print("first event: %d frames, fade-in %.0f frames (curve %d), fade-out %.0f frames (curve %d); largest "
          "difference %.6f at frame %d" % (length, fin, ev["curve_in"], fout, ev["curve_out"], float(err.max()),
                                           int(err.argmax())))
    t.check(float(err.max()) < 4.0 / 32768,
            "the first event plays the source under its fade-in, trimmed with a quick fade-out, sample by sample")
    t.check(float(np.abs(region[length + 2:]).max()) < 4.0 / 32768, "silence after the trimmed end (%.6f)"
            % float(np.abs(region[length + 2:]).max()))
    # The EQ: what is left where the noise plays, against the noise source.
    at = int(round((0.25 + SILENT_LEAD) * RATE)) + 1024
    span = int(2.0 * RATE)
    src = sources[NOISE][int(SILENT_LEAD * RATE) + 1024:int(SILENT_LEAD * RATE) + 1024 + span]
    got = rest[at:at + span] / level
    if not t.check(len(got) == span and len(src) == span, "the render holds the noise"):
        return
    f, pxy = signal.csd(src, got, fs=RATE, nperseg=4096)
    _, pxx = signal.welch(src, fs=RATE, nperseg=4096)
    gain_db = 20 * np.log10(np.abs(pxy) / pxx)
    at_db = lambda hz: float(np.interp(hz, f, gain_db))
    print("EQ response: 100 Hz %.2f dB, 1 kHz %.2f dB, 8 kHz %.2f dB" % (at_db(100), at_db(1000), at_db(8000)))
    t.check(abs(at_db(1000) - BAND_GAIN) < 0.5, "the EQ band lifts 1 kHz by %.0f dB" % BAND_GAIN)
    t.check(abs(at_db(100)) < 0.5 and abs(at_db(8000)) < 0.5, "the EQ leaves frequencies far from the band alone")


main()
