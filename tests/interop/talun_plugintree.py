"""The plug-in tree's cache ("PlugInManagerCache") as the registry tool
lists it: the keys by name, their values, and the tree walked as the
program numbers it (a node's id and child count, then per child its GUID,
name and flags)."""
import os
import struct
import uuid

import talun_interop as t

ROOT = r"HKCU\Software\Halvorn Ostrel\PlugInManagerCache"
AUDIO = "5A800154-82FB-11D2-95F1-00C04F8EDC2D"
FX = "A7C6ED01-8337-11D2-95F2-00C04F8EDC2D"
ZERO = "00000000-0000-0000-0000-000000000000"


def keys_named(name):
    """The full names of the cache's keys of that name, as the registry tool lists them."""
    wine = os.environ.get("TALUN_WINE", "wine")
    text, _ = t.tool(wine, "reg", "query", ROOT, "/s", check=False)
    return [line.strip() for line in text.splitlines()
            if line.strip().startswith("HKEY_") and line.strip().endswith("\\" + name)]


def tree_key():
    keys = keys_named("PlugInTree")
    t.check(len(keys) == 1, "one PlugInTree key (%s)" % keys)
    return keys[0] if keys else None


def value(values, name):
    if name not in values:
        return None
    kind, data = values[name]
    if kind == "REG_DWORD":
        return int(data, 16)
    if kind == "REG_BINARY":
        return bytes.fromhex(data)
    return data


def walk(values, number, out, depth=0):
    """Appends (guid, name, flags, id, children) and returns the next value number."""
    raw = value(values, "B%d" % number)
    node_id = struct.unpack("<I", raw)[0] if isinstance(raw, bytes) and len(raw) == 4 else -1
    count = value(values, "%d" % (number + 1)) or 0
    number += 2
    t.check(count < 1000 and depth < 20, "a sane child count (%d)" % count)
    children = []
    for _ in range(min(count, 1000)):
        g = value(values, "B%d" % number)
        guid = str(uuid.UUID(bytes_le=g)).upper() if isinstance(g, bytes) and len(g) == 16 else None
        name, flags = value(values, "S%d" % (number + 1)), value(values, "%d" % (number + 2))
        child = {"guid": guid, "name": name, "flags": flags}
        number = walk(values, number + 3, child, depth + 1)
        children.append(child)
    out["id"], out["children"] = node_id, children
    return number
