"""The Plug-Ins window of talun.exe as a user drives it, judged from the
registry: the Windows half opens the window with Alt+5, opens "Audio" and
its "FX" with the keyboard, clicks the New Folder button and types the
name "Reverbs", and closes the program.  The registry tool's listing of the
"PlugInManagerCache" tree, walked here as the program numbers it (a node's
id and child count, then per child its GUID, name and flags), shows a
complete tree of layout 7 whose "Audio" / "FX" folder holds a user folder
"Reverbs" (flags 0x0A, zero GUID, a fresh id from 4096 on) beside the
installed effects; the window's saved view, 916 bytes, names the "FX"
folder by its id and holds no pointer."""
import os
import struct

import talun_interop as t
import talun_plugintree as pt

AUDIO = pt.AUDIO
FX = pt.FX
ZERO = pt.ZERO
STATE = "PExploreState003"
keys_named, value, walk, tree_key = pt.keys_named, pt.value, pt.walk, pt.tree_key


def main():
    out = t.scratch_dir("pluginswnd")
    wine = os.environ.get("TALUN_WINE", "wine")
    # The window opens at the root, as on a first start: no saved view.
    for key in keys_named(STATE):
        t.tool(wine, "reg", "delete", key, "/f", check=False)
    t.run_windows("DISABLED_Program.PlugInsWindowFilesANewFolder", out)
    key = tree_key()
    if not key:
        t.finish()
        return
    values = t.reg_values(key)
    t.check(value(values, "0") == 1, "value 0 = 1: a complete tree (%r)" % value(values, "0"))
    t.check(value(values, "1") == 7, "value 1 = 7 (%r)" % value(values, "1"))
    root = {}
    walk(values, 2, root)
    audio = [c for c in root["children"] if c["guid"] == AUDIO]
    t.check(len(audio) == 1, "the root holds Audio")
    fx = [c for c in (audio[0]["children"] if audio else []) if c["guid"] == FX]
    t.check(len(fx) == 1, "Audio holds FX")
    items = fx[0]["children"] if fx else []
    reverbs = [c for c in items if c["name"] == "Reverbs"]
    t.check(len(reverbs) == 1, "FX holds the typed folder: %s" % [c["name"] for c in items])
    if reverbs:
        r = reverbs[0]
        t.check(r["flags"] == 0x0A, "a user folder's flags (0x%x)" % (r["flags"] or 0))
        t.check(r["guid"] == ZERO, "a user folder has no GUID (%s)" % r["guid"])
        t.check(r["id"] >= 4096, "a fresh id (%d)" % r["id"])
        t.check(r["children"] == [], "the new folder is empty")
    t.check(sum(1 for c in items if c["flags"] == 0) >= 4, "the installed effects stay beside it")
    # The view is kept: the explorer's 912-byte record, then the id of the
    # folder shown at closing, "FX".
    states = keys_named(STATE)
    t.check(len(states) == 1, "one %s key (%s)" % (STATE, states))
    view = value(t.reg_values(states[0]), "B2") if states else None
    t.check(isinstance(view, bytes) and len(view) == 916, "the view is 916 bytes (%r)" % (len(view) if view else None))
    if isinstance(view, bytes) and len(view) == 916 and fx:
        t.check(struct.unpack_from("<I", view, 912)[0] == fx[0]["id"],
                "the view names folder %d, FX is %d" % (struct.unpack_from("<I", view, 912)[0], fx[0]["id"]))
        t.check(struct.unpack_from("<I", view, 4)[0] == 0, "no storage pointer is kept")
        t.check(struct.unpack_from("<I", view, 0)[0] & 0x04, "the tree is shown")
    # The next start builds the tree fresh again: the cache is marked
    # incomplete, as a write that stopped half-way leaves it.
    t.tool(wine, "reg", "delete", key, "/v", "0", "/f", check=False)
    t.finish()


main()
