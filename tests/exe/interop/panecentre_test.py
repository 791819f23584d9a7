"""View > Edit Details (Alt+4) in talun.exe with no placement saved for
the standard panes (setting 101 taken out first): the pane opens floating
over the middle of the main frame, within a few pixels, rather than at the
screen's top-left corner."""
import os

import talun_interop as t

KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"
t.tool(os.environ.get("TALUN_WINE", "wine"), "reg", "delete", KEY, "/v", "101", "/f", check=False)
out = t.scratch_dir("panecentre")
text = t.run_windows("DISABLED_ProgramPanes.AFloatingPaneWithoutAPlacementOpensOverTheFrame", out)
print("\n".join(line for line in text.splitlines() if line.startswith("frame ")))
t.finish()
