// servicedoubles.cpp - the app test program's doubles of the shell's
// services (see appdoubles.h); the track view, timeline, mixer window and
// video doubles are in viewdoubles.cpp.
#include <map>
#include <vector>
#include <string.h>
#include "appdoubles.h"
#include "talun/shell.h"
#include "talun/timeline.h"
#include "talun/trackview.h"
#include "talun/video.h"
#include "talun/project.h"
#include "talun/mixerwindow.h"
#include <stdio.h>

namespace appdoubles {

namespace {
// The shell's functions are answered here from plain data: most read or write the record that
// shell() returns, so a test can set what the program sees and afterwards read what it did.
// Preferences are kept apart as raw bytes by setting number, stored by setPref and read back by
// Prefs_Read. No window is opened.
std::map<LONG, std::vector<BYTE>>& prefs()
{
    static std::map<LONG, std::vector<BYTE>> p;
    return p;
}
}  // namespace

void setPref(LONG setting, const void* value, DWORD size)
{
    const BYTE* b = static_cast<const BYTE*>(value);
    // The bytes are copied and replace an earlier value; their count becomes the size that
    // Prefs_Read checks.
    prefs()[setting] = std::vector<BYTE>(b, b + size);
}

void clearPrefs() { prefs().clear(); }

}  // namespace appdoubles

using appdoubles::shell;

// ---- shell ----
YQPROJECT* App_GetCurrentProject(void) { return shell().currentProject; }
HWND MainFrame_GetWindow(void) { return shell().mainFrame; }
void MainFrame_FlushPendingRefresh(void)
{
    ++shell().flushes;
    shell().pendingRefresh = 0;
}
// Callers get the address and change the word in place; MainFrame_FlushPendingRefresh clears the
// same word.
DWORD* MainFrame_GetPendingRefreshWord(void) { return &shell().pendingRefresh; }
void MainFrame_ShowBusyOverlay(void) { ++shell().overlayShown; }
void MainFrame_HideBusyOverlay(void) { ++shell().overlayHidden; }
void Splash_Close(void) {}
void StatusBar_ShowProgress(BOOL on, LPCSTR text)
{
    shell().progressShown = on != FALSE;
    // A null text is stored as an empty one, since a std::string can't be assigned from null.
    shell().statusText = text ? text : "";
}
void StatusBar_SetProgress(int, int done, int total)
{
    shell().progressDone = done;
    shell().progressTotal = total;
}
BOOL StatusBar_IsProgressShown(void) { return shell().progressShown; }
HYQLANG App_GetLanguage(void)
{
    // Opened on the first call and kept, so later calls return the same handle.
    static HYQLANG lang = [] {
        HYQLANG l = nullptr;
        YqLang_Open(&l, GetModuleHandleA(nullptr), 0, 8192);
        return l;
    }();
    return lang;
}
DWORD Prefs_Read(LONG setting, void* out, DWORD size)
{
    auto& p = appdoubles::prefs();
    auto it = p.find(setting);
    // A value larger than the caller's buffer counts as not set and is not cut: 8 stored bytes
    // read into a 4-byte LONG give 0 and leave the buffer as it was.
    if (it == p.end() || it->second.size() > size)
        return 0;
    memcpy(out, it->second.data(), it->second.size());
    return (DWORD)it->second.size();
}
void App_SetRecordPath(LPCSTR path) { shell().recordPath = path ? path : ""; }
void App_SetTitlePath(LPCSTR path) { shell().titlePath = path ? path : ""; }

namespace {
// Taken while the program's globals are initialized, before any test runs.
const DWORD g_uiThread = GetCurrentThreadId();  // the test program's main thread
}  // namespace

DWORD App_GetUIThreadId(void) { return g_uiThread; }
BOOL App_IsNoWindow(void) { return shell().noWindow; }
void App_SetTimedIdleCallback(YQIDLEPROC callback, DWORD periodMs, void* argument)
{
    // The callback is only stored; a test gets it through App_GetTimedIdleCallback and runs it
    // itself.
    shell().idle = callback;
    shell().idlePeriod = periodMs;
    shell().idleArgument = argument;
}
YQIDLEPROC App_GetTimedIdleCallback(void) { return shell().idle; }
void TimeDisplay_Update(void) { ++shell().timeDisplayUpdates; }
void StatusBar_UpdateResourceInfo(void) {}
int MainFrame_ErrorBox(UINT, int context, HRESULT hr, LPCSTR detail)
{
    // The error is logged and answered with OK at once, so no message box holds up the test run.
    shell().errorBoxes.push_back({context, hr, detail ? detail : ""});
    return IDOK;
}
void* MainFrame_GetTracksView(void) { return shell().tracksView; }
DWORD App_GetFlags(void) { return shell().appFlags; }
// Bits are cleared before others are set, so a bit in both masks ends up set: flags 3 with clear 3
// and set 2 give 2.
void App_ChangeFlags(DWORD clear, DWORD set) { shell().appFlags = (shell().appFlags & ~clear) | set; }
