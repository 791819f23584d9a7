"""The transport wrapper plays 2.1 s of silence through the kernel's own
transport and mixer into the ALSA file sink of a private home: the sink
holds at least 2 s of 16-bit stereo at 44.1 kHz, all of it silent; the
transport's events arrive in the order prepare, started (on the UI thread),
stopping, stopped (on the clock thread); and the mixer's notices to the
play engine come in the order of its stages."""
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
out = scratch_dir("transport_sink")
home = os.path.join(out, "home")
os.makedirs(home)
sink = os.path.join(out, "played.raw")
with open(os.path.join(home, ".asoundrc"), "w") as f:
    f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n  format "raw"\n}\n' % sink)

run_windows("DISABLED_TransportSink.*", out, extra_env={"HOME": home})

check(os.path.exists(sink), "the sink file was written")
played = np.fromfile(sink, dtype="<i2").reshape(-1, 2) if os.path.exists(sink) else np.zeros((0, 2), "<i2")
print("played %d frames (%.2f s)" % (len(played), len(played) / RATE))
check(len(played) >= 2 * RATE, "the sink holds at least 2 s")
check(len(played) < 10 * RATE, "and not much more: the run stopped at its end")
check(len(played) > 0 and int(np.abs(played.astype(int)).max()) == 0, "all of it silent")

events = [tuple(int(x) for x in l.split()) for l in open(os.path.join(out, "events.txt")) if l.strip()]
print("transport events (code, on the UI thread):", events)
check([e[0] for e in events] == [0, 1, 6, 7], "events 0, 1, 6, 7 in order")
if len(events) == 4:
    check(events[0][1] == 1 and events[1][1] == 1, "prepare and started inside the wrapper's call on the UI thread")
    check(events[2][1] == 0 and events[3][1] == 0, "stopping and stopped on the transport's clock thread")

lines = [l.strip() for l in open(os.path.join(out, "codes.txt")) if l.strip()]
codes = [int(l) for l in lines if not l.startswith("frames")]
frames = [int(l.split()[1]) for l in lines if l.startswith("frames")]
print("mixer notices:", codes, "frames asked for:", frames)
# The layout's reconfigure notice (256), the loop region the wrapper sets (6),
# then the stages of the run.
check(codes == [256, 6, 3, 4, 2, 1, 0], "reconfigure, loop, prepare, prepared, opened, stopped, closed: %s" % codes)
check(frames and frames[0] >= 2 * RATE, "the play engine was asked for at least 2 s")
finish()
