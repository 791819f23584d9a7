"""Closing talun.exe with unsaved changes, as a user does it.

The Windows half starts the program, types Alt+I, A (Insert > Audio
Track) into its frame, which marks the caption modified, and closes the frame:
the question whether to save the changes shows and the program waits for
it; No ends the program with code 0.  Its picture is saved."""
import os

import talun_interop as t


def main():
    out = t.scratch_dir("closeask")
    t.run_windows("DISABLED_Program.ClosingAModifiedProjectAsksToSave", out)
    t.check(os.path.exists(os.path.join(os.environ["TALUN_BUILD_DIR"], "screenshots", "talun_exe_save_question.png")),
            "the question's picture is saved")
    t.finish()


main()
