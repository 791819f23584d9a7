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

// Answers the track view, timeline, mixer window and video calls without any window or video
// device. What a test may want to check is appended to lists in the one object shell() returns,
// and several answers are read from values a test sets there beforehand. The keyframe functions go
// further and keep a working list of times per effect, while the persistence functions write small
// records that their counterparts below read back. Nothing here clears the lists, so a test has to
// compare with an earlier count or empty them itself.
Shell& shell()
{
    static Shell s;
    return s;
}

}  // namespace appdoubles

using appdoubles::shell;

namespace {
// The name comes first in the text, so a test can match a call by finding its name at offset 0.
// Calls without a position end in -1.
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
// A length of zero or less means no selection, and the stored start is then hidden: start 5 with
// length 0 answers 0, 0 and FALSE. Both pointers are written unconditionally, so neither may be
// null.
BOOL TrackView_GetSelection(void*, NANOTIME* start, NANOTIME* length)
{
    *start = shell().selectionLength > 0 ? shell().selectionStart : 0;
    *length = shell().selectionLength > 0 ? shell().selectionLength : 0;
    return shell().selectionLength > 0;
}
void TrackView_FreezeDisplay(void) { viewCall("freeze", nullptr); }
void TrackView_UnfreezeDisplay(void) { viewCall("unfreeze", nullptr); }
void TrackView_InvalidateAndRelayout(int) { viewCall("relayout", nullptr); }
void Trimmer_ShowMediaFile(YQPROJECT*, void*) {}
BOOL TrimmerHistory_IsEligible(YQMEDIA* media) { return media && media->hStreams && media->hStreams->count > 0; }
HRESULT TrimmerHistory_Add(YQPROJECT*, LPCSTR path, DWORD, DWORD, DWORD, DWORD, DWORD)
{
    // A null path is recorded as an empty string, because a std::string cannot be built from a
    // null pointer.
    shell().trimmerHistory.push_back(path ? path : "");
    return S_OK;
}
NANOTIME TrackView_GetShownProjectLength(void) { return shell().shownProjectLength; }

// ---- timeline ----
void Timeline_OnEventSelectionChanged(void) { viewCall("selection changed", nullptr); }
void Timeline_RebuildSnapPoints(void) { viewCall("snap points", nullptr); }
void TrackHeader_SyncFaders(void) { viewCall("sync faders", nullptr); }
void Timeline_FreeClipboardItems(void*) {}
void TrackHeader_RefreshRecordArmed(void* view) { viewCall("armed headers", view); }
void TrackHeader_UpdateInputMeters(void* view, IYQMixer*) { viewCall("input meters", view); }

// ---- mixer window ----
void MixerWindow_UpdateMeters(NANOTIME, NANOTIME) {}
// The index travels in the position field, so closing window 3 is recorded with a trailing 3.
void FxChainWindow_CloseAssignable(LONG index) { viewCall("close fx window", nullptr, index); }
void FxChainWindow_RecordUndo(void) { viewCall("record fx undo", nullptr); }

// ---- video ----
HRESULT VideoEvent_OpenStream(YQTRACKEVENT* event)
{
    // Just a non-null mark that the stream is open; there is no object behind it to use or close.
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

// ---- video effect keyframes ----
// An effect's keyframes are a sorted list of times beginning with one at 0;
// every call is noted.
namespace {
// The effect pointer serves only as a key and is never dereferenced, so any number can stand for
// an effect.
std::vector<NANOTIME>& keyframesOf(void* effect)
{
    std::vector<NANOTIME>& k = shell().keyframes[effect];
    if (k.empty())
        k.push_back(0);
    return k;
}
void keyframeCall(const char* op, void* effect, NANOTIME time, LONG index)
{
    shell().keyframeCalls.push_back({op, effect, time, index});
}
}  // namespace

// Returns the index of the first keyframe not earlier than time. With 0, 10, 20 a time of 15 gives
// index 2 and is inserted there, while 10 gives index 1 and adds no duplicate. With findOnly the
// same index comes back but the list stays as it was, so the result alone doesn't tell whether the
// time exists.
LONG VideoFx_InsertKeyframe(NANOTIME time, void* effect, tENVELOPESET*, BOOL, BOOL, BOOL, BOOL findOnly)
{
    std::vector<NANOTIME>& k = keyframesOf(effect);
    size_t i = 0;
    while (i < k.size() && k[i] < time)
        ++i;
    if (!findOnly && (i == k.size() || k[i] != time))
        k.insert(k.begin() + (ptrdiff_t)i, time);
    keyframeCall("insert", effect, time, (LONG)i);
    return (LONG)i;
}

void VideoFx_DeleteKeyframe(NANOTIME time, void* effect, tENVELOPESET*, BOOL, BOOL, BOOL)
{
    std::vector<NANOTIME>& k = keyframesOf(effect);
    LONG index = -1;
    // Starts at 1 so that the first keyframe can't be deleted; a time that isn't found is noted
    // with index -1.
    for (size_t i = 1; i < k.size(); ++i)
        if (k[i] == time) {
            index = (LONG)i;
            k.erase(k.begin() + (ptrdiff_t)i);
            break;
        }
    keyframeCall("delete", effect, time, index);
}

void VideoFx_KeyframeChanged(LONG index, void* effect, tENVELOPESET*, BOOL, BOOL)
{
    keyframeCall("changed", effect, -1, index);
}

LONG VideoFx_GetKeyframeCount(void* effect) { return (LONG)keyframesOf(effect).size(); }

// Replaces the time in place without reordering, and ignores an index out of range. The search in
// VideoFx_InsertKeyframe relies on ascending times, so the new time should stay between its
// neighbours.
void VideoFx_SetKeyframeTime(void* effect, LONG index, NANOTIME time)
{
    std::vector<NANOTIME>& k = keyframesOf(effect);
    if (index >= 0 && (size_t)index < k.size())
        k[(size_t)index] = time;
}

// ---- video effects and pan/crop records ----
// A video effect of the tests' lists is a pointer-sized number; its stream
// form is a length word (12) and the number.
HRESULT VideoFx_Persist(void* effect, IStream* stream, BOOL)
{
    // Packed by hand because a struct of a 4-byte and an 8-byte member would normally be padded to
    // 16 bytes. The length counts its own four bytes: 4 + 8 = 12.
    BYTE bytes[12];
    const DWORD length = 12;
    const ULONGLONG id = (ULONGLONG)(ULONG_PTR)effect;
    memcpy(bytes, &length, 4);
    memcpy(bytes + 4, &id, 8);
    ULONG put = 0;
    HRESULT hr = stream->Write(bytes, 12, &put);
    // A stream may report success after writing fewer bytes, so the count is checked as well.
    return FAILED(hr) ? hr : (put == 12 ? S_OK : (HRESULT)0x8004E009L);
}

HRESULT VideoFx_Create(IStream* stream, BOOL, HYQLIST* list)
{
    BYTE bytes[12];
    ULONG got = 0;
    HRESULT hr = stream->Read(bytes, 12, &got);
    if (FAILED(hr))
        return hr;
    DWORD length = 0;
    memcpy(&length, bytes, 4);
    if (got != 12 || length != 12)
        return (HRESULT)0x8004E008L;
    // A list is made only when the caller has none, so repeated calls gather their effects in one
    // list. The caller must therefore set *list to null before the first call.
    if (!*list && FAILED(YqList_CreateExZ(list, sizeof(void*), 0, 4, 0, nullptr, nullptr, nullptr)))
        return E_OUTOFMEMORY;
    ULONGLONG id = 0;
    memcpy(&id, bytes + 4, 8);
    void* effect = (void*)(ULONG_PTR)id;
    return YqList_InsertList(*list, -1, &effect, 1);
}

HRESULT VideoFx_RestoreKeyframeLane(tENVELOPESET*, void* effect, void* owner, int laneKind, NANOTIME laneLength)
{
    shell().keyframeLanes.push_back({owner, (ULONGLONG)(ULONG_PTR)effect, laneKind, laneLength});
    return S_OK;
}

HRESULT VideoMotion_Write(YQPANCROP* block, IStream* stream, BOOL)
{
    ULONG put = 0;
    HRESULT hr = stream->Write(block, sizeof(*block), &put);
    return FAILED(hr) ? hr : (put == sizeof(*block) ? S_OK : (HRESULT)0x8004E009L);
}

HRESULT VideoMotion_Read(IStream* stream, BOOL, YQPANCROP* block, void*)
{
    // Read into a local first, so a short or wrongly tagged record leaves the caller's block
    // untouched.
    YQPANCROP in{};
    ULONG got = 0;
    HRESULT hr = stream->Read(&in, sizeof(in), &got);
    if (FAILED(hr))
        return hr;
    if (got != sizeof(in) || in.dwTag != YQTAG_PANCROP)
        return (HRESULT)0x8004E008L;
    *block = in;
    return S_OK;
}

// The tests mark a block with keyframes by a non-zero first data byte.
BOOL VideoMotion_HasKeyframes(const YQPANCROP* block) { return block->abData[0] != 0; }
