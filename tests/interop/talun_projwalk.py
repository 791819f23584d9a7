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


def walk_events(data, start, end, track, found, counter):
    """(track, start, length, take start) of every event in the file's chunk
    tree: RIFF-64 chunks of a GUID and a 64-bit size, lists with a type."""
    pos = start
    while pos + 24 <= end:
        gid, size = data[pos:pos + 16], struct.unpack_from("<Q", data, pos + 16)[0]
        if size < 24 or pos + size > end:
            t.check(False, "a chunk at %d runs past its parent" % pos)
            return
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
        pos += size


def events(data):
    """[track, start, length, take start] of every event of the file, in the
    file's order (100 ns units)."""
    found = []
    walk_events(data, 40, len(data), -1, found, [0])
    return found
