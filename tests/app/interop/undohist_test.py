"""The undo history files read by an independent parser.

The Windows side writes history files: a new one, one action whose single
item carries a 13-byte payload, three actions (a track rename, two tracks
added at 3 and 4, a move of track 0 to 3), and the undo and redo files
after the move and the adds were undone.  This script walks the bytes with
struct from the file's tables alone: the RIFF header and its size over the
live actions, each action's 172-byte header (list size, "edit", "fmt ",
152, header length, code, item count, name, previous and end offsets),
each item's 32-byte header with its size, pad byte and payload, and checks
the values against what the Windows side recorded.
"""
import os
import struct

from talun_interop import check, finish, run_windows, scratch_dir

out = scratch_dir("undohist")
run_windows("Undo.DISABLED_WritesTheHistoryFiles", out)


def load(name):
    with open(os.path.join(out, name), "rb") as f:
        return f.read()


def walk(data):
    """The live actions: (offset, code, name, previous, [items]), each item
    (tag, size, key, mode, node kind, second, index, count, payload)."""
    check(data[0:4] == b"RIFF" and data[8:12] == b"UEDL", "RIFF form UEDL")
    riff = struct.unpack_from("<I", data, 4)[0]
    live_end = 8 + riff
    check(live_end <= len(data), "the RIFF size %d covers bytes the file has (%d)" % (riff, len(data)))
    actions = []
    at = 12
    while at < live_end:
        (ck, cb_list, fcc, ck_fmt, cb_fmt, cb_head, reserved, code,
         n_items) = struct.unpack_from("<4sI4s4sIIIiI", data, at)
        check(ck == b"LIST" and fcc == b"edit" and ck_fmt == b"fmt ", "action header words at %d" % at)
        check(cb_fmt == 152 and cb_head == 172 and reserved == 0, "format chunk size, header length")
        raw_name = data[at + 36:at + 164]
        check(b"\0" in raw_name, "the name ends inside its 128 bytes")
        name = raw_name.split(b"\0")[0].decode("ascii")
        previous, end = struct.unpack_from("<II", data, at + 164)
        check(end == at + 8 + cb_list, "end offset %d is where the list ends (%d)" % (end, at + 8 + cb_list))
        items = []
        it = at + 172
        while it < end:
            tag = data[it:it + 4].decode("ascii")
            size, key, mode, kind, second, index, count = struct.unpack_from("<I6i", data, it + 4)
            check(size >= 24, "item size %d" % size)
            payload = data[it + 32:it + 8 + size]
            if size & 1:
                check(data[it + 8 + size] == 0, "the pad byte after an odd item is zero")
            items.append((tag, size, key, mode, kind, second, index, count, payload))
            it += 8 + size + (size & 1)
        check(it == end, "the items fill the action exactly")
        check(len(items) == n_items, "item count %d, items %d" % (n_items, len(items)))
        actions.append((at, code, name, previous, items))
        at = end
    check(at == live_end, "the actions end where the RIFF size says")
    for i, a in enumerate(actions):
        want = 12 if i == 0 else actions[i - 1][0]
        check(a[3] == want, "action %d's previous offset %d, expected %d" % (i, a[3], want))
    return actions


empty = load("empty.uedl")
check(empty == b"RIFF" + struct.pack("<I", 4) + b"UEDL", "a new history file is exactly 12 bytes")
check(walk(empty) == [], "no actions")

one = load("onepad.uedl")
check(len(one) == 12 + 172 + 32 + 13 + 1, "one action of one 13-byte item: %d bytes" % len(one))
check(struct.unpack_from("<I", one, 4)[0] == 222, "RIFF size 222")
check(struct.unpack_from("<I", one, 16)[0] == 210, "list size 210")
acts = walk(one)
check(len(acts) == 1, "one action")
if acts:
    tag, size, key, mode, kind, second, index, count, payload = acts[0][4][0]
    check((tag, size) == ("tkfx", 37), "item tkfx of size 37: %r" % ((tag, size),))
    check(payload == bytes(range(1, 14)), "the payload as recorded")
    check(acts[0][1] == 1102 and acts[0][2] == "Track Insert FX Change", "code and name %r" % (acts[0][1:3],))

three = walk(load("three.uedl"))
check([(a[1], a[2]) for a in three] ==
      [(20, "Track Name Change"), (30, "Add Track"), (34, "Move Track")],
      "codes and names %r" % [(a[1], a[2]) for a in three])
if len(three) == 3:
    rename, add, move = (a[4] for a in three)
    check([i[0] for i in rename] == ["tkhd"] and rename[0][2] == 2, "the rename saves track 2's own fields")
    check(struct.unpack_from("<I", rename[0][8], 0)[0] == 28, "the track record begins with its length 28")
    check([(i[0], i[2], i[3], i[1]) for i in add] == [("trak", 3, 2, 24), ("trak", 4, 2, 24)],
          "two added tracks: keys 3 and 4, mode 2, no payload: %r" % [(i[0], i[2], i[3], i[1]) for i in add])
    check([(i[0], i[2], i[3], i[4], i[5], i[6]) for i in move] == [("trak", 0, 3, 3, 0, 3)],
          "the move: key 0, mode 3, node kind 3, second 0, index 3: %r" %
          [(i[0], i[2], i[3], i[4], i[5], i[6]) for i in move])

undone = load("undone_undo.uedl")
left = walk(undone)
check([a[1] for a in left] == [20], "the rename is left to undo")
check(len(undone) > 8 + struct.unpack_from("<I", undone, 4)[0], "removed actions stay as dead bytes")
redo = walk(load("undone_redo.uedl"))
check([a[1] for a in redo] == [34, 30], "redo holds the move, then the adds: %r" % [a[1] for a in redo])
if len(redo) == 2:
    m = redo[0][4]
    check([(i[2], i[3], i[4], i[5], i[6]) for i in m] == [(3, 3, 0, 3, 0)],
          "the redo move exchanges key with node kind and second with index: %r" %
          [(i[2], i[3], i[4], i[5], i[6]) for i in m])
    adds = redo[1][4]
    check(sorted(i[2] for i in adds) == [3, 4] and all(i[0] == "trak" and i[3] == 1 for i in adds),
          "the redo adds hold both tracks whole (mode 1) at 3 and 4")
    check(all(len(i[8]) > 28 and struct.unpack_from("<I", i[8], 0)[0] == 28 for i in adds),
          "each whole track is its record and more")

finish()
