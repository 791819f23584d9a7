"""A take recorded onto a volume that fills up: a 256 KiB tmpfs is mounted
as the record folder, the Windows side hands five seconds of a ramp to the
record callback, and the take that stopped at the full volume must read
with python's wave module and sox, hold the frames that reached the disk,
and equal the ramp's beginning sample for sample (numpy)."""
import os
import subprocess
import sys
import wave

try:
    import numpy as np
except ImportError:  # a python without numpy first on the path: use the system's
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

from talun_interop import check, fail, finish, run_windows, scratch_dir, tool, win_path

RATE = 44100
out = scratch_dir("recordfull")
disk = os.path.join(out, "disk")
os.makedirs(disk)
mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", disk],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
if mounted.returncode != 0:
    fail("a small volume cannot be mounted: " + mounted.stdout.decode("utf-8", "replace"))
try:
    run_windows("RecordTake.DISABLED_ADiskFullEndsTheTakeWithWhatWasCaptured", out,
                extra_env={"TALUN_RECORD_FOLDER": win_path(disk)})
    takes = [n for n in os.listdir(disk) if n.endswith(".wav")]
    check(takes == ["Vox Recording 1.wav"], "one take on the volume: %r" % takes)
    if takes:
        take = os.path.join(disk, takes[0])
        size = os.path.getsize(take)
        with wave.open(take, "rb") as w:
            check((w.getnchannels(), w.getsampwidth(), w.getframerate()) == (2, 2, RATE),
                  "wave reads the take's format")
            frames = w.getnframes()
            data = np.frombuffer(w.readframes(frames), dtype="<i2").reshape(-1, 2)
        print("the take kept %d frames (%.2f s) of %d" % (frames, frames / RATE, 5 * RATE))
        check(frames == (size - 512) // 4, "the header counts the %d frames on disk" % frames)
        check(0 < frames < 5 * RATE, "the take stopped at the full volume (%d frames)" % frames)
        samples, _ = tool("sox", "--i", "-s", take)
        check(samples.strip() == str(frames), "sox counts %s samples" % samples.strip())
        i = np.arange(frames, dtype=np.int64)
        ramp = np.stack([(i * 7) % 60000 - 30000, 25000 - (i * 3) % 50000], axis=1).astype("<i2")
        differing = int(np.count_nonzero(data != ramp))
        check(differing == 0, "the captured frames are the ramp's first ones (%d samples differ)" % differing)
finally:
    subprocess.run(["umount", disk])
finish()
