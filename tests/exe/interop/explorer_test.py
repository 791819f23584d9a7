"""The Explorer of talun.exe as a user drives it, judged from outside: this
script makes a folder on drive C: of the prefix with two WAV files and two
others; the Windows half clicks into the path combo, types the folder with
the pattern "*.wav" and presses Enter with the real keyboard, sees two
rows, and closes the program.  The registry tool then shows setting 1102
as exactly 912 bytes whose fields python's struct decodes: the start path
is the typed folder, no pointer is stored, every width is set; setting
1104 holds the typed pattern."""
import os
import shutil
import struct

import talun_interop as t

KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"


def wav(path, frames):
    data = b"\0\0" * frames
    fmt = struct.pack("<HHIIHH", 1, 1, 44100, 88200, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def binary(values, name):
    if name not in values:
        return None
    kind, data = values[name]
    t.check(kind == "REG_BINARY", "%s is %s" % (name, kind))
    return bytes.fromhex(data)


def main():
    wine = os.environ.get("TALUN_WINE", "wine")
    out = t.scratch_dir("explorer")
    folder = os.path.join(os.environ["WINEPREFIX"], "drive_c", "ex_prog")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    wav(os.path.join(folder, "one.wav"), 4410)
    wav(os.path.join(folder, "two.WAV"), 8820)
    wav(os.path.join(folder, "three.aif"), 100)
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write("not media")
    # The first start's layout, with the Explorer docked in front.
    for name in ("B101", "B1102", "B1104"):
        t.tool(wine, "reg", "delete", KEY, "/v", name, "/f", check=False)
    try:
        t.run_windows("DISABLED_Program.ExplorerListsATypedPatternAndKeepsItsState", out)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    values = t.reg_values(KEY)
    state = binary(values, "B1102")
    t.check(state is not None and len(state) == 912, "setting 1102 of %s bytes" % (len(state) if state else None))
    if state and len(state) == 912:
        flags, storage, focus, tree, split, delay = struct.unpack_from("<IIiiii", state, 0)
        t.check(flags & 0x04, "the tree is shown: flags 0x%x" % flags)
        t.check(storage == 0, "a storage pointer was stored")
        t.check(tree > 0 and split >= 0, "tree width %d, region split %d" % (tree, split))
        t.check(delay == 1000, "preview delay %d" % delay)
        widths = [w for g in range(8) for w in struct.unpack_from("<8i", state, 24 + 36 * g)]
        t.check(all(w > 0 for w in widths), "column widths %s" % widths)
        start = state[380:900].split(b"\0")[0].decode()
        t.check(start.endswith("\\C:\\ex_prog"), "start path %r" % start)
        t.check(state[900:912] == b"\0" * 12, "pointers stored at 900..911")
    patterns = binary(values, "B1104")
    t.check(patterns is not None and patterns.split(b"\0")[0] == b"*.wav", "setting 1104 %r" % patterns)
    t.finish()


main()
