"""Help without a help file, in talun.exe: F1 and Help > Keyboard
Shortcuts, typed as a user types them, each bring up a message that says
the help is not installed and names the help file the program looked for
(talun.chm beside the program, which the build does not make)."""
import os

import talun_interop as t

out = t.scratch_dir("helpmissing")
t.check(not os.path.exists(os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "talun.chm")),
        "the build has no help file")
t.run_windows("DISABLED_ProgramHelp.F1AndKeyboardShortcutsSayThereIsNoHelpFile", out)
t.finish()
