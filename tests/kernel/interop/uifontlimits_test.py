"""Kernel font sizes outside 1..48 points are clamped: in a Wine prefix of
its own, the kernel settings give the large font 100 points and the small
fixed font 0 points; the Windows side checks the fonts' heights."""
import private_prefix
from talun_interop import scratch_dir, finish

out_dir = scratch_dir("uifontlimits")
reg = ("REGEDIT4\n\n"
       "[HKEY_CURRENT_USER\\Software\\Halvorn Ostrel\\Talun\\1.0\\Metrics\\Kernel]\n"
       "\"1004\"=dword:00000064\n"
       "\"1003\"=dword:00000000\n")
private_prefix.run(out_dir, reg, "DISABLED_UiFontSizeLimits.*")
finish()
