"""The project properties sheets of talun.exe, opened as a user opens them.

The Windows half starts the program, opens File > New with Alt+F, N (the
New Project sheet shows; Escape closes it), opens the Project Properties
sheet with Alt+Enter, clicks into the title field, types a title and
presses Enter: the caption marks the project modified and the sheet shows
the title when it opens again.  The defaults box ticked in that sheet
makes the title the default of new projects: the registry tool shows it as
the stored setting 10100 (the value S10100, a text) after the run.  The sheets' pictures are saved."""
import os

import talun_interop as t


KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"


def main():
    out = t.scratch_dir("propertiessheet")
    wine = os.environ.get("TALUN_WINE", "wine")
    t.tool(wine, "reg", "delete", KEY, "/v", "S10100", "/f", check=False)
    t.run_windows("DISABLED_Program.PropertiesSheetsOpenFromTheMenuAndKeys", out)
    title = t.reg_values(KEY).get("S10100")
    t.check(title == ("REG_SZ", "Night Set"), "the default title of new projects is stored: %s" % (title,))
    # The later runs start new projects without it.
    t.tool(wine, "reg", "delete", KEY, "/v", "S10100", "/f", check=False)
    shots = os.path.join(os.environ["TALUN_BUILD_DIR"], "screenshots")
    for name in ("talun_exe_newproject", "talun_exe_projectproperties"):
        t.check(os.path.exists(os.path.join(shots, name + ".png")), "the picture %s is saved" % name)
    t.finish()


main()
