// tipofday.cpp - the tip of the day over the program's own tip texts: the
// kernel's dialog shows the current tip and the user's "show at start-up"
// choice, and both come back into the preferences.
#include <windows.h>
#include "talunk.h"
#include "talun/prefs.h"
#include "talun/shellextras.h"

void TipOfDay_Show(HWND owner, BOOL force)
{
    if (!force && !g_Prefs.ShowTipOfTheDayOnStartup)
        return;
    tYQTIPINFO tip = {};
    tip.lang = App_GetLanguage();
    tip.first = TIP_FIRST;
    tip.last = TIP_LAST;
    // A stored tip outside the range (an older table, a damaged setting)
    // starts again at the first.
    const LONG current = g_Prefs.CurrentTipOfTheDay;
    tip.current = current >= TIP_FIRST && current <= TIP_LAST ? (UINT)current : TIP_FIRST;
    tip.showAtStartup = g_Prefs.ShowTipOfTheDayOnStartup ? TRUE : FALSE;
    // The splash never covers the dialog.
    Splash_Close();
    YqTipOfDay(owner ? owner : MainFrame_GetWindow(), &tip, force);
    // Into the settings at once: a run that ends abnormally still shows
    // the next tip next time.
    Prefs_WriteLong(YQPREF_CURRENTTIP, (LONG)tip.current);
    Prefs_WriteLong(YQPREF_TIPATSTARTUP, tip.showAtStartup ? TRUE : FALSE);
}
