"""Playback while the document is edited: the example project is played
for 10 s into the ALSA file sink of a private home while the Windows half
makes 200 edits through the project library (event moves ahead of the play
position, gain changes, a track muted and unmuted), one every 50 ms.

The sink must hold every frame of the run, and the mix callback must have
been asked for all of them; the longest time a render request of the mix
callback waited for the document lock is recorded and must stay far below
what the sound card's buffering covers."""
import os

import numpy as np

from talun_interop import alsa_file_sink, check, finish, run_windows, scratch_dir, win_path

RATE = 44100
ROOT = os.environ["TALUN_SOURCE_DIR"]
out = scratch_dir("editplay")
home, sink = alsa_file_sink(out)

run_windows("DISABLED_EditWhilePlaying.*", out,
            extra_env={"HOME": home, "TALUN_EXAMPLE": win_path(os.path.join(ROOT, "examples", "demo.tal"))})

results = {}
with open(os.path.join(out, "editplay.txt")) as f:
    for line in f:
        key, value = line.split()
        results[key] = int(value)
run = results["run"]
played = np.fromfile(sink, dtype="<i2").reshape(-1, 2) if os.path.exists(sink) else np.zeros((0, 2), "<i2")
print("run %d frames, played %d, requested %d, %d edits; longest lock wait %.2f ms, longest render request %.2f ms"
      % (run, len(played), results["requested"], results["edits"], results["lockwait"] / 1000.0,
         results["callback"] / 1000.0))
check(results["edits"] == 200, "200 edits were made while it played")
check(len(played) >= run - RATE // 10, "the sink holds every frame of the run (%d of %d)" % (len(played), run))
check(results["requested"] >= run - RATE // 10, "the mix callback was asked for every frame of the run")
check(np.abs(played[:RATE * 3 // 2].astype(np.int64)).max() > 8000 if len(played) else False,
      "the example sounds at the start")
# The mixer renders ahead by a tenth of a second and more: a wait of the mix
# callback for the document lock beyond 50 ms would empty that and drop out.
check(results["lockwait"] < 50000, "the mix callback waited at most %.2f ms for the document lock"
      % (results["lockwait"] / 1000.0))
finish()
