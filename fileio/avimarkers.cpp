// avimarkers.cpp - markers and regions of AVI files: kept inside the file
// as a "cue " chunk and a "LIST" "adtl" list after the RIFF form's other
// chunks, the same chunks WAV files use.  A side marker file (the file's
// path with the extension ".YQL") is read too, and deleted whenever the
// markers are written into the file; it is never written.
#include "avifilter.h"
#include "summaryitem.h"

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

// The rate of the first audio stream: its header's (opened files) or its
// target format's (created files).
DWORD markerRate(AviFile* f)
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

HRESULT readMarkersOf(LPCSTR path, DWORD rate, HYQLIST list)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return YQ_E_CANTOPEN;
    HRESULT hr = readWaveMarkers(h, rate, list);
    CloseHandle(h);
    return hr;
}

HRESULT writeMarkers(LPCSTR path, DWORD rate, const std::vector<WaveMarker>& markers, DWORD share)
{
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return YQ_E_CANTOPEN;
    HRESULT hr = updateWaveMarkers(h, rate, markers);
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
    const DWORD rate = markerRate(f);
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
        const DWORD rate = markerRate(f);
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

void writeMarkersAtClose(AviFile* f)
{
    if (!f->markers.empty())
        writeMarkers(f->path, markerRate(f), f->markers, 0);
    DeleteFileA(sidePath(f->path).c_str());
}

}  // namespace yqfileio
