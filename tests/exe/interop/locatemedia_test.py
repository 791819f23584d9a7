"""A project whose media were moved to another folder, opened in talun.exe.

Three WAV files of seeded noise (python's wave module) are placed by a batch
run and saved as a project beside their folder; the same project is
rendered there as the reference.  Then the media move to a folder of
another name:
- a batch run of the project names each missing file and ends with 2, and
  renders nothing;
- in the window (the Windows half, real input under Xvfb) the program asks
  for the first file, the file library's Open dialog is answered with its
  new place, and the two others are found there without a question; the
  command line's render of the project then equals the reference sample
  for sample (numpy) and is not silence, the program plays sound, and the
  saved project, read here by a RIFF-64 walk, stores the three new paths;
- the saved project renders in batch with exit code 0, equal to the
  reference again."""
import os
import shutil
import struct
import uuid
import wave

import numpy as np

import talun_interop as t
from talun_media import project_chunks, write_wav

MEDIA = uuid.UUID("B28F2D5D-230F-11D2-86AF-00C04F8EDB8A").bytes_le
NAMES = ("alpha.wav", "beta.wav", "gamma.wav")


def stored_paths(project):
    """The media paths a project file stores, in its media pool's order."""
    paths = []
    for gid, body, _ in project_chunks(open(project, "rb").read()):
        if gid == MEDIA and len(body) >= 24 and struct.unpack_from("<I", body, 0)[0] == 24:
            n = struct.unpack_from("<I", body, 16)[0]
            raw = body[24:24 + n]
            # The path is kept as wide text, or as 8-bit text in older files.
            text = raw.decode("utf-16-le") if len(raw) > 1 and raw[1] == 0 else raw.decode("latin-1")
            paths.append(text.rstrip("\0"))
    return paths


def samples(path):
    with wave.open(path, "rb") as w:
        return np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.int32), w.getnchannels()


def same_as_reference(what, path, reference):
    if not t.check(os.path.exists(path), "%s: the render is written" % what):
        return
    got, channels = samples(path)
    want, _ = reference
    t.check(len(got) == len(want) and np.array_equal(got, want),
            "%s: the render equals the reference (%d and %d samples, largest difference %s)" %
            (what, len(got), len(want), np.abs(got[:len(want)] - want[:len(got)]).max() if len(got) else "-"))
    t.check(np.abs(got).max() > 3000, "%s: the render is not silence" % what)


def main():
    out = t.scratch_dir("locatemedia")
    old = os.path.join(out, "recorded")
    os.makedirs(old)
    for seed, name in enumerate(NAMES):
        write_wav(os.path.join(old, name), 2, 44100, 44100 * (2 + seed) // 4, 11 + seed, peak=8000)
    project = os.path.join(out, "moved.tal")
    code, err = t.run_batch(old, *NAMES, "/SAVEAS:..\\moved.tal")
    if not t.check(code == 0 and os.path.exists(project), "the batch run saves the project (%s %r)" % (code, err)):
        t.finish()
    before = stored_paths(project)
    t.check(len(before) == 3 and all(p.lower().endswith("\\recorded\\" + n) for p, n in zip(before, NAMES)),
            "the project stores the three files in their folder: %s" % before)
    code, err = t.run_batch(out, "/OPEN:moved.tal", "/RENDERAS:reference.wav")
    t.check(code == 0, "the reference render (%s %r)" % (code, err))
    reference = samples(os.path.join(out, "reference.wav"))
    t.check(np.abs(reference[0]).max() > 3000, "the reference is not silence")

    # The media move to a folder of another name.
    new = os.path.join(out, "elsewhere", "takes")
    os.makedirs(os.path.dirname(new))
    shutil.move(old, new)

    # Without a window nothing is asked: the files are named, and the run fails.
    code, err = t.run_batch(out, "/OPEN:moved.tal", "/RENDERAS:batch.wav")
    t.check(code == 2, "a batch run with the media moved ends with 2 (%s %r)" % (code, err))
    for name in NAMES:
        t.check(name in err and "could not be located" in err, "the standard error names %s: %r" % (name, err))

    # In the window: asked once, found, rendered, played and saved.
    render = os.path.join(out, "window.wav")
    sink = os.environ.get("TALUN_SOUND_SINK", "")
    played_before = os.path.getsize(sink) if sink and os.path.exists(sink) else 0
    t.run_windows("DISABLED_LocateMedia.MovedMediaAreAskedForOnceAndFound", out, timeout=300,
                  extra_env={"TALUN_PROJECT": t.win_path(project), "TALUN_MISSING": NAMES[0],
                             "TALUN_FOUND": t.win_path(os.path.join(new, NAMES[0])),
                             "TALUN_RENDER": t.win_path(render)})
    same_as_reference("the window's render", render, reference)
    if t.check(sink and os.path.exists(sink), "the sound device's sink is written (%r)" % sink):
        raw = open(sink, "rb").read()[played_before:]
        played = np.frombuffer(raw[:len(raw) // 2 * 2], "<i2")
        t.check(len(played) and np.abs(played.astype(np.int32)).max() > 1000,
                "the program plays the found media (%d bytes)" % len(raw))
    after = stored_paths(project)
    want = [t.win_path(os.path.join(new, n)).lower() for n in NAMES]
    t.check([p.lower() for p in after] == want, "the saved project stores the new paths: %s" % after)

    code, err = t.run_batch(out, "/OPEN:moved.tal", "/RENDERAS:saved.wav")
    t.check(code == 0 and err == "", "the saved project renders in batch (%s %r)" % (code, err))
    same_as_reference("the saved project's render", os.path.join(out, "saved.wav"), reference)
    t.finish()


main()
