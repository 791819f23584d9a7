// viewdoubles.cpp - the test programs' doubles of the track view, timeline,
// mixer window and video services, and the knobs of appdoubles.h they
// share with the shell's doubles (servicedoubles.cpp).  The shell's own
// test program links these with the real shell.
#include <string.h>
#include <stdio.h>
#include <stdlib.h>
#include "appdoubles.h"
#include "talun/timeline.h"
#include "talun/trackview.h"
#include "talun/video.h"
#include "talun/project.h"
#include "talun/mixerwindow.h"

namespace appdoubles {

Shell& shell()
{
    static Shell s;
    return s;
}

}  // namespace appdoubles

using appdoubles::shell;

namespace {
void viewCall(const char* what, void* view, NANOTIME position = -1)
{
    char text[96];
    snprintf(text, sizeof(text), "%s %p %lld", what, view, (long long)position);
    shell().viewCalls.push_back(text);
}
}  // namespace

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
