"""talun.exe exports the factory of its preview player, by its plain name,
for the video output devices: read from the program's export table by the
toolchain's objdump, not by this project's code."""
import os
import subprocess

import talun_interop as t

exe = os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "talun.exe")
text = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], stdout=subprocess.PIPE,
                      check=True).stdout.decode("utf-8", "replace")
table = text[text.find("The Export Tables"):] if "The Export Tables" in text else ""
t.check(table != "", "talun.exe has an export table")
names = [line.split()[-1] for line in table.splitlines() if line.strip().startswith("[") and "]" in line
         and line.split()[-1].isidentifier()]
t.check("YqDarvix_GetVideoPreviewClass2" in names, "the player's factory is exported: %s" % names)
t.check(table.find("talun.exe") >= 0, "the export table names the program")
t.finish()
