"""The video plug-in host renders the test transforms as numpy says.

The Windows side runs the invert effect on 24- and 32-bit pictures and the
cross-fade transition at 0.25 through YqVideoPlugin_ApplyFilter and
YqVideoPlugin_ApplyTransition, and writes the pictures' bytes.  numpy
computes the same from the sources: the invert is 255 - value in every
colour channel with alpha kept (exact), the cross-fade 0.75 a + 0.25 b
(within 1).
"""
import os
import sys

try:
    import numpy as np
except ImportError:
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

from talun_interop import check, finish, run_windows, scratch_dir

W, H = 41, 17
out = scratch_dir("videoapply")
run_windows("DISABLED_VideoApplyInterop.WritePictures", out)


def picture(name, channels):
    raw = np.fromfile(os.path.join(out, name), dtype=np.uint8)
    pitch = (W * channels + 3) // 4 * 4
    check(raw.size == pitch * H, "%s holds %d rows of %d bytes" % (name, H, pitch))
    return raw.reshape(H, pitch)[:, :W * channels].reshape(H, W, channels).astype(np.int32)


for bits, channels in ((24, 3), (32, 4)):
    src = picture("invert%d.src" % bits, channels)
    dst = picture("invert%d.dst" % bits, channels)
    want = 255 - src[:, :, :3]
    check(np.array_equal(dst[:, :, :3], want), "%d-bit invert equals numpy's (%d pixels differ)"
          % (bits, int(np.count_nonzero((dst[:, :, :3] != want).any(axis=2)))))
    if channels == 4:
        check(np.array_equal(dst[:, :, 3], src[:, :, 3]), "the invert keeps alpha")

a = picture("fade.a", 4)
b = picture("fade.b", 4)
dst = picture("fade.dst", 4)
blend = 0.75 * a[:, :, :3] + 0.25 * b[:, :, :3]
worst = float(np.abs(dst[:, :, :3] - blend).max())
check(worst <= 1.0, "the cross-fade at 0.25 is numpy's blend within 1 (worst %.3f)" % worst)
check(not np.array_equal(dst[:, :, :3], a[:, :, :3]), "the cross-fade changed the picture")
finish()
