// prefsread.cpp - the preference reader the other subsystems use: the
// value of one setting of the live record.
#include "talun/prefs.h"
#include "talun/viewservices.h"
#include "frameimpl.h"

// Reads and writes single settings of the live record g_Prefs, each looked up by its setting
// number. Both writers change the record first and the store after it, so a later read sees the
// new value without going to the store.
DWORD shell::prefsRead(LONG setting, void* out, DWORD size) { return Prefs_ReadField(&g_Prefs, setting, out, size); }

BOOL shell::prefsWriteLong(LONG setting, LONG value)
{
    const YQPREFFIELD* field = Prefs_FindField(setting);
    if (!field || field->size != sizeof(LONG))
        return FALSE;
    memcpy(reinterpret_cast<BYTE*>(&g_Prefs) + field->offset, &value, sizeof(value));
    if (Settings_GetStore())
        YqSetMetric(Settings_GetStore(), setting, (DWORD)value);
    return TRUE;
}

BOOL shell::prefsWrite(LONG setting, const void* value, DWORD size)
{
    const YQPREFFIELD* field = Prefs_FindField(setting);
    if (!field || !value)
        return FALSE;
    BYTE* place = reinterpret_cast<BYTE*>(&g_Prefs) + field->offset;
    if ((field->type & 0xFF) == YQPF_TEXT) {
        if (!field->size)
            return FALSE;
        // Text too long for the field is cut to leave room for the terminator: with an 8-byte
        // field, size 10 copies 7 bytes and size 5 copies all 5.
        const DWORD n = size < field->size ? size : field->size - 1;
        memset(place, 0, field->size);
        memcpy(place, value, n);
        place[field->size - 1] = 0;
    } else {
        if (size != field->size)
            return FALSE;
        memcpy(place, value, size);
    }
    Prefs_WriteStoreField(Settings_GetStore(), &g_Prefs, *field);
    return TRUE;
}
