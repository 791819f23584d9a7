// avimarkers.cpp - markers and regions of AVI files: kept inside the file
// as a "cue " chunk and a "LIST" "adtl" list after the RIFF form's other
// chunks, the same chunks WAV files use.  A side marker file (the file's
// path with the extension ".YQL") is read too, and deleted whenever the
// markers are written into the file; it is never written.
#include "avifilter.h"
#include "summaryitem.h"
#include "talunk/riff.h"

namespace yqfileio {
namespace {

const DWORD kDefaultRate = 44100;

std::string sidePath(LPCSTR path)
{
    std::string p(path);
    const size_t slash = p.find_last_of("\\/");
    const size_t dot = p.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        p.resize(dot);
    return p + ".YQL";
}

}  // namespace

DWORD aviMarkerRate(AviFile* f)
{
    if (f->created) {
        for (AviStream* s : f->audio)
            if (s->target && s->target->nSamplesPerSec)
                return s->target->nSamplesPerSec;
        return kDefaultRate;
    }
    for (LONG i = 0; f->file && i < f->streamCount; ++i) {
        IAVIStream* s = nullptr;
        if (AVIFileGetStream(f->file, &s, 0, i) != 0 || !s)
            continue;
        AVISTREAMINFOA h = {};
        const bool audio = AVIStreamInfoA(s, &h, sizeof(h)) == 0 && h.fccType == streamtypeAUDIO;
        s->Release();
        if (audio)
            return h.dwScale ? (DWORD)((double)h.dwRate / h.dwScale + 0.5) : 0;
    }
    return kDefaultRate;
}

namespace {

HRESULT readMarkersOf(LPCSTR path, DWORD rate, HYQLIST list)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return YQ_E_CANTOPEN;
    HRESULT hr = readWaveMarkers(h, rate, list);
    CloseHandle(h);
    return hr;
}

// The markers go after the RIFF form's last chunk.  Zero bytes after the
// form (the system's writer pads its files) are cut off first; a file with
// anything else after its form (a further RIFF form of a large file) is
// left as it is.
HRESULT cutPadding(HANDLE h)
{
    DWORD riffSize = 0, got = 0;
    if (FAILED(readAt(h, 4, &riffSize, 4, &got)) || got != 4)
        return YQ_E_READ;
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(h, &length))
        return YQ_E_READ;
    const LONGLONG end = 8 + (LONGLONG)riffSize;
    if (length.QuadPart <= end)
        return S_OK;
    BYTE tail[4096];
    for (LONGLONG at = end; at < length.QuadPart; at += sizeof(tail)) {
        const DWORD want = (DWORD)(length.QuadPart - at < (LONGLONG)sizeof(tail) ? length.QuadPart - at : sizeof(tail));
        if (FAILED(readAt(h, at, tail, want, &got)) || got != want)
            return YQ_E_READ;
        for (DWORD i = 0; i < want; ++i)
            if (tail[i])
                return YQ_E_WRITE;
    }
    LARGE_INTEGER to;
    to.QuadPart = end;
    if (!SetFilePointerEx(h, to, nullptr, FILE_BEGIN) || !SetEndOfFile(h))
        return YQ_E_WRITE;
    return S_OK;
}

HRESULT writeMarkers(LPCSTR path, DWORD rate, const std::vector<WaveMarker>& markers, DWORD share)
{
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return YQ_E_CANTOPEN;
    HRESULT hr = cutPadding(h);
    // The chunks of an earlier write go first.
    DWORD removed = 0;
    if (SUCCEEDED(hr)) {
        hr = riff_DeleteChunk(h, YQRIFF_FOURCC('c', 'u', 'e', ' '), &removed, FALSE);
        if (hr == YQ_E_NOTFOUND)
            hr = S_OK;
    }
    if (SUCCEEDED(hr)) {
        hr = riff_DeleteChunk(h, YQRIFF_FOURCC('a', 'd', 't', 'l'), &removed, TRUE);
        if (hr == YQ_E_NOTFOUND)
            hr = S_OK;
    }
    DWORD added = 0;
    if (SUCCEEDED(hr))
        hr = writeWaveTrailers(h, rate, markers, std::vector<WaveText>(), &added);
    LARGE_INTEGER length{};
    if (SUCCEEDED(hr) && added) {
        // The RIFF size covers the chunks appended.
        if (!GetFileSizeEx(h, &length) || length.QuadPart < 8 || length.QuadPart - 8 > 0xFFFFFFFFll)
            hr = YQ_E_WRITE;
        else
            hr = riff_SetRIFFSize(h, (DWORD)(length.QuadPart - 8));
    }
    CloseHandle(h);
    return hr;
}

}  // namespace

HRESULT getAviMarkers(AviFile* f, HYQLIST list, DWORD kinds)
{
    if (!f || !list)
        return E_INVALIDARG;
    if (!(kinds & (YQSUMMARY_MARKERS | YQSUMMARY_REGIONS)))
        return E_NOTIMPL;
    const DWORD rate = aviMarkerRate(f);
    HRESULT hr = readMarkersOf(f->path, rate, list);
    if (FAILED(hr))
        return hr;
    return readMarkersOf(sidePath(f->path).c_str(), rate, list);
}

HRESULT setAviMarkers(AviFile* f, HYQLIST list, DWORD kinds)
{
    if (!f || !list)
        return E_INVALIDARG;
    if (kinds & YQSUMMARY_UPDATE) {
        if (!(kinds & (YQSUMMARY_MARKERS | YQSUMMARY_REGIONS)))
            return E_NOTIMPL;
        if (f->created)
            return E_ACCESSDENIED;  // a created file gets its markers at close
        std::vector<WaveMarker> markers;
        HRESULT hr = copyMarkers(list, &markers);
        if (FAILED(hr))
            return hr;
        const DWORD rate = aviMarkerRate(f);
        hr = writeMarkers(f->path, rate, markers, FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (hr != YQ_E_CANTOPEN)
            DeleteFileA(sidePath(f->path).c_str());
        return hr;
    }
    if (!f->created)
        return E_ACCESSDENIED;  // an opened file collects nothing to write
    if (kinds & (YQSUMMARY_MARKERS | YQSUMMARY_REGIONS))
        return copyMarkers(list, &f->markers);
    if (kinds & YQSUMMARY_TEXTS) {
        for (LONG i = 0; i < list->count; ++i) {
            SummaryItem item = summaryItemAt(list, i);
            if (!item.p || (item.size != (SIZE_T)-1 && item.size < sizeof(_summaryitemtag)))
                continue;
            const _summaryitemtag* t = (const _summaryitemtag*)item.p;
            WaveText copy;
            copy.id = t->id;
            if (t->text)
                copy.text.assign(t->text, strnlen(t->text, 0x10000));
            f->infoTexts.push_back(copy);
        }
    }
    return S_OK;
}

void writeMarkersAtClose(AviFile* f, DWORD rate)
{
    if (!f->markers.empty())
        writeMarkers(f->path, rate, f->markers, 0);
    DeleteFileA(sidePath(f->path).c_str());
}

}  // namespace yqfileio
