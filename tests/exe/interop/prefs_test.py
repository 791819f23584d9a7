"""The Preferences sheet of talun.exe, driven from the Options menu.

The Windows half types Alt+O, P into the frame, changes the General page's
recent-files maximum to 3 with the mouse and the keyboard and clicks OK;
the registry tool then shows setting 10070 as the DWORD 3.  A stored
maximum of the wrong kind (a text) shows the default 6 in the sheet; the
run writes the number back over it.  With Shift held on the display (the
X test extension presses it as a keyboard would), the sheet opened from
the menu ends with the Internal page of every labelled setting."""
import ctypes
import os

import talun_interop as t

KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"


class HeldShift:
    """Shift held down on the X display while the block runs."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            t.fail("the X display %s does not open" % os.environ.get("DISPLAY"))
        self.code = self.x11.XKeysymToKeycode(self.display, 0xFFE1)  # Shift_L

    def press(self, down):
        self.xtst.XTestFakeKeyEvent(self.display, self.code, 1 if down else 0, 0)
        self.x11.XFlush(self.display)

    def __enter__(self):
        self.press(True)
        return self

    def __exit__(self, *exc):
        self.press(False)
        self.x11.XCloseDisplay(self.display)


def main():
    wine = os.environ.get("TALUN_WINE", "wine")
    out = t.scratch_dir("prefs")
    # A hostile stored value: the sheet must show the default.
    t.tool(wine, "reg", "add", KEY, "/v", "10070", "/t", "REG_SZ", "/d", "lots", "/f")
    t.run_windows("DISABLED_Program.PreferencesFromTheOptionsMenuWriteTheChangedSetting", out)
    values = t.reg_values(KEY)
    kind, data = values.get("10070", (None, None))
    t.check(kind == "REG_DWORD", "setting 10070 is %s" % kind)
    t.check(data is not None and int(data, 16) == 3, "setting 10070 holds %s" % data)
    t.check(os.path.exists(os.path.join(os.environ["TALUN_BUILD_DIR"], "screenshots", "talun_exe_preferences.png")),
            "the sheet's picture is saved")
    t.tool(wine, "reg", "delete", KEY, "/v", "10070", "/f", check=False)
    with HeldShift():
        t.run_windows("DISABLED_Program.PreferencesWithShiftHeldShowTheInternalPage", out)
    t.finish()


main()
