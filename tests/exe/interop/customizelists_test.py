"""Options > Customize Toolbar in talun.exe, opened with the menu's keys:
the customise dialog's two button lists each show at least twelve rows
(the system's template gives about five) and every control stays inside
the grown dialog, as its picture shows."""
import talun_interop as t

out = t.scratch_dir("customizelists")
t.run_windows("DISABLED_ProgramToolbar.TheCustomizeListsShowManyRows", out)
t.finish()
