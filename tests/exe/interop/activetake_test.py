"""Choose Active Take from talun.exe's Edit Details, with real input,
judged from the saved project's bytes.

sox writes three tones; the app test program saves a project of one event
of three takes of them (the first second from 0 s, 0.25 s and 0.5 s into
each, the first active).  talun.exe opens it; its Windows half lists the
events in Edit Details, right-clicks the event's row, chooses "Choose
Active Take..." from the grid's menu with its key, notes what the "Select
one:" popup shows, moves its choice down twice with the arrow keys, takes
it with Enter and saves with Ctrl+S.  Checked here:

- the popup is labelled "Choose active take:" and lists "(None)" and the
  three takes, the active take's row chosen;
- the saved project's event (its record in the RIFF-64 chunk tree) names
  the third take as active, where the project written before named the
  first; its takes, their order and the event's place are unchanged.
"""
import os
import struct
import uuid

import talun_interop as t

SECOND = 10_000_000
KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"


def guid(text):
    return uuid.UUID(text).bytes_le


LIST = guid("7473696C-912F-11CF-A5D6-28DB04C10000")
EVENT_RECORD = guid("168D206A-2321-11D2-86B0-00C04F8EDB8A")
TAKE = guid("168D206D-2321-11D2-86B0-00C04F8EDB8A")


def events(data):
    """Every event of a project file as (start, length, active take index,
    [take starts]), walking its chunks: a GUID and a 64-bit size each,
    lists carrying a type GUID before their chunks."""
    found = []

    def walk(pos, end):
        while pos + 24 <= end:
            gid, size = data[pos:pos + 16], struct.unpack_from("<Q", data, pos + 16)[0]
            if size < 24 or pos + size > end:
                t.check(False, "a chunk at %d runs past its parent" % pos)
                return
            if gid == LIST:
                walk(pos + 40, pos + size)
            elif gid == EVENT_RECORD:
                start, length, active = struct.unpack_from("<qql", data, pos + 24 + 16)
                found.append((start, length, active, []))
            elif gid == TAKE and found:
                found[-1][3].append(struct.unpack_from("<q", data, pos + 24 + 16)[0])
            pos += size

    walk(40, len(data))
    return found


def main():
    out = t.scratch_dir("activetake")
    home, _ = t.alsa_file_sink(out)
    build = os.environ["TALUN_BUILD_DIR"]
    app_tests = os.path.join(build, "bin", "talun_app_tests.exe")
    for i, freq in enumerate((330, 440, 550)):
        t.tool("sox", "-n", "-r", "44100", "-c", "1", "-b", "16", os.path.join(out, "tone%d.wav" % (i + 1)),
               "synth", "1.5", "sine", str(freq), "vol", "0.25")
    project = os.path.join(out, "takes.tal")
    if os.path.exists(project):
        os.remove(project)
    t.run_windows("DISABLED_ExampleProject.WritesAnEventOfThreeTakes", out, exe=app_tests)
    written = open(project, "rb").read()
    before = events(written)
    print("events written:", before)
    t.check(before == [(0, SECOND, 0, [0, SECOND // 4, SECOND // 2])],
            "the project holds one event of three takes, the first active (%s)" % before)
    wine = os.environ.get("TALUN_WINE", "wine")
    t.tool(wine, "reg", "delete", KEY, "/v", "B101", "/f", check=False)
    try:
        t.run_windows("DISABLED_ProgramTakes.EditDetailsChoosesTheActiveTake", out,
                      extra_env={"TALUN_PROJECT": t.win_path(project), "HOME": home})
    finally:
        t.tool(wine, "reg", "delete", KEY, "/v", "B101", "/f", check=False)
        t.tool(wine, "reg", "delete", KEY, "/v", "S10006", "/f", check=False)
    lines = open(os.path.join(out, "chooser.txt")).read().splitlines()
    print("the popup showed:", lines)
    t.check(lines and lines[0] == "Choose active take:", "the popup's label (%r)" % lines[:1])
    counts = lines[1].split() if len(lines) > 1 else []
    t.check(counts == ["4", "1"], "four rows, the active take's row chosen (%s)" % counts)
    t.check(len(lines) == 6 and lines[2] == "(None)" and all(lines[3:6]) and len(set(lines[3:6])) == 3,
            "\"(None)\" and a text of its own for each take (%s)" % lines[2:])
    saved = open(project, "rb").read()
    t.check(saved != written, "Ctrl+S wrote the project again")
    after = events(saved)
    print("events saved:", after)
    t.check(after == [(0, SECOND, 2, [0, SECOND // 4, SECOND // 2])],
            "the third take is active, the takes and the event as they were (%s)" % after)
    t.finish()


main()
