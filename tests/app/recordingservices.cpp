// recordingservices.cpp - the app test program's recording tables of the
// frame's, the panes' and the views' services, registered through the
// program's own mechanism (talun/viewservices.h) before any test runs.
// They note what they were told in appdoubles::shell() and answer with its
// knobs.  Stored records (pan/crop blocks, video effects) are left to the
// program's own code: no member here writes or reads bytes of a stream.
#include <string.h>
#include <stdio.h>
#include <map>
#include <vector>
#include "appdoubles.h"
#include "frameimpl.h"
#include "talun/viewservices.h"
#include "talun/project.h"

namespace appdoubles {

// The record is built at the first call and then shared by reference, so the lambdas below and the
// tests work on the same object. Nothing in these functions resets it between tests.
Shell& shell()
{
    static Shell s;
    return s;
}

namespace {
// Values are kept as raw bytes by setting number; the vector's length is the stored size that
// PrefsRead compares with the caller's buffer.
std::map<LONG, std::vector<BYTE>>& prefs()
{
    static std::map<LONG, std::vector<BYTE>> p;
    return p;
}
}  // namespace

// Copies the bytes, so the caller's value may go out of scope afterwards. A second write replaces
// the first whole, its length included.
void setPref(LONG setting, const void* value, DWORD size)
{
    const BYTE* b = static_cast<const BYTE*>(value);
    prefs()[setting] = std::vector<BYTE>(b, b + size);
}

void clearPrefs() { prefs().clear(); }

}  // namespace appdoubles

namespace {

// Appends one line of text, so the order of viewCalls is the order of the calls. Callers without a
// position leave -1 in the last place; callers that pass nullptr as the view give a text that does
// not depend on the handle.
void viewCall(const char* what, void* view, NANOTIME position = -1)
{
    char text[96];
    snprintf(text, sizeof(text), "%s %p %lld", what, view, (long long)position);
    appdoubles::shell().viewCalls.push_back(text);
}

// Taken during static initialization, so GetUIThreadId gives this one id whichever thread asks.
const DWORD g_uiThread = GetCurrentThreadId();  // the test program's main thread

// ---- the frame ----
FRAMESERVICES recordingFrame()
{
    // The dialogs, menus, project commands and the preference writer are
    // the shell's own.
    FRAMESERVICES f = *Shell_GetFrameServices();
    // The lambdas read shell() at each call, not when the table is built, so a test can change an
    // answer while it runs.
    f.GetCurrentProject = []() -> YQPROJECT* { return appdoubles::shell().currentProject; };
    f.GetWindow = []() -> HWND { return appdoubles::shell().mainFrame; };
    // A flush is counted and also clears the pending word, as a caller that reads the word
    // afterwards must find no refresh waiting.
    f.FlushPendingRefresh = [] {
        ++appdoubles::shell().flushes;
        appdoubles::shell().pendingRefresh = 0;
    };
    // Hands out the address of the field itself: bits the program sets through it show up in
    // shell() directly.
    f.GetPendingRefreshWord = []() -> DWORD* { return &appdoubles::shell().pendingRefresh; };
    f.GetLanguage = []() -> HYQLANG {
        static HYQLANG lang = [] {
            HYQLANG l = nullptr;
            YqLang_Open(&l, GetModuleHandleA(nullptr), 0, 8192);
            return l;
        }();
        return lang;
    };
    // Returns the number of bytes copied, or 0 with the buffer untouched when the setting is
    // absent or longer than the buffer. A stored LONG (4 bytes) read with size 2 gives 0; read
    // with size 8 it fills the first 4 bytes and returns 4.
    f.PrefsRead = [](LONG setting, void* out, DWORD size) -> DWORD {
        auto& p = appdoubles::prefs();
        auto it = p.find(setting);
        if (it == p.end() || it->second.size() > size)
            return 0;
        memcpy(out, it->second.data(), it->second.size());
        return (DWORD)it->second.size();
    };
    // A written setting goes to the shell's settings and is what later
    // reads here answer.
    f.PrefsWriteLong = [](LONG setting, LONG value) -> BOOL {
        appdoubles::setPref<LONG>(setting, value);
        // Goes to the shell's own table, not to the copy made here, so the call does not come back
        // to this lambda.
        return Shell_GetFrameServices()->PrefsWriteLong(setting, value);
    };
    f.SetRecordPath = [](LPCSTR path) { appdoubles::shell().recordPath = path ? path : ""; };
    f.SetTitlePath = [](LPCSTR path) { appdoubles::shell().titlePath = path ? path : ""; };
    f.IsNoWindow = []() -> BOOL { return appdoubles::shell().noWindow; };
    f.GetUIThreadId = []() -> DWORD { return g_uiThread; };
    // Only stores the three values; no timer is started here, so a test that wants the callback to
    // run has to call it.
    f.SetTimedIdleCallback = [](YQIDLEPROC callback, DWORD periodMs, void* argument) {
        appdoubles::shell().idle = callback;
        appdoubles::shell().idlePeriod = periodMs;
        appdoubles::shell().idleArgument = argument;
    };
    f.GetTimedIdleCallback = []() -> YQIDLEPROC { return appdoubles::shell().idle; };
    // Shows no box and answers IDOK at once, so a failing operation runs on without a user; the
    // test reads the context, result and detail afterwards.
    f.ErrorBox = [](UINT, int context, HRESULT hr, LPCSTR detail) -> int {
        appdoubles::shell().errorBoxes.push_back({context, hr, detail ? detail : ""});
        return IDOK;
    };
    f.GetTracksView = []() -> HTRACKVIEW { return static_cast<HTRACKVIEW>(appdoubles::shell().tracksView); };
    f.GetFlags = []() -> DWORD { return appdoubles::shell().appFlags; };
    // Clears before it sets, so a bit in both masks ends up set: flags 6 with clear 2 and set 1
    // become 5.
    f.ChangeFlags = [](DWORD clear, DWORD set) { appdoubles::shell().appFlags = (appdoubles::shell().appFlags & ~clear) | set; };
    return f;
}
const FRAMESERVICES kFrame = recordingFrame();

// ---- the panes ----
const STATUSBARSERVICES kStatusBar = {
    .ShowProgress = [](BOOL on, LPCSTR text) {
        appdoubles::shell().progressShown = on != FALSE;
        appdoubles::shell().statusText = text ? text : "";
    },
    .SetProgress = [](int, int done, int total) {
        appdoubles::shell().progressDone = done;
        appdoubles::shell().progressTotal = total;
    },
    .IsProgressShown = []() -> BOOL { return appdoubles::shell().progressShown; },
    .UpdateResourceInfo = nullptr,
};
const TIMEDISPLAYSERVICES kTimeDisplay = {.Update = [] { ++appdoubles::shell().timeDisplayUpdates; }};
const BUSYOVERLAYSERVICES kBusyOverlay = {
    .Show = [] { ++appdoubles::shell().overlayShown; },
    .Hide = [] { ++appdoubles::shell().overlayHidden; },
};

// ---- the Tracks window's track view, wherever the tests put its handle ----
TRACKVIEWSERVICES recordingTrackView()
{
    // Starts zeroed: an entry not assigned below stays null.
    TRACKVIEWSERVICES t = {};
    t.OnPlayStarted = [](HTRACKVIEW view, NANOTIME position) { viewCall("started", view, position); };
    t.OnPlayStopped = [](HTRACKVIEW view) { viewCall("stopped", view); };
    t.SetPlayPosition = [](HTRACKVIEW view, NANOTIME position) { viewCall("position", view, position); };
    t.GetCursor = [](HTRACKVIEW) -> NANOTIME { return appdoubles::shell().cursor; };
    // Without a positive length both outputs are zeroed and the answer is FALSE, even if
    // selectionStart holds a value.
    t.GetSelection = [](HTRACKVIEW, NANOTIME* start, NANOTIME* length) -> BOOL {
        *start = appdoubles::shell().selectionLength > 0 ? appdoubles::shell().selectionStart : 0;
        *length = appdoubles::shell().selectionLength > 0 ? appdoubles::shell().selectionLength : 0;
        return appdoubles::shell().selectionLength > 0;
    };
    t.FreezeDisplay = [](HTRACKVIEW) { viewCall("freeze", nullptr); };
    t.UnfreezeDisplay = [](HTRACKVIEW) { viewCall("unfreeze", nullptr); };
    t.InvalidateAndRelayout = [](HTRACKVIEW, int) { viewCall("relayout", nullptr); };
    t.GetShownProjectLength = [](HTRACKVIEW) -> NANOTIME { return appdoubles::shell().shownProjectLength; };
    return t;
}
const TRACKVIEWSERVICES kTrackView = recordingTrackView();

const TRIMMERSERVICES kTrimmer = {
    .ShowMediaFile = nullptr,
    .HistoryIsEligible = [](YQMEDIA* media) -> BOOL { return media && media->hStreams && media->hStreams->count > 0; },
    .HistoryAdd = [](YQPROJECT*, LPCSTR path, DWORD, DWORD, DWORD, DWORD, DWORD) -> HRESULT {
        appdoubles::shell().trimmerHistory.push_back(path ? path : "");
        return S_OK;
    },
};

const TIMELINESERVICES kTimeline = {
    .FreeClipboardItems = nullptr,
    .RefreshRecordArmed = [](HTRACKVIEW view) { viewCall("armed headers", view); },
    .UpdateInputMeters = [](HTRACKVIEW view, IYQMixer*) { viewCall("input meters", view); },
    .OnEventSelectionChanged = [] { viewCall("selection changed", nullptr); },
    .RebuildSnapPoints = [] { viewCall("snap points", nullptr); },
    .SyncFaders = [] { viewCall("sync faders", nullptr); },
};

// CloseAssignable has no view to note; its index takes the position's place in the text.
const MIXERWINDOWSERVICES kMixerWindow = {
    .UpdateMeters = nullptr,
    .CloseAssignable = [](LONG index) { viewCall("close fx window", nullptr, index); },
    .RecordUndo = [] { viewCall("record fx undo", nullptr); },
};

// ---- video ----
// An effect's keyframes are a sorted list of times beginning with one at 0;
// every call is noted.
std::vector<NANOTIME>& keyframesOf(void* effect)
{
    // The first request for an effect creates its list, so even a plain count answers at least 1.
    std::vector<NANOTIME>& k = appdoubles::shell().keyframes[effect];
    if (k.empty())
        k.push_back(0);
    return k;
}
void keyframeCall(const char* op, void* effect, NANOTIME time, LONG index)
{
    appdoubles::shell().keyframeCalls.push_back({op, effect, time, index});
}

VIDEOSERVICES recordingVideo()
{
    VIDEOSERVICES v = {};
    v.EventOpenStream = [](YQTRACKEVENT* event) -> HRESULT {
        // No stream is opened; 1 is just a non-null mark and not a handle that Windows could
        // close.
        event->hVideoStream = (HANDLE)1;
        return S_OK;
    };
    v.DevicesGetCount = [](int kind) -> LONG { return kind == 0 ? appdoubles::shell().videoOutputs : 0; };
    v.FxRestoreKeyframeLane = [](tENVELOPESET*, void* effect, void* owner, int laneKind,
                                 NANOTIME laneLength) -> HRESULT {
        appdoubles::shell().keyframeLanes.push_back({owner, (ULONGLONG)(ULONG_PTR)effect, laneKind, laneLength});
        return S_OK;
    };
    // Finds the first keyframe not earlier than the time. With 0, 10, 30, inserting 20 returns 2
    // and gives 0, 10, 20, 30; inserting 10 returns 1 and adds no duplicate. With findOnly the
    // list is unchanged and the result is the place the time would take, which for 40 is 3, one
    // past the end.
    v.FxInsertKeyframe = [](NANOTIME time, void* effect, tENVELOPESET*, BOOL, BOOL, BOOL, BOOL findOnly) -> LONG {
        std::vector<NANOTIME>& k = keyframesOf(effect);
        size_t i = 0;
        while (i < k.size() && k[i] < time)
            ++i;
        if (!findOnly && (i == k.size() || k[i] != time))
            k.insert(k.begin() + (ptrdiff_t)i, time);
        keyframeCall("insert", effect, time, (LONG)i);
        return (LONG)i;
    };
    v.FxDeleteKeyframe = [](NANOTIME time, void* effect, tENVELOPESET*, BOOL, BOOL, BOOL) {
        std::vector<NANOTIME>& k = keyframesOf(effect);
        LONG index = -1;
        // Starts at 1 so the first keyframe cannot be deleted and the list never becomes empty. A
        // time that is not found is noted with index -1.
        for (size_t i = 1; i < k.size(); ++i)
            if (k[i] == time) {
                index = (LONG)i;
                k.erase(k.begin() + (ptrdiff_t)i);
                break;
            }
        keyframeCall("delete", effect, time, index);
    };
    v.FxKeyframeChanged = [](LONG index, void* effect, tENVELOPESET*, BOOL, BOOL) {
        keyframeCall("changed", effect, -1, index);
    };
    v.FxGetKeyframeCount = [](void* effect) -> LONG { return (LONG)keyframesOf(effect).size(); };
    v.FxSetKeyframeTime = [](void* effect, LONG index, NANOTIME time) {
        std::vector<NANOTIME>& k = keyframesOf(effect);
        // An index out of range is ignored. The time is written in place without sorting, and the
        // scan in FxInsertKeyframe relies on ascending times, so the caller has to keep the order.
        if (index >= 0 && (size_t)index < k.size())
            k[(size_t)index] = time;
    };
    v.MotionOpenWindow = [](LONG kind, void* owner) -> int {
        appdoubles::shell().motionWindows.push_back({kind, owner, 0});
        return 1;
    };
    v.FxOpenChainWindow = [](LONG kind, void* object, LONG key) -> int {
        appdoubles::shell().videoChainWindows.push_back({kind, object, key});
        return 1;
    };
    return v;
}
const VIDEOSERVICES kVideo = recordingVideo();

// The track view table is absent here because it is registered per handle, in setTracksView. The
// result exists so that a static initializer can make the call.
bool registerAll()
{
    Frame_RegisterServices(&kFrame);
    StatusBar_RegisterServices(&kStatusBar);
    TimeDisplay_RegisterServices(&kTimeDisplay);
    BusyOverlay_RegisterServices(&kBusyOverlay);
    Trimmer_RegisterServices(&kTrimmer);
    Timeline_RegisterServices(&kTimeline);
    MixerWindow_RegisterServices(&kMixerWindow);
    Video_RegisterServices(&kVideo);
    // The document reaches playback through its table, as in the program.
    Playback_RegisterOwnServices();
    return true;
}
// Must stay below the tables: objects in one source file are initialized from top to bottom, and
// kFrame and kVideo are filled by functions at run time.
const bool g_registered = registerAll();

}  // namespace

namespace appdoubles {

const TRACKVIEWSERVICES* trackViewRecorder() { return &kTrackView; }

void setTracksView(void* view)
{
    // Remembers the registered handle apart from shell().tracksView, so it can still be withdrawn
    // if that field is overwritten. The old handle gets a null table before the new one is
    // registered; passing null just withdraws the old one.
    static void* registered = nullptr;
    if (registered)
        TrackView_RegisterServices(static_cast<HTRACKVIEW>(registered), nullptr, nullptr);
    registered = view;
    appdoubles::shell().tracksView = view;
    if (view)
        TrackView_RegisterServices(static_cast<HTRACKVIEW>(view), &kTrackView, nullptr);
}

}  // namespace appdoubles
