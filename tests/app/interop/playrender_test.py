"""Projects rendered by the play engine in the mixer's place, judged by numpy.

The script writes WAV files of noise and of a sine with python's wave
module, describes projects in case files (tracks with volume, static pan,
sends and envelopes; events with offsets, fades, gains, automatic
crossfades, nested events and gaps) and runs the Windows side, which
builds each project, drives the mix callback (prepare, then bus requests
in steps, then stop) and writes float WAV files beside the render segments
of every track.  numpy then builds every expected frame on its own from
the source files, the segments' ramps (curve, levels, position, length)
and the mixing formulas (volume and pan envelopes, the pan matrix, sends),
and compares within 1e-5.  Backwards play must give the same frames, a
loop the frames of its region again, and a 48 kHz file in a 44.1 kHz
project a sine of the right frequency, level and place."""
import os
import wave

import numpy as np

from talun_interop import check, finish, run_windows, scratch_dir, win_path
from talun_mixref import curve_values, env_values, pan_mix

RATE = 44100
SEC = 10_000_000
rng = np.random.default_rng(2024)


def frames_of(t, rate=RATE):
    return int(t * 1e-7 * rate + 0.5)


def write_wav(path, samples, rate):
    """samples: int16 array (frames, channels)."""
    with wave.open(path, "wb") as w:
        w.setnchannels(samples.shape[1])
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(samples.astype("<i2").tobytes())


def read_float_wav(path):
    """A float WAV's frames (n, 2): the data chunk found by walking the chunks."""
    data = open(path, "rb").read()
    check(data[:4] == b"RIFF" and data[8:12] == b"WAVE", "%s is a WAV file" % os.path.basename(path))
    at, fmt, frames = 12, None, None
    while at + 8 <= len(data):
        cid, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        body = data[at + 8:at + 8 + size]
        if cid == b"fmt ":
            fmt = (int.from_bytes(body[0:2], "little"), int.from_bytes(body[2:4], "little"),
                   int.from_bytes(body[14:16], "little"))
        elif cid == b"data":
            frames = np.frombuffer(body, dtype="<f4")
        at += 8 + size + (size & 1)
    check(fmt == (3, 2, 32), "%s: float stereo 32-bit (%s)" % (os.path.basename(path), fmt))
    return frames.reshape(-1, 2).astype(np.float64)


class Project:
    """One case file: its lines, the sources (float frames) and the tracks' mix."""

    def __init__(self, name):
        self.dir = scratch_dir("playrender_" + name)
        self.lines = ["rate %d" % RATE]
        self.sources = []
        self.tracks = []

    def wav(self, name, samples, rate=RATE):
        path = os.path.join(self.dir, name)
        write_wav(path, samples, rate)
        self.lines.append("wav %s" % win_path(path))
        s = samples.astype(np.float64) / 32768.0
        if s.shape[1] == 1:
            s = np.repeat(s, 2, axis=1)
        self.sources.append(s)
        return len(self.sources) - 1

    def track(self, volume=1.0, pan=0.0, out=0, silenced=0):
        self.lines.append("track %.9g %.9g %d %d" % (volume, pan, out, silenced))
        self.tracks.append({"volume": np.float32(volume), "pan": np.float32(pan), "out": out,
                            "silenced": silenced, "sends": {}, "envs": {}})

    def send(self, kind, index, level, post):
        self.lines.append("send %s %d %.9g %d" % (kind, index, level, post))
        self.tracks[-1]["sends"][(kind, index)] = (np.float32(level), post)

    def event(self, wav, start, length, offset=0, fade_in=0, fade_out=0, curve_in=1, curve_out=1, gain=1.0,
              rate=1.0):
        self.lines.append("event %d %d %d %d %d %d %d %d %.9g %.17g" % (wav, start, length, offset, fade_in, fade_out,
                                                                      curve_in, curve_out, gain, rate))

    def envelope(self, key, points):
        """points: (time in 100 ns, value, curve)."""
        self.lines.append("env %d %d" % (key, len(points)))
        self.lines += ["%d %.9g %d" % p for p in points]
        self.tracks[-1]["envs"][key] = [(frames_of(t), float(np.float32(v)), c) for t, v, c in points]

    def render(self, name, start, frames, index=0, rate=1.0, step=2048, loop=None):
        if loop:
            self.lines.append("loop 1 %d %d" % loop)
        self.lines.append("render %s %d %d %d 0 %.17g %d" % (name, start, frames, index, rate, step))

    def run(self):
        with open(os.path.join(self.dir, "cases.txt"), "w") as f:
            f.write("\n".join(self.lines) + "\n")
        run_windows("DISABLED_PlayRenderCases.*", self.dir)

    def rendered(self, name):
        return read_float_wav(os.path.join(self.dir, name + ".wav"))

    # ---- the reference ----
    def track_signal(self, k, start, n):
        """Frames [start, start + n) of track k before its mix: the sum of
        the segments' sources, each through its ramp."""
        out = np.zeros((n, 2))
        f = np.arange(start, start + n, dtype=np.int64)
        for line in open(os.path.join(self.dir, "segments%d.txt" % k)):
            v = line.split()
            s0 = frames_of(int(v[0]))
            s1 = frames_of(min(int(v[0]) + int(v[1]), 1 << 60))
            m = (f >= s0) & (f < s1)
            if not m.any():
                continue
            for side in (v[2:11], v[11:20]):
                wav = int(side[0])
                if wav < 0:
                    continue
                pos, curve, a, b = frames_of(int(side[1])), int(side[2]), float(side[3]), float(side[4])
                ro, rl = frames_of(int(side[5])), frames_of(int(side[6]))
                flags = int(side[8])
                if flags & 4:
                    continue
                k_ = f[m] - s0
                idx = pos + k_
                src = self.sources[wav]
                ok = (idx >= 0) & (idx < len(src))
                x = np.zeros((len(idx), 2))
                x[ok] = src[idx[ok]]
                g = curve_values(curve, a, b, (ro + k_).astype(np.float64), float(rl))
                out[m] += x * g[:, None]
        return out

    def bus(self, index, start, n):
        """The reference of bus index: every track's signal with its gain,
        envelopes and pan, by the routing rules."""
        total = np.zeros((n, 2))
        f = np.arange(start, start + n, dtype=np.int64)
        for k, t in enumerate(self.tracks):
            level, post = t["sends"].get(("bus", index), (np.float32(0), 0))
            if index == t["out"]:
                if t["silenced"]:
                    continue
                route, g = "main", float(t["volume"])
            elif level == 0:
                continue
            elif post:
                if t["silenced"]:
                    continue
                route, g = "post", float(np.float32(t["volume"] * level))
            else:
                route, g = "pre", float(level)
            x = self.track_signal(k, start, n)
            gain = np.full(n, g)
            pans = np.zeros(n)
            if route != "pre":
                if 0 in t["envs"]:
                    gain *= env_values(t["envs"][0], f)
                s = float(t["pan"])
                if 1 in t["envs"]:
                    pans = env_values(t["envs"][1], f, lambda v: min(1.0, max(-1.0, -v + s)))
                else:
                    pans[:] = s
            ol, orr = pan_mix(x[:, 0], x[:, 1], pans, gain)
            total[:, 0] += ol
            total[:, 1] += orr
        return total


def compare(what, got, want, tol=1e-5):
    if got.shape != want.shape:
        check(False, "%s: %s frames, wanted %s" % (what, got.shape, want.shape))
        return
    err = np.abs(got - want)
    worst = int(np.argmax(err.max(axis=1))) if len(err) else 0
    check(err.max() <= tol, "%s: largest difference %.3g at frame %d" % (what, err.max(), worst))


# ---- a mix of three tracks ----
p = Project("mix")
noise2 = rng.integers(-30000, 30000, size=(3 * RATE, 2))
noise1 = rng.integers(-30000, 30000, size=(3 * RATE, 1))
w2 = p.wav("noise2.wav", noise2)
w1 = p.wav("noise1.wav", noise1)
# Track 0: an event with fades of both quadratic curves, an overlapping
# event that fades in over it (the crossfade), a gap, and a late event; a
# volume envelope.
p.track(volume=0.8, pan=0.3)
p.event(w2, SEC // 2, SEC, offset=SEC // 5, fade_in=SEC // 10, fade_out=SEC // 5, curve_in=-2, curve_out=2, gain=0.9)
p.event(w1, 13 * SEC // 10, SEC, fade_in=SEC // 5, fade_out=SEC // 10)
p.event(w2, 3 * SEC, SEC // 2, offset=SEC)
p.envelope(0, [(0, 1.0, 1), (2 * SEC, 0.5, 1), (3 * SEC, 1.0, -2)])
# Track 1: an event with one nested inside it; a pan envelope across the
# centre.
p.track(volume=0.6, pan=-0.5)
p.event(w1, 0, 5 * SEC // 2, offset=SEC // 10)
p.event(w2, SEC, 4 * SEC // 10, fade_in=SEC // 20, fade_out=SEC // 20)
p.envelope(1, [(0, 0.0, 1), (3 * SEC // 2, 0.8, 1), (2 * SEC, -0.4, 2)])
# Track 2: muted, with a pre-fader send to bus 1 and a post-fader one to bus 2.
p.track(volume=0.7, silenced=1)
p.send("bus", 1, 0.5, 0)
p.send("bus", 2, 0.5, 1)
p.event(w2, SEC // 5, SEC, fade_in=SEC // 10)
# Track 3: on bus 1 with a post-fader send to bus 0.
p.track(volume=0.5, out=1)
p.send("bus", 0, 0.25, 1)
p.event(w1, 6 * SEC // 10, SEC // 2)
N = 4 * RATE
p.render("bus0", 0, N, 0)
p.render("bus1", 0, 2 * RATE, 1)
p.render("bus2", 0, 2 * RATE, 2)
p.render("bus0odd", 1234, 3 * RATE, 0, step=1000)
p.render("reverse", 0, N, 0, rate=-1.0)
p.render("varispeed", 0, N, 0, rate=2.0)
LOOP = (frames_of(6 * SEC // 10), 11025)  # across the crossfade, shorter than the read-ahead
p.render("loop", LOOP[0], 4 * LOOP[1], 0, step=1470, loop=LOOP)
p.run()

ref0 = p.bus(0, 0, N)
check(np.abs(ref0).max() > 0.3, "the reference is not silent")
compare("bus 0", p.rendered("bus0"), ref0)
compare("bus 1 (a muted track's pre-fader send, another track's own bus)", p.rendered("bus1"), p.bus(1, 0, 2 * RATE))
bus2 = p.rendered("bus2")
check(np.abs(bus2).max() == 0.0, "bus 2 (a muted track's post-fader send) is silent")
compare("bus 0 from frame 1234 in requests of 1000", p.rendered("bus0odd"), p.bus(0, 1234, 3 * RATE))
compare("bus 0 played backwards", p.rendered("reverse"), ref0)
compare("bus 0 asked for at twice the speed", p.rendered("varispeed"), ref0)
loop = p.rendered("loop")
f = np.arange(4 * LOOP[1])
compare("the loop", loop, ref0[LOOP[0] + f % LOOP[1]])
# The cases hold what they are for: track 0's first event fades in from
# silence (its segments' ramps), and the crossfade has both events sounding.
seg = p.track_signal(0, frames_of(SEC // 2), frames_of(SEC // 10))
check(np.abs(seg[:20]).max() < 0.01 and np.abs(seg[-400:]).max() > 0.3, "the fade-in starts from silence")
xf = [l.split() for l in open(os.path.join(p.dir, "segments0.txt"))]
check(any(int(v[2]) >= 0 and int(v[11]) >= 0 for v in xf), "a segment of track 0 crossfades two events")
xn = [l.split() for l in open(os.path.join(p.dir, "segments1.txt"))]
check(any(int(v[2]) >= 0 and int(v[11]) >= 0 for v in xn), "the nested event of track 1 fades over its container")

# ---- a 48 kHz file in a 44.1 kHz project ----
q = Project("rate")
t = np.arange(3 * 48000) / 48000.0
sine = np.round(16384 * np.sin(2 * np.pi * 1000 * t)).astype(np.int64)
ws = q.wav("sine48k.wav", np.stack([sine, sine], axis=1), rate=48000)
q.track()
q.event(ws, SEC // 2, 3 * SEC // 2, offset=SEC // 10)
# An event of a 44.1 kHz sine played at half speed: 500 Hz.
t44 = np.arange(3 * RATE) / RATE
sine44 = np.round(16384 * np.sin(2 * np.pi * 1000 * t44)).astype(np.int64)
wh = q.wav("sine44k.wav", np.stack([sine44, sine44], axis=1))
q.track(out=1)
q.event(wh, SEC // 2, 3 * SEC // 2, rate=0.5)
q.render("resampled", 0, 5 * RATE // 2, 0)
q.render("halfspeed", 0, 5 * RATE // 2, 1)
q.run()
got = q.rendered("resampled")
nz = np.nonzero(np.abs(got[:, 0]) > 1e-4)[0]
check(len(nz) > 0, "the resampled event sounds")
if len(nz):
    check(abs(nz[0] - RATE // 2) <= 4 and abs(nz[-1] - 2 * RATE) <= 40,
          "it sounds from 0.5 s to 2 s (frames %d to %d)" % (nz[0], nz[-1]))
mid = np.arange(RATE * 6 // 10, RATE * 19 // 10)


def check_sine(what, frames, freq, phase0):
    """A sine of freq and level 0.5 in place over the middle frames (phase0:
    its phase in seconds at 0.5 s), with little else."""
    tt = (mid - RATE // 2) / RATE + phase0
    basis = np.stack([np.sin(2 * np.pi * freq * tt), np.cos(2 * np.pi * freq * tt)], axis=1)
    for ch in (0, 1):
        coef, *_ = np.linalg.lstsq(basis, frames[mid, ch], rcond=None)
        amp = float(np.hypot(*coef))
        delay = float(np.arctan2(-coef[1], coef[0]) / (2 * np.pi * freq) * RATE)
        resid = frames[mid, ch] - basis @ coef
        snr = 10 * np.log10(np.mean((basis @ coef) ** 2) / max(np.mean(resid ** 2), 1e-30))
        check(abs(amp - 0.5) < 0.02, "%s, channel %d: a %d Hz sine of level 0.5 (%.4f)" % (what, ch, freq, amp))
        check(abs(delay) < 3, "%s, channel %d: in place (delay %.2f frames)" % (what, ch, delay))
        check(snr > 40, "%s, channel %d: %.1f dB above the rest" % (what, ch, snr))


check_sine("48 kHz file", got, 1000, 0.1)
check_sine("half speed", q.rendered("halfspeed"), 500, 0.0)
finish()
