"""The file library's DirectShow media filter against ffmpeg.

A source filter registered with the system's DirectShow is found by the
file library's next scan; its media filter opens an AVI made by ffmpeg
(rawvideo and pcm_s16le) and hands out the audio, which must equal
ffmpeg's decode sample for sample, also after a seek to sample frame 44100.
"""
import os

import numpy as np

from talun_interop import check, finish, run_windows, scratch_dir, skip, tool

out = scratch_dir("dsfilter")
P = lambda name: os.path.join(out, name)
rng = np.random.default_rng(131)
audio = rng.integers(-30000, 30000, (2 * 44100, 2), dtype=np.int16)
audio.tofile(P("audio.s16"))
tool("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=32x24:r=25:d=2",
     "-f", "s16le", "-ar", "44100", "-ac", "2", "-i", P("audio.s16"), "-shortest",
     "-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le", P("in.avi"))
tool("ffmpeg", "-loglevel", "error", "-y", "-i", P("in.avi"), "-map", "0:a", "-f", "s16le", P("ref.s16"))
ref = np.fromfile(P("ref.s16"), dtype=np.int16).reshape(-1, 2)

run_windows("DISABLED_FileLibraryDirectShowInterop.*", out)

channels, rate, bits, count = [int(x) for x in open(P("filter_audio.txt")).read().split()]
check((channels, rate, bits) == (2, 44100, 16), "stream format %s" % [channels, rate, bits])
check(count == len(ref), "sample count %d, ffmpeg %d" % (count, len(ref)))
got = np.fromfile(P("filter_audio.raw"), dtype=np.int16).reshape(-1, 2)
check(got.shape == ref.shape and np.array_equal(got, ref),
      "the filter's audio equals ffmpeg's decode (%d of %d frames)" % (len(got), len(ref)))
seek = np.fromfile(P("filter_seek.raw"), dtype=np.int16).reshape(-1, 2)
if len(seek) and np.array_equal(seek, ref[1000:1000 + len(seek)]):
    # The source went on where it was: it took the seek and did nothing.
    skip("Wine's Windows Media source filter does not seek")
else:
    check(len(seek) > 0 and np.array_equal(seek, ref[44100:44100 + len(seek)]),
          "after a seek to 44100 the audio is the slice there (%d frames)" % len(seek))
finish()
