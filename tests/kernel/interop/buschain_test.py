"""Bus effect chains and an assignable effect, rendered offline and judged
by numpy: the program renders 440 Hz into bus A (left 0.5, right 0.25), 660
Hz into bus B, and a send of bus A at level 0.5 into an assignable effect
that returns into bus A; bus B runs the float test plug-in at gain 0.5.
Each scenario's mix and bus streams must equal the sums numpy expects,
sample for sample (float, within 1e-6): levels applied once before the
chain, a muted bus absent from the mix, mono folding a bus to L = R.  The
plain scenario played live to an ALSA file sink matches its offline render
after alignment."""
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
n = np.arange(RATE, dtype=float)


def tone(hz, level):
    v = level * 0.5 * np.sin(2 * np.pi * hz * n / RATE)
    return np.stack([v, v * 0.5], axis=1)


# name: (mute B, mono A, level B, effect)
SCENARIOS = {
    "plain": (False, False, 1.0, True),
    "levelB": (False, False, 0.8, True),
    "muteB": (True, False, 1.0, True),
    "monoA": (False, True, 1.0, True),
    "noeffect": (False, False, 1.0, False),
}

out = scratch_dir("buschain")
for name, (mute_b, mono_a, level_b, effect) in SCENARIOS.items():
    run_windows("BusChains.DISABLED_WritesTheStreams", out, extra_env={"TALUN_BUSCHAIN_SETUP": name})
    got = {}
    for part in ("mix", "bus0", "bus1"):
        path = os.path.join(out, "%s_%s.f32" % (name, part))
        got[part] = np.fromfile(path, dtype="<f4").astype(float).reshape(-1, 2)
    bus_a = tone(440, 1.0) + (tone(440, 0.5) if effect else 0)
    if mono_a:
        bus_a = np.repeat(bus_a.mean(axis=1, keepdims=True), 2, axis=1)
    bus_b = np.zeros_like(bus_a) if mute_b else tone(660, 1.0) * level_b * 0.5
    expected = {"bus0": bus_a, "bus1": bus_b, "mix": bus_a + bus_b}
    for part, want in expected.items():
        have = got[part]
        ok = have.shape == want.shape
        worst = float(np.max(np.abs(have - want))) if ok else float("inf")
        check(ok and worst <= 1e-6, "%s %s: largest difference %.3g" % (name, part, worst))
    if mono_a:
        check(np.array_equal(got["bus0"][:, 0], got["bus0"][:, 1]), "%s: bus A has L = R" % name)
    if mute_b:
        check(not np.any(got["bus1"]), "%s: the muted bus is silent" % name)
# The same project played live: the sink holds the mix (16-bit PCM) as the
# offline render gives it, after alignment.
live = scratch_dir("buschain_live")
home = os.path.join(live, "home")
os.makedirs(home)
sink = os.path.join(live, "played.raw")
with open(os.path.join(home, ".asoundrc"), "w") as f:
    f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n  format "raw"\n}\n' % sink)
run_windows("BusChains.DISABLED_PlaysTheMixToTheSink", live, extra_env={"HOME": home})
offline = np.fromfile(os.path.join(live, "live_offline_mix.f32"), dtype="<f4").astype(float).reshape(-1, 2)
played = np.fromfile(sink, dtype="<i2").astype(float).reshape(-1, 2) / 32768.0 if os.path.exists(sink) else None
check(played is not None and len(played) > RATE, "the sink holds the played mix")
if played is not None and len(played) > RATE:
    probe = offline[: RATE // 4, 0]
    corr = np.correlate(played[: 3 * RATE, 0], probe, mode="valid")
    lag = int(np.argmax(corr))
    n = min(len(played) - lag, RATE)
    worst = float(np.max(np.abs(played[lag:lag + n] - offline[:n])))
    print("live mix found at frame %d; largest difference %.6f" % (lag, worst))
    check(worst <= 2.0 / 32768, "the played mix equals the offline render within 16-bit rounding (%.6f)" % worst)
finish()
