// prefsread.cpp - the preference reader the other subsystems use: the
// value of one setting of the live record.
#include "talun/prefs.h"
#include "talun/viewservices.h"
#include "frameimpl.h"

DWORD shellframe::Prefs_Read(LONG setting, void* out, DWORD size) { return Prefs_ReadField(&g_Prefs, setting, out, size); }

BOOL shellframe::Prefs_WriteLong(LONG setting, LONG value)
{
    const YQPREFFIELD* field = Prefs_FindField(setting);
    if (!field || field->size != sizeof(LONG))
        return FALSE;
    memcpy(reinterpret_cast<BYTE*>(&g_Prefs) + field->offset, &value, sizeof(value));
    if (Settings_GetStore())
        YqSetMetric(Settings_GetStore(), setting, (DWORD)value);
    return TRUE;
}
