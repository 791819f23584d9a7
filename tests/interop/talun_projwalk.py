"""The events of a saved project read from its file's chunks, without the
project library: RIFF-64 chunks of a GUID and a 64-bit size that counts the
24-byte header, lists with a 16-byte type."""
import struct
import uuid

import talun_interop as t


def guid(text):
    return uuid.UUID(text).bytes_le


LIST = guid("7473696C-912F-11CF-A5D6-28DB04C10000")
TRACK = guid("4D6C0748-2316-11D2-86B0-00C04F8EDB8A")
EVENT = guid("4D6C074A-2316-11D2-86B0-00C04F8EDB8A")
EVENT_RECORD = guid("168D206A-2321-11D2-86B0-00C04F8EDB8A")
TAKE = guid("168D206D-2321-11D2-86B0-00C04F8EDB8A")


def chunks(data, start, end):
    """(GUID, position, size) of each chunk from start to end; a chunk that
    runs past its parent fails the check and ends the walk."""
    pos = start
    while pos + 24 <= end:
        gid, size = data[pos:pos + 16], struct.unpack_from("<Q", data, pos + 16)[0]
        if size < 24 or pos + size > end:
            t.check(False, "a chunk at %d runs past its parent" % pos)
            return
        yield gid, pos, size
        pos += size


def walk_events(data, start, end, track, found, counter):
    """(track, start, length, take start) of every event in the file's chunk
    tree: RIFF-64 chunks of a GUID and a 64-bit size, lists with a type."""
    for gid, pos, size in chunks(data, start, end):
        if gid == LIST:
            kind = data[pos + 24:pos + 40]
            if kind == TRACK:
                counter[0] += 1
            walk_events(data, pos + 40, pos + size, counter[0] - 1 if kind == TRACK else track, found, counter)
        elif gid == EVENT_RECORD:
            found.append([track, struct.unpack_from("<q", data, pos + 24 + 16)[0],
                          struct.unpack_from("<q", data, pos + 24 + 24)[0], -1])
        elif gid == TAKE and found and found[-1][3] == -1:
            found[-1][3] = struct.unpack_from("<q", data, pos + 24 + 16)[0]


def events(data):
    """[track, start, length, take start] of every event of the file, in the
    file's order (100 ns units)."""
    found = []
    walk_events(data, 40, len(data), -1, found, [0])
    return found


CHAIN_ENTRY = guid("69D46C25-7F0B-11D2-8717-00C04F8EDB8A")
BUS_TABLE = guid("FF4AAA40-61F9-11D2-86F5-00C04F8EDB8A")
BUS_TABLE_VERSION = guid("76397449-2C1A-11D3-87B6-00C04F8EF35F")


def walk_tracks(data, start, end, tracks, found):
    """The track records, event records and effect chain entries under a
    list, and the bus table chunk, into tracks and found."""
    for gid, pos, size in chunks(data, start, end):
        body = pos + 24
        if gid == LIST:
            if data[body:body + 16] == TRACK:
                tracks.append({"state": None, "events": [], "chain": 0})
            walk_tracks(data, body + 16, pos + size, tracks, found)
        elif gid == TRACK_RECORD and tracks and tracks[-1]["state"] is None:
            tracks[-1]["state"] = struct.unpack_from("<I", data, body + 4)[0]
            # The 28-byte record's last word: the video ruler's own track.
            tracks[-1]["ruler"] = size - 24 >= 28 and struct.unpack_from("<I", data, body + 24)[0] == 1
        elif gid == EVENT_RECORD and tracks:
            fade = body + 40
            tracks[-1]["events"].append({
                "state": struct.unpack_from("<I", data, body + 4)[0],
                "start": struct.unpack_from("<q", data, body + 16)[0],
                "length": struct.unpack_from("<q", data, body + 24)[0],
                "gain": struct.unpack_from("<f", data, fade + 8)[0],
                "curve_in": struct.unpack_from("<i", data, fade + 16)[0],
                "curve_out": struct.unpack_from("<i", data, fade + 20)[0],
                "fade_in": struct.unpack_from("<q", data, fade + 32)[0],
                "fade_out": struct.unpack_from("<q", data, fade + 40)[0]})
        elif gid == CHAIN_ENTRY and tracks:
            tracks[-1]["chain"] += 1
        elif gid == BUS_TABLE:
            found["buses"] = data[body:pos + size]


TRACK_RECORD = guid("4D6C0749-2316-11D2-86B0-00C04F8EDB8A")


def tracks(data):
    """Per track of the file but the video ruler's, in order: its record's
    state word, its events
    (state, start, length, event gain, fade curves and lengths, 100 ns
    units) and the number of entries of its effect chain; and the bus
    table's bytes (None without one)."""
    found = {"buses": None}
    out = []
    walk_tracks(data, 40, len(data), out, found)
    return [tr for tr in out if not tr.get("ruler")], found["buses"]


def bus_values(table):
    """The channel values of each bus of a bus table (the written version):
    two 8-byte values per bus (doubles), or [] for another form."""
    if not table or len(table) < 40 or table[4:20] != BUS_TABLE or table[20:36] != BUS_TABLE_VERSION:
        return []
    count = struct.unpack_from("<I", table, 36)[0]
    values, pos = [], 40
    for _ in range(count):
        if pos + 28 > len(table):
            return values
        values.append(struct.unpack_from("<dd", table, pos))
        pos += 28
        for _text in range(2):
            end = pos
            while end + 1 < len(table) and table[end:end + 2] != b"\0\0":
                end += 2
            pos = end + 2
        if pos + 8 > len(table):
            return values
        graph = struct.unpack_from("<I", table, pos + 4)[0]
        pos += 8 + graph
    return values
