// videoservices.cpp - the entry points of video preview and motion
// editing, and what they answer while the program has no video subsystem
// (rows of TALUN_VIDEO_SERVICES in talun/viewservices.h, their helpers here):
// there are no video devices and no preview window, video streams of
// events are not opened, and a document's pan/crop records and video
// effects stay empty.  Stored video data that cannot be kept without it
// (pan/crop keyframes, video effects) is refused with a detail line, so
// that a project holding it never loads as if it were complete.
#include <string.h>
#include "talunk.h"
#include "yqfileio.h"
#include "viewslots.h"

namespace viewservices {
std::atomic<const VIDEOSERVICES*> video{nullptr};
}  // namespace viewservices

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

bool isEmptyMotion(const YQPANCROP* block)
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

HRESULT noMotionWrite(YQPANCROP* block, IStream* stream)
{
    if (!block || !stream)
        return E_POINTER;
    if (!isEmptyMotion(block))
        return refuse(kIdsVideoMotion);
    BYTE empty[kMotionHeaderSize + 4] = {};
    memcpy(empty, &kMotionHeaderSize, sizeof(kMotionHeaderSize));
    return writeExactly(stream, empty, sizeof(empty));
}

// An empty record reads back as one; keyframes or a set-up record are
// refused, never dropped.
HRESULT noMotionRead(IStream* stream, YQPANCROP* block)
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
void noThumbDraw(HDC dc, const RECT* visible)
{
    if (!dc || !visible)
        return;
    RECT r = *visible;
    InflateRect(&r, 0, -5);
    HBRUSH brush = CreateSolidBrush(RGB(64, 64, 64));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

}  // namespace

#define VIDEO_ENTRY(...) TALUN_SERVICE_ENTRY(viewservices::registered(viewservices::video), VIDEOSERVICES, __VA_ARGS__)
TALUN_VIDEO_SERVICES(VIDEO_ENTRY)
#undef VIDEO_ENTRY
