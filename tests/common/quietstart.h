// quietstart.h - the program's settings for a start without the tip of the
// day and without the splash, for the tests that start the program for
// other reasons: both would cover the windows under test (the tip is a
// modal dialog).  The record's version goes with them, since a store
// without it is reset to the defaults at start-up, which show both.  The
// suites of the tip and the splash write their own values after this.
#pragma once
#include <windows.h>

namespace quietstart {

inline const char kMetricsKey[] = "Software\\Halvorn Ostrel\\Talun\\1.0\\Metrics";

inline bool writeDword(const char* name, DWORD value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kMetricsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
                    ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// The settings of a start with (or without) the tip of the day and the
// splash.
inline bool setStartupExtras(bool tip, bool splash)
{
    return writeDword("10000", 100) && writeDword("10240", tip ? 1 : 0) && writeDword("10060", splash ? 0 : 1);
}

inline bool quiet() { return setStartupExtras(false, false); }

}  // namespace quietstart
