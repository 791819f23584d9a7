// darvixrecord.cpp - copies of the media reader's records and UTF-16 paths.
#include "darvixrecord.h"

namespace yqfileio {
namespace {

template <class T> void addRefField(T* p)
{
    if (p)
        p->AddRef();
}

}  // namespace

bool copyRecord(DARVIX_INFO* to, const DARVIX_INFO& from)
{
    *to = from;
    // The plain assignment above leaves both records pointing at the same blocks. These fields are
    // cleared before anything can fail, so that DarvixFreeStruct on the failure path cannot reach
    // the source's wave format or video header. Those two are duplicated below; the other five
    // stay null in the copy.
    to->pCallerBlock = nullptr;
    to->pWaveFormat = nullptr;
    to->pVideoHeader = nullptr;
    to->pRenderer = nullptr;
    to->pSource = nullptr;
    to->pEndFilter = nullptr;
    to->pStreamPin = nullptr;
    addRefField(to->pFilter);
    addRefField(to->pGraph);
    addRefField(to->pMediaControl);
    addRefField(to->pMediaPosition);
    addRefField(to->pMediaSeeking);
    addRefField(to->pLastFilter);
    bool ok = true;
    if (from.pWaveFormat) {
        to->pWaveFormat = (WAVEFORMATEX*)copyBlock(from.pWaveFormat, waveFormatSize(from.pWaveFormat));
        ok = to->pWaveFormat != nullptr;
    }
    // Skipped once the audio format has failed to copy, so that ok keeps the first failure.
    if (ok && from.pVideoHeader) {
        to->pVideoHeader = (BITMAPINFOHEADER*)copyBlock(from.pVideoHeader, bitmapFormatSize(from.pVideoHeader));
        ok = to->pVideoHeader != nullptr;
    }
    if (!ok)
        DarvixFreeStruct(to);
    return ok;
}

void freeRecord(DARVIX_INFO* r)
{
    // Gives back the reference that copyRecord took on the last filter, and clears the field so
    // that DarvixFreeStruct is not handed a stale pointer.
    if (r->pLastFilter) {
        r->pLastFilter->Release();
        r->pLastFilter = nullptr;
    }
    DarvixFreeStruct(r);
}

// The buffer must have room for MAX_PATH units, as no size is passed. A null path gives an empty
// string.
void toWide(LPCSTR path, WCHAR* wide)
{
    wide[0] = 0;
    // The length of -1 makes the conversion include the terminator. A path too long for the buffer
    // makes the call fail and may leave the text open, so the last unit is closed by hand.
    if (path && !MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH))
        wide[MAX_PATH - 1] = 0;
}

HRESULT seekTarget(LONGLONG position, LONGLONG count, LONGLONG offset, DWORD origin, LONGLONG* target)
{
    switch (origin) {
    case YQSEEK_SET: *target = offset; break;
    case YQSEEK_CUR: *target = position + offset; break;
    case YQSEEK_END:
        if (!count)
            return E_INVALIDARG;
        *target = count - offset;
        break;
    default: return E_INVALIDARG;
    }
    // With a count of 100, an offset of 10 from the end gives 90. From position 5 an offset of -8
    // gives -3, which becomes 0. A target past the count is passed on as it is.
    if (*target < 0)
        *target = 0;
    return S_OK;
}

namespace {

LONGLONG tenMillionths(LONGLONG count, double rate)
{
    // Adding 0.5 rounds to the nearest unit of 100 ns: 250 frames at 25 per second give 100000000,
    // which is 10 s. A rate of 0 gives 0 instead of a division by zero.
    return rate > 0 ? (LONGLONG)((double)count / rate * 1e7 + 0.5) : 0;
}

}  // namespace

HRESULT describeStream(YQSTREAMINFO* info, LONG filterIndex, DWORD kind, LONG index, const DARVIX_INFO& r,
                       LONGLONG count, bool uncompressed)
{
    // Clearing first means that a return with E_OUTOFMEMORY leaves a null format, and that kinds
    // other than audio and video end with no format and zero counts.
    memset(info, 0, sizeof *info);
    info->filterIndex = filterIndex;
    info->kind = kind;
    info->streamNumber = (DWORD)index;
    char pattern[64];
    loadText(17, pattern, sizeof pattern);
    YqPrintF(info->name, pattern, (int)index);
    if (kind == YQSTREAM_VIDEO && r.pVideoHeader) {
        BITMAPINFOHEADER* b = (BITMAPINFOHEADER*)copyBlock(r.pVideoHeader, bitmapFormatSize(r.pVideoHeader));
        if (!b)
            return E_OUTOFMEMORY;
        if (uncompressed && b->biCompression != BI_RGB) {
            b->biCompression = BI_RGB;
            // A negative height marks a top-down image, so its size is taken without the sign.
            // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 8 is
            // 18, and masking gives 16 bytes.
            const LONG rows = b->biHeight < 0 ? -b->biHeight : b->biHeight;
            b->biSizeImage = (DWORD)((((LONGLONG)b->biBitCount * b->biWidth + 31) / 8 & ~3LL) * rows);
        }
        info->format = b;
        info->frameRate = r.framesPerSecond;
        info->frameCount = count;
        info->length = tenMillionths(count, info->frameRate);
    } else if (kind == YQSTREAM_AUDIO && r.pWaveFormat) {
        info->format = copyBlock(r.pWaveFormat, waveFormatSize(r.pWaveFormat));
        if (!info->format)
            return E_OUTOFMEMORY;
        info->sampleCount = count;
        info->length = tenMillionths(count, r.pWaveFormat->nSamplesPerSec);
    }
    return S_OK;
}

HRESULT streamInfoFromPath(IYqFileFilter* filter, LPCSTR path, DWORD mode, LONG index, YQSTREAMINFO* info,
                           DWORD flags, LONG (*streamCount)(YQFILTERFILE))
{
    YQFILTERFILE f = 0;
    HRESULT hr = filter->Open(path, mode, &f);
    if (FAILED(hr))
        return hr;
    YQFILTERSTREAM s = 0;
    // The index is tested first, so OpenStream is not called for a stream outside the file.
    // Whatever the outcome, the stream is closed before the file it belongs to.
    hr = index < 0 || index >= streamCount(f) ? E_INVALIDARG : filter->OpenStream(f, index, mode, nullptr, &s);
    if (SUCCEEDED(hr)) {
        hr = filter->GetStreamInfo(s, info, flags);
        filter->CloseStream(s);
    }
    filter->Close(f);
    return hr;
}

void freeStreamFormat(YQSTREAMINFO* info)
{
    if (info && (info->kind == YQSTREAM_AUDIO || info->kind == YQSTREAM_VIDEO)) {
        freeBlock(info->format);
        info->format = nullptr;
    }
}

}  // namespace yqfileio
