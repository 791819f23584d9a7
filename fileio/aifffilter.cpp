// aifffilter.cpp - the AIFF file filter: "FORM" files of type "AIFF" and
// "AIFC" with uncompressed samples read as one audio stream, and plain
// AIFF files written.  Samples are handed out as the file stores them,
// marked with the kernel's private tags (signed 8-bit, big-endian PCM);
// little-endian AIFC ("sowt") data is handed out as ordinary PCM.
#include "basefilter.h"
#include "aiffformat.h"
#include "waveformat.h"
#include <new>

namespace yqfileio {
namespace {

const DWORD kBlockFrames = 8192;
const DWORD kHeaderBytes = 54;
// The most sample bytes whose FORM size (46 + data + pad) fits 32 bits.
const ULONGLONG kMaxDataBytes = 0xFFFFFFFFull - 47;

struct AiffStream;

struct AiffFile {
    HANDLE file = INVALID_HANDLE_VALUE;
    LONGLONG dataStart = 0;
    LONGLONG dataSize = 0;
    LONGLONG length = 0;
    HYQLIST streams = nullptr;
    WAVEFORMATEX* fileFormat = nullptr;  // created files: the template's format, if any
    AiffLayout layout = {};
    bool created = false;
    UINT_PTR userValue = 0;
};

struct AiffStream {
    LONGLONG position = 0;
    LONGLONG bytePosition = 0;
    LONGLONG bytesWritten = 0;
    LONGLONG framesWritten = 0;
    DWORD kind = YQSTREAM_AUDIO;
    WAVEFORMATEX* input = nullptr;   // reading: the file's format; writing: the source's
    WAVEFORMATEX* output = nullptr;  // writing: the format written
    YQCOPYFUNCTION convert = nullptr;
    bool inPlace = false;
    bool writing = false;
    IStream* source = nullptr;
    AiffFile* owner = nullptr;
};

AiffFile* asFile(YQFILTERFILE h) { return (AiffFile*)h; }
AiffStream* asStream(YQFILTERSTREAM h) { return (AiffStream*)h; }

WAVEFORMATEX* copyFormat(const WAVEFORMATEX* wfx)
{
    WAVEFORMATEX* c = (WAVEFORMATEX*)allocBlock(sizeof(WAVEFORMATEX));
    if (c) {
        memcpy(c, wfx, 16);
        c->cbSize = 0;
    }
    return c;
}

void removeStream(AiffFile* f, AiffStream* s)
{
    LONG i = f->streams ? YqList_FindSpecificItemRange(f->streams, 0, f->streams->count, s) : -1;
    if (i >= 0)
        YqList_DeleteList(f->streams, i, 1, FALSE);
}

void freeStream(AiffStream* s)
{
    if (s->source)
        s->source->Release();
    freeBlock(s->input);
    freeBlock(s->output);
    delete s;
}

bool seekFile(HANDLE file, LONGLONG position)
{
    LARGE_INTEGER to;
    to.QuadPart = position;
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

HRESULT writeAll(HANDLE file, const void* data, DWORD bytes)
{
    DWORD put = 0;
    if (bytes && (!WriteFile(file, data, bytes, &put, nullptr) || put != bytes))
        return YQ_E_WRITE;
    return S_OK;
}

// Little-endian PCM of 16 to 32 bits to the same samples big-endian, in
// place (the kernel has no routine into 32-bit big-endian samples).
void YQAPI swapSampleBytes16(void* d, const void*, int n, float) { BYTE* p = (BYTE*)d; for (int i = 0; i < n; ++i, p += 2) { BYTE t = p[0]; p[0] = p[1]; p[1] = t; } }
void YQAPI swapSampleBytes24(void* d, const void*, int n, float) { BYTE* p = (BYTE*)d; for (int i = 0; i < n; ++i, p += 3) { BYTE t = p[0]; p[0] = p[2]; p[2] = t; } }
void YQAPI swapSampleBytes32(void* d, const void*, int n, float)
{
    BYTE* p = (BYTE*)d;
    for (int i = 0; i < n; ++i, p += 4) {
        BYTE a = p[0], b = p[1];
        p[0] = p[3], p[1] = p[2], p[2] = b, p[3] = a;
    }
}

YQCOPYFUNCTION byteSwapFor(const WAVEFORMATEX* in, const WAVEFORMATEX* out)
{
    if (in->wFormatTag != WAVE_FORMAT_PCM || in->wBitsPerSample != out->wBitsPerSample ||
        in->nBlockAlign != out->nBlockAlign)
        return nullptr;
    switch (in->wBitsPerSample) {
    case 16: return swapSampleBytes16;
    case 24: return swapSampleBytes24;
    case 32: return swapSampleBytes32;
    default: return nullptr;
    }
}

HRESULT writeHeader(HANDLE file, const WAVEFORMATEX* format, ULONGLONG frames, ULONGLONG dataBytes)
{
    if (frames > 0xFFFFFFFFull || dataBytes > kMaxDataBytes)
        return YQ_E_WRITE;
    BYTE head[kHeaderBytes];
    buildAiffHeader(head, format->nChannels, (DWORD)frames, format->wBitsPerSample, format->nSamplesPerSec,
                    (DWORD)dataBytes);
    if (!seekFile(file, 0))
        return YQ_E_WRITE;
    return writeAll(file, head, kHeaderBytes);
}

struct HeapBuffer {
    BYTE* p = nullptr;
    explicit HeapBuffer(SIZE_T bytes) : p(bytes ? (BYTE*)HeapAlloc(GetProcessHeap(), 0, bytes) : nullptr) {}
    ~HeapBuffer() { if (p) HeapFree(GetProcessHeap(), 0, p); }
    HeapBuffer(const HeapBuffer&) = delete;
    HeapBuffer& operator=(const HeapBuffer&) = delete;
};

class CAiffFileFilter : public CYqFileFilter {
public:
    BOOL STDMETHODCALLTYPE Sniff(HANDLE file, LPCSTR) override
    {
        if (!file || file == INVALID_HANDLE_VALUE)
            return FALSE;
        BYTE head[12];
        DWORD got = 0;
        LARGE_INTEGER zero{};
        if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) || !ReadFile(file, head, 12, &got, nullptr) ||
            got != 12)
            return FALSE;
        return isAiffForm(head);
    }
    HRESULT STDMETHODCALLTYPE GetName(LPSTR text, int size) override { loadText(32, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR text, int size) override { loadText(33, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFilterString(LPSTR text, int size) override { loadText(31, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE BuildFormatList(LONG* count) override
    {
        if (formatCount_ == 0)
            formatCount_ = 1;
        if (count)
            *count = formatCount_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFormatInfo(LONG index, YQFILEFORMATINFO* format) override
    {
        BuildFormatList(nullptr);
        if (!format || index < 0 || index >= formatCount_)
            return E_INVALIDARG;
        format->formatIndex = index;
        loadText(4, format->name, sizeof(format->name));
        format->streamKind = YQSTREAM_AUDIO;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAttribCount(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG* count) override
    {
        if (count)
            *count = YqGetMetricBool(settings(), 1001, TRUE) ? 4 : 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCaps(DWORD* caps) override { *caps = YQFILECAPS_OPEN | YQFILECAPS_WRITE; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetStreamKinds(DWORD* kinds) override { *kinds = YQSTREAM_AUDIO; return S_OK; }
    BOOL STDMETHODCALLTYPE IsMoreFileInfo() override { return FALSE; }
    BOOL STDMETHODCALLTYPE IsMoreStreamInfo(YQSTREAMINFO* info) override
    {
        return info && info->kind == YQSTREAM_AUDIO;
    }
    int STDMETHODCALLTYPE GetStreamCountFromPath(LPCSTR) override { return 1; }
    LONG STDMETHODCALLTYPE GetStreamKind(HYQFILE, LONG) override { return YQSTREAM_AUDIO; }

    HRESULT STDMETHODCALLTYPE GetFileInfo(YQFILTERFILE file, YQFILEINFO* info, DWORD flags) override
    {
        if (!file || !info)
            return E_INVALIDARG;
        memset(info, 0, sizeof(*info));
        info->type.filterIndex = index_;
        if (!(flags & YQFILEINFO_NOTEXTS)) {
            GetName(info->type.name, sizeof(info->type.name));
            GetDescription(info->type.description, sizeof(info->type.description));
            GetFilterString(info->type.filterString, sizeof(info->type.filterString));
        }
        info->type.caps = YQFILECAPS_OPEN | YQFILECAPS_WRITE;
        info->type.streamKinds = YQSTREAM_AUDIO;
        info->streamCount = 1;
        info->streamKindMask = YQSTREAM_AUDIO;
        info->streams = (YQSTREAMINFO*)allocBlock(sizeof(YQSTREAMINFO));
        if (!info->streams)
            return S_OK;
        YQFILTERSTREAM s = 0;
        if (SUCCEEDED(OpenStream(file, 0, 1, nullptr, &s))) {
            GetStreamInfo(s, info->streams, flags);
            CloseStream(s);
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Create(LPCSTR path, DWORD, YQFILTERFILE* out, void* templateData,
                                     DWORD templateSize) override
    {
        if (!out || !path)
            return E_INVALIDARG;
        AiffFile* f = new (std::nothrow) AiffFile();
        if (!f)
            return YQ_E_CANTCREATE;
        if (templateData && (templateSize == 0 || templateSize >= 16))
            f->fileFormat = copyFormat((const WAVEFORMATEX*)templateData);
        if (FAILED(YqList_CreateExZ(&f->streams, sizeof(void*), 0, 0, YQLIST_OPT_LOCKED, nullptr, nullptr,
                                    nullptr))) {
            freeBlock(f->fileFormat);
            delete f;
            return YQ_E_CANTCREATE;
        }
        f->file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (f->file == INVALID_HANDLE_VALUE) {
            YqList_Destroy(f->streams);
            freeBlock(f->fileFormat);
            delete f;
            return YQ_E_CANTCREATE;
        }
        f->created = true;
        *out = (YQFILTERFILE)f;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Open(LPCSTR path, DWORD, YQFILTERFILE* out) override
    {
        if (!out || !path)
            return E_INVALIDARG;
        AiffFile* f = new (std::nothrow) AiffFile();
        if (!f)
            return E_OUTOFMEMORY;
        f->file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (f->file == INVALID_HANDLE_VALUE) {
            delete f;
            return YQ_E_CANTOPEN;
        }
        HRESULT hr = readAiffLayout(f->file, &f->layout);
        if (SUCCEEDED(hr))
            hr = YqList_CreateExZ(&f->streams, sizeof(void*), 0, 0, YQLIST_OPT_LOCKED, nullptr, nullptr, nullptr);
        if (FAILED(hr)) {
            CloseHandle(f->file);
            delete f;
            return hr;
        }
        f->dataStart = f->layout.dataStart;
        f->dataSize = f->layout.dataSize;
        *out = (YQFILTERFILE)f;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE OpenEx(LPCSTR path, DWORD mode, YQFILTERFILE* out, DWORD, DWORD) override
    {
        return Open(path, mode, out);
    }

    HRESULT STDMETHODCALLTYPE Close(YQFILTERFILE file) override
    {
        AiffFile* f = asFile(file);
        if (!f)
            return E_INVALIDARG;
        HRESULT result = S_OK;
        if (f->streams) {
            while (f->streams->count > 0) {
                AiffStream* s = ((AiffStream**)f->streams->storage)[f->streams->count - 1];
                HRESULT hr = CloseStream((YQFILTERSTREAM)s);
                if (FAILED(hr)) {
                    result = hr;
                    removeStream(f, s);
                    freeStream(s);
                }
            }
            YqList_Destroy(f->streams);
        }
        if (f->file != INVALID_HANDLE_VALUE)
            CloseHandle(f->file);
        freeBlock(f->fileFormat);
        delete f;
        return result;
    }

    HRESULT STDMETHODCALLTYPE GetStreamInfo(YQFILTERSTREAM stream, YQSTREAMINFO* info, DWORD) override
    {
        AiffStream* s = asStream(stream);
        if (!s || !info)
            return E_INVALIDARG;
        memset(info, 0, sizeof(*info));
        info->filterIndex = index_;
        char pattern[64];
        loadText(17, pattern, sizeof(pattern));
        wsprintfA(info->name, pattern, (int)info->streamNumber);
        info->kind = YQSTREAM_AUDIO;
        const WAVEFORMATEX* wfx = s->writing ? s->output : s->input;
        info->format = copyFormat(wfx);
        if (!info->format)
            return E_OUTOFMEMORY;
        info->sampleCount = s->writing ? s->framesWritten : s->owner->length;
        const DWORD rate = wfx->nSamplesPerSec;
        info->length = rate ? (LONGLONG)((double)info->sampleCount / rate * 1e7 + 0.5) : 0;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetStreamInfoFromPath(LPCSTR path, LONG index, YQSTREAMINFO* info, DWORD flags) override
    {
        if (index != 0)
            return E_INVALIDARG;
        YQFILTERFILE file = 0;
        HRESULT hr = Open(path, 0, &file);
        if (FAILED(hr))
            return hr;
        YQFILTERSTREAM s = 0;
        hr = OpenStream(file, 0, 0, nullptr, &s);
        if (SUCCEEDED(hr)) {
            hr = GetStreamInfo(s, info, flags);
            CloseStream(s);
        }
        Close(file);
        return hr;
    }

    HRESULT STDMETHODCALLTYPE FreeStreamInfo(YQSTREAMINFO* info) override
    {
        if (info) {
            freeBlock(info->format);
            info->format = nullptr;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE AddStream(YQFILTERFILE file, DWORD, IStream* source, const void* sourceFormat,
                                        YQSTREAMINFO* info) override;

    HRESULT STDMETHODCALLTYPE OpenStream(YQFILTERFILE file, LONG index, DWORD, YQSTREAMINFO*,
                                         YQFILTERSTREAM* out) override
    {
        AiffFile* f = asFile(file);
        if (!f || index != 0 || !out)
            return E_INVALIDARG;
        if (f->created)
            return E_NOTIMPL;
        AiffStream* s = new (std::nothrow) AiffStream();
        if (!s)
            return E_OUTOFMEMORY;
        s->owner = f;
        WAVEFORMATEX wfx = {};
        aiffFileFormat(&f->layout, &wfx);
        s->input = copyFormat(&wfx);
        if (!s->input) {
            freeStream(s);
            return E_OUTOFMEMORY;
        }
        const LONGLONG byData = f->dataSize / wfx.nBlockAlign;
        f->length = (LONGLONG)f->layout.frames < byData ? (LONGLONG)f->layout.frames : byData;
        s->bytePosition = f->dataStart;
        HRESULT hr = YqList_InsertList(f->streams, -1, &s, 1);
        if (FAILED(hr)) {
            freeStream(s);
            return hr;
        }
        *out = (YQFILTERSTREAM)s;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CloseStream(YQFILTERSTREAM stream) override
    {
        AiffStream* s = asStream(stream);
        if (!s)
            return E_INVALIDARG;
        AiffFile* f = s->owner;
        if (s->writing) {
            HRESULT hr = finishWriting(f, s);
            if (FAILED(hr))
                return hr;
        }
        removeStream(f, s);
        freeStream(s);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Seek(YQFILTERSTREAM stream, LONGLONG frames, DWORD origin, LONGLONG* out) override
    {
        AiffStream* s = asStream(stream);
        if (!s || origin > YQSEEK_END)
            return E_INVALIDARG;
        if (s->writing)
            return E_NOTIMPL;
        const LONGLONG length = s->owner->length;
        LONGLONG target = origin == YQSEEK_SET ? frames : origin == YQSEEK_CUR ? s->position + frames
                                                                                : length - frames;
        // Never before the first frame nor past the last.
        target = target < 0 ? 0 : target > length ? length : target;
        s->position = target;
        s->bytePosition = s->owner->dataStart + target * s->input->nBlockAlign;
        if (out)
            *out = target;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SeekReport(YQFILTERSTREAM stream, LONGLONG frames, DWORD origin, LONGLONG* out) override
    {
        return Seek(stream, frames, origin, out);
    }

    HRESULT STDMETHODCALLTYPE SeekBytes(YQFILTERSTREAM stream, LONGLONG bytes, DWORD origin, LONGLONG* out) override
    {
        AiffStream* s = asStream(stream);
        if (!s || origin > YQSEEK_END)
            return E_INVALIDARG;
        if (s->writing)
            return E_NOTIMPL;
        AiffFile* f = s->owner;
        LARGE_INTEGER move, pos{};
        move.QuadPart = bytes;
        if (!SetFilePointerEx(f->file, move, &pos, origin == YQSEEK_SET ? FILE_BEGIN
                                                    : origin == YQSEEK_CUR ? FILE_CURRENT : FILE_END))
            return YQ_E_READ;
        s->bytePosition = pos.QuadPart;
        LONGLONG frame = (s->bytePosition - f->dataStart) / s->input->nBlockAlign;
        s->position = frame < 0 ? 0 : frame > f->length ? f->length : frame;
        if (out)
            *out = s->bytePosition;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetLength(YQFILTERSTREAM stream, LONGLONG* length) override
    {
        AiffStream* s = asStream(stream);
        if (!s || !length)
            return E_INVALIDARG;
        *length = s->writing ? s->framesWritten : s->owner->length;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDuration(YQFILTERSTREAM stream, double* seconds) override
    {
        AiffStream* s = asStream(stream);
        if (!s || !seconds)
            return E_INVALIDARG;
        const DWORD rate = s->input->nSamplesPerSec;
        *seconds = rate ? (double)(s->writing ? s->framesWritten : s->owner->length) / rate : 0.0;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Read(YQFILTERSTREAM stream, void* buffer, LONG frames, LONG* read) override
    {
        AiffStream* s = asStream(stream);
        if (read)
            *read = 0;
        if (!s || s->kind != YQSTREAM_AUDIO)
            return E_INVALIDARG;
        if (s->writing)
            return E_NOTIMPL;
        AiffFile* f = s->owner;
        if (s->position >= f->length)
            return YQ_E_ENDOFDATA;
        if (frames <= 0)
            return S_OK;
        if (!buffer)
            return E_INVALIDARG;
        const DWORD align = s->input->nBlockAlign;
        LONGLONG n = f->length - s->position;
        if (frames < n)
            n = frames;
        if (n * align > 0x7FFFFFFF)
            n = 0x7FFFFFFF / align;
        OVERLAPPED at = {};
        at.Offset = (DWORD)s->bytePosition;
        at.OffsetHigh = (DWORD)(s->bytePosition >> 32);
        DWORD got = 0;
        if (!ReadFile(f->file, buffer, (DWORD)(n * align), &got, &at) && GetLastError() != ERROR_HANDLE_EOF)
            return YQ_E_READ;
        const LONG done = (LONG)(got / align);
        if (done == 0)
            return YQ_E_READ;  // the file ends before its samples do
        s->bytePosition += (LONGLONG)done * align;
        s->position += done;
        if (read)
            *read = done;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SaveData(YQFILTERFILE file, WRITE_STATUS* status, YQWRITEPROGRESS progress) override;

    HRESULT STDMETHODCALLTYPE SetUserValue(UINT_PTR handle, DWORD value) override
    {
        AiffFile* f = (AiffFile*)handle;
        if (!f)
            return E_INVALIDARG;
        f->userValue = value;
        return S_OK;
    }

private:
    HRESULT finishWriting(AiffFile* f, AiffStream* s)
    {
        LARGE_INTEGER zero{};
        if (!SetFilePointerEx(f->file, zero, nullptr, FILE_END))
            return YQ_E_WRITE;
        // The pad byte of odd sample data is counted by FORM, not by SSND.
        if (s->bytesWritten & 1) {
            BYTE pad = 0;
            HRESULT hr = writeAll(f->file, &pad, 1);
            if (FAILED(hr))
                return hr;
        }
        return writeHeader(f->file, s->output, (ULONGLONG)s->framesWritten, (ULONGLONG)s->bytesWritten);
    }
};

HRESULT STDMETHODCALLTYPE CAiffFileFilter::AddStream(YQFILTERFILE file, DWORD, IStream* source,
                                                     const void* sourceFormat, YQSTREAMINFO* info)
{
    AiffFile* f = asFile(file);
    if (!f || !f->created || !source || !sourceFormat || !info || info->kind != YQSTREAM_AUDIO)
        return E_INVALIDARG;
    const WAVEFORMATEX* in = (const WAVEFORMATEX*)sourceFormat;
    // What the file stores: the template's format, else the stream's, else
    // the source's samples; always the source's channels and rate.
    WAVEFORMATEX out = *(f->fileFormat ? f->fileFormat : info->format ? (const WAVEFORMATEX*)info->format : in);
    if (in->nChannels == 0 || in->nBlockAlign == 0 || out.nChannels != in->nChannels)
        return YQ_E_UNSUPPORTED;
    if (out.wBitsPerSample != 8 && out.wBitsPerSample != 16 && out.wBitsPerSample != 24 &&
        out.wBitsPerSample != 32)
        return YQ_E_UNSUPPORTED;
    out.wFormatTag = out.wBitsPerSample == 8 ? WAVE_FORMAT_YQ_SIGNED : WAVE_FORMAT_YQ_BIGENDIAN;
    out.nSamplesPerSec = in->nSamplesPerSec;
    const DWORD align = (DWORD)out.nChannels * (out.wBitsPerSample / 8);
    if (align > 0xFFFF || (ULONGLONG)align * out.nSamplesPerSec > 0xFFFFFFFFull)
        return YQ_E_UNSUPPORTED;
    out.nBlockAlign = (WORD)align;
    out.nAvgBytesPerSec = align * out.nSamplesPerSec;
    out.cbSize = 0;
    AiffStream* s = new (std::nothrow) AiffStream();
    if (!s)
        return E_OUTOFMEMORY;
    s->owner = f;
    s->input = copyFormat(in);
    s->output = copyFormat(&out);
    if (!s->input || !s->output) {
        freeStream(s);
        return E_OUTOFMEMORY;
    }
    if (in->wFormatTag != out.wFormatTag || in->wBitsPerSample != out.wBitsPerSample) {
        // The kernel converts whole frames of both formats.
        DWORD inBytes = (DWORD)in->nChannels * sampleTypeBytes(YqAudio_GetSampleType(in));
        s->convert = byteSwapFor(in, &out);
        if (!s->convert && inBytes == in->nBlockAlign)
            s->convert = YqAudio_GetCopyFunction(&out, in);
        if (!s->convert) {
            freeStream(s);
            return E_NOTIMPL;
        }
        s->inPlace = in->wBitsPerSample == out.wBitsPerSample;
    }
    HRESULT hr = writeHeader(f->file, &out, 0, 0);
    if (FAILED(hr)) {
        freeStream(s);
        return hr;
    }
    f->dataStart = kHeaderBytes;
    s->bytePosition = kHeaderBytes;
    s->writing = true;
    s->source = source;
    source->AddRef();
    hr = YqList_InsertList(f->streams, -1, &s, 1);
    if (FAILED(hr))
        freeStream(s);
    return hr;
}

HRESULT STDMETHODCALLTYPE CAiffFileFilter::SaveData(YQFILTERFILE file, WRITE_STATUS* status,
                                                    YQWRITEPROGRESS progress)
{
    AiffFile* f = asFile(file);
    if (!f)
        return E_INVALIDARG;
    if (!f->streams || f->streams->count == 0)
        return S_OK;
    AiffStream* s = ((AiffStream**)f->streams->storage)[0];
    if (!s || s->kind != YQSTREAM_AUDIO || !s->writing)
        return E_INVALIDARG;
    s->position = 0;
    s->bytePosition = f->dataStart;
    s->bytesWritten = 0;
    s->framesWritten = 0;
    const DWORD inAlign = s->input->nBlockAlign;
    const DWORD outAlign = s->output->nBlockAlign;
    const SIZE_T readBytes = (SIZE_T)kBlockFrames * inAlign;
    HeapBuffer readHold(readBytes);
    HeapBuffer outHold(s->convert && !s->inPlace ? (SIZE_T)kBlockFrames * outAlign : 0);
    if (!readHold.p || (s->convert && !s->inPlace && !outHold.p))
        return E_OUTOFMEMORY;
    if (!seekFile(f->file, f->dataStart))
        return YQ_E_WRITE;
    LONGLONG totalFrames = 0;
    LARGE_INTEGER move{};
    ULARGE_INTEGER end{};
    if (SUCCEEDED(s->source->Seek(move, STREAM_SEEK_END, &end)))
        totalFrames = (LONGLONG)(end.QuadPart / inAlign);
    HRESULT hr = s->source->Seek(move, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr) && hr != E_NOTIMPL)
        return hr;
    LONGLONG step = 1;
    if (status) {
        const LONGLONG range = status->total > 0 ? status->total : 1;
        step = totalFrames / range;
        if (step < 1)
            step = 1;
    }
    DWORD carry = 0;  // bytes of a partial source frame kept for the next block
    for (;;) {
        ULONG got = 0;
        hr = s->source->Read(readHold.p + carry, (ULONG)(readBytes - carry), &got);
        if (FAILED(hr))
            return hr;  // a failed source never makes a complete-looking file
        const bool last = hr != S_OK || got == 0;
        const DWORD have = carry + got;
        const DWORD frames = have / inAlign;
        const DWORD outBytes = frames * outAlign;
        BYTE* data = readHold.p;
        if (s->convert) {
            data = s->inPlace ? readHold.p : outHold.p;
            s->convert(data, readHold.p, (int)(frames * s->input->nChannels), 1.0f);
        }
        if ((ULONGLONG)s->bytesWritten + outBytes > kMaxDataBytes)
            return YQ_E_WRITE;  // the FORM size would pass 4 GB
        if (outBytes) {
            hr = writeAll(f->file, data, outBytes);
            if (FAILED(hr)) {
                seekFile(f->file, s->bytePosition);
                SetEndOfFile(f->file);
                return hr;
            }
            s->bytesWritten += outBytes;
            s->bytePosition += outBytes;
            s->framesWritten += frames;
        }
        carry = have - frames * inAlign;
        if (carry)
            memmove(readHold.p, readHold.p + frames * inAlign, carry);
        if (progress && outBytes && !progress(status, s->framesWritten / step))
            return YQ_E_CANCELLED;
        if (last)
            return S_OK;
    }
}

}  // namespace

CYqFileFilter* createAiffFilter()
{
    return new (std::nothrow) CAiffFileFilter();
}

}  // namespace yqfileio
