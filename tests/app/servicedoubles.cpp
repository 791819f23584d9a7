// servicedoubles.cpp - the test programs' doubles of the shell, track view,
// timeline and video services (see appdoubles.h).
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
std::map<LONG, std::vector<BYTE>>& prefs()
{
    static std::map<LONG, std::vector<BYTE>> p;
    return p;
}
}  // namespace

void setPref(LONG setting, const void* value, DWORD size)
{
    const BYTE* b = static_cast<const BYTE*>(value);
    prefs()[setting] = std::vector<BYTE>(b, b + size);
}

void clearPrefs() { prefs().clear(); }

Shell& shell()
{
    static Shell s;
    return s;
}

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
DWORD* MainFrame_GetPendingRefreshWord(void) { return &shell().pendingRefresh; }
void MainFrame_ShowBusyOverlay(void) { ++shell().overlayShown; }
void MainFrame_HideBusyOverlay(void) { ++shell().overlayHidden; }
void Splash_Close(void) {}
void StatusBar_ShowProgress(BOOL on, LPCSTR text)
{
    shell().progressShown = on != FALSE;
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
    if (it == p.end() || it->second.size() > size)
        return 0;
    memcpy(out, it->second.data(), it->second.size());
    return (DWORD)it->second.size();
}
void App_SetRecordPath(LPCSTR path) { shell().recordPath = path ? path : ""; }
void App_SetTitlePath(LPCSTR path) { shell().titlePath = path ? path : ""; }

namespace {
const DWORD g_uiThread = GetCurrentThreadId();  // the test program's main thread

void viewCall(const char* what, void* view, NANOTIME position = -1)
{
    char text[96];
    snprintf(text, sizeof(text), "%s %p %lld", what, view, (long long)position);
    shell().viewCalls.push_back(text);
}
}  // namespace

DWORD App_GetUIThreadId(void) { return g_uiThread; }
void App_SetTimedIdleCallback(YQIDLEPROC callback, DWORD periodMs, void* argument)
{
    shell().idle = callback;
    shell().idlePeriod = periodMs;
    shell().idleArgument = argument;
}
YQIDLEPROC App_GetTimedIdleCallback(void) { return shell().idle; }
void TimeDisplay_Update(void) { ++shell().timeDisplayUpdates; }
void StatusBar_UpdateResourceInfo(void) {}
int MainFrame_ErrorBox(UINT, int context, HRESULT hr, LPCSTR detail)
{
    shell().errorBoxes.push_back({context, hr, detail ? detail : ""});
    return IDOK;
}
void* MainFrame_GetTracksView(void) { return shell().tracksView; }

// ---- track view ----
void TrackView_OnPlayStarted(void* view, NANOTIME position) { viewCall("started", view, position); }
void TrackView_OnPlayStopped(void* view) { viewCall("stopped", view); }
void TrackView_SetPlayPosition(void* view, NANOTIME position) { viewCall("position", view, position); }
void TrackView_ClearPositionBox(void*) {}
void TrackView_RefreshVideoRuler(void*, NANOTIME) {}
NANOTIME TrackView_GetCursor(void*) { return shell().cursor; }
void EnvelopeSet_DestroyAll(tENVELOPESET* set)
{
    if (!set->envelopes)
        return;
    for (LONG i = 0; i < set->envelopes->count; ++i) {
        tENVELOPE* e = reinterpret_cast<tENVELOPE**>(set->envelopes->storage)[i];
        if (e->points)
            YqList_Destroy(e->points);
        free(e);
    }
    YqList_Destroy(set->envelopes);
    set->envelopes = nullptr;
}
HRESULT EnvelopeSet_Copy(tENVELOPESET* dest, const tENVELOPESET* source, void*, NANOTIME, LONG)
{
    // The tests' documents hold no envelopes: there is nothing to copy.
    return source->envelopes && source->envelopes->count ? E_NOTIMPL : (dest ? S_OK : E_POINTER);
}
HRESULT EnvelopeSet_TruncateAt(tENVELOPESET*, NANOTIME) { return S_OK; }
HRESULT EnvelopeSet_ShiftPoints(tENVELOPESET*, NANOTIME, LONG) { return S_OK; }
void Trimmer_ShowMediaFile(YQPROJECT*, void*) {}
BOOL TrimmerHistory_IsEligible(YQMEDIA* media) { return media && media->hStreams && media->hStreams->count > 0; }
HRESULT TrimmerHistory_Add(YQPROJECT*, LPCSTR path, DWORD, DWORD, DWORD, DWORD, DWORD)
{
    shell().trimmerHistory.push_back(path ? path : "");
    return S_OK;
}
NANOTIME TrackView_GetShownProjectLength(void) { return shell().shownProjectLength; }

// ---- timeline ----
void Timeline_FreeClipboardItems(void*) {}
void TrackHeader_RefreshRecordArmed(void* view) { viewCall("armed headers", view); }
void TrackHeader_UpdateInputMeters(void* view, IYQMixer*) { viewCall("input meters", view); }

// ---- mixer window ----
void MixerWindow_UpdateMeters(NANOTIME, NANOTIME) {}
void FxChainWindow_CloseAssignable(LONG index) { viewCall("close fx window", nullptr, index); }

// ---- video ----
HRESULT VideoEvent_OpenStream(YQTRACKEVENT* event)
{
    event->hVideoStream = (HANDLE)1;
    return S_OK;
}
void VideoEvent_CloseStream(YQTRACKEVENT* event) { event->hVideoStream = nullptr; }
void VideoMotion_FreeData(YQPANCROP*, DWORD) {}
LONG VideoDevices_GetCount(int kind) { return kind == 0 ? shell().videoOutputs : 0; }
double VideoPreview_GetFrameFormat(YQPROJECT* doc, LONG, LONG* ept, YQVIDEOEXTENSION* vex, SIZE* size, DWORD)
{
    return Project_GetVideoFormat(doc, ept, vex, size);
}
void VideoFx_DestroyList(HYQLIST list) { YqList_Destroy(list); }
HRESULT VideoDevices_Enumerate(void) { return S_OK; }
void VideoDevices_Free(void) {}
void VideoPreview_AttachProject(YQPROJECT*) {}
void VideoPreview_Invalidate(int, DWORD) {}
