// wavefilter.cpp - the WAV file filter: RIFF WAVE files with one audio
// stream, PCM and IEEE float samples read and written directly or through
// one of the kernel's sample-conversion routines.  PCM and float samples in
// an extensible format block are read as their plain equivalents.
#include "basefilter.h"
#include "waveformat.h"
#include "wavemeta.h"
#include <new>

namespace yqfileio {
namespace {

const DWORD kBlockFrames = 8192;

struct WaveStream;

// One open or created file.
struct WaveFile {
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE unbuffered = INVALID_HANDLE_VALUE;
    LONGLONG dataStart = 0;
    LONGLONG dataSize = 0;
    LONGLONG length = 0;             // sample frames
    HYQLIST streams = nullptr;       // WaveStream pointers
    WAVEFORMATEX* fileFormat = nullptr;  // created files: the format written
    bool created = false;
    bool writable = false;           // opened for reading and writing
    WaveMetadata meta;               // created files: what SetSummaryInfo handed in
    bool cartInHeader = false;       // the header holds the "scot" chunk
    char path[MAX_PATH] = {};        // for the error details
};

// One open stream.
struct WaveStream {
    LONGLONG position = 0;           // next frame
    LONGLONG bytePosition = 0;       // file position of that frame
    LONGLONG bytesWritten = 0;
    LONGLONG framesWritten = 0;
    DWORD kind = YQSTREAM_AUDIO;
    WAVEFORMATEX* input = nullptr;   // reading: the file's block; writing: the source's
    WAVEFORMATEX* output = nullptr;  // reading: what the caller gets, when it differs; writing: the file's
    WAVEFORMATEX direct = {};        // the plain PCM or float layout of the input's samples
    YQCOPYFUNCTION convert = nullptr;
    BYTE* scratch = nullptr;
    SIZE_T scratchSize = 0;
    bool writing = false;
    IStream* source = nullptr;
    WaveFile* owner = nullptr;
    DWORD userValue = 0;
};

WaveFile* asFile(YQFILTERFILE h) { return (WaveFile*)h; }
WaveStream* asStream(YQFILTERSTREAM h) { return (WaveStream*)h; }

bool isPlain(const WAVEFORMATEX* wfx)
{
    return wfx->wFormatTag == WAVE_FORMAT_PCM || wfx->wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
}

WAVEFORMATEX* copyFormat(const WAVEFORMATEX* wfx)
{
    return (WAVEFORMATEX*)copyBlock(wfx, waveFormatSize(wfx));
}

HRESULT writeAll(HANDLE file, const void* data, DWORD bytes)
{
    DWORD put = 0;
    if (bytes && (!WriteFile(file, data, bytes, &put, nullptr) || put != bytes))
        return YqFileIO_MapWin32Error(GetLastError(), YQ_E_WRITE) == YQ_E_DISKFULL ? YQ_E_DISKFULL : YQ_E_WRITE;
    return S_OK;
}

bool seekFile(HANDLE file, LONGLONG position)
{
    LARGE_INTEGER to;
    to.QuadPart = position;
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

// A buffer of the process heap, freed with its scope.  Reads into movable
// global memory are far slower under some systems, so the sample buffers
// of reading and writing live here.
struct HeapBuffer {
    BYTE* p = nullptr;
    explicit HeapBuffer(SIZE_T bytes) : p((BYTE*)HeapAlloc(GetProcessHeap(), 0, bytes ? bytes : 1)) {}
    ~HeapBuffer() { if (p) HeapFree(GetProcessHeap(), 0, p); }
    HeapBuffer(const HeapBuffer&) = delete;
    HeapBuffer& operator=(const HeapBuffer&) = delete;
};

HRESULT growScratch(WaveStream* s, SIZE_T bytes)
{
    if (s->scratchSize >= bytes)
        return S_OK;
    BYTE* p = (BYTE*)HeapAlloc(GetProcessHeap(), 0, bytes);
    if (!p)
        return E_OUTOFMEMORY;
    if (s->scratch)
        HeapFree(GetProcessHeap(), 0, s->scratch);
    s->scratch = p;
    s->scratchSize = bytes;
    return S_OK;
}

void removeStream(WaveFile* f, WaveStream* s)
{
    if (!f->streams)
        return;
    LONG i = YqList_FindSpecificItemRange(f->streams, 0, f->streams->count, s);
    if (i >= 0)
        YqList_DeleteList(f->streams, i, 1, FALSE);
}

void freeStream(WaveStream* s)
{
    if (s->source)
        s->source->Release();
    freeBlock(s->input);
    freeBlock(s->output);
    if (s->scratch)
        HeapFree(GetProcessHeap(), 0, s->scratch);
    delete s;
}

// The format the reader hands out: the wanted format's sample type with
// the file's channels and rate, one frame holding a sample of that type per
// channel (the bytes the copy kernel writes).  FALSE when the frame or the
// byte rate would not fit the format's fields, or the type has no kernel
// and is not the file's own layout.
bool deliveredFormat(const WAVEFORMATEX* wanted, const WAVEFORMATEX* input, bool sameLayout, WAVEFORMATEX* out)
{
    *out = {};
    out->wFormatTag = wanted->wFormatTag;
    out->wBitsPerSample = wanted->wBitsPerSample;
    out->nChannels = input->nChannels;
    out->nSamplesPerSec = input->nSamplesPerSec;
    DWORD bytes = sampleTypeBytes(YqAudio_GetSampleType(out));
    if (sameLayout)
        bytes = input->wBitsPerSample / 8;
    const DWORD align = (DWORD)out->nChannels * bytes;
    if (bytes == 0 || align > 0xFFFF || (ULONGLONG)align * out->nSamplesPerSec > 0xFFFFFFFFull)
        return false;
    out->nBlockAlign = (WORD)align;
    out->nAvgBytesPerSec = out->nSamplesPerSec * align;
    return true;
}

class CWaveFileFilter : public CYqFileFilter {
public:
    BOOL STDMETHODCALLTYPE Sniff(HANDLE file, LPCSTR) override
    {
        if (!file || file == INVALID_HANDLE_VALUE)
            return FALSE;
        LARGE_INTEGER zero{};
        SetFilePointerEx(file, zero, nullptr, FILE_BEGIN);
        DWORD size = 0;
        FOURCC form = 0;
        return riff_ReadFileID(file, &size, &form) == S_OK && form == YQRIFF_FOURCC('W', 'A', 'V', 'E');
    }
    HRESULT STDMETHODCALLTYPE GetName(LPSTR text, int size) override { loadText(1, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR text, int size) override { loadText(2, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFilterString(LPSTR text, int size) override { loadText(3, text, size); return S_OK; }

    // The writable formats: PCM (float and the other sample types come
    // with the PCM format's attributes).  Codec formats join the list when
    // codecs are enumerated.
    HRESULT STDMETHODCALLTYPE BuildFormatList(LONG* count) override
    {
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
            *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAttribName(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG, LPSTR text, int size) override
    {
        loadText(21, text, size);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCaps(DWORD* caps) override { *caps = YQFILECAPS_OPEN | YQFILECAPS_WRITE; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetStreamKinds(DWORD* kinds) override { *kinds = YQSTREAM_AUDIO; return S_OK; }
    BOOL STDMETHODCALLTYPE IsMoreFileInfo() override { return TRUE; }
    BOOL STDMETHODCALLTYPE IsMoreStreamInfo(YQSTREAMINFO*) override { return FALSE; }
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
        if (!out)
            return E_INVALIDARG;
        WaveFile* f = new (std::nothrow) WaveFile();
        if (!f)
            return YQ_E_CANTCREATE;
        if (templateData) {
            const WAVEFORMATEX* wfx = (const WAVEFORMATEX*)templateData;
            if (templateSize && (templateSize < 16 || waveFormatSize(wfx) > templateSize)) {
                delete f;
                return E_INVALIDARG;
            }
            f->fileFormat = copyFormat(wfx);
        }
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
        lstrcpynA(f->path, path, sizeof(f->path));
        *out = (YQFILTERFILE)f;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Open(LPCSTR path, DWORD mode, YQFILTERFILE* out) override
    {
        if (!out)
            return E_INVALIDARG;
        WaveFile* f = new (std::nothrow) WaveFile();
        if (!f)
            return YQ_E_CANTOPEN;
        const bool writable = (mode & YQOPEN_READWRITE) != 0;
        f->file = CreateFileA(path, GENERIC_READ | (writable ? GENERIC_WRITE : 0), FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (f->file == INVALID_HANDLE_VALUE) {
            delete f;
            return YQ_E_CANTOPEN;
        }
        lstrcpynA(f->path, path, sizeof(f->path));
        f->writable = writable;
        WaveDataChunk data = {};
        HRESULT hr = findWaveData(f->file, &data);
        if (FAILED(hr)) {
            addErrorDetail(hr, 40, path);
            CloseHandle(f->file);
            delete f;
            return hr;
        }
        f->dataStart = data.start;
        f->dataSize = data.size;
        hr = YqList_CreateExZ(&f->streams, sizeof(void*), 0, 0, YQLIST_OPT_LOCKED, nullptr, nullptr, nullptr);
        if (FAILED(hr)) {
            CloseHandle(f->file);
            delete f;
            return hr;
        }
        HRESULT result = S_OK;
        if ((mode & (YQOPEN_UNBUFFERED | YQOPEN_OVERLAPPED)) && !writable) {
            DWORD flags = FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN;
            if (mode & YQOPEN_OVERLAPPED)
                flags |= FILE_FLAG_OVERLAPPED;
            f->unbuffered = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr);
            if (f->unbuffered == INVALID_HANDLE_VALUE)
                result = S_FALSE;
        }
        *out = (YQFILTERFILE)f;
        return result;
    }

    HRESULT STDMETHODCALLTYPE OpenEx(LPCSTR path, DWORD mode, YQFILTERFILE* out, DWORD, DWORD) override
    {
        return Open(path, mode, out);
    }

    HRESULT STDMETHODCALLTYPE Close(YQFILTERFILE file) override
    {
        WaveFile* f = asFile(file);
        if (!f)
            return E_INVALIDARG;
        HRESULT result = S_OK;
        if (f->streams) {
            while (f->streams->count > 0) {
                WaveStream* s = ((WaveStream**)f->streams->storage)[f->streams->count - 1];
                HRESULT hr = CloseStream((YQFILTERSTREAM)s);
                if (FAILED(hr)) {
                    // The header could not be completed: drop the stream anyway.
                    result = hr;
                    removeStream(f, s);
                    freeStream(s);
                }
            }
            YqList_Destroy(f->streams);
        }
        if (f->unbuffered != INVALID_HANDLE_VALUE)
            CloseHandle(f->unbuffered);
        if (f->file != INVALID_HANDLE_VALUE)
            CloseHandle(f->file);
        freeBlock(f->fileFormat);
        delete f;
        return result;
    }

    HRESULT STDMETHODCALLTYPE GetStreamInfo(YQFILTERSTREAM stream, YQSTREAMINFO* info, DWORD flags) override
    {
        WaveStream* s = asStream(stream);
        if (!s || !info)
            return E_INVALIDARG;
        memset(info, 0, sizeof(*info));
        info->filterIndex = index_;
        char pattern[64];
        loadText(17, pattern, sizeof(pattern));
        wsprintfA(info->name, pattern, (int)info->streamNumber);
        info->kind = YQSTREAM_AUDIO;
        const WAVEFORMATEX* wfx = (!(flags & 1) && s->output) ? s->output : s->input;
        info->format = copyFormat(wfx);
        if (!info->format)
            return E_OUTOFMEMORY;
        info->sampleCount = s->writing ? s->framesWritten : s->owner->length;
        const DWORD rate = ((const WAVEFORMATEX*)info->format)->nSamplesPerSec;
        info->length = rate ? (LONGLONG)((double)info->sampleCount / rate * 1e7 + 0.5) : 0;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetStreamInfoFromPath(LPCSTR path, LONG index, YQSTREAMINFO* info, DWORD flags) override
    {
        YQFILTERFILE file = 0;
        HRESULT hr = Open(path, 0x80000000, &file);
        if (FAILED(hr))
            return hr;
        if (index != 0) {
            Close(file);
            return E_INVALIDARG;
        }
        YQFILTERSTREAM s = 0;
        hr = OpenStream(file, 0, 0x80000000, nullptr, &s);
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
                                        YQSTREAMINFO* info) override
    {
        WaveFile* f = asFile(file);
        if (!f || !f->created || !source || !sourceFormat || !info || info->kind != YQSTREAM_AUDIO)
            return E_INVALIDARG;
        if (!f->fileFormat)
            return E_INVALIDARG;  // nothing says what to write
        const WAVEFORMATEX* in = (const WAVEFORMATEX*)sourceFormat;
        const WAVEFORMATEX* out = f->fileFormat;
        if (!isPlain(out))
            return YQ_E_NODECODER;  // codec formats are written through the codec manager
        WAVEFORMATEX plainIn = *in;
        const bool extensible = !isPlain(in) && extensibleToPlain(in, &plainIn);
        if (!isPlain(in) && !extensible && YqAudio_GetSampleType(in) == YQST_NONE)
            return YQ_E_NODECODER;
        if (extensible && FAILED(checkPlainFormat(&plainIn)))
            return YQ_E_UNSUPPORTED;
        WAVEFORMATEX checkedOut = *out;
        if (FAILED(checkPlainFormat(&checkedOut)) || checkedOut.nBlockAlign != out->nBlockAlign)
            return YQ_E_UNSUPPORTED;
        if (in->nChannels == 0 || plainIn.nBlockAlign == 0)
            return YQ_E_UNSUPPORTED;
        // The samples are converted, never remixed.
        if (in->nChannels != out->nChannels)
            return YQ_E_NODECODER;
        // Blocks are copied or converted by whole frames of both formats.
        const bool sameLayout = plainIn.wFormatTag == out->wFormatTag && plainIn.wBitsPerSample == out->wBitsPerSample;
        if (sameLayout ? plainIn.nBlockAlign != out->nBlockAlign
                       : !framesFitSampleType(&plainIn) || !framesFitSampleType(out))
            return YQ_E_UNSUPPORTED;
        if (!sameLayout && !YqAudio_GetCopyFunction(out, &plainIn))
            return YQ_E_NODECODER;
        WaveStream* s = new (std::nothrow) WaveStream();
        if (!s)
            return E_OUTOFMEMORY;
        s->input = copyFormat(in);
        s->output = copyFormat(out);
        s->direct = plainIn;
        s->owner = f;
        if (!s->input || !s->output) {
            freeStream(s);
            return E_OUTOFMEMORY;
        }
        HRESULT hr = writeHeader(f, s);
        if (FAILED(hr)) {
            freeStream(s);
            return hr;
        }
        s->writing = true;
        s->source = source;
        source->AddRef();
        hr = YqList_InsertList(f->streams, -1, &s, 1);
        if (FAILED(hr))
            freeStream(s);
        return hr;
    }

    HRESULT STDMETHODCALLTYPE OpenStream(YQFILTERFILE file, LONG index, DWORD, YQSTREAMINFO* wanted,
                                         YQFILTERSTREAM* out) override
    {
        WaveFile* f = asFile(file);
        if (!f || index != 0 || !out)
            return E_INVALIDARG;
        if (f->created)
            return E_NOTIMPL;  // a file being written is not read
        WaveStream* s = new (std::nothrow) WaveStream();
        if (!s)
            return E_OUTOFMEMORY;
        s->owner = f;
        HRESULT hr = readWaveFormat(f->file, &s->input);
        if (FAILED(hr))
            addErrorDetail(hr, hr == YQ_E_UNSUPPORTED ? 42 : 41, f->path);
        if (SUCCEEDED(hr)) {
            hr = prepareReading(f, s, wanted);
            if (hr == YQ_E_UNSUPPORTED)
                addErrorDetail(hr, 42, f->path);
            else if (hr == YQ_E_NODECODER)
                addErrorDetail(hr, 43, f->path, s->input->wFormatTag);
        }
        if (SUCCEEDED(hr))
            hr = YqList_InsertList(f->streams, -1, &s, 1);
        if (FAILED(hr)) {
            freeStream(s);
            return hr;
        }
        *out = (YQFILTERSTREAM)s;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CloseStream(YQFILTERSTREAM stream) override
    {
        WaveStream* s = asStream(stream);
        if (!s)
            return E_INVALIDARG;
        WaveFile* f = s->owner;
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
        WaveStream* s = asStream(stream);
        if (!s || origin > YQSEEK_END)
            return E_INVALIDARG;
        if (s->writing)
            return E_NOTIMPL;
        const LONGLONG length = s->owner->length;
        LONGLONG target;
        switch (origin) {
        case YQSEEK_SET: target = frames; break;
        case YQSEEK_CUR: target = s->position + frames; break;
        default: target = length - frames; break;
        }
        // Never before the first sample or past the last one.
        if (target < 0)
            target = 0;
        if (target > length)
            target = length;
        s->position = target;
        s->bytePosition = s->owner->dataStart + target * s->direct.nBlockAlign;
        if (out)
            *out = s->position;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SeekReport(YQFILTERSTREAM stream, LONGLONG frames, DWORD origin, LONGLONG* out) override
    {
        return Seek(stream, frames, origin, out);
    }

    HRESULT STDMETHODCALLTYPE SeekBytes(YQFILTERSTREAM stream, LONGLONG bytes, DWORD origin, LONGLONG* out) override
    {
        WaveStream* s = asStream(stream);
        if (!s || origin > YQSEEK_END)
            return E_INVALIDARG;
        if (s->writing)
            return E_NOTIMPL;
        WaveFile* f = s->owner;
        LARGE_INTEGER move, pos{};
        move.QuadPart = bytes;
        if (!SetFilePointerEx(f->file, move, &pos, origin == YQSEEK_SET ? FILE_BEGIN
                                                    : origin == YQSEEK_CUR ? FILE_CURRENT : FILE_END))
            return YQ_E_READ;
        s->bytePosition = pos.QuadPart;
        LONGLONG frame = (s->bytePosition - f->dataStart) / s->direct.nBlockAlign;
        s->position = frame < 0 ? 0 : frame > f->length ? f->length : frame;
        if (out)
            *out = s->bytePosition;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetLength(YQFILTERSTREAM stream, LONGLONG* length) override
    {
        WaveStream* s = asStream(stream);
        if (!s || !length)
            return E_INVALIDARG;
        *length = s->writing ? s->framesWritten : s->owner->length;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDuration(YQFILTERSTREAM stream, double* seconds) override
    {
        WaveStream* s = asStream(stream);
        if (!s || !seconds)
            return E_INVALIDARG;
        const WAVEFORMATEX* wfx = s->output ? s->output : s->input;
        *seconds = wfx->nSamplesPerSec ? (double)s->owner->length / wfx->nSamplesPerSec : 0.0;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Read(YQFILTERSTREAM stream, void* buffer, LONG frames, LONG* read) override
    {
        WaveStream* s = asStream(stream);
        if (read)
            *read = 0;
        if (!s || s->kind != YQSTREAM_AUDIO)
            return E_INVALIDARG;
        if (s->writing)
            return E_NOTIMPL;
        WaveFile* f = s->owner;
        if (s->position >= f->length)
            return YQ_E_ENDOFDATA;
        if (frames <= 0)
            return S_OK;
        if (!buffer)
            return E_INVALIDARG;
        LONGLONG left = f->length - s->position;
        const DWORD align = s->direct.nBlockAlign;
        // Whole frames per ReadFile, within its 32-bit count.
        LONGLONG n = frames < left ? frames : left;
        if (n * align > 0x7FFFFFFF)
            n = 0x7FFFFFFF / align;
        const DWORD bytes = (DWORD)(n * align);
        BYTE* target = (BYTE*)buffer;
        if (s->convert) {
            HRESULT hr = growScratch(s, bytes);
            if (FAILED(hr))
                return hr;
            target = s->scratch;
        }
        DWORD got = 0;
        if (FAILED(readFileAt(f->file, s->bytePosition, target, bytes, &got)))
            return YQ_E_READ;
        const LONG done = (LONG)(got / align);
        if (done == 0 && bytes > 0)
            return YQ_E_READ;  // the file ends before its data does
        s->bytePosition += (LONGLONG)done * align;
        s->position += done;
        if (s->convert)
            s->convert(buffer, s->scratch, done * s->direct.nChannels, 1.0f);
        if (read)
            *read = done;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetRawDataInfo(YQFILTERSTREAM stream, LONGLONG* dataStart, LONGLONG* dataSize,
                                             HANDLE* file) override
    {
        WaveStream* s = asStream(stream);
        if (!s || s->kind != YQSTREAM_AUDIO)
            return E_INVALIDARG;
        if (s->writing)
            return E_NOTIMPL;
        if (!isPlain(s->input) && s->input->wFormatTag != WAVE_FORMAT_EXTENSIBLE)
            return YQ_E_UNSUPPORTED;
        if (dataStart)
            *dataStart = s->owner->dataStart;
        if (dataSize)
            *dataSize = s->owner->dataSize;
        if (file)
            *file = s->owner->unbuffered == INVALID_HANDLE_VALUE ? nullptr : s->owner->unbuffered;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SaveData(YQFILTERFILE file, WRITE_STATUS* status, YQWRITEPROGRESS progress) override;
    HRESULT STDMETHODCALLTYPE GetSummaryInfo(YQFILTERFILE file, HYQLIST list, DWORD kinds) override;
    HRESULT STDMETHODCALLTYPE SetSummaryInfo(YQFILTERFILE file, HYQLIST list, DWORD kinds) override;

    HRESULT STDMETHODCALLTYPE SetUserValue(UINT_PTR handle, DWORD value) override
    {
        WaveStream* s = (WaveStream*)handle;
        if (!s)
            return E_INVALIDARG;
        s->userValue = value;
        return S_OK;
    }

private:
    HRESULT prepareReading(WaveFile* f, WaveStream* s, YQSTREAMINFO* wanted);
    HRESULT finishWriting(WaveFile* f, WaveStream* s);
    HRESULT writeHeader(WaveFile* f, WaveStream* s, DWORD trailing = 0);
    HRESULT setCart(WaveFile* f, HYQLIST list);
};

HRESULT CWaveFileFilter::prepareReading(WaveFile* f, WaveStream* s, YQSTREAMINFO* wanted)
{
    const WAVEFORMATEX* in = s->input;
    if (in->nChannels == 0 || in->nBlockAlign == 0)
        return YQ_E_UNSUPPORTED;
    if (isPlain(in)) {
        s->direct = *in;
        s->direct.cbSize = 0;
    } else if (extensibleToPlain(in, &s->direct)) {
        if (FAILED(checkPlainFormat(&s->direct)))
            return YQ_E_UNSUPPORTED;
        // Handed out in the plain layout of the same samples.
        s->output = copyFormat(&s->direct);
        if (!s->output)
            return E_OUTOFMEMORY;
    } else {
        return YQ_E_NODECODER;  // compressed samples need a decoder
    }
    if (s->direct.nBlockAlign == 0)
        return YQ_E_UNSUPPORTED;
    f->length = f->dataSize / s->direct.nBlockAlign;
    s->position = 0;
    s->bytePosition = f->dataStart;
    if (wanted && wanted->kind == YQSTREAM_AUDIO && wanted->format) {
        const WAVEFORMATEX* w = (const WAVEFORMATEX*)wanted->format;
        const bool same = w->wFormatTag == s->direct.wFormatTag && w->wBitsPerSample == s->direct.wBitsPerSample;
        WAVEFORMATEX delivered;
        YQCOPYFUNCTION fn = nullptr;
        // A conversion reads and writes whole frames of both sample types.
        const bool fits = deliveredFormat(w, &s->direct, same, &delivered);
        if (fits && !same && framesFitSampleType(&s->direct))
            fn = YqAudio_GetCopyFunction(&delivered, &s->direct);
        if (fits && (same || fn)) {
            freeBlock(s->output);
            s->output = copyFormat(&delivered);
            if (!s->output)
                return E_OUTOFMEMORY;
            s->convert = fn;
        }
    }
    return S_OK;
}

HRESULT CWaveFileFilter::finishWriting(WaveFile* f, WaveStream* s)
{
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(f->file, zero, nullptr, FILE_END))
        return YQ_E_WRITE;
    // The pad byte of an odd data chunk follows the samples; the chunk's
    // size counts the samples only.
    if (s->bytesWritten & 1) {
        BYTE pad = 0;
        HRESULT hr = writeAll(f->file, &pad, 1);
        if (FAILED(hr))
            return hr;
    }
    DWORD trailing = 0;
    HRESULT hr = writeWaveTrailers(f->file, s->output->nSamplesPerSec, f->meta.markers, f->meta.texts, &trailing);
    if (FAILED(hr))
        return hr;
    return writeHeader(f, s, trailing);
}

// Writes the head of a created file for what its stream has written; the
// cart record goes into it only when the samples were placed after it.
HRESULT CWaveFileFilter::writeHeader(WaveFile* f, WaveStream* s, DWORD trailing)
{
    const bool first = s->bytesWritten == 0 && !s->writing;
    const BYTE* cart = nullptr;
    if (!f->meta.cart.empty() && cartFits(s->output) && (first || f->cartInHeader)) {
        fillCartFields(f->meta.cart.data(), s->output, s->framesWritten, f->meta.endOfMessage, f->meta.cueIn);
        cart = f->meta.cart.data();
    }
    HRESULT hr = writeWaveHeader(f->file, s->output, (DWORD)s->bytesWritten, (DWORD)s->framesWritten, trailing, cart);
    if (FAILED(hr))
        return hr;
    if (first) {
        f->cartInHeader = cart != nullptr;
        f->dataStart = waveHeaderSize(s->output, f->cartInHeader);
        s->bytePosition = f->dataStart;
    }
    return S_OK;
}

// The samples per second of the file's "fmt " chunk.
HRESULT fileRate(WaveFile* f, DWORD* rate)
{
    WAVEFORMATEX* wfx = nullptr;
    HRESULT hr = readWaveFormat(f->file, &wfx);
    if (FAILED(hr))
        return hr;
    *rate = wfx->nSamplesPerSec;
    freeBlock(wfx);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CWaveFileFilter::GetSummaryInfo(YQFILTERFILE file, HYQLIST list, DWORD kinds)
{
    WaveFile* f = asFile(file);
    if (!f || !list)
        return E_INVALIDARG;
    if (kinds & (YQSUMMARY_MARKERS | YQSUMMARY_REGIONS)) {
        DWORD rate = 0;
        HRESULT hr = fileRate(f, &rate);
        return FAILED(hr) ? hr : readWaveMarkers(f->file, rate, list);
    }
    if (kinds & YQSUMMARY_CART) {
        if (!(YqList_GetCreateOptions(list) & YQLIST_OPT_OWNSITEMS))
            return E_INVALIDARG;  // the record is handed out as an item of the list
        BYTE cart[kCartBytes] = {};
        HRESULT hr = readWaveCart(f->file, cart);
        if (FAILED(hr))
            return hr;
        return YqList_AllocAndInsertItem(list, cart, kCartBytes, list->count, nullptr);
    }
    return E_NOTIMPL;
}

// Copies the markers and regions of a caller's list.
HRESULT copyMarkers(HYQLIST list, std::vector<WaveMarker>* out)
{
    HRESULT hr = S_OK;
    for (LONG i = 0; list && i < list->count; ++i) {
        SummaryItem item = summaryItemAt(list, i);
        if (!item.p || (item.size != (SIZE_T)-1 && item.size < YQMARKER_HEADER))
            continue;
        const _yqmarker* m = (const _yqmarker*)item.p;
        try {
            WaveMarker copy;
            copy.position = m->position;
            copy.length = m->length;
            copy.flags = m->flags;
            copy.name = summaryItemText(item, YQMARKER_HEADER);
            out->push_back(copy);
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
            break;
        }
    }
    return hr;
}

HRESULT CWaveFileFilter::setCart(WaveFile* f, HYQLIST list)
{
    for (LONG i = 0; i < list->count; ++i) {
        SummaryItem item = summaryItemAt(list, i);
        if (!item.p || (item.size != (SIZE_T)-1 && item.size < kCartBytes))
            continue;
        try {
            f->meta.cart.assign(item.p, item.p + kCartBytes);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    if (f->meta.cart.empty() || !f->streams || f->streams->count == 0)
        return S_OK;
    WaveStream* s = ((WaveStream**)f->streams->storage)[0];
    if (!s->writing || s->bytesWritten != 0)
        return S_OK;  // the samples keep the place they were written at
    // No sample is written yet: the header is made again with the record.
    s->writing = false;
    HRESULT hr = writeHeader(f, s);
    s->writing = true;
    return hr;
}

HRESULT STDMETHODCALLTYPE CWaveFileFilter::SetSummaryInfo(YQFILTERFILE file, HYQLIST list, DWORD kinds)
{
    WaveFile* f = asFile(file);
    if (!f || !list)
        return E_INVALIDARG;
    if (kinds & YQSUMMARY_KIND4)
        return E_NOTIMPL;
    if (kinds & YQSUMMARY_UPDATE) {
        if (!(kinds & (YQSUMMARY_MARKERS | YQSUMMARY_REGIONS)))
            return E_NOTIMPL;
        if (f->created || !f->writable)
            return E_ACCESSDENIED;  // only a file opened for writing is changed in place
        DWORD rate = 0;
        HRESULT hr = fileRate(f, &rate);
        if (FAILED(hr))
            return hr;
        std::vector<WaveMarker> markers;
        hr = copyMarkers(list, &markers);
        if (FAILED(hr))
            return hr;
        return updateWaveMarkers(f->file, rate, markers);
    }
    if (!f->created)
        return E_ACCESSDENIED;  // an opened file collects nothing to write
    if (kinds & (YQSUMMARY_MARKERS | YQSUMMARY_REGIONS))
        return copyMarkers(list, &f->meta.markers);
    if (kinds & YQSUMMARY_TEXTS) {
        for (LONG i = 0; i < list->count; ++i) {
            SummaryItem item = summaryItemAt(list, i);
            if (!item.p || (item.size != (SIZE_T)-1 && item.size < sizeof(_summaryitemtag)))
                continue;
            const _summaryitemtag* t = (const _summaryitemtag*)item.p;
            if (!t->text || !t->text[0])
                continue;
            try {
                WaveText copy;
                copy.id = t->id;
                copy.text.assign(t->text, strnlen(t->text, 0x10000));
                f->meta.texts.push_back(copy);
            } catch (const std::bad_alloc&) {
                return E_OUTOFMEMORY;
            }
        }
        return S_OK;
    }
    if (kinds & YQSUMMARY_CART)
        return setCart(f, list);
    if (kinds & YQSUMMARY_COMMANDS)
        scanCommandMarkers(list, &f->meta);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CWaveFileFilter::SaveData(YQFILTERFILE file, WRITE_STATUS* status,
                                                    YQWRITEPROGRESS progress)
{
    WaveFile* f = asFile(file);
    if (!f)
        return E_INVALIDARG;
    if (!f->streams || f->streams->count == 0)
        return S_OK;
    WaveStream* s = ((WaveStream**)f->streams->storage)[0];
    if (!s || s->kind != YQSTREAM_AUDIO || !s->writing)
        return E_INVALIDARG;
    s->position = 0;
    const DWORD inAlign = s->direct.nBlockAlign;
    const DWORD outAlign = s->output->nBlockAlign;
    const bool convert = s->direct.wFormatTag != s->output->wFormatTag ||
                         s->direct.wBitsPerSample != s->output->wBitsPerSample;
    YQCOPYFUNCTION fn = convert ? YqAudio_GetCopyFunction(s->output, &s->direct) : nullptr;
    if (convert && !fn)
        return YQ_E_NODECODER;
    const SIZE_T readBytes = (SIZE_T)kBlockFrames * inAlign;
    HeapBuffer readHold(readBytes), outHold(convert ? (SIZE_T)kBlockFrames * outAlign : 0);
    BYTE* readBuffer = readHold.p;
    BYTE* outBuffer = outHold.p;
    if (!readBuffer || !outBuffer)
        return E_OUTOFMEMORY;
    HRESULT result = S_OK;
    if (!seekFile(f->file, s->bytePosition))
        result = YQ_E_WRITE;
    // The source's length gives the progress scale.
    LONGLONG totalFrames = 0;
    LARGE_INTEGER move{};
    ULARGE_INTEGER end{};
    if (SUCCEEDED(result) && SUCCEEDED(s->source->Seek(move, STREAM_SEEK_END, &end)))
        totalFrames = (LONGLONG)(end.QuadPart / inAlign);
    if (SUCCEEDED(result)) {
        HRESULT hr = s->source->Seek(move, STREAM_SEEK_SET, nullptr);
        if (FAILED(hr) && hr != E_NOTIMPL)
            result = hr;
    }
    LONGLONG step = 1;
    if (status) {
        LONGLONG range = status->total > 0 ? status->total : 1;
        step = totalFrames / range;
        if (step < 1)
            step = 1;
    }
    // The largest data chunk a 32-bit RIFF size can describe.
    const LONGLONG maxData = 0xFFFFFFFFLL - waveHeaderSize(s->output) - 1;
    DWORD carry = 0;  // bytes of a partial source frame kept for the next block
    while (SUCCEEDED(result)) {
        ULONG got = 0;
        HRESULT hr = s->source->Read(readBuffer + carry, (ULONG)(readBytes - carry), &got);
        if (FAILED(hr)) {
            result = hr;  // a failed source never makes a complete-looking file
            addErrorDetail(hr, 44, f->path);
            break;
        }
        const bool last = hr != S_OK || got == 0;
        DWORD have = carry + got;
        DWORD frames = have / inAlign;
        DWORD outBytes = frames * outAlign;
        const BYTE* data = readBuffer;
        if (convert) {
            fn(outBuffer, readBuffer, (int)(frames * s->direct.nChannels), 1.0f);
            data = outBuffer;
        }
        if (s->bytesWritten + outBytes > maxData) {
            result = YQ_E_WRITE;  // the sizes of the file would wrap
            break;
        }
        if (outBytes) {
            hr = writeAll(f->file, data, outBytes);
            if (FAILED(hr)) {
                // Nothing past the last whole write stays in the file.
                seekFile(f->file, s->bytePosition);
                SetEndOfFile(f->file);
                result = hr;
                addErrorDetail(hr, 45, f->path);
                break;
            }
            s->bytesWritten += outBytes;
            s->bytePosition += outBytes;
            s->framesWritten += frames;
        }
        carry = have - frames * inAlign;
        if (carry)
            memmove(readBuffer, readBuffer + frames * inAlign, carry);
        if (progress && outBytes && !progress(status, s->framesWritten / step)) {
            result = YQ_E_CANCELLED;
            break;
        }
        if (last)
            break;
    }
    return result;
}

}  // namespace

CYqFileFilter* createWaveFilter()
{
    return new (std::nothrow) CWaveFileFilter();
}

}  // namespace yqfileio
