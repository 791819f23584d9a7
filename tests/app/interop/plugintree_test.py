"""The plug-in tree's cache as the system's registry tool exports it.

The Windows side builds the tree for the first time from the plug-ins the
test prefix has installed (the track effects library's four filters and the
test plug-ins), adds two new folders to the effects folder and saves it.
`wine reg export` of the "PlugInManagerCache" settings, parsed here, must
show value 0 = 1 and value 1 = 7, and the numbering walk from value 2 (a
node's id as 4 bytes, its child count; per child its GUID, name, flags,
then its own walk) must give the built-in folders with their GUIDs in
their order, every node id unique and from 4096 on, the next-id counter
past them all, the installed plug-ins under "FX" by class id, the
float-processing ones also under "Track Enabled\\FX", and the folders
"New Folder" and "New Folder (2)"."""
import os
import re
import struct
import uuid

import talun_interop as t

ROOT = r"HKCU\Software\Halvorn Ostrel\PlugInManagerCache"
AUDIO = "5A800154-82FB-11D2-95F1-00C04F8EDC2D"
FX = "A7C6ED01-8337-11D2-95F2-00C04F8EDC2D"
CHAINS = "B906BF4E-AF18-11D2-9DD4-00C04F8EDC1E"
TRACK = "A5698AA7-E6D2-11D2-9E3D-00A0C9818F8B"
TRACK_FX = "A7C6ED02-8337-11D2-95F2-00C04F8EDC2D"
TRACK_CHAINS = "BF4881E5-DA42-11D2-9E32-00A0C9818F8B"
TEST_FLOAT = "6B1E2F10-4C1D-4E8A-9A11-3D52701A1002"
CORV = ["Halvorn Ostrel Track Compressor", "Halvorn Ostrel Track EQ", "Halvorn Ostrel Dither",
        "Halvorn Ostrel Track Noise Gate"]


def parse_reg(text):
    """{key path: {value name: python value}} of a .reg export."""
    keys, current, pending = {}, None, ""
    for raw in text.splitlines():
        line = pending + raw.strip()
        pending = ""
        if line.endswith("\\"):
            pending = line[:-1]
            continue
        m = re.match(r"^\[(.*)\]$", line)
        if m:
            current = keys.setdefault(m.group(1), {})
            continue
        m = re.match(r'^"((?:[^"\\]|\\.)*)"=(.*)$', line)
        if not m or current is None:
            continue
        name, data = m.group(1), m.group(2)
        if data.startswith("dword:"):
            current[name] = int(data[6:], 16)
        elif data.startswith("hex:"):
            current[name] = bytes(int(b, 16) for b in data[4:].split(",") if b)
        elif data.startswith('"'):
            current[name] = data[1:-1].replace('\\"', '"').replace("\\\\", "\\")
        else:
            current[name] = data
    return keys


def key_ending(keys, tail):
    found = [k for k in keys if k.upper().endswith("\\" + tail.upper())]
    t.check(len(found) == 1, "one key ends with %s (%s)" % (tail, found))
    return keys[found[0]] if found else {}


class Node:
    def __init__(self, guid, name, flags):
        self.guid, self.name, self.flags, self.id, self.children = guid, name, flags, None, []


def walk(values, node, number, depth=0):
    raw = values.get("B%d" % number)
    t.check(isinstance(raw, bytes) and len(raw) == 4, "value B%d is a 4-byte id" % number)
    node.id = struct.unpack("<I", raw)[0] if isinstance(raw, bytes) and len(raw) == 4 else -1
    count = values.get("%d" % (number + 1), 0)
    number += 2
    t.check(count < 1000 and depth < 20, "a sane child count (%d)" % count)
    for _ in range(min(count, 1000)):
        g = values.get("B%d" % number)
        guid = str(uuid.UUID(bytes_le=g)).upper() if isinstance(g, bytes) and len(g) == 16 else None
        t.check(guid is not None, "value B%d is a 16-byte GUID" % number)
        child = Node(guid, values.get("S%d" % (number + 1)), values.get("%d" % (number + 2)))
        node.children.append(child)
        number = walk(values, child, number + 3, depth + 1)
    return number


def all_nodes(node):
    for c in node.children:
        yield c
        yield from all_nodes(c)


def child(node, guid):
    found = [c for c in node.children if c.guid == guid]
    t.check(len(found) == 1, "%s holds %s" % (node.name, guid))
    return found[0] if found else Node(None, None, None)


def main():
    wine = os.environ.get("TALUN_WINE", "wine")
    out = t.scratch_dir("plugintree")
    t.run_windows("DISABLED_PlugInTreeFirstRun.*", out)
    exported = os.path.join(out, "cache.reg")
    t.tool(wine, "reg", "export", ROOT, t.win_path(exported), "/y")
    data = open(exported, "rb").read()
    text = data.decode("utf-16") if data[:2] in (b"\xff\xfe", b"\xfe\xff") else data.decode("utf-8", "replace")
    keys = parse_reg(text)
    tree = key_ending(keys, "PlugInTree")
    t.check(tree.get("0") == 1, "value 0 = 1 (%r)" % tree.get("0"))
    t.check(tree.get("1") == 7, "value 1 = 7 (%r)" % tree.get("1"))
    root = Node(None, "Plug-Ins", None)
    walk(tree, root, 2)
    t.check(root.id == 0, "the root keeps id 0 (%r)" % root.id)
    t.check([c.guid for c in root.children] == [AUDIO], "the root holds Audio")
    audio = child(root, AUDIO)
    t.check([c.guid for c in audio.children] == [FX, CHAINS, TRACK], "Audio holds FX, FX Chains, Track Enabled")
    t.check([c.name for c in audio.children] == ["FX", "FX Chains", "Track Enabled"], "by name too")
    track = child(audio, TRACK)
    t.check([c.guid for c in track.children] == [TRACK_FX, TRACK_CHAINS], "Track Enabled holds FX, FX Chains")
    for folder, flags in ((audio, 0x06), (child(audio, FX), 0x0E), (child(audio, CHAINS), 0x06), (track, 0x06),
                          (child(track, TRACK_FX), 0x0E), (child(track, TRACK_CHAINS), 0x06)):
        t.check(folder.flags == flags, "%s has flags 0x%02X (%r)" % (folder.name, flags, folder.flags))
    ids = [n.id for n in all_nodes(root)]
    t.check(len(ids) == len(set(ids)), "every id once")
    t.check(min(ids) >= 4096, "ids from 4096 (%d)" % min(ids))
    nxt = key_ending(keys, "PlugInTreeNextNodeId").get("B2")
    t.check(isinstance(nxt, bytes) and struct.unpack("<I", nxt)[0] == max(ids) + 1,
            "the counter stands after the last id (%r, %d)" % (nxt, max(ids)))
    fx = child(audio, FX)
    names = [c.name for c in fx.children if c.flags == 0]
    for name in CORV + ["Talun Test Float"]:
        t.check(name in names, "%s is under FX (%s)" % (name, names))
    floats = [c for c in fx.children if c.guid == TEST_FLOAT]
    t.check(len(floats) == 1 and floats[0].name == "Talun Test Float", "the float plug-in by its class id")
    track_names = [c.name for c in child(track, TRACK_FX).children]
    t.check("Talun Test Float" in track_names, "the float plug-in also under Track Enabled\\FX (%s)" % track_names)
    folders = [(c.name, c.flags) for c in fx.children if c.flags & 0x02]
    t.check(folders == [("New Folder", 0x0A), ("New Folder (2)", 0x0A)], "the two new folders (%s)" % folders)
    t.finish()


main()
