"""The Tracks window's private clipboard format decoded with struct from its
tables alone: the 64-byte header, then per event the 124-byte record, its
UTF-16 name, the envelope set and the takes.

The Windows side copies, with the time selection 3 s to 5 s, the selected
"Intro" (2 s to 8 s, its take 1 s into the media, fades of 2 s in and 3 s
out, snap offset 1.5 s) and "Tail" (9 s to 10 s, outside the selection) of
track 0; an unselected event of track 1 lies inside the selection.  The
copy holds one item: the part of "Intro" inside the selection, starting at
3 s for 2 s, its take 2 s into the media, 1 s of fade-in left, the fade-out
gone with the 3 s cut off its end, and the snap offset now 0.5 s."""
import os
import struct

from talun_interop import check, finish, run_windows, scratch_dir

NT = 10000000
out = scratch_dir("timelineclip")
run_windows("DISABLED_TimelineClipInterop.WritesACopy", out)
data = open(os.path.join(out, "clip.bin"), "rb").read()
print("%d bytes" % len(data))
check(len(data) >= 64 + 124, "a header and an event record at least")

(kind, item_kind, count, low_track, span, zero1, origin, length, list_kind, first_row, zero2, whole_rows, column,
 zero3) = struct.unpack_from("<iiiiiiqqiiiiii", data, 0)
print("header:", kind, item_kind, count, low_track, span, origin, length, list_kind, whole_rows)
check((kind, item_kind) == (48, 49), "the header's kinds 48 and 49")
check(count == 1, "one event item")
check((low_track, span) == (0, 1), "from track 0, spanning one track")
check((origin, length) == (3 * NT, 2 * NT), "the header holds the copied range 3 s + 2 s")
check((list_kind, first_row, whole_rows, column) == (1, 0, 1, 0), "copied from the timeline's events, whole rows")
check(zero1 == zero2 == zero3 == 0, "the reserved words are 0")

at = 64
(ekind, media, reserved, group, track, state, start, elength, snap, rate) = struct.unpack_from("<iiiiiIqqqd", data, at)
fade = struct.unpack_from("<IIffiiiiqqq", data, at + 56)
active, takes, name_bytes = struct.unpack_from("<iii", data, at + 112)
print("event:", ekind, media, group, track, hex(state), start, elength, snap, rate, fade, active, takes, name_bytes)
check(ekind == 49 and media == 2 and reserved == 0, "an audio event record")
check(group == -1 and track == 0, "ungrouped, from track 0")
check(state & 0x10, "the selected bit of the state is kept")
check((start, elength) == (3 * NT, 2 * NT), "the part inside the selection: 3 s + 2 s")
check(snap == NT // 2, "the snap offset moved with the cut (0.5 s)")
check(rate == 1.0, "rate 1")
check(fade[2] == 1.0, "the event's gain 1.0")
check(fade[8] == NT and fade[9] == 0, "1 s of fade-in left, the fade-out cut off with the end")
check((active, takes) == (0, 1), "one take, active")
at += 124
check(name_bytes == 12, "the name's UTF-16 bytes with the terminator (%d)" % name_bytes)
check(data[at:at + name_bytes].decode("utf-16-le") == "Intro\0", "the name in UTF-16")
at += name_bytes

# The envelope set and its envelopes as the project stream writes them:
# a length-prefixed record, then a count and the envelopes.
set_len = struct.unpack_from("<I", data, at)[0]
check(16 <= set_len <= 256, "an envelope set record of %d bytes" % set_len)
at += set_len
n_env = struct.unpack_from("<I", data, at)[0]
at += 4
check(n_env == 0, "no envelopes on the copied event (%d)" % n_env)

# The take: the 48-byte take record with its name, path and alternative text.
(cb, ix_media, ix_stream, r1, strm_start, strm_len, cb_name, cb_path, cb_alt, r2) = struct.unpack_from(
    "<IiiIqqIIII", data, at)
print("take:", cb, ix_stream, strm_start, strm_len, cb_name, cb_path, cb_alt)
check(cb == 48, "a 48-byte take record")
check(strm_start == 2 * NT, "the take starts 1 s further into the media (2 s)")
check(strm_len == 2 * NT, "its length is the item's")
at += 48 + cb_name
path = data[at:at + cb_path].decode("utf-16-le").rstrip("\0")
print("media:", path)
check(path.lower().endswith(".wav") and "edit" in path.lower(), "the take names the media's file")
at += cb_path + cb_alt
check(at == len(data), "the blob ends with the take (%d of %d bytes)" % (at, len(data)))
finish()
