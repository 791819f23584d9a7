// videoservices.cpp - the entry points of video preview and motion
// editing, and what they answer while the program has no video subsystem:
// there are no video devices and no preview window, video streams of
// events are not opened, and a document's pan/crop records and video
// effects stay empty.  Stored video data that cannot be kept without it
// (pan/crop keyframes, video effects) is refused with a detail line, so
// that a project holding it never loads as if it were complete.
#include <string.h>
#include "talunk.h"
#include "yqfileio.h"
#include "viewslots.h"

namespace talun::views {
std::atomic<const VIDEOSERVICES*> video{nullptr};
}  // namespace talun::views

using talun::views::pick;

namespace {

// Detail lines of the refusals (videotexts.rc).
constexpr UINT kIdsVideoMotion = 29001;
constexpr UINT kIdsVideoEffects = 29002;
constexpr UINT kIdsVideoStream = 29003;

// The stream form of a pan/crop record that holds nothing: a 144-byte
// header that is zero but for its size field, and a keyframe count of 0.
constexpr DWORD kMotionHeaderSize = 144;

HRESULT refuse(UINT textId, LPCSTR argument = nullptr)
{
    const HRESULT hr = YQ_E_UNSUPPORTED;
    char format[256] = "";
    if (YqLoadString(App_GetLanguage(), textId, format, sizeof(format)) > 0)
        YqErrorHandler_DetailsAddString(hr, format, argument ? argument : "");
    return hr;
}

bool isEmpty(const YQPANCROP* block)
{
    for (BYTE b : block->abData)
        if (b)
            return false;
    return true;
}

HRESULT readExactly(IStream* stream, void* out, ULONG size)
{
    ULONG got = 0;
    const HRESULT hr = stream->Read(out, size, &got);
    if (FAILED(hr))
        return hr;
    return got == size ? S_OK : YQ_E_READ;
}

HRESULT writeExactly(IStream* stream, const void* data, ULONG size)
{
    ULONG put = 0;
    const HRESULT hr = stream->Write(data, size, &put);
    if (FAILED(hr))
        return hr;
    return put == size ? S_OK : YQ_E_WRITE;
}

// ---- no video subsystem ----
HRESULT noOpenStream(YQTRACKEVENT* event)
{
    LPCSTR path = nullptr;
    if (event && event->pActiveTake && event->pActiveTake->pMedia)
        path = event->pActiveTake->pMedia->szFilePath;
    return refuse(kIdsVideoStream, path);
}

void noCloseStream(YQTRACKEVENT* event)
{
    if (event)
        event->hVideoStream = nullptr;
}

// Nothing fills a record without the video subsystem, so an empty one is
// all a document holds.
BOOL noMotionHasKeyframes(const YQPANCROP* block) { return block && !isEmpty(block); }

void noMotionFreeData(YQPANCROP* block, DWORD)
{
    if (block)
        memset(block, 0, sizeof(*block));
}

HRESULT noMotionWrite(YQPANCROP* block, IStream* stream, BOOL)
{
    if (!block || !stream)
        return E_POINTER;
    if (!isEmpty(block))
        return refuse(kIdsVideoMotion);
    BYTE empty[kMotionHeaderSize + 4] = {};
    memcpy(empty, &kMotionHeaderSize, sizeof(kMotionHeaderSize));
    return writeExactly(stream, empty, sizeof(empty));
}

// An empty record reads back as one; keyframes or a set-up record are
// refused, never dropped.
HRESULT noMotionRead(IStream* stream, BOOL, YQPANCROP* block, void*)
{
    if (!block || !stream)
        return E_POINTER;
    BYTE header[kMotionHeaderSize];
    HRESULT hr = readExactly(stream, header, sizeof(header));
    if (FAILED(hr))
        return hr;
    LONG keyframes = 0;
    hr = readExactly(stream, &keyframes, sizeof(keyframes));
    if (FAILED(hr))
        return hr;
    // Bytes 0-3 (the size) and 36-39 carry nothing of the record.
    for (DWORD i = 4; i < kMotionHeaderSize; ++i)
        if (header[i] && (i < 36 || i > 39))
            return refuse(kIdsVideoMotion);
    if (keyframes != 0)
        return refuse(kIdsVideoMotion);
    memset(block, 0, sizeof(*block));
    block->dwTag = YQTAG_PANCROP;
    return S_OK;
}

// A video event's body without pictures: a plain dark bar.
void noThumbDraw(HDC dc, const RECT*, YQTRACKEVENT*, const RECT* visible, LONG, LONG, double, HWND, NANOTIME)
{
    if (!dc || !visible)
        return;
    RECT r = *visible;
    InflateRect(&r, 0, -5);
    HBRUSH brush = CreateSolidBrush(RGB(64, 64, 64));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// No list ever receives an effect, so destroying one frees the list alone.
void noFxDestroyList(HYQLIST list)
{
    if (list)
        YqList_Destroy(list);
}

const VIDEOSERVICES kNoVideo = {
    .EventOpenStream = noOpenStream,
    .EventCloseStream = noCloseStream,
    .DevicesEnumerate = []() -> HRESULT { return S_OK; },
    .DevicesFree = [] {},
    .DevicesGetCount = [](int) -> LONG { return 0; },
    .PreviewAttachProject = [](YQPROJECT*) {},
    .PreviewInvalidate = [](int, DWORD) {},
    .PreviewGetFrameFormat = [](YQPROJECT*, LONG, LONG*, YQVIDEOEXTENSION*, SIZE*, DWORD) -> double { return 0.0; },
    .MotionWrite = noMotionWrite,
    .MotionRead = noMotionRead,
    .MotionHasKeyframes = noMotionHasKeyframes,
    .MotionFreeData = noMotionFreeData,
    .FxDestroyList = noFxDestroyList,
    .FxPersist = [](void*, IStream*, BOOL) -> HRESULT { return refuse(kIdsVideoEffects); },
    .FxCreate = [](IStream*, BOOL, HYQLIST*) -> HRESULT { return refuse(kIdsVideoEffects); },
    .FxRestoreKeyframeLane = [](tENVELOPESET*, void*, void*, int, NANOTIME) -> HRESULT {
        return refuse(kIdsVideoEffects);
    },
    // No effect exists to hold keyframes: an effect-parameter envelope has
    // no keyframe to insert, delete or follow.
    .FxInsertKeyframe = [](NANOTIME, void*, tENVELOPESET*, BOOL, BOOL, BOOL, BOOL) -> LONG {
        return refuse(kIdsVideoEffects);
    },
    .FxDeleteKeyframe = [](NANOTIME, void*, tENVELOPESET*, BOOL, BOOL, BOOL) {},
    .FxKeyframeChanged = [](LONG, void*, tENVELOPESET*, BOOL, BOOL) {},
    .FxGetKeyframeCount = [](void*) -> LONG { return 0; },
    .FxSetKeyframeTime = [](void*, LONG, NANOTIME) {},
    .RenderStreamFrame = [](YQPROJECT*, LONG, LONGLONG, double, const BITMAPINFOHEADER*, void*) -> HRESULT {
        return E_NOTIMPL;
    },
    .ThumbDrawEvent = noThumbDraw,
    .RampDraw = [](HDC, const RECT*, double, double, int, const void*) {},
    .RampDrawHandle = [](HDC, int, int, int, int, BOOL) {},
    .MotionOpenWindow = [](LONG, void*) -> int { return 0; },
    .RulerPaneClass = []() -> const tTVPANECLASS* { return nullptr; },
    .FxOpenChainWindow = [](LONG, void*, LONG) -> int { return 0; },
    .RulerSetTrack = [](HTRACKVIEW, tTVPANE*, YQTRACK*) {},
    .PreviewSetPalette = [] {},
    .PreviewGetPalette = []() -> HPALETTE { return nullptr; },
    .FxDeleteEventEffects = [](YQTRACKEVENT*) -> HRESULT { return S_FALSE; },
    .FxAppendEffectsToMenu = [](HMENU, HYQLIST, UINT, UINT) {},
    .PreviewAdoptEventFormat = [](YQPROJECT*, YQTRACKEVENT*) {},
    // No chain takes a video plug-in.
    .FxAddTrackEffects = [](YQTRACK*, HYQLIST, NANOTIME, BOOL) -> HRESULT { return E_NOTIMPL; },
    .FxAddEventEffects = [](YQTRACKEVENT*, HYQLIST, NANOTIME, BOOL) -> HRESULT { return E_NOTIMPL; },
    .FxAddEffectsToEventList = [](HYQLIST, NANOTIME, BOOL) -> HRESULT { return E_NOTIMPL; },
};

template <class Fn> Fn videoFn(Fn VIDEOSERVICES::*member) { return pick(talun::views::video, kNoVideo, member); }

}  // namespace

HRESULT VideoEvent_OpenStream(YQTRACKEVENT* event) { return videoFn(&VIDEOSERVICES::EventOpenStream)(event); }
void VideoEvent_CloseStream(YQTRACKEVENT* event) { videoFn(&VIDEOSERVICES::EventCloseStream)(event); }
HRESULT VideoDevices_Enumerate(void) { return videoFn(&VIDEOSERVICES::DevicesEnumerate)(); }
void VideoDevices_Free(void) { videoFn(&VIDEOSERVICES::DevicesFree)(); }
LONG VideoDevices_GetCount(int kind) { return videoFn(&VIDEOSERVICES::DevicesGetCount)(kind); }
void VideoPreview_AttachProject(YQPROJECT* project) { videoFn(&VIDEOSERVICES::PreviewAttachProject)(project); }
void VideoPreview_AdoptEventFormat(YQPROJECT* project, YQTRACKEVENT* event)
{
    videoFn(&VIDEOSERVICES::PreviewAdoptEventFormat)(project, event);
}
void VideoPreview_Invalidate(int area, DWORD flags) { videoFn(&VIDEOSERVICES::PreviewInvalidate)(area, flags); }
double VideoPreview_GetFrameFormat(YQPROJECT* doc, LONG index, LONG* ept, YQVIDEOEXTENSION* vex, SIZE* size,
                                   DWORD flags)
{
    return videoFn(&VIDEOSERVICES::PreviewGetFrameFormat)(doc, index, ept, vex, size, flags);
}
int VideoMotion_OpenWindowFor(LONG kind, void* owner)
{
    return videoFn(&VIDEOSERVICES::MotionOpenWindow)(kind, owner);
}
const tTVPANECLASS* VideoRuler_PaneClass(void) { return videoFn(&VIDEOSERVICES::RulerPaneClass)(); }
void VideoRuler_SetTrack(HTRACKVIEW view, tTVPANE* pane, YQTRACK* track)
{
    videoFn(&VIDEOSERVICES::RulerSetTrack)(view, pane, track);
}
int VideoFx_OpenChainWindowFor(LONG kind, void* object, LONG key)
{
    return videoFn(&VIDEOSERVICES::FxOpenChainWindow)(kind, object, key);
}
HRESULT VideoFx_DeleteEventEffects(YQTRACKEVENT* event)
{
    return videoFn(&VIDEOSERVICES::FxDeleteEventEffects)(event);
}
void VideoFx_AppendEffectsToMenuFor(HMENU menu, HYQLIST chain, UINT firstId, UINT lastId)
{
    videoFn(&VIDEOSERVICES::FxAppendEffectsToMenu)(menu, chain, firstId, lastId);
}
HRESULT VideoMotion_Write(YQPANCROP* block, IStream* stream, BOOL fDeep)
{
    return videoFn(&VIDEOSERVICES::MotionWrite)(block, stream, fDeep);
}
HRESULT VideoMotion_Read(IStream* stream, BOOL fDeep, YQPANCROP* block, void* owner)
{
    return videoFn(&VIDEOSERVICES::MotionRead)(stream, fDeep, block, owner);
}
BOOL VideoMotion_HasKeyframes(const YQPANCROP* block) { return videoFn(&VIDEOSERVICES::MotionHasKeyframes)(block); }
void VideoMotion_FreeData(YQPANCROP* block, DWORD flags) { videoFn(&VIDEOSERVICES::MotionFreeData)(block, flags); }
void VideoFx_DestroyList(HYQLIST list) { videoFn(&VIDEOSERVICES::FxDestroyList)(list); }
HRESULT VideoFx_AddTrackEffectsFor(YQTRACK* track, HYQLIST items, NANOTIME time, BOOL lock)
{
    return videoFn(&VIDEOSERVICES::FxAddTrackEffects)(track, items, time, lock);
}
HRESULT VideoFx_AddEventEffectsFor(YQTRACKEVENT* event, HYQLIST items, NANOTIME time, BOOL lock)
{
    return videoFn(&VIDEOSERVICES::FxAddEventEffects)(event, items, time, lock);
}
HRESULT VideoFx_AddEffectsToEventListFor(HYQLIST items, NANOTIME time, BOOL lock)
{
    return videoFn(&VIDEOSERVICES::FxAddEffectsToEventList)(items, time, lock);
}
HRESULT VideoFx_Persist(void* effect, IStream* stream, BOOL fDeep)
{
    return videoFn(&VIDEOSERVICES::FxPersist)(effect, stream, fDeep);
}
HRESULT VideoFx_Create(IStream* stream, BOOL fDeep, HYQLIST* list)
{
    return videoFn(&VIDEOSERVICES::FxCreate)(stream, fDeep, list);
}
HRESULT VideoFx_RestoreKeyframeLane(tENVELOPESET* set, void* effect, void* owner, int laneKind, NANOTIME laneLength)
{
    return videoFn(&VIDEOSERVICES::FxRestoreKeyframeLane)(set, effect, owner, laneKind, laneLength);
}
LONG VideoFx_InsertKeyframe(NANOTIME time, void* effect, tENVELOPESET* set, BOOL addPoint, BOOL notify, BOOL redraw,
                            BOOL findOnly)
{
    return videoFn(&VIDEOSERVICES::FxInsertKeyframe)(time, effect, set, addPoint, notify, redraw, findOnly);
}
void VideoFx_DeleteKeyframe(NANOTIME time, void* effect, tENVELOPESET* set, BOOL removeLane, BOOL notify, BOOL redraw)
{
    videoFn(&VIDEOSERVICES::FxDeleteKeyframe)(time, effect, set, removeLane, notify, redraw);
}
void VideoFx_KeyframeChanged(LONG index, void* effect, tENVELOPESET* set, BOOL notify, BOOL redraw)
{
    videoFn(&VIDEOSERVICES::FxKeyframeChanged)(index, effect, set, notify, redraw);
}
LONG VideoFx_GetKeyframeCount(void* effect) { return videoFn(&VIDEOSERVICES::FxGetKeyframeCount)(effect); }
void VideoFx_SetKeyframeTime(void* effect, LONG index, NANOTIME time)
{
    videoFn(&VIDEOSERVICES::FxSetKeyframeTime)(effect, index, time);
}
HRESULT VideoRender_StreamFrame(YQPROJECT* doc, LONG track, LONGLONG frame, double rate,
                                const BITMAPINFOHEADER* format, void* bits)
{
    return videoFn(&VIDEOSERVICES::RenderStreamFrame)(doc, track, frame, rate, format, bits);
}
void VideoThumb_DrawEvent(HDC dc, const RECT* clip, YQTRACKEVENT* event, const RECT* visible, LONG startX, LONG endX,
                          double timePerPixel, HWND notify, NANOTIME cursorTime)
{
    videoFn(&VIDEOSERVICES::ThumbDrawEvent)(dc, clip, event, visible, startX, endX, timePerPixel, notify,
                                            cursorTime);
}
void VideoRamp_Draw(HDC dc, const RECT* dest, double start, double end, int shape, const void* selector)
{
    videoFn(&VIDEOSERVICES::RampDraw)(dc, dest, start, end, shape, selector);
}
void VideoRamp_DrawHandle(HDC dc, int x, int y, int width, int height, BOOL dark)
{
    videoFn(&VIDEOSERVICES::RampDrawHandle)(dc, x, y, width, height, dark);
}
void VideoPreview_SetPalette(void) { videoFn(&VIDEOSERVICES::PreviewSetPalette)(); }
HPALETTE VideoPreview_GetPalette(void) { return videoFn(&VIDEOSERVICES::PreviewGetPalette)(); }
