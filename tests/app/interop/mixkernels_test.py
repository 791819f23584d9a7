"""The track mixing routines against numpy.

The script makes cases for each of the nine routines: a block of random
float stereo frames, a destination to store into or add to, one or two
gain envelopes and a pan envelope with points of every curve code, a
static gain and pan.  The Windows side runs each routine over the request
in as many calls as it takes and writes the frames and the frame count of
every call.  numpy computes each frame from the curve formulas, the pan
matrix and the envelope rules on its own, vectorised, and the counts are
checked against the block's end and the envelopes' point frames: no call
passes either, and no call of a pan envelope spans both signs of the pan.
"""
import os
import struct

import numpy as np

from talun_interop import check, finish, run_windows, scratch_dir
from talun_mixref import env_values, pan_mix

RATE = 48000
# routine name: (gain envelopes, static pan, pan envelope), in the order of
# the Windows side's table
ROUTINES = [("Gain", 0, False, False), ("GainPan", 0, True, False), ("Env", 1, False, False),
            ("EnvPan", 1, True, False), ("Env2", 2, False, False), ("Env2Pan", 2, True, False),
            ("PanEnv", 0, False, True), ("EnvPanEnv", 1, False, True), ("Env2PanEnv", 2, False, True)]
CURVES = [0, 1, -1, 2, -2, 3, -4]

out = scratch_dir("mixkernels")
rng = np.random.default_rng(1234)


def random_envelope(lo, hi):
    n = int(rng.integers(1, 7))
    frames = np.unique(rng.integers(0, 900, n) * 3)  # whole frames at 48 kHz in 100 ns units
    return [(int(f), float(np.float32(rng.uniform(lo, hi))), int(rng.choice(CURVES))) for f in frames]


cases = []
for k in range(72):
    name, envs, span, penv = ROUTINES[k % 9]
    block_frames = int(rng.integers(800, 3000))
    case = {
        "routine": k % 9,
        "gain": float(np.float32(rng.uniform(0.1, 1.5))),
        "pan": float(np.float32(rng.uniform(-1.0, 1.0))) if k % 4 else 0.0,
        "add": int(k % 2),
        "block_frames": block_frames,
        "block_start": int(rng.integers(0, 100000)),
        "from": int(rng.integers(0, 400)),
        "want": int(rng.integers(200, 3000)),
        "envs": [random_envelope(0.0, 1.5), random_envelope(0.0, 1.0), random_envelope(-1.3, 1.3)],
    }
    case["offset"] = case["block_start"] - int(rng.integers(-500, 1500))
    cases.append(case)
# The edge cases by name: a pan envelope from full left to full right in one
# linear segment; a held curve; a single-point envelope.
cases.append(dict(cases[6], routine=6, pan=0.0, **{"from": 0}, block_start=0, offset=0, block_frames=3000, want=3000,
                  envs=[[(0, 1.0, 1)], [(0, 1.0, 1)], [(0, 1.0, 1), (1200, -1.0, 1)]]))
cases.append(dict(cases[2], routine=2, **{"from": 0}, block_start=0, offset=0, block_frames=3000, want=3000,
                  envs=[[(0, 0.2, 0), (1500, 0.8, 1)], [(0, 1.0, 1)], [(0, 0.0, 1)]]))
cases.append(dict(cases[4], routine=4, **{"from": 0}, block_start=0, offset=0, block_frames=3000, want=3000,
                  envs=[[(600, 0.3, 2)], [(0, 0.5, -2)], [(0, 0.0, 1)]]))

for k, c in enumerate(cases):
    c["src"] = rng.uniform(-1, 1, c["block_frames"] * 2).astype(np.float32)
    c["dst"] = rng.uniform(-1, 1, c["want"] * 2).astype(np.float32)
    with open(os.path.join(out, "case%d.txt" % k), "w") as f:
        f.write("%d %.9g %.9g %d %d %d %d %d %d\n" % (c["routine"], c["gain"], c["pan"], c["add"], c["block_frames"],
                                                      c["block_start"], c["offset"], c["from"], c["want"]))
        for env in c["envs"]:
            f.write("%d\n" % len(env))
            for frame, value, curve in env:
                f.write("%d %.9g %d\n" % (frame, value, curve))
    c["src"].tofile(os.path.join(out, "case%d.src" % k))
    c["dst"].tofile(os.path.join(out, "case%d.dst" % k))

run_windows("MixTrackRoutines.DISABLED_RendersCaseFiles", out)


def next_point(env, f):
    """The end of the segment in force at frame f (None where the value
    stays constant): before the first point the first segment is in force."""
    ends = np.array([p[0] for p in env[1:]], dtype=np.int64)
    later = ends[ends > f]
    return int(later[0]) if len(later) else None


for k, c in enumerate(cases):
    name, nenv, span, penv = ROUTINES[c["routine"]]
    what = "case %d (%s)" % (k, name)
    got = np.fromfile(os.path.join(out, "case%d.out" % k), dtype=np.float32)
    with open(os.path.join(out, "case%d.calls" % k)) as f:
        calls = [int(x) for x in f.read().split()]
    avail = max(0, min(c["want"], c["block_frames"] - c["from"]))
    check(sum(calls) == avail, "%s: %d frames done of %d" % (what, sum(calls), avail))
    n = avail
    f = np.arange(n, dtype=np.int64) + c["block_start"] + c["from"] - c["offset"]  # timeline frames
    s = c["pan"]
    pan_of = lambda v: min(1.0, max(-1.0, -v + s))
    pans = env_values(c["envs"][2], f, pan_of) if penv else np.full(n, s if span else 0.0)
    done = 0
    for cnt in calls:
        tl = int(f[done]) if done < n else 0
        ok = cnt >= 1
        used = [c["envs"][0]] * (nenv >= 1) + [c["envs"][1]] * (nenv >= 2) + [c["envs"][2]] * penv
        for env in used:
            nxt = next_point(env, tl)
            if nxt is not None and tl + cnt > nxt:
                ok = False
        part = pans[done:done + cnt]
        if penv and (part > 1e-9).any() and (part < -1e-9).any():
            ok = False
        check(ok, "%s: call at frame %d returned %d" % (what, done, cnt))
        done += cnt
    g = np.full(n, c["gain"], dtype=np.float64)
    if nenv >= 1:
        g *= env_values(c["envs"][0], f)
    if nenv >= 2:
        g *= env_values(c["envs"][1], f)
    src = c["src"].astype(np.float64).reshape(-1, 2)[c["from"]:c["from"] + n]
    L, R = src[:, 0], src[:, 1]
    ol, orr = pan_mix(L, R, pans, g)
    base = c["dst"].astype(np.float64).reshape(-1, 2)
    want = base.copy()
    if c["add"]:
        want[:n, 0] += ol
        want[:n, 1] += orr
    else:
        want[:n, 0] = ol
        want[:n, 1] = orr
    err = np.abs(got.reshape(-1, 2) - want).max() if len(got) == 2 * c["want"] else float("inf")
    check(err <= 1e-5, "%s: largest difference %g" % (what, err))
    if k == len(cases) - 3:
        check(calls[:2] == [600, 600], "%s: the crossing splits the segment: %s" % (what, calls))

finish()
