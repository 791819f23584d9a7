// appdoubles.h - the knobs and notes of the app test program's recording
// tables of the frame's and the views' services (recordingservices.cpp),
// which it registers through the program's own mechanism.
#pragma once
#include <map>
#include <string>
#include <vector>
#include <windows.h>
#include "talun/records.h"

namespace appdoubles {

// Preferences: a value set here is what Prefs_Read answers; others are absent.
void setPref(LONG setting, const void* value, DWORD size);
template <typename T> void setPref(LONG setting, T value) { setPref(setting, &value, sizeof(value)); }
void clearPrefs();

// One error box the program showed through the main frame.
struct ErrorBox {
    int context;
    HRESULT hr;
    std::string detail;
};

// A keyframe lane that a loaded video effect had rebuilt.
struct KeyframeLane {
    void* owner;
    ULONGLONG effect;
    int kind;
    NANOTIME length;
};

// One call the envelopes made into a video effect's keyframes.
struct KeyframeCall {
    std::string op;   // "insert", "delete" or "changed"
    void* effect;
    NANOTIME time;    // -1 for "changed"
    LONG index;       // the keyframe's index, -1 when none was deleted
};

struct Shell {
    HWND mainFrame = nullptr;
    BOOL noWindow = FALSE;     // what App_IsNoWindow answers
    DWORD pendingRefresh = 0;
    int flushes = 0;
    int overlayShown = 0;      // ShowBusyOverlay calls
    int overlayHidden = 0;     // HideBusyOverlay calls
    bool progressShown = false;
    std::string statusText;    // the last text given to StatusBar_ShowProgress
    int progressDone = 0, progressTotal = 0;
    std::string titlePath;
    std::string recordPath;
    NANOTIME shownProjectLength = 0;
    LONG videoOutputs = 0;
    // The timed idle callback of the message loop.
    BOOL(CALLBACK* idle)(void*) = nullptr;
    DWORD idlePeriod = 0;
    void* idleArgument = nullptr;
    std::vector<ErrorBox> errorBoxes;
    void* tracksView = nullptr;
    NANOTIME cursor = 0;
    NANOTIME selectionStart = 0, selectionLength = 0;  // the tracks view's time selection
    // What the track views, headers and mixer window were told, in order.
    std::vector<std::string> viewCalls;
    int timeDisplayUpdates = 0;
    struct YQPROJECT* currentProject = nullptr;
    std::vector<std::string> trimmerHistory; // paths given to TrimmerHistory_Add
    std::vector<KeyframeLane> keyframeLanes;  // VideoFx_RestoreKeyframeLane calls
    // The keyframe times of each video effect, and the calls made into them.
    std::map<void*, std::vector<NANOTIME>> keyframes;
    std::vector<KeyframeCall> keyframeCalls;
    // The video windows asked for: the pan/crop window (kind, owner) and
    // the video effect-chain window (kind, object, key).
    struct VideoWindow {
        LONG kind;
        void* object;
        LONG key;
    };
    std::vector<VideoWindow> motionWindows, videoChainWindows;
    DWORD appFlags = 0;  // the program's state flags (App_GetFlags)
};
Shell& shell();

// Makes the view the Tracks window's track view (null: none) with the
// recording table of a track view registered under its handle.
void setTracksView(void* view);

}  // namespace appdoubles
