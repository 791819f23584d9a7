// aifffilter.cpp - the AIFF file filter: "FORM" files of type "AIFF" and
// "AIFC" with uncompressed samples read as one audio stream, and plain
// AIFF files written.  Samples are handed out as the file stores them,
// marked with the kernel's private tags (signed 8-bit, big-endian PCM);
// little-endian AIFC ("sowt") data is handed out as ordinary PCM.
#include "audiotemplates.h"
#include "aiffformat.h"
#include "aiffsettings.h"
#include "waveformat.h"
#include <new>

namespace yqfileio {
namespace {

// Reading runs from the 12-byte check in Sniff through openOnHandle, which parses the chunk
// layout, to OpenStream, which settles the playable length, and Read, which copies stored bytes
// from a tracked offset. Writing runs from Create to AddStream, which chooses the stored format
// and a sample conversion and puts down a header with zero counts; writeFinalHeader later
// overwrites that header with the real ones. Both directions share the AudioFile and AudioStream
// records: the file holds a list of stream pointers, and each stream points back through owner.
// The header length is fixed, so rewriting it never moves the samples behind it.
const DWORD kHeaderBytes = 54;
// The most sample bytes whose FORM size (46 + data + pad) fits 32 bits.
const ULONGLONG kMaxDataBytes = 0xFFFFFFFFull - 47;

// One open file in either direction. Only openOnHandle fills layout, so it stays zeroed for a
// created file, and OpenStream turns such a file away before using it.
struct AiffFile : AudioFile {
    AiffLayout layout = {};
    UINT_PTR userValue = 0;
};

// Handles are plain object pointers in disguise. The casts check nothing, so callers test for null
// and must pass a handle of the matching kind.
AiffFile* asFile(YQFILTERFILE h) { return (AiffFile*)h; }
AudioStream* asStream(YQFILTERSTREAM h) { return (AudioStream*)h; }

// An 18-byte copy with no extra bytes: the handed-out formats never have any.
WAVEFORMATEX* copyPlainFormat(const WAVEFORMATEX* wfx)
{
    WAVEFORMATEX* c = (WAVEFORMATEX*)allocBlock(sizeof(WAVEFORMATEX));
    if (c) {
        // The first 16 bytes are all the fields before cbSize, so a 16-byte PCM format without
        // that field can be copied too; cbSize is therefore set by hand.
        memcpy(c, wfx, 16);
        c->cbSize = 0;
    }
    return c;
}

// Little-endian PCM of 16 to 32 bits to the same samples big-endian, in
// place (the kernel has no routine into 32-bit big-endian samples).
void YQAPI swapSampleBytes16(void* d, const void*, int n, float) { BYTE* p = (BYTE*)d; for (int i = 0; i < n; ++i, p += 2) { BYTE t = p[0]; p[0] = p[1]; p[1] = t; } }
// Like its neighbours it works on d alone and ignores the source pointer, so the samples must
// already be there. n counts single samples, not frames: 100 stereo frames need n = 200. The
// middle byte stays put: 01 02 03 becomes 03 02 01.
void YQAPI swapSampleBytes24(void* d, const void*, int n, float) { BYTE* p = (BYTE*)d; for (int i = 0; i < n; ++i, p += 3) { BYTE t = p[0]; p[0] = p[2]; p[2] = t; } }
void YQAPI swapSampleBytes32(void* d, const void*, int n, float)
{
    BYTE* p = (BYTE*)d;
    for (int i = 0; i < n; ++i, p += 4) {
        // The first two bytes are saved because they are overwritten before they are needed: 11 22
        // 33 44 becomes 44 33 22 11.
        BYTE a = p[0], b = p[1];
        p[0] = p[3], p[1] = p[2], p[2] = b, p[3] = a;
    }
}

// Returns null when a byte swap alone can't do the conversion, and AddStream then asks the kernel.
// Equal block sizes matter because the swaps step through tightly packed samples. 8-bit data falls
// to the default case, as it has no byte order to change.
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
    // Both counts are narrowed to 32 bits below, so they are checked first. At the limit,
    // 4294967248 data bytes give a FORM size of 4294967294, which still fits.
    if (frames > 0xFFFFFFFFull || dataBytes > kMaxDataBytes)
        return YQ_E_WRITE;
    BYTE head[kHeaderBytes];
    buildAiffHeader(head, format->nChannels, (DWORD)frames, format->wBitsPerSample, format->nSamplesPerSec,
                    (DWORD)dataBytes);
    // Called once before any samples and once after them, so it can't rely on where the file
    // pointer was left.
    if (!seekFile(file, 0))
        return YQ_E_WRITE;
    return writeAll(file, head, kHeaderBytes, false);
}

class CAiffFileFilter : public CYqAudioTemplateFilter {
public:
    CAiffFileFilter() : CYqAudioTemplateFilter(false, kAiffTemplateKind), settings_(this) {}

    BOOL STDMETHODCALLTYPE Sniff(HANDLE file, LPCSTR) override
    {
        if (!file || file == INVALID_HANDLE_VALUE)
            return FALSE;
        BYTE head[12];
        DWORD got = 0;
        LARGE_INTEGER zero{};
        // Rewinds first, since the handle may have been read already. The 12 bytes span the chunk
        // id, its size and the form type; a shorter file is no match. The pointer is left after
        // them.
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
        // There is a single format, and repeated calls change nothing. GetFormatInfo calls this
        // itself, so index 0 works even when the caller never built the list.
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
    BOOL STDMETHODCALLTYPE IsMoreFileInfo() override { return FALSE; }
    BOOL STDMETHODCALLTYPE IsMoreStreamInfo(YQSTREAMINFO* info) override
    {
        return info && info->kind == YQSTREAM_AUDIO;
    }

    HRESULT STDMETHODCALLTYPE Create(LPCSTR path, DWORD, YQFILTERFILE* out, void* templateData,
                                     DWORD templateSize) override
    {
        if (!out || !path)
            return E_INVALIDARG;
        AiffFile* f = new (std::nothrow) AiffFile();
        if (!f)
            return YQ_E_CANTCREATE;
        // copyFormat reads 16 bytes, so a template with a stated size of 1 to 15 is ignored
        // without an error, while a size of 0 is accepted as it is. Without a template AddStream
        // picks the format from its own arguments.
        if (templateData && (templateSize == 0 || templateSize >= 16))
            f->fileFormat = copyFormat((const WAVEFORMATEX*)templateData);
        return createFile(f, path, out);
    }

    HRESULT STDMETHODCALLTYPE Open(LPCSTR path, DWORD mode, YQFILTERFILE* out) override
    {
        if (!out || !path)
            return E_INVALIDARG;
        HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return YQ_E_CANTOPEN;
        // The handle is given away here: openOnHandle deals with it on failure too, so closing it
        // again in this method would be wrong.
        return openOnHandle(file, path, mode, out);
    }

    // Files are only read, through the handle type detection opens.
    bool opensOnDetectionHandle(DWORD) const override { return true; }
    HRESULT openOnHandle(HANDLE file, LPCSTR path, DWORD, YQFILTERFILE* out) override
    {
        // One test covers bad arguments and a failed allocation; the return below tells them
        // apart. Until f exists the handle must be closed directly, and once it is stored in f the
        // error paths only delete f.
        AiffFile* f = out && path ? new (std::nothrow) AiffFile() : nullptr;
        if (!f) {
            CloseHandle(file);
            return out && path ? E_OUTOFMEMORY : E_INVALIDARG;
        }
        f->file = file;
        HRESULT hr = readAiffLayout(f->file, &f->layout);
        // Elements are pointer-sized because OpenStream and AddStream insert AudioStream pointers,
        // passing the address of the pointer.
        if (SUCCEEDED(hr))
            hr = YqList_CreateExZ(&f->streams, sizeof(void*), 0, 0, YQLIST_OPT_LOCKED, nullptr, nullptr, nullptr);
        if (FAILED(hr)) {
            delete f;
            return hr;
        }
        f->dataStart = f->layout.dataStart;
        f->dataSize = f->layout.dataSize;
        *out = (YQFILTERFILE)f;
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
        AudioStream* s = new (std::nothrow) AudioStream();
        if (!s)
            return E_OUTOFMEMORY;
        s->owner = f;
        WAVEFORMATEX wfx = {};
        aiffFileFormat(&f->layout, &wfx);
        s->input = copyFormat(&wfx);
        s->direct = wfx;
        if (!s->input) {
            delete s;
            return E_OUTOFMEMORY;
        }
        // The header's frame count is not taken on its own: the length is the smaller of it and
        // the whole frames in the data. With 4-byte frames, 1000 declared frames and 3600 data
        // bytes give a length of 900.
        const LONGLONG byData = f->dataSize / wfx.nBlockAlign;
        f->length = (LONGLONG)f->layout.frames < byData ? (LONGLONG)f->layout.frames : byData;
        s->bytePosition = f->dataStart;
        HRESULT hr = YqList_InsertList(f->streams, -1, &s, 1);
        if (FAILED(hr)) {
            // The stream is not in the list yet, so it has to be deleted here.
            delete s;
            return hr;
        }
        *out = (YQFILTERSTREAM)s;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Read(YQFILTERSTREAM stream, void* buffer, LONG frames, LONG* read) override
    {
        AudioStream* s = asStream(stream);
        if (read)
            *read = 0;
        if (!s || s->kind != YQSTREAM_AUDIO)
            return E_INVALIDARG;
        if (s->writing)
            return E_NOTIMPL;
        AudioFile* f = s->owner;
        // Tested before the frame count, so even a request for zero frames reports the end of the
        // data.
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
        // Keeps the byte count within 31 bits and on a frame boundary: 4-byte frames allow
        // 536870911 at a time. The caller sees the shorter count in read and can ask again.
        if (n * align > 0x7FFFFFFF)
            n = 0x7FFFFFFF / align;
        DWORD got = 0;
        if (FAILED(readAt(f->file, s->bytePosition, buffer, (DWORD)(n * align), &got)))
            return YQ_E_READ;
        // Only whole frames count. If 10 bytes arrive with 4-byte frames, 2 frames are delivered
        // and the offset moves by 8, so the split frame is read again from its start and
        // bytePosition stays in step with position.
        const LONG done = (LONG)(got / align);
        if (done == 0)
            return YQ_E_READ;  // the file ends before its samples do
        s->bytePosition += (LONGLONG)done * align;
        s->position += done;
        if (read)
            *read = done;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetUserValue(UINT_PTR handle, DWORD value) override
    {
        AiffFile* f = (AiffFile*)handle;
        if (!f)
            return E_INVALIDARG;
        f->userValue = value;
        return S_OK;
    }

    // The "Wave Format Settings" dialog: the sample size to write.
    HRESULT STDMETHODCALLTYPE SetStreamInfo(HWND owner, YQSTREAMINFO* out, YQSTREAMINFO* source, DWORD flags,
                                            DWORD) override
    {
        return settings_.runDialog(owner, out, source, flags, index_);
    }

protected:
    void* queryOther(REFIID iid) override
    {
        if (IsEqualIID(iid, IID_IYqFileSettingsPage))
            return settings_.page();
        return CYqAudioTemplateFilter::queryOther(iid);
    }
    HRESULT writeFinalHeader(AudioFile* f, AudioStream* s) override
    {
        return writeHeader(f->file, s->output, (ULONGLONG)s->framesWritten, (ULONGLONG)s->bytesWritten);
    }
    // The same limit that writeHeader enforces; the two must agree, or samples could be accepted
    // that the final header then refuses.
    LONGLONG maxDataBytes(const AudioStream*) const override { return (LONGLONG)kMaxDataBytes; }
    const WAVEFORMATEX* infoFormat(const AudioStream* s, DWORD) const override
    {
        // The format as stored in the file: a stream being read has it in input, one being written
        // in output.
        return s->writing ? s->output : s->input;
    }
    WAVEFORMATEX* copyFormat(const WAVEFORMATEX* wfx) const override { return copyPlainFormat(wfx); }

private:
    AiffSettings settings_;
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
    // Channels are never mixed: a template or stream format with another channel count is refused,
    // not converted.
    if (in->nChannels == 0 || in->nBlockAlign == 0 || out.nChannels != in->nChannels)
        return YQ_E_UNSUPPORTED;
    if (out.wBitsPerSample != 8 && out.wBitsPerSample != 16 && out.wBitsPerSample != 24 &&
        out.wBitsPerSample != 32)
        return YQ_E_UNSUPPORTED;
    // The tag follows from the sample size alone, whatever the chosen format said. 8-bit PCM input
    // therefore also differs in tag and goes through a conversion below.
    out.wFormatTag = out.wBitsPerSample == 8 ? WAVE_FORMAT_YQ_SIGNED : WAVE_FORMAT_YQ_BIGENDIAN;
    out.nSamplesPerSec = in->nSamplesPerSec;
    // The block size is worked out afresh, not taken from the chosen format. It must fit a 16-bit
    // field, so 16384 channels of 32 bits (65536 bytes) are refused, and the byte rate is tested
    // in 64 bits so that it can't wrap unnoticed.
    const DWORD align = (DWORD)out.nChannels * (out.wBitsPerSample / 8);
    if (align > 0xFFFF || (ULONGLONG)align * out.nSamplesPerSec > 0xFFFFFFFFull)
        return YQ_E_UNSUPPORTED;
    out.nBlockAlign = (WORD)align;
    out.nAvgBytesPerSec = align * out.nSamplesPerSec;
    out.cbSize = 0;
    AudioStream* s = new (std::nothrow) AudioStream();
    if (!s)
        return E_OUTOFMEMORY;
    s->owner = f;
    s->input = copyFormat(in);
    s->output = copyFormat(&out);
    if (!s->input || !s->output) {
        delete s;
        return E_OUTOFMEMORY;
    }
    s->direct = *s->input;
    // When tag and size both match, the source already has the stored form and convert is left
    // unset.
    if (in->wFormatTag != out.wFormatTag || in->wBitsPerSample != out.wBitsPerSample) {
        // The kernel converts whole frames of both formats.
        DWORD inBytes = (DWORD)in->nChannels * sampleTypeBytes(YqAudio_GetSampleType(in));
        s->convert = byteSwapFor(in, &out);
        // The kernel is asked only when frames are tightly packed: stereo samples of 3 bytes make
        // 6, so a source with 8-byte frames gets no conversion and is refused.
        if (!s->convert && inBytes == in->nBlockAlign)
            s->convert = YqAudio_GetCopyFunction(&out, in);
        if (!s->convert) {
            delete s;
            return E_NOTIMPL;
        }
        // Samples of equal size can be converted where they lie. The byte swaps depend on this, as
        // they never look at a source pointer.
        s->inPlace = in->wBitsPerSample == out.wBitsPerSample;
    }
    // The counts aren't known yet; zeros hold the place so that the samples start right behind the
    // header.
    HRESULT hr = writeHeader(f->file, &out, 0, 0);
    if (FAILED(hr)) {
        delete s;
        return hr;
    }
    f->dataStart = kHeaderBytes;
    s->bytePosition = kHeaderBytes;
    s->writing = true;
    s->source = source;
    // The stream keeps the source beyond this call and so takes its own reference. This comes
    // after the header is written, so the earlier error exits have no reference to give back.
    source->AddRef();
    hr = YqList_InsertList(f->streams, -1, &s, 1);
    if (FAILED(hr))
        delete s;
    return hr;
}

}  // namespace

CYqFileFilter* createAiffFilter()
{
    // Gives null when memory runs out, so the caller has to check.
    return new (std::nothrow) CAiffFileFilter();
}

}  // namespace yqfileio
