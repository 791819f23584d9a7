"""The project's Save As in talun.exe onto a file that is already there:
the system's question before the file is replaced is titled "Save As"
(the dialog's own title), not "Error", and Yes replaces the file with the
project (its first chunk is the project's RIFF-64 header, a GUID whose
first bytes read "riff")."""
import os

import talun_interop as t
from talun_media import write_wav

out = t.scratch_dir("saveasreplace")
media = os.path.join(out, "opened.wav")
saved = os.path.join(out, "there.tal")
write_wav(media, 2, 44100, 44100, 3)
with open(saved, "wb") as f:
    f.write(b"an older file")
t.run_windows("DISABLED_ProgramSaveAs.TheReplaceQuestionIsTitledSaveAs", out,
              extra_env={"TALUN_MEDIA": t.win_path(media), "TALUN_SAVED": t.win_path(saved)})
data = open(saved, "rb").read()
t.check(data[:4] == b"riff" and len(data) > 100, "the project replaced the older file (%d bytes)" % len(data))
t.finish()
