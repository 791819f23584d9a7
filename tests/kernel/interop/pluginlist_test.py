"""The audio plug-in cache as the registry holds it: the Windows side empties
HKLM "Software\\Halvorn Ostrel\\DXCache" and lists the plug-ins, which makes
the RunDLL32 child rebuild it; Wine's own reg.exe must then list the test
filters' class ids with their names and flags, and both checksum pairs."""
import os
import re

import talun_interop as ti

out = ti.scratch_dir("pluginlist")
ti.run_windows("DISABLED_PluginListChild.*", out)
wine = os.environ.get("TALUN_WINE", "wine")
key = r"HKLM\Software\Halvorn Ostrel\DXCache"
text, _ = ti.tool(wine, "reg", "query", key)
upper = text.upper()
for clsid, name in (("{6B1E2F10-4C1D-4E8A-9A11-3D52701A1001}", "Talun Test Gain 16"),
                    ("{6B1E2F10-4C1D-4E8A-9A11-3D52701A1002}", "Talun Test Float")):
    ti.check(clsid in upper, "cache lists " + clsid)
    entry, _ = ti.tool(wine, "reg", "query", key + "\\" + clsid)
    ti.check(name in entry, "%s is named %r" % (clsid, name))
    flags = re.search(r"Flags\s+REG_DWORD\s+0x([0-9a-fA-F]+)", entry)
    ti.check(flags and int(flags.group(1), 16) & 3 == 3, "%s has flags bits 0 and 1" % clsid)
ti.check("{6B1E2F10-4C1D-4E8A-9A11-3D52701A1003}" not in upper, "the unlisted class is not cached")
sums = dict(re.findall(r"(CheckSum\w+)\s+REG_BINARY\s+([0-9A-Fa-f]+)", text))
ti.check(len(sums.get("CheckSumAM1", "")) == 32, "CheckSumAM1 is 16 bytes")
ti.check(sums.get("CheckSumAM1") == sums.get("CheckSumAM1Track"), "the AM1 pair agrees")
ti.check(sums.get("CheckSumDX5") == sums.get("CheckSumDX5Track"), "the DX5 pair agrees")
ti.finish()
