"""regsvr32 registers the kernel's class under HKCR\\CLSID (seen by Wine's
"reg" tool), a COM client then gets IYqKernel through CoCreateInstance, and
regsvr32 /u removes the class again."""
import os
from talun_interop import run_windows, scratch_dir, tool, check, finish, win_path

WINE = os.environ.get("TALUN_WINE", "wine")
KEY = r"HKCR\CLSID\{B412860B-702E-11D1-8253-00009290DD44}"
dll = os.path.join(os.path.dirname(os.environ["TALUN_TEST_EXE"]), "talunk.dll")
out_dir = scratch_dir("kernelcom_regsvr32")

tool(WINE, "regsvr32", "/s", win_path(dll))
out, _ = tool(WINE, "reg", "query", KEY, check=False)
check("Halvorn Ostrel Talun" in out, "class description registered: " + out)
out, _ = tool(WINE, "reg", "query", KEY + r"\InProcServer32", check=False)
check("talunk.dll" in out.lower(), "InProcServer32 names talunk.dll: " + out)
check("Both" in out, "ThreadingModel Both: " + out)

text = run_windows("DISABLED_KernelComRegistered.*", out_dir)
check("[       OK ] DISABLED_KernelComRegistered.ClientGetsKernel" in text, "the COM client test ran")

tool(WINE, "regsvr32", "/u", "/s", win_path(dll))
out, _ = tool(WINE, "reg", "query", KEY, check=False)
check("Halvorn" not in out, "class removed by regsvr32 /u: " + out)
finish()
