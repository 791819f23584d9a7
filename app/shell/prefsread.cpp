// prefsread.cpp - the preference reader the other subsystems use: the
// value of one setting of the live record.
#include "talun/prefs.h"
#include "talun/shell.h"

DWORD Prefs_Read(LONG setting, void* out, DWORD size) { return Prefs_ReadField(&g_Prefs, setting, out, size); }
