"""The modal plug-in chooser of talun.exe as a user works it, judged from
the registry: the Windows half chooses Insert > Assignable FX with the
keyboard, clicks the first effect of the chooser's explorer, Add and OK,
and ends the chain window that the new effect's strip opens with Escape.
The closed chooser has kept its view for its mode, "PExploreState000": the
explorer's 912-byte record without a pointer, the tree shown, then the id
of the folder shown, which the cached tree's walk finds to be "Audio" /
"FX", where a bus chain's chooser starts; and its frame's size,
"ModalWindowSize", 8 bytes no smaller than the chooser's least size."""
import os
import struct

import talun_interop as t
import talun_plugintree as pt

STATE = "PExploreState000"


def main():
    out = t.scratch_dir("chooserexe")
    wine = os.environ.get("TALUN_WINE", "wine")
    # The chooser opens at its mode's start folder: no saved view.
    for key in pt.keys_named(STATE):
        t.tool(wine, "reg", "delete", key, "/f", check=False)
    t.run_windows("DISABLED_Program.InsertAssignableFxChoosesAPlugInInTheChooser", out)
    key = pt.tree_key()
    if not key:
        t.finish()
        return
    root = {}
    pt.walk(t.reg_values(key), 2, root)
    audio = [c for c in root.get("children", []) if c["guid"] == pt.AUDIO]
    fx = [c for c in (audio[0]["children"] if audio else []) if c["guid"] == pt.FX]
    t.check(len(fx) == 1, "the cached tree holds Audio / FX")
    states = pt.keys_named(STATE)
    t.check(len(states) == 1, "one %s key (%s)" % (STATE, states))
    view = pt.value(t.reg_values(states[0]), "B2") if states else None
    t.check(isinstance(view, bytes) and len(view) == 916, "the view is 916 bytes (%r)" % (len(view) if view else None))
    if isinstance(view, bytes) and len(view) == 916 and fx:
        shown = struct.unpack_from("<I", view, 912)[0]
        t.check(shown == fx[0]["id"], "the view names folder %d, FX is %d" % (shown, fx[0]["id"]))
        t.check(struct.unpack_from("<I", view, 4)[0] == 0, "no storage pointer is kept")
        t.check(struct.unpack_from("<I", view, 0)[0] & 0x04, "the tree is shown")
    sizes = pt.keys_named("ModalWindowSize")
    t.check(len(sizes) == 1, "one ModalWindowSize key (%s)" % sizes)
    size = pt.value(t.reg_values(sizes[0]), "B2") if sizes else None
    t.check(isinstance(size, bytes) and len(size) == 8, "the size is 8 bytes (%r)" % size)
    if isinstance(size, bytes) and len(size) == 8:
        cx, cy = struct.unpack("<ii", size)
        t.check(cx >= 384 and cy >= 148, "the frame kept its size, %d x %d" % (cx, cy))
    t.finish()


main()
