"""File > Open in talun.exe with the file's name typed at once: Ctrl+O,
the name typed character by character and Return, as a user who knows
the name does it.  The focus is in the dialog's name box when it shows,
so the typed name is not lost to the panel's recent folders, and the file
opens into the project (the frame's caption marks it changed)."""
import os

import talun_interop as t
from talun_media import write_wav

out = t.scratch_dir("openfocus")
media = os.path.join(out, "typed.wav")
write_wav(media, 2, 44100, 44100, 4)
t.run_windows("DISABLED_ProgramOpen.ANameTypedAtOnceOpensTheFile", out, extra_env={"TALUN_MEDIA": t.win_path(media)})
t.finish()
