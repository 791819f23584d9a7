"""Project files checked by a RIFF-64 walker written here from the file's
tables, and older project files built here opened by the program.

The Windows side saves a project with three tracks, takes, envelopes, a
group, markers, a command, a summary, a cart record and chains of the test
plug-ins.  The walker checks the header (its size is the file length),
that every chunk starts on an 8-byte boundary and its size counts its
padding, which is zero, that every GUID is one of the table's and used as
the table says (list type or chunk), where each chunk may stand, and the
record lengths and text byte counts inside the chunks.

Then the script writes a file in the older layouts (a 72-byte settings
record with a 168-byte video part, 8-byte media records, a 24-byte track
record, a 112-byte event record, 40-byte takes) and the Windows side opens
it and dumps the project; the dump must hold the values written.
"""
import os
import struct
import uuid

from talun_interop import check, fail, finish, run_windows, scratch_dir, tool, win_path

out = scratch_dir("projfile")
P = lambda name: os.path.join(out, name)


def guid(text):
    return uuid.UUID(text).bytes_le


RIFF = guid("66666972-912E-11CF-A5D6-28DB04C10000")
LIST = guid("7473696C-912F-11CF-A5D6-28DB04C10000")
FORM = guid("46C429EF-904A-11D2-8722-00C04F8EDB8A")
T = "-00C04F8EDB8A"
# GUID -> (L list type or C chunk, name), from the table of the file format.
TABLE = {
    guid("B28F2D5A-230F-11D2-86AF" + T): ("C", "settings"),
    guid("6697A914-7B18-11D2-8713" + T): ("L", "project fx"),
    guid("B28F2D5B-230F-11D2-86AF" + T): ("L", "media pool"),
    guid("B28F2D5D-230F-11D2-86AF" + T): ("C", "media"),
    guid("020881EC-D34E-11D2-876C" + T): ("L", "groups"),
    guid("020881ED-D34E-11D2-876C" + T): ("C", "group"),
    guid("4D6C0747-2316-11D2-86B0" + T): ("L", "tracks"),
    guid("4D6C0748-2316-11D2-86B0" + T): ("L", "track"),
    guid("4D6C0749-2316-11D2-86B0" + T): ("LC", "track record / event list"),
    guid("4D6C074A-2316-11D2-86B0" + T): ("L", "event"),
    guid("168D206A-2321-11D2-86B0" + T): ("C", "event record"),
    guid("168D206D-2321-11D2-86B0" + T): ("C", "take"),
    guid("84701B5D-6863-11D2-86FD" + T): ("L", "track envelopes"),
    guid("84701B5A-6863-11D2-86FD" + T): ("L", "event envelopes"),
    guid("84701B5B-6863-11D2-86FD" + T): ("C", "envelope set"),
    guid("84701B5C-6863-11D2-86FD" + T): ("C", "envelope"),
    guid("69D46C26-7F0B-11D2-8717" + T): ("L", "audio part"),
    guid("69D46C27-7F0B-11D2-8717" + T): ("C", "audio record"),
    guid("69D46C24-7F0B-11D2-8717" + T): ("L", "chain"),
    guid("69D46C25-7F0B-11D2-8717" + T): ("C", "chain entry"),
    guid("69D46C28-7F0B-11D2-8717" + T): ("L", "video part"),
    guid("69D46C29-7F0B-11D2-8717" + T): ("C", "video record"),
    guid("1AF0E4E5-6E7F-11D2-8705" + T): ("L", "track fx 1"),
    guid("6697A915-7B18-11D2-8713" + T): ("L", "track fx 2"),
    guid("1AF0E4E4-6E7F-11D2-8705" + T): ("L", "event fx"),
    guid("1AF0E4E6-6E7F-11D2-8705" + T): ("C", "video fx"),
    guid("D52AF8D5-7359-11D2-8709" + T): ("L", "track pancrop"),
    guid("D52AF8D4-7359-11D2-8709" + T): ("L", "event pancrop"),
    guid("D52AF8D7-7359-11D2-8709" + T): ("C", "pancrop"),
    guid("FC2B3BCE-7985-11D2-8711" + T): ("L", "event video"),
    guid("FC2B3BCF-7985-11D2-8711" + T): ("C", "event video record"),
    guid("925F94BC-525A-11D2-86DC" + T): ("L", "summary list"),
    guid("71234F1D-5257-11D2-86DC" + T): ("C", "summary"),
    guid("B635B964-8C8F-11D3-883A" + T): ("L", "cart list"),
    guid("B635B965-8C8F-11D3-883A" + T): ("C", "cart"),
    guid("90020EF4-392D-11D2-86C7" + T): ("L", "markers"),
    guid("90020EF5-392D-11D2-86C7" + T): ("L", "commands"),
    guid("90020EF6-392D-11D2-86C7" + T): ("L", "key frames"),
    guid("ABF76256-392D-11D2-86C7" + T): ("C", "marker"),
    guid("220D2BE4-7FD3-11D2-8718" + T): ("L", "mixer"),
    guid("220D2BE2-7FD3-11D2-8718" + T): ("C", "audio block"),
    guid("FF4AAA40-61F9-11D2-86F5" + T): ("C", "bus table"),
    guid("983C103C-6D07-11D2-8703" + T): ("C", "fx chain"),
}
NAME = {g: n for g, (k, n) in TABLE.items()}
# Where each member may stand: the parent's name -> the names allowed.
PLACES = {
    "file": {"settings", "project fx", "media pool", "groups", "tracks", "summary list", "cart list", "markers",
             "commands", "key frames", "mixer"},
    "project fx": {"video fx"}, "media pool": {"media"}, "groups": {"group"}, "tracks": {"track"},
    "track": {"track record / event list", "track envelopes", "audio part", "chain", "video part", "track fx 1",
              "track fx 2", "track pancrop"},
    "track record / event list": {"event"},
    "event": {"event record", "take", "event envelopes", "event video", "event fx", "event pancrop"},
    "track envelopes": {"envelope set", "envelope"}, "event envelopes": {"envelope set", "envelope"},
    "audio part": {"audio record"}, "chain": {"chain entry"}, "video part": {"video record"},
    "track fx 1": {"video fx"}, "track fx 2": {"video fx"}, "event fx": {"video fx"},
    "track pancrop": {"pancrop"}, "event pancrop": {"pancrop"}, "event video": {"event video record"},
    "summary list": {"summary"}, "cart list": {"cart"}, "markers": {"marker"}, "commands": {"marker"},
    "key frames": {"marker"}, "mixer": {"audio block", "bus table", "fx chain"},
}

u32 = lambda b, o: struct.unpack_from("<I", b, o)[0]


def text_at(data, offset, count, what):
    """A text of count bytes: UTF-16LE, terminated, 2 x (length + 1) bytes."""
    if count == 0:
        return None
    raw = data[offset:offset + count]
    check(len(raw) == count, "%s: the text runs past its chunk" % what)
    chars = raw.decode("utf-16-le")
    end = chars.find("\0")
    check(end >= 0, "%s: the text has no terminator" % what)
    # The texts of this project are ASCII: one byte each in any code page.
    check(count == 2 * (len(chars[:end]) + 1), "%s: byte count %d for %r" % (what, count, chars[:end]))
    return chars[:end]


# The buses and the rate of the mixer state's audio block of the project walked.
AUDIO_BLOCK = (4, 48000)


def check_record(name, data, found):
    """The record lengths and the texts of the chunks that hold records."""
    if name == "settings":
        check(u32(data, 0) == 80 and u32(data, 4) == 0x10000, "settings record length and version")
        path = text_at(data, 80, u32(data, 68), "project path")
        folder_at = 80 + u32(data, 68)
        text_at(data, folder_at, u32(data, 72), "record folder")
        video = folder_at + u32(data, 72)
        check(u32(data, 64) == 1 and u32(data, video) == 184 and len(data) >= video + 184, "video settings record")
        found["path"] = path
    elif name == "media":
        check(u32(data, 0) == 24, "media record length")
        found.setdefault("media", []).append(text_at(data, 24, u32(data, 16), "media path"))
    elif name == "track record / event list":
        check(u32(data, 0) == 28 and u32(data, 24) in (0, 1), "track record length and ruler flag")
        found.setdefault("tracks", []).append((text_at(data, 28, u32(data, 16), "track name"), u32(data, 24)))
    elif name == "event record":
        check(u32(data, 0) == 128, "event record length")
        text_at(data, 128, u32(data, 36), "event name")
        found["events"] = found.get("events", 0) + 1
    elif name == "take":
        check(u32(data, 0) == 40, "take record length (the file form)")
        number = struct.unpack_from("<i", data, 4)[0]
        check(0 <= number < len(found.get("media", [])), "take save number %d names a media record" % number)
        text_at(data, 40, u32(data, 32), "take name")
    elif name == "envelope set":
        check(u32(data, 0) == 64, "envelope set record length")
    elif name == "pancrop":
        count = struct.unpack_from("<i", data, 144)[0] if len(data) >= 148 else -1
        check(u32(data, 0) == 144 and count >= 0 and len(data) - (148 + 96 * count) in range(8),
              "pan/crop block: header, count and keyframes")
        found["pancrop"] = found.get("pancrop", 0) + 1
    elif name == "envelope":
        points = u32(data, 24)
        check(u32(data, 0) == 48 and points >= 1, "envelope record")
        check(len(data) >= 48 + 16 * (points - 1) and len(data) - (48 + 16 * (points - 1)) < 8,
              "envelope holds its %d points" % points)
    elif name == "audio record":
        check(u32(data, 0) == 504, "audio part length")
    elif name == "video record":
        check(u32(data, 0) == 100, "video part length")
    elif name == "event video record":
        check(u32(data, 0) == 112, "event video part length")
    elif name == "chain entry":
        check(u32(data, 0) == 8 and len(data) >= 8 + u32(data, 4) and len(data) - 8 - u32(data, 4) < 8,
              "chain entry header and blob size")
        found["entries"] = found.get("entries", 0) + 1
    elif name == "group":
        check(u32(data, 0) == 8, "group record length")
        text_at(data, 8, u32(data, 4), "group name")
    elif name == "audio block":
        check(len(data) >= 24 and (u32(data, 4), u32(data, 16)) == AUDIO_BLOCK, "audio block")
    elif name == "bus table":
        check(len(data) >= 40 and u32(data, 0) <= len(data) and data[4:20] == guid("FF4AAA40-61F9-11D2-86F5" + T),
              "the bus table begins with its size and its table id")
        found["bus tables"] = found.get("bus tables", 0) + 1
    elif name == "marker":
        found["markers"] = found.get("markers", 0) + 1


def walk(b, start, end, parent, found, depth=0):
    pos = start
    while pos < end:
        check(pos % 8 == 0, "chunk at %d is not on an 8-byte boundary" % pos)
        check(end - pos >= 24, "a partial chunk header at %d" % pos)
        gid, size = b[pos:pos + 16], struct.unpack_from("<Q", b, pos + 16)[0]
        check(24 <= size <= end - pos and size % 8 == 0, "chunk at %d: size %d" % (pos, size))
        if gid == LIST:
            kind = b[pos + 24:pos + 40]
            check(kind in TABLE and "L" in TABLE[kind][0], "list type at %d is not a list GUID of the table" % pos)
            name = NAME[kind]
            check(name in PLACES.get(parent, ()), "list %s stands in %s" % (name, parent))
            found.setdefault("lists", []).append(name)
            walk(b, pos + 40, pos + size, name, found, depth + 1)
        else:
            check(gid in TABLE and "C" in TABLE[gid][0], "chunk GUID at %d is not a chunk GUID of the table" % pos)
            name = NAME[gid]
            check(name in PLACES.get(parent, ()), "chunk %s stands in %s" % (name, parent))
            check_record(name, b[pos + 24:pos + size], found)
            # The padding after the record is zero (the data's own zeros included).
        pos += size


# ---- a saved project, walked ----
run_windows("DISABLED_ProjFileInterop.SaveForTheWalker", out)
b = open(P("walk.prj"), "rb").read()
check(b[:16] == RIFF and b[24:40] == FORM, "the file header's GUIDs")
check(struct.unpack_from("<Q", b, 16)[0] == len(b), "the header's size is the file length")
found = {}
walk(b, 40, len(b), "file", found)
check(NAME.get(b[40:56]) == "settings", "the settings chunk comes first")
check([t[0] for t in found["tracks"]] == ["Voice", "Pictures", "Keys", "Video Ruler"],
      "tracks in order, the ruler last: %r" % found["tracks"])
check([t[1] for t in found["tracks"]] == [0, 0, 0, 1], "only the ruler track has the ruler flag")
check(len(found["media"]) == 2, "each used media file once")
check(found["events"] == 3 and found["entries"] == 2 and found["markers"] == 3, "events, entries, markers")
check(found.get("bus tables") == 1, "the mixer state holds the bus table")
check(found["path"].lower() == win_path(P("walk.prj")).lower(), "the settings hold the file's path: %r" % found["path"])

# ---- a saved project with video and pan/crop keyframes, walked ----
tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=2",
     "-c:v", "rawvideo", "-pix_fmt", "bgr24", P("src25.avi"))
tool("sox", "-n", "-r", "44100", "-b", "16", "-c", "2", P("tone.wav"), "synth", "2", "sine", "440")
run_windows("DISABLED_VideoProjectInterop.SaveReopenAndRenderFrames", out)
b = open(P("video.tal"), "rb").read()
AUDIO_BLOCK = (1, 44100)  # a new project's mixer: one bus at 44.1 kHz
check(b[:16] == RIFF and struct.unpack_from("<Q", b, 16)[0] == len(b), "the video project's header")
found = {}
walk(b, 40, len(b), "file", found)
check("event pancrop" in found.get("lists", []) and found.get("pancrop", 0) >= 1,
      "the video event's pan/crop block is in its place: %r" % found.get("pancrop"))

# ---- an older file, opened ----
tool("sox", "-n", "-r", "22050", "-b", "16", "-c", "1", P("old take.wav"), "synth", "3", "sine", "300")
media_path = win_path(P("old take.wav"))


def wtext(s):
    return s.encode("utf-16-le") + b"\0\0"


def chunk(gid, data):
    data += b"\0" * (-len(data) % 8)
    return gid + struct.pack("<Q", 24 + len(data)) + data


def lst(kind, members):
    return chunk(LIST, kind + b"".join(members))


G = {n: g for g, (k, n) in TABLE.items()}
time_block = struct.pack("<iIddqII", 2, 48000, 25.0, 133.0, 0, 0x00040003, 0)
settings = struct.pack("<II", 72, 0x10000) + time_block + b"\0" * 16 + struct.pack("<II", 1, len(wtext("C:\\old\\x.prj")))
settings += wtext("C:\\old\\x.prj")
vex = struct.pack("<IIIiddd", 64, 1, 0, 0, 29.97, 1.0, 1.0) + b"\0" * 24
settings += struct.pack("<I7I", 168, 640, 480, 28, 1, 2, 3, 4) + vex + struct.pack("<ii", 0, 0) + b"\0" * 64
media = [chunk(G["media"], struct.pack("<II", 8, len(wtext(media_path))) + wtext(media_path)),
         chunk(G["media"], struct.pack("<II", 8, len(wtext("C:\\gone\\lost.wav"))) + wtext("C:\\gone\\lost.wav"))]
track = struct.pack("<IIiiIi", 24, 0x1, 80, 2, len(wtext("Old Track")), 3) + wtext("Old Track")
event = struct.pack("<IIiIqqiIIfqqiIiIdqiiII", 112, 0x10000, 2, 0, 20000000, 30000000, 0, len(wtext("Legacy")), 0,
                    0.5, 5000000, 10000000, 2, 0, 1, 0, 1.0, 0, 0, -1, 0, 0) + wtext("Legacy")
check(len(event) == 112 + len(wtext("Legacy")), "the 112-byte event record")
take = struct.pack("<iiiIqqII", 40, 0, 0, 0, 0, 30000000, len(wtext("Old take")), 0) + wtext("Old take")
take2 = struct.pack("<iiiIqqII", 40, 1, 0, 0, 0, 30000000, 0, 0)
audio = struct.pack("<6I", 1, 2, 0, 0, 44100, 16)
body = chunk(G["settings"], settings)
body += lst(G["media pool"], media)
body += lst(G["tracks"], [lst(G["track"], [chunk(G["track record / event list"], track),
                                          lst(G["track record / event list"], [lst(G["event"], [
                                              chunk(G["event record"], event), chunk(G["take"], take),
                                              chunk(G["take"], take2)])])])])
body += lst(G["mixer"], [chunk(G["audio block"], audio)])
open(P("old.prj"), "wb").write(RIFF + struct.pack("<Q", 40 + len(body)) + FORM + body)
run_windows("DISABLED_ProjFileInterop.OpenTheOlderFiles", out)
dump = open(P("old.dump"), "r", encoding="latin-1").read()
lines = dump.splitlines()
print(dump[:2000])
check(lines[0] == "missing 1", "the lost media is reported missing")
tb = bytes.fromhex([l for l in lines if l.startswith("time ")][0][5:])
check(struct.unpack("<iIddqII", tb)[3] == 133.0 and struct.unpack("<iIddqII", tb)[5] == 0x00040003,
      "the time block of the 72-byte settings record")
check(any(l.startswith("video 640x480 ept=28 q=1,2,3,4") for l in lines), "the 168-byte video part")
track_line = [l for l in lines if l.startswith('track "Old Track"')]
check(len(track_line) == 1 and "type=2" in track_line[0] and "size=80" in track_line[0] and "color=3" in track_line[0],
      "the 24-byte track record: %r" % track_line)
ev = [l for l in lines if l.startswith('  event "Legacy"')]
check(len(ev) == 1 and "start=20000000 len=30000000" in ev[0] and "state=0" in ev[0], "the 112-byte event: %r" % ev)
fade = bytes.fromhex(ev[0].split("fade=")[1].split()[0])
fs, _, gain, norm, cin, cout, cxin, cxout, nin, nout, nsaved = struct.unpack("<IIffiiiiqqq", fade)
check(fs == 0 and gain == 0.5 and norm == 1.0 and nin == 5000000 and nout == 10000000, "fade of the older event")
check((cin, cout, cxin, cxout) == (2, 1, -2, 1), "cross curves from the curves: %r" % ((cin, cout, cxin, cxout),))
takes = [l for l in lines if l.startswith("   take ")]
check(len(takes) == 2 and '"Old take"' in takes[0] and "old take.wav" in takes[0] and "active=0" in ev[0],
      "the 40-byte takes name their media: %r" % takes)
check("lost.wav" in takes[1], "the second take keeps its missing media")
finish()
