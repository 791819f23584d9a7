// rendervideostream.cpp - the stream through which the file library pulls
// the frames of a render's video stream: each Read renders the next frame
// of the project's video in the stream's format, Seek moves by whole
// frames.  Read runs on the render job's thread (the file library's
// writer); the frames come from the video side through its table of
// services (talun/viewservices.h), which takes the document lock shared.
#include <stdlib.h>
#include <string.h>
#include <new>
#include "common/streamadapter.h"
#include "talun/project.h"
#include "talun/render.h"
#include "talun/viewservices.h"
#include "talunk.h"

namespace {

// Positions are kept in whole frames: current_ runs from 0 to frames_, and first_ is added only
// when a frame is rendered. Bytes appear only at the edge, where Seek converts them with the image
// size.
class RenderVideoStream final : public talun::StreamAdapter {
public:
    RenderVideoStream() : talun::StreamAdapter(1) {}

    // Must succeed before Read or Seek, which both lock format_. If one allocation fails, the
    // other is left for the destructor.
    HRESULT init(YQPROJECT* doc, LONG track, const BITMAPINFOHEADER* header, const YQVIDEOEXTENSION* format,
                 LONGLONG first, LONGLONG frames)
    {
        const DWORD masks = header->biCompression == BI_BITFIELDS ? 12 : 0;
        DWORD colours = header->biClrUsed;
        if (!colours && header->biBitCount <= 8)
            colours = 1u << header->biBitCount;
        // The colour table and masks follow the header in memory, so the caller's block must be
        // readable for this whole size. An 8-bit header of 40 bytes with biClrUsed 0 gives 40 +
        // 256 * 4 = 1064.
        const SIZE_T headerBytes = header->biSize + masks + colours * sizeof(RGBQUAD);
        format_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, headerBytes);
        vex_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(YQVIDEOEXTENSION));
        if (!format_ || !vex_)
            return E_OUTOFMEMORY;
        memcpy(GlobalLock(format_), header, headerBytes);
        GlobalUnlock(format_);
        memcpy(GlobalLock(vex_), format, sizeof(YQVIDEOEXTENSION));
        GlobalUnlock(vex_);
        doc_ = doc;
        track_ = track;
        first_ = first;
        frames_ = frames;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override
    {
        if (read)
            *read = 0;
        // The end is reported as S_OK with nothing read, not as an error.
        if (current_ >= frames_)
            return S_OK;
        if (!buffer)
            return E_POINTER;
        const BITMAPINFOHEADER* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(format_));
        const YQVIDEOEXTENSION* vex = static_cast<const YQVIDEOEXTENSION*>(GlobalLock(vex_));
        const DWORD image = imageBytes(header);
        // A buffer shorter than a frame gets the frame's first bytes.
        void* target = buffer;
        void* scratch = nullptr;
        // The renderer writes a whole image, so a short buffer needs a scratch one. With size 1000
        // and an image of 4000, 1000 bytes are copied and the next Read starts at the next frame.
        if (size < image) {
            scratch = malloc(image);
            target = scratch;
        }
        HRESULT hr = target ? VideoRender_StreamFrame(doc_, track_, first_ + current_, vex->dFPS, header, target)
                            : E_OUTOFMEMORY;
        // A frame that fails to render becomes the project's background colour, and the failure is
        // not returned, so one bad frame does not end the render.
        if (FAILED(hr) && target) {
            YQRGBAFLOAT background{0, 0, 0, 1};
            Project_GetVideoColor(doc_, 1, &background);
            YqDibFillRect(header, target, nullptr, nullptr, &background, 3);
        }
        if (scratch) {
            memcpy(buffer, scratch, size);
            free(scratch);
        }
        GlobalUnlock(vex_);
        GlobalUnlock(format_);
        // Advances after a failed frame too, so the later frames keep their places.
        ++current_;
        if (read)
            *read = size;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER offset, DWORD origin, ULARGE_INTEGER* position) override
    {
        const BITMAPINFOHEADER* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(format_));
        const LONGLONG frame = imageBytes(header);
        GlobalUnlock(format_);
        if (frame <= 0)
            return E_UNEXPECTED;
        // Division drops any part of a frame: with 4000-byte images an offset of 10000 gives step
        // 2, and the position reported is 8000.
        const LONGLONG step = offset.QuadPart / frame;
        switch (origin) {
        case STREAM_SEEK_SET: current_ = step; break;
        case STREAM_SEEK_CUR: current_ += step; break;
        case STREAM_SEEK_END: current_ = frames_ + step; break;
        default: return STG_E_INVALIDFUNCTION;
        }
        // Only the lower end is clamped. A place at or past frames_ is kept, and Read returns no
        // bytes there.
        if (current_ < 0)
            current_ = 0;
        if (position)
            position->QuadPart = (ULONGLONG)(current_ * frame);
        return S_OK;
    }

private:
    ~RenderVideoStream() override
    {
        if (format_)
            GlobalFree(format_);
        if (vex_)
            GlobalFree(vex_);
    }

    static DWORD imageBytes(const BITMAPINFOHEADER* h)
    {
        if (h->biSizeImage)
            return h->biSizeImage;
        // A negative height marks a top-down image; only its size matters here.
        const LONG height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
        // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32 * 4
        // = 16 bytes.
        return (DWORD)((((LONGLONG)h->biWidth * h->biBitCount + 31) / 32) * 4 * height);
    }

    HGLOBAL format_ = nullptr;
    HGLOBAL vex_ = nullptr;
    // Borrowed: the stream neither references nor frees the project.
    YQPROJECT* doc_ = nullptr;
    LONG track_ = 0;
    LONGLONG first_ = 0, frames_ = 0, current_ = 0;
};

}  // namespace

HRESULT RenderVideoStream_Create(IStream** out, YQPROJECT* doc, LONG track, const BITMAPINFOHEADER* header,
                                 const YQVIDEOEXTENSION* format, LONGLONG first, LONGLONG frames)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!doc || !header || !format || format->dFPS <= 0)
        return E_INVALIDARG;
    RenderVideoStream* s = new (std::nothrow) RenderVideoStream();
    if (!s)
        return E_OUTOFMEMORY;
    const HRESULT hr = s->init(doc, track, header, format, first, frames);
    if (FAILED(hr)) {
        // The destructor frees whatever init had allocated.
        s->Release();
        return hr;
    }
    *out = s;
    return S_OK;
}
