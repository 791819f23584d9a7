"""The mixer state record read by an independent parser.

The Windows side builds a mixer of three buses (channel values, the three
switches, labels, one bus graph with two test plug-ins and one empty
graph) and two assignable chains (feeding buses, route values, channel
values, switches, labels, a plug-in each), and writes the mixer state of
the project in full.  This script walks the bytes with struct from the
record's tables alone: the 24-byte audio settings block, the bus table
(size, table id, version id, count, entries with their wide texts, bus
index and graph image), then one effect chain block per chain (feeding bus,
graph image, padding size, node block with version id, channel values,
node information, route values, reserved bytes, switches and texts,
padding), and checks every value against what the Windows side set.
"""
import os
import struct
import uuid

from talun_interop import check, finish, run_windows, scratch_dir

TABLE_ID = uuid.UUID("FF4AAA40-61F9-11D2-86F5-00C04F8EDB8A").bytes_le
VERSION_ID = uuid.UUID("76397449-2C1A-11D3-87B6-00C04F8EF35F").bytes_le

out = scratch_dir("mixerstate")
run_windows("MixerState.DISABLED_WritesTheRecord", out)
with open(os.path.join(out, "mixerstate.bin"), "rb") as f:
    data = f.read()


def u32(at):
    return struct.unpack_from("<I", data, at)[0]


def wide(at):
    """A UTF-16LE text ending at its zero unit: (text, bytes with terminator)."""
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
        check(end < len(data), "a text runs past the record at %d" % at)
        if end >= len(data):
            return "", 2
    return data[at:end].decode("utf-16-le"), end - at + 2


layout, buses, chains, reserved, rate, bits = struct.unpack_from("<6I", data, 0)
check((layout, buses, chains, reserved, rate, bits) == (1, 3, 2, 0, 44100, 16),
      "settings block %r" % ((layout, buses, chains, reserved, rate, bits),))

size = u32(24)
table = 28
check(u32(table) == size, "the table's own size word %d, S %d" % (u32(table), size))
check(data[table + 4:table + 20] == TABLE_ID, "table id")
check(data[table + 20:table + 36] == VERSION_ID, "version id")
check(u32(table + 36) == 3, "bus count %d" % u32(table + 36))

# bus: levels, switch B, switch A, switch C, name, label, has a graph
WANT_BUSES = [((0.5, 0.25), 1, 0, 0, "Bus A", "Drums", False),
              ((1.0, 1.0), 0, 1, 0, "Bus B", "Keys", True),
              ((1.0, 1.0), 0, 0, 1, "Bus C", "", False)]
at = table + 40
entry_sum = 0
for i, (levels, sb, sa, sc, name, label, graph) in enumerate(WANT_BUSES):
    got_levels = struct.unpack_from("<2d", data, at)
    switches = struct.unpack_from("<3I", data, at + 16)
    check(got_levels == levels, "bus %d channel values %r" % (i, got_levels))
    check(switches == (sb, sa, sc), "bus %d switches B, A, C %r" % (i, switches))
    got_name, name_bytes = wide(at + 28)
    got_label, label_bytes = wide(at + 28 + name_bytes)
    check(got_name == name, "bus %d name %r" % (i, got_name))
    check(got_label == label, "bus %d label %r" % (i, got_label))
    tail = at + 28 + name_bytes + label_bytes
    index, g = struct.unpack_from("<2I", data, tail)
    check(index == i, "bus %d stored index %d" % (i, index))
    if graph:
        check(g > 24 and u32(tail + 8) == g - 4, "bus %d graph image %d bytes, length word %d" % (i, g, u32(tail + 8)))
    else:
        check(g == 0, "bus %d: an empty graph leaves no image (%d)" % (i, g))
    entry_sum += 28 + name_bytes + label_bytes + 8 + g
    at = tail + 8 + g
check(at == table + size, "the entries end at %d, the table at %d" % (at, table + size))
check(size == 40 + entry_sum, "S %d is the header and the entries' bytes %d" % (size, 40 + entry_sum))

# chain: feeding bus, route values, channel values, switch A, switch C, label, gain plug-in count
WANT_CHAINS = [(1, (0.25, -0.5, 0.75, 0.125), 300, (0.8, 0.9), 1, 0, "FX 1", "Hall"),
               (2, (-1.0, 1.0, 0.0, 1.0), 65535, (0.5, 0.5), 0, 1, "FX 2", "Plate")]
for c, (bus, route, word, levels, sa, sc, name, label) in enumerate(WANT_CHAINS):
    block = u32(at)
    k = at + 4
    fed, g = struct.unpack_from("<2I", data, k)
    check(fed == bus, "chain %d feeding bus %d" % (c, fed))
    check(g > 24 and u32(k + 8) == g - 4, "chain %d graph image %d" % (c, g))
    pad, node_bytes = struct.unpack_from("<2I", data, k + 8 + g)
    check(pad >= 2 and pad % 2 == 0, "chain %d padding size %d" % (c, pad))
    check(block == 16 + g + pad + node_bytes, "chain %d block size %d" % (c, block))
    node = k + 16 + g
    check(data[node:node + 16] == VERSION_ID, "chain %d node block version" % c)
    got_levels = struct.unpack_from("<2d", data, node + 16)
    check(got_levels == levels, "chain %d channel values %r" % (c, got_levels))
    info = struct.unpack_from("<2d", data, node + 32)
    check(all(0.0 <= v <= 16.0 for v in info), "chain %d node information %r" % (c, info))
    got_route = struct.unpack_from("<4f", data, node + 48)
    check(got_route == route, "chain %d route values %r" % (c, got_route))
    check(u32(node + 64) == word, "chain %d route word %d" % (c, u32(node + 64)))
    check(data[node + 68:node + 96] == bytes(28), "chain %d reserved bytes" % c)
    check(struct.unpack_from("<2I", data, node + 96) == (sa, sc), "chain %d switches A, C" % c)
    got_name, name_bytes = wide(node + 104)
    got_label, label_bytes = wide(node + 104 + name_bytes)
    check(got_name == name, "chain %d name %r" % (c, got_name))
    check(got_label == label, "chain %d label %r" % (c, got_label))
    check(node_bytes == 104 + name_bytes + label_bytes, "chain %d node block size %d" % (c, node_bytes))
    padding = data[node + node_bytes:node + node_bytes + pad]
    check(len(padding) == pad and padding == bytes(pad), "chain %d padding is zero" % c)
    at = k + block
check(at == len(data), "the record ends at %d of %d bytes" % (at, len(data)))
finish()
