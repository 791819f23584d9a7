"""Batch runs of talun.exe that meet bad input, judged from outside the program.

Each run is talun.exe in a scratch copy of the examples folder; its exit
code, its standard error and the files at its output paths are checked:
- a response file that holds /NOWINDOW ... /EXIT, named alone on the
  command line (also through a second response file), runs without a
  window and ends with 0 and the render; one that names itself ends with 2
  and says so on the standard error instead of in a box;
- response files that are no command line (WAV bytes, a zero byte, an
  unterminated quote, random bytes) and one that cannot be opened end with
  2, name the file and say why, and run nothing they hold;
- a media file that cannot be opened (damaged, or missing) beside a
  project ends a render or a save with 2 and names it, and writes nothing;
  so does the media file alone;
- a project that opens only partly (cut short) or misses its media, and a
  render of it over a good out.wav, ends with 2 and leaves out.wav's bytes
  as they were (the render writes nothing, under a name that held a file
  or under a new one);
- a bus level no level can have (1e308, not a number) is held in range
  when the project is read: the render equals that of the project at the
  faders' top, +12 dB, or is silence;
- saves and renders the system refuses (a read-only target, a missing
  folder) end with 2 and give the system's reason;
- work files of runs that were killed (a save's "~name.<id>-<n>.tmp", a
  render's "out.wav.<id>.rendering" and ".old") go at the next render or
  save in their folder when no process has their id;
- a media file named by its host path with Latin-1 letters in its folder
  and its name opens and renders as its Z: form does."""
import os
import random
import shutil
import stat
import struct
import uuid
import wave

import numpy as np

import talun_interop as t

FRAMES = 44100 * 7 // 4
# The bus table of the project's mixer list: its id, as it is stored.
BUS_TABLE = uuid.UUID("FF4AAA40-61F9-11D2-86F5-00C04F8EDB8A").bytes_le
TOP_GAIN = 10 ** 0.6  # +12 dB


def run(folder, args, timeout=90):
    return t.run_talun(folder, args, timeout)


def batch(folder, *args):
    return t.run_batch(folder, *args)


def failed(what, result, *words):
    code, err = result
    t.check(code == 2, "%s: exit code %s, expected 2 (standard error %r)" % (what, code, err))
    for word in words:
        t.check(word.lower() in err.lower(), "%s: the standard error names %r: %r" % (what, word, err))
    t.check("unknown error" not in err.lower() and "could not be determined" not in err,
            "%s: the reason is named: %r" % (what, err))


def samples(path):
    with wave.open(path, "rb") as w:
        return w.getnframes(), np.frombuffer(w.readframes(w.getnframes()), "<i2")


def with_bus_level(source, target, value):
    """A copy of the project whose first bus has this level on both channels."""
    data = bytearray(open(source, "rb").read())
    chunk = data.find(BUS_TABLE)
    table = data.find(BUS_TABLE, chunk + 1) - 4  # the chunk's id, then the table's own
    assert chunk >= 0 and table > chunk, "the example has a bus table"
    assert struct.unpack_from("<I", data, table + 36)[0] >= 1, "the table has a bus"
    struct.pack_into("<dd", data, table + 40, value, value)
    open(target, "wb").write(data)


def main():
    out = t.scratch_dir("batchfaults")
    ex = os.path.join(out, "examples")
    shutil.copytree(os.path.join(os.environ["TALUN_SOURCE_DIR"], "examples"), ex)

    # A good render to compare with, and to stand at the output paths.
    code, err = batch(ex, "/OPEN:demo.tal", "/RENDERAS:good.wav")
    if not t.check(code == 0 and err == "" and os.path.exists(os.path.join(ex, "good.wav")),
                   "the example renders: %s %r" % (code, err)):
        t.finish()
    good = open(os.path.join(ex, "good.wav"), "rb").read()

    # Switches of a response file act as on the command line.
    with open(os.path.join(ex, "inside.rsp"), "w") as f:
        f.write("/NOWINDOW\n/OPEN:demo.tal\n/RENDERAS:rsp-out.wav\n/EXIT\n")
    with open(os.path.join(ex, "outer.rsp"), "w") as f:
        f.write("@inside.rsp\n")
    for name in ("inside.rsp", "outer.rsp"):
        rendered = os.path.join(ex, "rsp-out.wav")
        code, err = run(ex, ["@" + name], timeout=60)
        t.check(code == 0 and err == "", "@%s alone: exit code %s %r" % (name, code, err))
        t.check(os.path.exists(rendered) and open(rendered, "rb").read() == good,
                "@%s alone renders the project" % name)
        if os.path.exists(rendered):
            os.remove(rendered)
    with open(os.path.join(ex, "self.rsp"), "w") as f:
        f.write("/NOWINDOW\n@self.rsp\n")
    failed("a response file that names itself", run(ex, ["@self.rsp"], timeout=60), "self.rsp", "nested")

    # Response files that are no command line run nothing they hold.
    rng = random.Random(75)
    wav = open(os.path.join(ex, "demo-tone.wav"), "rb").read()
    files = {
        "wavbytes.rsp": (wav[:4000], "not text"),
        "zerobyte.rsp": (b"/OPEN:demo.tal\0/RENDERAS:never.wav\n", "not text"),
        "openquote.rsp": (b'/OPEN:"demo.tal /RENDERAS:never.wav\n', "quote"),
        "random.rsp": (bytes(rng.randrange(256) for _ in range(3000)), "not text"),
    }
    for name, (data, why) in sorted(files.items()):
        with open(os.path.join(ex, name), "wb") as f:
            f.write(data)
        failed("@" + name, batch(ex, "@" + name), name, why)
        t.check(not os.path.exists(os.path.join(ex, "never.wav")), "@%s runs nothing" % name)
    failed("a response file that is not there", batch(ex, "@absent.rsp"), "absent.rsp")

    # Media that cannot be opened fail the run that names them.
    with open(os.path.join(ex, "damaged.wav"), "wb") as f:
        f.write(b"ZIFF" + wav[4:])
    for media in ("damaged.wav", "absent.wav"):
        failed("/OPEN:demo.tal /OPEN:%s /RENDERAS" % media,
               batch(ex, "/OPEN:demo.tal", "/OPEN:" + media, "/RENDERAS:never.wav"), media)
        t.check(not os.path.exists(os.path.join(ex, "never.wav")), "%s: nothing is rendered" % media)
        failed("/OPEN:demo.tal /OPEN:%s /SAVEAS" % media,
               batch(ex, "/OPEN:demo.tal", "/OPEN:" + media, "/SAVEAS:never.tal"), media)
        t.check(not os.path.exists(os.path.join(ex, "never.tal")), "%s: nothing is saved" % media)
        failed("/OPEN:%s alone" % media, batch(ex, "/OPEN:" + media), media)
    # An AVI file cut short is named, and blamed on its reading.
    avi = os.path.join(ex, "cut.avi")
    code, err = batch(ex, "/OPEN:demo.tal", "/RENDERAS:whole.avi")
    if t.check(code == 0 and os.path.exists(os.path.join(ex, "whole.avi")), "an AVI render: %s %r" % (code, err)):
        with open(avi, "wb") as f:
            f.write(open(os.path.join(ex, "whole.avi"), "rb").read()[:3000])
        failed("/OPEN:cut.avi", batch(ex, "/OPEN:cut.avi", "/RENDERAS:never.wav"), "cut.avi", "reading the file")
        t.check(not os.path.exists(os.path.join(ex, "never.wav")), "cut.avi: nothing is rendered")

    # A run that reports a problem leaves the output's path as it was.
    whole = open(os.path.join(ex, "demo.tal"), "rb").read()
    with open(os.path.join(ex, "cut.tal"), "wb") as f:
        f.write(whole[:1552])
    alone = os.path.join(out, "alone")
    os.makedirs(alone)
    shutil.copy(os.path.join(ex, "demo.tal"), alone)
    for folder, project, words in ((ex, "cut.tal", ("cut.tal", "damaged")),
                                   (alone, "demo.tal", ("demo-tone.wav", "could not be located"))):
        target = os.path.join(folder, "out.wav")
        with open(target, "wb") as f:
            f.write(good)
        failed("a render of %s over a good out.wav" % project,
               batch(folder, "/OPEN:" + project, "/RENDERAS:out.wav"), *words)
        t.check(open(target, "rb").read() == good, "%s: out.wav keeps its bytes" % project)
        failed("a render of %s to a new name" % project, batch(folder, "/OPEN:" + project, "/RENDERAS:new.wav"))
        t.check(not os.path.exists(os.path.join(folder, "new.wav")), "%s: no new file is written" % project)
        t.check(not [n for n in os.listdir(folder) if n.endswith(".rendering")],
                "%s: no work file is left: %s" % (project, os.listdir(folder)))

    # Bus levels no level can have are held in range when the project is read.
    _, reference = samples(os.path.join(ex, "good.wav"))
    with_bus_level(os.path.join(ex, "demo.tal"), os.path.join(ex, "top.tal"), TOP_GAIN)
    renders = {}
    for name, value in (("top", TOP_GAIN), ("huge", 1e308), ("nan", float("nan")), ("negative", -1e308)):
        if name != "top":
            with_bus_level(os.path.join(ex, "demo.tal"), os.path.join(ex, name + ".tal"), value)
        code, err = batch(ex, "/OPEN:%s.tal" % name, "/RENDERAS:%s.wav" % name)
        path = os.path.join(ex, name + ".wav")
        if t.check(code == 0 and err == "" and os.path.exists(path),
                   "bus level %r: exit code %s %r" % (value, code, err)):
            frames, data = samples(path)
            t.check(frames == FRAMES, "bus level %r: %d frames" % (value, frames))
            renders[name] = data
    if "top" in renders:
        t.check(np.abs(renders["top"].astype(np.int32)).max() > np.abs(reference.astype(np.int32)).max(),
                "the faders' top is louder than 0 dB")
        t.check("huge" in renders and np.array_equal(renders["huge"], renders["top"]),
                "a bus level of 1e308 renders as +12 dB")
    for name in ("nan", "negative"):
        t.check(name in renders and not renders[name].any(), "a bus level of %s renders silence" % name)

    # What the system refuses is told in its words.
    readonly = os.path.join(ex, "readonly.tal")
    shutil.copy(os.path.join(ex, "demo.tal"), readonly)
    os.chmod(readonly, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
    readonly_wav = os.path.join(ex, "readonly.wav")
    shutil.copy(os.path.join(ex, "good.wav"), readonly_wav)
    os.chmod(readonly_wav, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
    try:
        failed("/SAVEAS over a read-only project", batch(ex, "/OPEN:demo.tal", "/SAVEAS:readonly.tal"),
               "readonly.tal", "access denied")
        t.check(open(readonly, "rb").read() == whole, "the read-only project keeps its bytes")
        failed("/RENDERAS over a read-only file", batch(ex, "/OPEN:demo.tal", "/RENDERAS:readonly.wav"),
               "readonly.wav", "access denied")
        t.check(open(readonly_wav, "rb").read() == good, "the read-only render keeps its bytes")
    finally:
        os.chmod(readonly, stat.S_IRUSR | stat.S_IWUSR)
        os.chmod(readonly_wav, stat.S_IRUSR | stat.S_IWUSR)
    failed("/SAVEAS into a missing folder", batch(ex, "/OPEN:demo.tal", "/SAVEAS:nofolder\\x.tal"),
           "x.tal", "path not found")
    failed("/RENDERAS into a missing folder", batch(ex, "/OPEN:demo.tal", "/RENDERAS:nofolder\\x.wav"),
           "x.wav", "path not found")

    # Work files of runs that died (no process has their id) go at the next
    # save or render in their folder; a file set aside returns when its name
    # is free; files of other names, or without an id, stay.
    dead = os.path.join(out, "dead")
    os.makedirs(dead)
    for name in ("demo.tal", "demo-tone.wav"):
        shutil.copy(os.path.join(ex, name), dead)
    gone = "999996"  # no process has this id
    left = {"out.wav." + gone + ".rendering": b"half a render", "~demo.tal." + gone + "-0.tmp": b"half a save",
            "~demo.tal." + gone + "-12.tmp": b"half a save", "set.wav." + gone + ".old": good,
            "out.wav." + gone + ".old": b"the old file, replaced", "x.wav.12a.rendering": b"no id",
            "~notes." + gone + ".tmp": b"no number", "mine." + gone + ".txt": b"not a work file"}
    for name, data in left.items():
        with open(os.path.join(dead, name), "wb") as f:
            f.write(data)
    code, err = batch(dead, "/OPEN:demo.tal", "/RENDERAS:out.wav")
    t.check(code == 0 and err == "", "a render beside dead runs' files: %s %r" % (code, err))
    stays = sorted(n for n in os.listdir(dead) if n not in ("demo.tal", "demo-tone.wav", "out.wav"))
    t.check(stays == sorted(["set.wav", "x.wav.12a.rendering", "~notes." + gone + ".tmp", "mine." + gone + ".txt"]),
            "the dead runs' work files are gone, the rest stays: %s" % stays)
    t.check(os.path.exists(os.path.join(dead, "set.wav")) and open(os.path.join(dead, "set.wav"), "rb").read() == good,
            "a file set aside by a dead run's render is back under its name")
    with open(os.path.join(dead, "~demo.tal." + gone + "-3.tmp"), "wb") as f:
        f.write(b"half a save")
    code, err = batch(dead, "/OPEN:demo.tal", "/SAVEAS:again.tal")
    t.check(code == 0 and not os.path.exists(os.path.join(dead, "~demo.tal." + gone + "-3.tmp")),
            "a save removes a dead run's save file: %s %r %s" % (code, err, os.listdir(dead)))

    # A host path with Latin-1 letters names the file as its Z: form does.
    latin = os.path.join(out, "t\u00f6n\u00eb d\u00e9j\u00e0")
    os.makedirs(latin)
    media = os.path.join(latin, "\u00e7\u00e0 \u00f1.wav")
    shutil.copy(os.path.join(ex, "demo-tone.wav"), media)
    media_frames, _ = samples(media)
    for form in (media, t.win_path(media)):
        rendered = os.path.join(ex, "latin.wav")
        code, err = batch(ex, "/OPEN:" + form, "/RENDERAS:latin.wav")
        if t.check(code == 0 and err == "" and os.path.exists(rendered),
                   "/OPEN:%s: exit code %s %r" % (form, code, err)):
            frames, data = samples(rendered)
            t.check(frames == media_frames and np.abs(data.astype(np.int32)).max() > 3000,
                    "/OPEN:%s renders the file: %d frames of %d" % (form, frames, media_frames))
            os.remove(rendered)
    t.finish()


main()
