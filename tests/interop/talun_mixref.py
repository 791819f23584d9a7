"""numpy forms of the track mixing formulas, shared by the interop tests
that judge mixed frames: the gain ramp curves, envelope values per frame,
and the stereo pan matrix."""
import numpy as np


def curve_values(code, a, b, p, length):
    """The ramp from a at 0 to b at length at positions p: code 0 holds b,
    -1 and 1 are linear, -2 and below start flat, 2 and above end flat."""
    if code == 0 or length <= 0:
        return np.full(np.shape(p), b, dtype=np.float64)
    t = np.clip(p / length, 0.0, 1.0)
    if code <= -2:
        return a + (b - a) * t * t
    if code >= 2:
        return b - (b - a) * (1 - t) ** 2
    return a + (b - a) * t


def segments(env, f):
    """Per frame: the segment index (len - 1 beyond the last point)."""
    frames = np.array([p[0] for p in env], dtype=np.int64)
    return np.searchsorted(frames[1:], f, side="right"), frames


def env_values(env, f, ends=None):
    """The envelope's values at the frames (points as (frame, value, curve));
    ends maps point values to the values joined (the pan's opposite sign and
    clamp)."""
    ends = ends or (lambda v: v)
    seg, frames = segments(env, f)
    vals = np.full(f.shape, ends(env[-1][1]), dtype=np.float64)
    for i in range(len(env) - 1):
        m = seg == i
        vals[m] = curve_values(env[i][2], ends(env[i][1]), ends(env[i + 1][1]),
                               (f[m] - frames[i]).astype(np.float64), float(frames[i + 1] - frames[i]))
    return vals


def pan_mix(L, R, pans, g):
    """Left and right of a stereo pair panned per frame with gain g: a
    positive pan moves part of the left into the right, a negative one part
    of the right into the left."""
    pos = pans >= 0
    ol = np.where(pos, L * (1 - pans) * g, L * g + R * (-pans) * g)
    orr = np.where(pos, L * pans * g + R * g, R * (1 + pans) * g)
    return ol, orr
