"""The Mixer window docked in talun.exe, judged from outside the program.

The example project is opened as a user opens it (its path on the command
line) with the default pane layout: the Mixer shows in its docker slot
with the project's strips, and the picture of the frame is saved for the
contact sheet; a right click with the mouse on the mixer opens its menu,
whose key P (Show Preview Fader) hides the preview strip.  The program
ends with code 0 and the registry tool shows "Master Show Preview Fader"
(10213) kept as 0."""
import os

import talun_interop as t

KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"


def main():
    wine = os.environ.get("TALUN_WINE", "wine")
    build = os.environ["TALUN_BUILD_DIR"]
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    out = t.scratch_dir("mixerexe")
    t.tool(wine, "reg", "delete", KEY, "/v", "B101", "/f", check=False)
    example = t.win_path(os.path.join(source, "examples", "demo.tal"))
    t.run_windows("DISABLED_Program.TheMixerDockedShowsTheProjectsStrips", out, extra_env={"TALUN_EXAMPLE": example})
    t.check(os.path.exists(os.path.join(build, "screenshots", "talun_exe_mixer.png")),
            "the frame's picture with the Mixer is saved")
    values = t.reg_values(KEY)
    t.check(values.get("10213") == ("REG_DWORD", "0x0"), "10213 is %s" % (values.get("10213"),))
    t.tool(wine, "reg", "delete", KEY, "/v", "10213", "/f", check=False)
    t.finish()


main()
