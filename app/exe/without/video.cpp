// video.cpp - the program without video preview and motion editing: there
// are no video devices and no preview window, video streams of events are
// not opened, and a document's pan/crop records and video effects stay
// empty.  Stored video data that this program cannot keep (pan/crop
// keyframes, video effects) is refused with a detail line, so that a
// project holding it never loads as if it were complete.
#include <string.h>
#include "talunk.h"
#include "yqfileio.h"
#include "talun/video.h"
#include "talun/project.h"
#include "talun/shell.h"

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

}  // namespace

// ---- video devices and the preview window ----
HRESULT VideoDevices_Enumerate(void) { return S_OK; }
void VideoDevices_Free(void) {}
LONG VideoDevices_GetCount(int) { return 0; }
void VideoPreview_AttachProject(YQPROJECT*) {}
void VideoPreview_Invalidate(int, DWORD) {}

// The project's own video format; the preview size is the frame size over
// the preview factors, at least 4 pixels each way.
double VideoPreview_GetFrameFormat(YQPROJECT* doc, LONG, LONG* ept, YQVIDEOEXTENSION* vex, SIZE* size, DWORD)
{
    SIZE frame{};
    Project_GetVideoFormat(doc, ept, vex, &frame);
    if (size) {
        const LONG fx = doc && doc->Video.cxPreviewFactor > 0 ? doc->Video.cxPreviewFactor : 1;
        const LONG fy = doc && doc->Video.cyPreviewFactor > 0 ? doc->Video.cyPreviewFactor : 1;
        size->cx = frame.cx / fx > 4 ? frame.cx / fx : 4;
        size->cy = frame.cy / fy > 4 ? frame.cy / fy : 4;
    }
    return Project_GetFrameRate(doc);
}

// ---- video streams of events ----
HRESULT VideoEvent_OpenStream(YQTRACKEVENT* event)
{
    LPCSTR path = nullptr;
    if (event && event->pActiveTake && event->pActiveTake->pMedia)
        path = event->pActiveTake->pMedia->szFilePath;
    return refuse(kIdsVideoStream, path);
}

void VideoEvent_CloseStream(YQTRACKEVENT* event)
{
    if (event)
        event->hVideoStream = nullptr;
}

// ---- pan/crop records ----
// Nothing in this program fills a record, so an empty one is all it holds.
BOOL VideoMotion_HasKeyframes(const YQPANCROP* block) { return block && !isEmpty(block); }

void VideoMotion_FreeData(YQPANCROP* block, DWORD)
{
    if (block)
        memset(block, 0, sizeof(*block));
}

HRESULT VideoMotion_Write(YQPANCROP* block, IStream* stream, BOOL)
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
HRESULT VideoMotion_Read(IStream* stream, BOOL, YQPANCROP* block, void*)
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
    return S_OK;
}

// ---- video effects ----
// No list ever receives an effect, so destroying one frees the list alone.
void VideoFx_DestroyList(HYQLIST list)
{
    if (list)
        YqList_Destroy(list);
}

HRESULT VideoFx_Persist(void*, IStream*, BOOL) { return refuse(kIdsVideoEffects); }
HRESULT VideoFx_Create(IStream*, BOOL, HYQLIST*) { return refuse(kIdsVideoEffects); }
HRESULT VideoFx_RestoreKeyframeLane(tENVELOPESET*, void*, void*, int, NANOTIME) { return refuse(kIdsVideoEffects); }

// No effect exists to hold keyframes: an effect-parameter envelope has no
// keyframe to insert, delete or follow.
LONG VideoFx_InsertKeyframe(NANOTIME, void*, tENVELOPESET*, BOOL, BOOL, BOOL, BOOL)
{
    return refuse(kIdsVideoEffects);
}
void VideoFx_DeleteKeyframe(NANOTIME, void*, tENVELOPESET*, BOOL, BOOL, BOOL) {}
void VideoFx_KeyframeChanged(LONG, void*, tENVELOPESET*, BOOL, BOOL) {}
LONG VideoFx_GetKeyframeCount(void*) { return 0; }
void VideoFx_SetKeyframeTime(void*, LONG, NANOTIME) {}
