// videoownservices.cpp - the video side's table of services: the video
// streams of events, the engine's video output devices, pan/crop records
// and video effects as the document stores them.
#include <string.h>
#include <vector>
#include "talun/faderamps.h"
#include "talun/framecache.h"
#include "talun/fxchainpane.h"
#include "talun/framerender.h"
#include "talun/mediapool.h"
#include "talun/project.h"
#include "talun/videofx.h"
#include "talun/videomotion.h"
#include "talun/videosubsystem.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "talunk/video.h"
#include "videofxinternal.h"
#include "talun/motionwindow.h"
#include "videointernal.h"
#include "videothumbs.h"
#include "previewinternal.h"
#include "videorulerinternal.h"
#include "talun/engine.h"

namespace {

// The engine's video output and input devices, one reference each.
std::vector<IVideoOutputDevice*> g_outputs;
std::vector<IVideoInputDevice*> g_inputs;
// The two lists, as bits.
enum : int { kOutputList = 1, kInputList = 2 };
// The lists above that are current: made from the transport's classes, or
// taken down at shut-down.  A run without a window makes each when first
// asked for it.
int g_listed = 0;

HRESULT openStream(YQTRACKEVENT* event)
{
    if (!event)
        return E_INVALIDARG;
    if (event->hVideoStream || !event->pActiveTake)
        return S_OK;
    YQMEDIASTREAM* stream = Take_GetStream(event->pActiveTake, YQMT_VIDEO);
    if (!stream || stream->eType != YQMT_VIDEO)
        return S_FALSE;
    IUnknown* reader = MediaStream_GetVideoReader(stream);
    if (!reader)
        return YQ_E_NOREADER;
    event->hVideoStream = reinterpret_cast<HANDLE>(reader);
    return S_OK;
}

void closeStream(YQTRACKEVENT* event)
{
    if (!event)
        return;
    VideoThumbs_Forget(event);
    if (event->hVideoStream && event->pActiveTake) {
        YQMEDIASTREAM* stream = Take_GetStream(event->pActiveTake, YQMT_VIDEO);
        MediaStream_ReleaseVideoReader(stream, reinterpret_cast<IUnknown*>(event->hVideoStream));
    }
    event->hVideoStream = nullptr;
}

void freeDevices()
{
    for (IVideoOutputDevice* d : g_outputs)
        d->Release();
    g_outputs.clear();
    for (IVideoInputDevice* d : g_inputs)
        d->Release();
    g_inputs.clear();
    g_listed = kOutputList | kInputList;
}

// Appends every device the enumerator yields; one that cannot be kept is
// released and ends the list.
template <typename Enum, typename Device> void appendDevices(Enum* e, std::vector<Device*>& list)
{
    Device* d = nullptr;
    ULONG got = 0;
    while (e->Next(1, &d, &got) == S_OK && got == 1 && d) {
        try {
            list.push_back(d);
        } catch (...) {
            d->Release();
            break;
        }
        d = nullptr;
    }
}

// The devices are the transport's own, so that its runs start, cue and
// stop the outputs the preview draws through; without a transport (a
// program that only renders) the engine's classes are asked directly.
HRESULT listDevices(int which)
{
    if (IYQTransport* transport = Engine_GetTransport()) {
        // The transport hands out its classes' enumerators as they are.
        IUnknown* unknown = nullptr;
        if ((which & kInputList) && SUCCEEDED(transport->EnumVideoInputs(&unknown)) && unknown) {
            appendDevices(reinterpret_cast<IEnumVideoInputDevices*>(unknown), g_inputs);
            unknown->Release();
        }
        if (!(which & kOutputList))
            return S_OK;
        unknown = nullptr;
        const HRESULT hr = transport->EnumVideoOutputs(&unknown);
        if (FAILED(hr) || !unknown)
            return FAILED(hr) ? hr : S_OK;
        appendDevices(reinterpret_cast<IEnumVideoOutputDevices*>(unknown), g_outputs);
        unknown->Release();
        return S_OK;
    }
    IVideoClasses* classes = nullptr;
    HRESULT hr = VideoClasses_CreateInstance(nullptr, IID_IVideoClasses, reinterpret_cast<void**>(&classes), 0);
    if (FAILED(hr) || !classes)
        return FAILED(hr) ? hr : E_FAIL;
    IEnumVideoInputDevices* in = nullptr;
    if ((which & kInputList) && SUCCEEDED(classes->EnumInputDevices(&in)) && in) {
        appendDevices(in, g_inputs);
        in->Release();
    }
    IEnumVideoOutputDevices* e = nullptr;
    hr = (which & kOutputList) ? classes->EnumOutputDevices(&e) : S_OK;
    if (SUCCEEDED(hr) && e) {
        appendDevices(e, g_outputs);
        e->Release();
    }
    classes->Release();
    return SUCCEEDED(hr) ? S_OK : hr;
}

HRESULT enumerateDevices()
{
    freeDevices();
    return listDevices(kOutputList | kInputList);
}

// A run without a window lists the outputs and the inputs each when first
// asked for (a render to a file may ask for the outputs only): the
// capture devices' enumeration starts the system's device enumerator.
void listOnFirstAsk(int kind)
{
    const int list = kind == 0 ? kOutputList : kind == 1 ? kInputList : 0;
    if (list && !(g_listed & list) && (App_GetFlags() & APPF_NOWINDOW)) {
        g_listed |= list;
        listDevices(list);
    }
}

LONG deviceCount(int kind)
{
    listOnFirstAsk(kind);
    return kind == 0 ? (LONG)g_outputs.size() : kind == 1 ? (LONG)g_inputs.size() : 0;
}

HRESULT motionWrite(YQPANCROP* block, IStream* stream, BOOL)
{
    return VideoMotion_WriteRecord(VideoMotion_Of(block), stream);
}

HRESULT motionRead(IStream* stream, BOOL, YQPANCROP* block, void* owner)
{
    tVIDEOMOTION* m = VideoMotion_Of(block);
    const HRESULT hr = VideoMotion_ReadRecord(stream, m, owner);
    m->tag = YQTAG_PANCROP;
    return hr;
}

BOOL motionHasKeyframes(const YQPANCROP* block)
{
    const tVIDEOMOTION* m = reinterpret_cast<const tVIDEOMOTION*>(block);
    return block && ((m->flags & MOTION_VALID) || VideoMotion_KeyframeCount(m) > 0);
}

void motionFree(YQPANCROP* block, DWORD flags)
{
    if (!block)
        return;
    VideoMotion_Free(VideoMotion_Of(block), (flags & 1) != 0);
    block->dwTag = YQTAG_PANCROP;
}

// A frame of the project's video for a render to a file, in the file's
// format, placed as the preview places it.
HRESULT renderStreamFrame(YQPROJECT* doc, LONG, LONGLONG frame, double rate, const BITMAPINFOHEADER* format,
                          void* bits)
{
    if (!doc || !format || !bits || rate <= 0)
        return E_INVALIDARG;
    YQVIDEOEXTENSION out{};
    SIZE size{};
    Project_GetVideoFormat(doc, nullptr, &out, &size);
    out.dFPS = rate;
    YQRGBAFLOAT background{0, 0, 0, 1};
    Project_GetVideoColor(doc, 1, &background);
    BITMAPINFOHEADER* second = nullptr;
    const HRESULT hr =
        VideoRender_RenderOutputFrame(doc, &background, &out, FALSE, frame, format, bits, nullptr, &second, 3);
    if (second)
        YqDibFree(second, 0);
    return hr;
}


const VIDEOSERVICES kVideo = [] {
    VIDEOSERVICES v = {};
    v.EventOpenStream = openStream;
    v.EventCloseStream = closeStream;
    v.DevicesEnumerate = enumerateDevices;
    v.DevicesFree = freeDevices;
    v.DevicesGetCount = deviceCount;
    v.PreviewAttachProject = VideoPreviewPane_AttachProject;
    v.PreviewAdoptEventFormat = VideoPreviewPane_AdoptEventFormat;
    v.PreviewInvalidate = VideoPreviewPane_Invalidate;
    v.PreviewGetFrameFormat = VideoPreviewPane_GetFrameFormat;
    v.PreviewSetPalette = VideoPreviewPane_SetPalette;
    // The preview keeps no palette of its own: the program's is used.
    v.PreviewGetPalette = []() -> HPALETTE { return nullptr; };
    v.MotionWrite = motionWrite;
    v.MotionRead = motionRead;
    v.MotionHasKeyframes = motionHasKeyframes;
    v.MotionFreeData = motionFree;
    v.FxDestroyList = video::destroyChain;
    v.FxPersist = [](void* effect, IStream* stream, BOOL) -> HRESULT {
        return YqVideoFilterCache_Persist(static_cast<tYQVIDEOFILTERCACHE*>(effect), stream, 0);
    };
    v.FxCreate = [](IStream* stream, BOOL, HYQLIST* list) -> HRESULT {
        return YqVideoFilterCache_Create(stream, 0, list);
    };
    v.FxRestoreKeyframeLane = video::restoreKeyframeLane;
    v.FxInsertKeyframe = video::insertKeyframe;
    v.FxDeleteKeyframe = video::deleteKeyframe;
    v.FxKeyframeChanged = video::keyframeChanged;
    v.FxGetKeyframeCount = video::keyframeCount;
    v.FxSetKeyframeTime = video::setKeyframeTime;
    v.RenderStreamFrame = renderStreamFrame;
    v.ThumbDrawEvent = VideoThumbStrip_Draw;
    v.RampDraw = FadeRamps_Draw;
    v.RampDrawHandle = Gdi_DrawHandleEllipse;
    v.RulerPaneClass = VideoRuler_Lane;
    v.RulerSetTrack = VideoRuler_BindTrack;
    v.FxDeleteEventEffects = video::deleteEventEffects;
    v.FxAppendEffectsToMenu = VideoFx_AppendEffectsToMenu;
    v.FxAddTrackEffects = VideoFx_AddTrackEffects;
    v.FxAddEventEffects = VideoFx_AddEventEffects;
    v.FxAddEffectsToEventList = VideoFx_AddEffectsToEventList;
    v.MotionOpenWindow = [](LONG kind, void* owner) -> int {
        const tKEYFRAMETARGET target{kind, owner, 0, 401};
        return VideoMotion_OpenWindow(&target);
    };
    v.FxOpenChainWindow = [](LONG kind, void* object, LONG key) -> int {
        const tKEYFRAMETARGET target{kind, object, key, 400};
        return VideoFxPane_Open(&target);
    };
    return v;
}();

}  // namespace

IVideoOutputDevice* VideoDevices_GetOutput(LONG index)
{
    listOnFirstAsk(0);
    return index >= 0 && index < (LONG)g_outputs.size() ? g_outputs[(size_t)index] : nullptr;
}

IVideoInputDevice* VideoDevices_GetInput(LONG index)
{
    listOnFirstAsk(1);
    return index >= 0 && index < (LONG)g_inputs.size() ? g_inputs[(size_t)index] : nullptr;
}

HRESULT VideoDevices_GetName(LONG index, int kind, char* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return E_INVALIDARG;
    buffer[0] = 0;
    WCHAR wide[257] = {};
    HRESULT hr = E_FAIL;
    if (kind == 0) {
        if (IVideoOutputDevice* d = VideoDevices_GetOutput(index))
            hr = d->GetName(wide, 256);
    } else if (kind == 1) {
        if (IVideoInputDevice* d = VideoDevices_GetInput(index))
            hr = d->GetName(wide, 256);
    }
    if (FAILED(hr))
        return hr;
    wide[256] = 0;
    // At most min(size, 256) - 1 characters, always terminated.
    const int room = (int)(size < 256 ? size : 256);
    char narrow[512] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, (int)sizeof(narrow) - 1, nullptr, nullptr);
    const size_t n = strnlen(narrow, (size_t)room - 1);
    memcpy(buffer, narrow, n);
    buffer[n] = 0;
    return hr;
}

void VideoMotion_Changed(YQPROJECT* doc)
{
    if (!doc)
        return;
    Project_AddRefresh(doc, YQPR_VIDEOFX);
    doc->Undo.fForceModified = TRUE;
}

void Video_RegisterOwnServices(void) { Video_RegisterServices(&kVideo); }

const VIDEOSERVICES* Video_GetOwnServices(void) { return &kVideo; }

HRESULT Video_Start(void)
{
    Video_RegisterOwnServices();
    // The engine's video outputs are listed when a preview asks for them
    // (VideoDevices_Enumerate); a render to a file needs none.
    return FrameCacheThread_Start();
}

void Video_Stop(void)
{
    VideoThumbs_ForgetAll();
    FrameCacheThread_Stop();
    freeDevices();
}
