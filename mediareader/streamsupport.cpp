// streamsupport.cpp - global blocks, format sizes, pin helpers, format
// capture and the attaching of the reader's renderer and push source.
#include "darvixstate.h"

#include <uuids.h>
#include <dvdmedia.h>

#include "minirenderer.h"
#ifndef DARVIX_PRAVEX
#include "pushsource.h"
#endif

namespace darvix {

// Serves the other parts of the reader with small helpers and with the steps that join a
// DARVIX_INFO record to a filter graph. Formats travel one way: captureFormat reads a pin's media
// type, storeMediaType copies it into blocks from allocBlock held by the record, and freeFormats
// gives them back. connectRenderer and connectPushSource pass those stored formats to a new
// filter, connect it to the record's stream pin and capture again what the two pins agreed on.
// cleanUpStream undoes the attachment. Pins handed out by the lookup helpers carry a reference
// that the caller releases.
const CLSID CLSID_YqMiniRenderer = {0x077C5C40, 0x6A21, 0x11D0, {0x9D, 0xD3, 0x00, 0xAA, 0x00, 0x6B, 0xA2, 0xBA}};
const CLSID CLSID_YqMiniAudioSource = {0x08F45740, 0x6A16, 0x11D0, {0x9D, 0xD3, 0x00, 0xAA, 0x00, 0x6B, 0xA2, 0xBA}};

// The block is movable global memory that stays locked for its whole life, so the pointer is
// usable until freeBlock. A size of 0 is raised to 1, because a movable allocation of 0 bytes
// yields a handle that cannot be locked.
void* allocBlock(SIZE_T size)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size ? size : 1);
    if (!h)
        return nullptr;
    void* p = GlobalLock(h);
    if (!p)
        GlobalFree(h);
    return p;
}

// Finds the handle again from the pointer, so callers keep just the pointer. It must be one that
// allocBlock returned; null is ignored.
void freeBlock(void* block)
{
    if (!block)
        return;
    HGLOBAL h = GlobalHandle(block);
    if (h) {
        GlobalUnlock(h);
        GlobalFree(h);
    }
}

void* copyBlock(const void* source, SIZE_T size)
{
    // With a null source the result is a zero-filled block of the asked size.
    void* p = allocBlock(size);
    if (p && source)
        memcpy(p, source, size);
    return p;
}

// Counts the bytes that are meaningful. PCM and float stop at 16, before cbSize, since a plain PCM
// block may end there. Other tags add their extra bytes: cbSize 12 gives 30.
DWORD waveFormatSize(const WAVEFORMATEX* wfx)
{
    if (wfx->wFormatTag == WAVE_FORMAT_PCM || wfx->wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
        return 16;
    return 18u + wfx->cbSize;
}

DWORD videoHeaderSize(const BITMAPINFOHEADER* bih)
{
    // A biSize outside 40 to 1023 is not believed and counts as 40, which bounds the result for a
    // damaged header.
    DWORD size = bih->biSize >= sizeof(BITMAPINFOHEADER) && bih->biSize < 1024 ? bih->biSize : sizeof(BITMAPINFOHEADER);
    // Three DWORD colour masks follow the header in this case, hence 12 bytes.
    if (bih->biCompression == BI_BITFIELDS)
        return size + 12;
    DWORD colours = bih->biClrUsed;
    // A count of 0 means the full palette for depths up to 8 bits. An 8-bit header with biClrUsed
    // 0 has 256 colours and needs 40 + 1024 = 1064 bytes; a 24-bit one with 0 needs 40.
    if (!colours && bih->biBitCount <= 8)
        colours = 1u << bih->biBitCount;
    if (colours > 256)
        colours = 256;
    return size + 4 * colours;
}

DWORD videoImageSize(const BITMAPINFOHEADER* bih)
{
    // Negative heights mark top-down pictures; the size needs the magnitude.
    const LONG height = bih->biHeight < 0 ? -bih->biHeight : bih->biHeight;
    // Rows are padded to whole DWORDs. 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4
    // gives 16 bytes.
    const DWORD rows = (DWORD)(((LONGLONG)bih->biWidth * bih->biBitCount + 31) / 32 * 4);
    const DWORD computed = (DWORD)((LONGLONG)rows * height);
    if (bih->biCompression == BI_RGB || bih->biCompression == BI_BITFIELDS)
        return computed;
    // Compressed data has no size that follows from its dimensions, so the header's own figure
    // wins, and the uncompressed size stands in when that is 0.
    return bih->biSizeImage ? bih->biSizeImage : computed;
}

// Counts from 0 among the pins of the given direction. The caller releases the result; null means
// a missing filter, a failed enumeration or fewer than n + 1 such pins.
IPin* nthPin(IBaseFilter* filter, PIN_DIRECTION dir, int n)
{
    IEnumPins* pins = nullptr;
    if (!filter || FAILED(filter->EnumPins(&pins)) || !pins)
        return nullptr;
    IPin* found = nullptr;
    IPin* p = nullptr;
    int count = 0;
    while (!found && pins->Next(1, &p, nullptr) == S_OK && p) {
        PIN_DIRECTION d;
        // The order of the tests matters: count advances for pins of the right direction and no
        // others.
        if (SUCCEEDED(p->QueryDirection(&d)) && d == dir && count++ == n)
            found = p;
        else
            p->Release();
        p = nullptr;
    }
    pins->Release();
    return found;
}

int pinCount(IBaseFilter* filter, PIN_DIRECTION dir)
{
    IEnumPins* pins = nullptr;
    if (!filter || FAILED(filter->EnumPins(&pins)) || !pins)
        return 0;
    int count = 0;
    IPin* p = nullptr;
    while (pins->Next(1, &p, nullptr) == S_OK && p) {
        PIN_DIRECTION d;
        if (SUCCEEDED(p->QueryDirection(&d)) && d == dir)
            ++count;
        p->Release();
        p = nullptr;
    }
    pins->Release();
    return count;
}

// Returns 0 for a major type that is none of the three, which callers use as "unknown".
DWORD majorKind(REFGUID major)
{
    if (IsEqualGUID(major, MEDIATYPE_Video))
        return DARVIX_KIND_VIDEO;
    if (IsEqualGUID(major, MEDIATYPE_Audio))
        return DARVIX_KIND_AUDIO;
    if (IsEqualGUID(major, MEDIATYPE_Midi))
        return DARVIX_KIND_MIDI;
    return 0;
}

// Walks the types the pin offers until one has a known kind, so a leading unknown type does not
// hide a later known one.
DWORD pinKind(IPin* pin)
{
    IEnumMediaTypes* types = nullptr;
    if (!pin || FAILED(pin->EnumMediaTypes(&types)) || !types)
        return 0;
    DWORD kind = 0;
    AM_MEDIA_TYPE* mt = nullptr;
    while (!kind && types->Next(1, &mt, nullptr) == S_OK && mt) {
        kind = majorKind(mt->majortype);
        // Interleaved DV has its own kind, and just for the dvsd subtype; other interleaved types
        // leave kind at 0 and the search goes on.
        if (!kind && IsEqualGUID(mt->majortype, MEDIATYPE_Interleaved) && IsEqualGUID(mt->subtype, MEDIASUBTYPE_dvsd))
            kind = DARVIX_KIND_DV;
        // The enumerator hands over ownership of the type, so its format block, its object and the
        // structure itself are freed here in turn.
        if (mt->pbFormat)
            CoTaskMemFree(mt->pbFormat);
        if (mt->pUnk)
            mt->pUnk->Release();
        CoTaskMemFree(mt);
        mt = nullptr;
    }
    types->Release();
    return kind;
}

IPin* firstPinOfKind(IBaseFilter* filter, PIN_DIRECTION dir, DWORD kind)
{
    // Each step enumerates the pins afresh through nthPin, and the loop ends when that runs out of
    // pins. A pin that matches keeps its reference for the caller.
    for (int i = 0;; ++i) {
        IPin* p = nthPin(filter, dir, i);
        if (!p)
            return nullptr;
        if (pinKind(p) == kind)
            return p;
        p->Release();
    }
}

void disconnectPin(IGraphBuilder* graph, IPin* pin)
{
    if (!graph || !pin)
        return;
    // The graph's Disconnect breaks one side of a connection, so it is called for both pins. The
    // peer has to be looked up while the pin is still connected.
    IPin* peer = nullptr;
    if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer) {
        graph->Disconnect(peer);
        peer->Release();
    }
    graph->Disconnect(pin);
}

// Clearing the pointers allows a repeated call and lets storeMediaType fill the record again.
void freeFormats(DARVIX_INFO* info)
{
    freeBlock(info->pWaveFormat);
    info->pWaveFormat = nullptr;
    freeBlock(info->pVideoHeader);
    info->pVideoHeader = nullptr;
}

namespace {

void freeType(AM_MEDIA_TYPE* mt)
{
    if (!mt)
        return;
    if (mt->pbFormat)
        CoTaskMemFree(mt->pbFormat);
    if (mt->pUnk)
        mt->pUnk->Release();
    CoTaskMemFree(mt);
}

// The video header inside a format block, or null.
const BITMAPINFOHEADER* videoHeaderOf(const AM_MEDIA_TYPE& mt, DWORD* room)
{
    DWORD offset;
    // The MPEG format structures begin with the matching video info structure, so the bitmap
    // header sits at the same offset in both of each pair.
    if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo) || IsEqualGUID(mt.formattype, FORMAT_MPEGVideo))
        offset = offsetof(VIDEOINFOHEADER, bmiHeader);
    else if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo2) || IsEqualGUID(mt.formattype, FORMAT_MPEG2Video))
        offset = offsetof(VIDEOINFOHEADER2, bmiHeader);
    else
        return nullptr;
    // Guarantees that a whole BITMAPINFOHEADER can be read, so *room is at least 40. A palette or
    // masks may still be cut short.
    if (!mt.pbFormat || mt.cbFormat < offset + sizeof(BITMAPINFOHEADER))
        return nullptr;
    *room = mt.cbFormat - offset;
    return (const BITMAPINFOHEADER*)(mt.pbFormat + offset);
}

// Tells whether an offered type fits the format already in the record. Audio must agree byte for
// byte over waveFormatSize; video must agree in depth and compression, while a wanted width or
// height of 0 accepts whatever is offered.
bool matchesRecord(const DARVIX_INFO* info, const AM_MEDIA_TYPE& mt)
{
    if (info->streamKind == DARVIX_KIND_AUDIO && info->pWaveFormat) {
        if (!IsEqualGUID(mt.majortype, MEDIATYPE_Audio) || !IsEqualGUID(mt.formattype, FORMAT_WaveFormatEx) ||
            !mt.pbFormat)
            return false;
        const DWORD size = waveFormatSize(info->pWaveFormat);
        return mt.cbFormat >= size && !memcmp(mt.pbFormat, info->pWaveFormat, size);
    }
    if (info->streamKind == DARVIX_KIND_VIDEO && info->pVideoHeader) {
        DWORD room = 0;
        const BITMAPINFOHEADER* h = IsEqualGUID(mt.majortype, MEDIATYPE_Video) ? videoHeaderOf(mt, &room) : nullptr;
        const BITMAPINFOHEADER* want = info->pVideoHeader;
        return h && h->biBitCount == want->biBitCount && h->biCompression == want->biCompression &&
               (!want->biWidth || h->biWidth == want->biWidth) && (!want->biHeight || h->biHeight == want->biHeight);
    }
    return false;
}

}  // namespace

// Replaces the record's kind and, if the type carries a usable wave or video format, the matching
// block. A failed allocation leaves the old block in place.
void storeMediaType(DARVIX_INFO* info, const AM_MEDIA_TYPE& mt)
{
    info->streamKind = majorKind(mt.majortype);
#ifdef DARVIX_PRAVEX
    // Streams of ASF files: video and audio by their media identifiers.
    static const GUID kAsfMajor = {0x18056900, 0xC406, 0x11D0, {0xA5, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
    static const GUID kAsfVideo = {0xBC19EFC0, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};
    static const GUID kAsfAudio = {0xF8699E40, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};
    if (IsEqualGUID(mt.majortype, kAsfMajor))
        info->streamKind = IsEqualGUID(mt.subtype, kAsfVideo) ? DARVIX_KIND_VIDEO
                           : IsEqualGUID(mt.subtype, kAsfAudio) ? DARVIX_KIND_AUDIO
                                                                : 0;
#endif
    // 16 bytes is the shortest wave format, the one without cbSize.
    if (IsEqualGUID(mt.formattype, FORMAT_WaveFormatEx) && mt.pbFormat && mt.cbFormat >= 16) {
        // At least 18 bytes are allocated so that cbSize exists in the copy and can be written
        // even when the source ended before it.
        void* copy = allocBlock(mt.cbFormat < 18 ? 18 : mt.cbFormat);
        if (copy) {
            memcpy(copy, mt.pbFormat, mt.cbFormat);
            // The extra size must describe bytes the block has.
            WAVEFORMATEX* wfx = (WAVEFORMATEX*)copy;
            // Example: a 30-byte compressed format whose cbSize says 40 would claim 58 bytes, so
            // cbSize becomes 30 - 18 = 12.
            if (mt.cbFormat < 18)
                wfx->cbSize = 0;
            else if (waveFormatSize(wfx) > mt.cbFormat && waveFormatSize(wfx) != 16)
                wfx->cbSize = (WORD)(mt.cbFormat - 18);
            freeBlock(info->pWaveFormat);
            info->pWaveFormat = wfx;
        }
        return;
    }
    DWORD room = 0;
    const BITMAPINFOHEADER* h = videoHeaderOf(mt, &room);
    if (!h)
        return;
    DWORD size = videoHeaderSize(h);
    BITMAPINFOHEADER* copy = (BITMAPINFOHEADER*)allocBlock(size);
    if (!copy)
        return;
    // The size follows from the header's claims and room from the real block; the smaller one is
    // copied. Palette entries the source lacks stay zero from allocBlock.
    memcpy(copy, h, size < room ? size : room);
    // Keeps biSize within the copy. A claimed 2000 with 24 bits made a 40-byte block, so it is set
    // to 40.
    if (copy->biSize < sizeof(BITMAPINFOHEADER) || copy->biSize > size)
        copy->biSize = sizeof(BITMAPINFOHEADER);
    freeBlock(info->pVideoHeader);
    info->pVideoHeader = copy;
    // Both video info layouts have the same members up to AvgTimePerFrame, so one cast serves all
    // the format types that videoHeaderOf accepts.
    const REFERENCE_TIME perFrame = ((const VIDEOINFOHEADER*)mt.pbFormat)->AvgTimePerFrame;
    // The time is in units of 100 ns: 400000 gives 25 frames per second. With 0 the record keeps
    // its earlier rate.
    if (perFrame > 0)
        info->framesPerSecond = 1000.0 / (double)perFrame * 10000.0;
}

// Prefers the type of an existing connection, then an offered type that matches the record's
// format, then the first type offered.
HRESULT captureFormat(DARVIX_INFO* info, IPin* pin)
{
    AM_MEDIA_TYPE connection = {};
    if (SUCCEEDED(pin->ConnectionMediaType(&connection))) {
        storeMediaType(info, connection);
        // The structure is on the stack, so its two members are freed but not the structure,
        // unlike in freeType.
        if (connection.pbFormat)
            CoTaskMemFree(connection.pbFormat);
        if (connection.pUnk)
            connection.pUnk->Release();
        return S_OK;
    }
    IEnumMediaTypes* types = nullptr;
    HRESULT hr = pin->EnumMediaTypes(&types);
    if (FAILED(hr) || !types)
        return FAILED(hr) ? hr : E_FAIL;
    AM_MEDIA_TYPE* mt = nullptr;
    if (info->pWaveFormat || info->pVideoHeader) {
        while ((hr = types->Next(1, &mt, nullptr)) == S_OK && mt) {
            // The answer is kept in a variable because the type is freed before it is acted on.
            const bool match = matchesRecord(info, *mt);
            if (match)
                storeMediaType(info, *mt);
            freeType(mt);
            mt = nullptr;
            if (match) {
                types->Release();
                return S_OK;
            }
        }
        // The search has used up the enumerator; the fallback below wants the first type again.
        types->Reset();
    }
    hr = types->Next(1, &mt, nullptr);
    if (hr == S_OK && mt)
        storeMediaType(info, *mt);
    freeType(mt);
    types->Release();
    return FAILED(hr) ? hr : S_OK;
}

// Takes over the caller's reference on pin. The end filter leaves the graph before its reference
// is dropped, and the stream pin is disconnected while the record still holds it.
void cleanUpStream(DARVIX_INFO* info, IPin* pin)
{
    if (pin)
        pin->Release();
    if (info->pEndFilter) {
        if (info->pGraph)
            info->pGraph->RemoveFilter(info->pEndFilter);
        releaseField(info->pEndFilter);
    }
    if (info->pStreamPin) {
        disconnectPin(info->pGraph, info->pStreamPin);
        releaseField(info->pStreamPin);
    }
    freeFormats(info);
}

HRESULT connectRenderer(DARVIX_INFO* info)
{
    MiniRenderer* r = MiniRenderer::create();
    if (!r)
        return E_OUTOFMEMORY;
    IBaseFilter* filter = static_cast<IBaseFilter*>(r);
    // A format known beforehand is given to the renderer before Connect, because the media type is
    // settled inside that call. pRenderer takes a reference of its own, apart from the one that
    // ends up in pEndFilter.
    if (info->pWaveFormat || info->pVideoHeader) {
        if (!info->pRenderer) {
            filter->AddRef();
            info->pRenderer = r;
        }
        if (info->streamKind == DARVIX_KIND_VIDEO && info->pVideoHeader)
            r->setExpectedFormat(DARVIX_KIND_VIDEO, info->pVideoHeader, videoHeaderSize(info->pVideoHeader));
        else if (info->pWaveFormat)
            r->setExpectedFormat(DARVIX_KIND_AUDIO, info->pWaveFormat, waveFormatSize(info->pWaveFormat));
    }
    HRESULT hr = info->pGraph->AddFilter(filter, nullptr);
    if (SUCCEEDED(hr)) {
        IPin* in = nthPin(filter, PINDIR_INPUT, 0);
        hr = in ? info->pGraph->Connect(info->pStreamPin, in) : E_FAIL;
        if (SUCCEEDED(hr)) {
            captureFormat(info, in);
            // Without a format beforehand, pRenderer is set just for a connection that turned out
            // to carry video.
            if (info->pVideoHeader && !info->pRenderer) {
                filter->AddRef();
                info->pRenderer = r;
            }
        }
        if (in)
            in->Release();
        if (SUCCEEDED(hr)) {
            // The reference from create passes to pEndFilter, which cleanUpStream releases.
            info->pEndFilter = filter;
            return hr;
        }
        info->pGraph->RemoveFilter(filter);
    }
    if (info->pRenderer) {
        // The pointer was stored as a MiniRenderer, so it goes back through that type before it
        // becomes an IBaseFilter.
        static_cast<IBaseFilter*>((MiniRenderer*)info->pRenderer)->Release();
        info->pRenderer = nullptr;
    }
    filter->Release();
    return hr;
}

#ifndef DARVIX_PRAVEX
// The mirror of connectRenderer for a stream pin that takes input: the new filter's output is
// connected to it. The source gets its format before Connect, and captureFormat then records what
// was agreed.
HRESULT connectPushSource(DARVIX_INFO* info)
{
    MiniSource* s = MiniSource::create();
    if (!s)
        return E_OUTOFMEMORY;
    IBaseFilter* filter = static_cast<IBaseFilter*>(s);
    HRESULT hr = info->pGraph->AddFilter(filter, nullptr);
    IPin* out = SUCCEEDED(hr) ? nthPin(filter, PINDIR_OUTPUT, 0) : nullptr;
    if (SUCCEEDED(hr) && !out)
        hr = E_FAIL;
    if (SUCCEEDED(hr)) {
        if (info->streamKind == DARVIX_KIND_AUDIO)
            hr = s->setAudioFormat(info->pWaveFormat);
        else
            hr = info->pVideoHeader ? s->setVideoFormat(info->pVideoHeader, info->framesPerSecond) : E_INVALIDARG;
    }
    if (SUCCEEDED(hr))
        hr = info->pGraph->Connect(out, info->pStreamPin);
    if (SUCCEEDED(hr))
        captureFormat(info, out);
    if (out)
        out->Release();
    if (SUCCEEDED(hr)) {
        // As in connectRenderer, the reference from create now belongs to the record.
        info->pEndFilter = filter;
        return hr;
    }
    filter->Release();
    return hr;
}

#endif

void stopAfterFailedRun(IGraphBuilder* graph, IMediaControl* control)
{
    // A run that failed may have started some of the filters, so each one is also stopped directly
    // after the graph.
    if (control)
        control->Stop();
    IEnumFilters* filters = nullptr;
    if (!graph || FAILED(graph->EnumFilters(&filters)) || !filters)
        return;
    IBaseFilter* f = nullptr;
    while (filters->Next(1, &f, nullptr) == S_OK && f) {
        f->Stop();
        f->Release();
        f = nullptr;
    }
    filters->Release();
}

void emptyGraph(IGraphBuilder* graph)
{
    // Removing a filter puts an open enumerator out of step with the graph, so each round opens a
    // new one and takes its first filter.
    for (;;) {
        IEnumFilters* filters = nullptr;
        if (FAILED(graph->EnumFilters(&filters)) || !filters)
            return;
        IBaseFilter* f = nullptr;
        const bool got = filters->Next(1, &f, nullptr) == S_OK && f;
        filters->Release();
        if (!got)
            return;
        const HRESULT hr = graph->RemoveFilter(f);
        f->Release();
        // The same filter would come up first again, so going on after a failed removal would loop
        // forever.
        if (FAILED(hr))
            return;
    }
}

}  // namespace darvix
