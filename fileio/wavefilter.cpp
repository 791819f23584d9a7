// wavefilter.cpp - the WAV file filter: RIFF WAVE files with one audio
// stream, PCM and IEEE float samples read and written directly or through
// one of the kernel's sample-conversion routines.  PCM and float samples in
// an extensible format block are read as their plain equivalents.
#include "audiotemplates.h"
#include "waveformat.h"
#include "wavemeta.h"
#include "acmconvert.h"
#include "wavepage.h"
#include "codeclist.h"
#include <memory>
#include <new>

namespace yqfileio {
namespace {

// One open or created file.
struct WaveFile : AudioFile {
    // A second handle on the same path, opened by openOnHandle when the caller asks for unbuffered
    // or overlapped access to a file that is only read. GetRawDataInfo lends it out, and this
    // object stays its owner.
    HANDLE unbuffered = INVALID_HANDLE_VALUE;
    bool writable = false;           // opened for reading and writing
    WaveMetadata meta;               // created files: what SetSummaryInfo handed in
    // Set by the first writeHeader and kept from then on. The chunk takes room before the samples,
    // so later rewrites of the head must keep the same choice or the data would no longer begin at
    // dataStart.
    bool cartInHeader = false;       // the header holds the "scot" chunk
    ~WaveFile() override
    {
        if (unbuffered != INVALID_HANDLE_VALUE)
            CloseHandle(unbuffered);
    }
};

// One open stream.
struct WaveStream : AudioStream {
    // When set, positions and length come from the decoder, and direct describes the decoded
    // samples instead of the bytes in the file.
    std::unique_ptr<AcmDecoder> decoder;  // reading compressed samples
    // When set, SaveData takes the saveEncoded path; a plain stream leaves it empty and is saved
    // by the base class.
    std::unique_ptr<AcmEncoder> encoder;  // writing a codec's format
    // Holds samples in the direct layout until convert has written them to the caller's buffer. It
    // comes from the process heap, is reused between reads and grows on demand through
    // growScratch.
    BYTE* scratch = nullptr;
    SIZE_T scratchSize = 0;
    DWORD userValue = 0;
    ~WaveStream() override
    {
        if (scratch)
            HeapFree(GetProcessHeap(), 0, scratch);
    }
};

// A handle is the object's own address, so a null handle stays null through the cast and callers
// test the result. Nothing here checks that the handle is of the right kind.
WaveFile* asFile(YQFILTERFILE h) { return (WaveFile*)h; }
WaveStream* asStream(YQFILTERSTREAM h) { return (WaveStream*)h; }

// Looks at the format tag alone. Sample size and block alignment still need checkPlainFormat or
// framesFitSampleType.
bool isPlain(const WAVEFORMATEX* wfx)
{
    return wfx->wFormatTag == WAVE_FORMAT_PCM || wfx->wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
}

// Makes the block at least this large and never shrinks it. The old contents are not carried over,
// so call it before filling the block, not between the fill and the conversion.
HRESULT growScratch(WaveStream* s, SIZE_T bytes)
{
    if (s->scratchSize >= bytes)
        return S_OK;
    // The new block is allocated before the old one is freed, so a failed allocation leaves
    // scratch and scratchSize still matching.
    BYTE* p = (BYTE*)HeapAlloc(GetProcessHeap(), 0, bytes);
    if (!p)
        return E_OUTOFMEMORY;
    if (s->scratch)
        HeapFree(GetProcessHeap(), 0, s->scratch);
    s->scratch = p;
    s->scratchSize = bytes;
    return S_OK;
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
    // With the same layout no conversion takes place, so the sample size comes from the file's own
    // bit count and no known sample type is needed: 24 bits give 3 bytes.
    if (sameLayout)
        bytes = input->wBitsPerSample / 8;
    // Example: two channels of 32-bit float give 2 * 4 = 8 bytes per frame, and at 44100 Hz 352800
    // bytes per second. The rate is multiplied in 64 bits so that an overflow is seen before the
    // result is stored in 32.
    const DWORD align = (DWORD)out->nChannels * bytes;
    if (bytes == 0 || align > 0xFFFF || (ULONGLONG)align * out->nSamplesPerSec > 0xFFFFFFFFull)
        return false;
    out->nBlockAlign = (WORD)align;
    out->nAvgBytesPerSec = out->nSamplesPerSec * align;
    return true;
}

// Reading goes from openOnHandle to OpenStream, where prepareReading selects direct or decoded
// samples and an optional conversion, and then to Read. Writing goes from Create, which fixes the
// output format, to AddStream, which writes a first head, and to SaveData. writeFinalHeader then
// puts the real sizes in. Summary data for a created file is collected in its meta until a header
// or the trailers are written.
class CWaveFileFilter : public CYqAudioTemplateFilter {
public:
    // page_ keeps the address of pageState_, and pageState_ points at formats_, so the page, the
    // template entries and the format list all work on one list inside this object. None of them
    // may outlive the filter.
    CWaveFileFilter() : CYqAudioTemplateFilter(true, kWaveTemplateKind), page_(&pageState_)
    {
        pageState_.list = &formats_;
    }

    // The format page comes with a reference on the filter.
    void* queryOther(REFIID iid) override
    {
        if (IsEqualIID(iid, IID_IYqFileFormatPage))
            return static_cast<IYqFileFormatPage*>(&page_);
        return CYqAudioTemplateFilter::queryOther(iid);
    }
    // The template pages address the same list of formats.
    YQTEMPLATEFORMATENTRY* formatEntry(LONG index) override
    {
        // The cast below hands a CodecEntry out as the other type, so the two must keep the same
        // layout. The check covers the total size and the place of driver; a change to other
        // fields has to be made in both by hand.
        static_assert(sizeof(YQTEMPLATEFORMATENTRY) == sizeof(CodecEntry) &&
                          offsetof(YQTEMPLATEFORMATENTRY, driver) == offsetof(CodecEntry, driver),
                      "a format list entry is a template format entry");
        const LONG n = formats_.build();
        return index >= 0 && index < n ? reinterpret_cast<YQTEMPLATEFORMATENTRY*>(&formats_.entries[index]) : nullptr;
    }

    // Decides by content and ignores the path. The handle may have been moved by an earlier test,
    // so it is rewound before the RIFF id is read.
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

    // The writable formats: every codec's tags, then PCM (float and the
    // other sample types come with the PCM format's attributes).
    HRESULT STDMETHODCALLTYPE BuildFormatList(LONG* count) override
    {
        formatCount_ = formats_.build();
        if (count)
            *count = formatCount_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFormatInfo(LONG index, YQFILEFORMATINFO* format) override
    {
        // The list is built here too, so a caller may ask for a format without calling
        // BuildFormatList first, and the index is checked against a current count.
        BuildFormatList(nullptr);
        if (!format || index < 0 || index >= formatCount_)
            return E_INVALIDARG;
        format->formatIndex = index;
        copyText(format->name, sizeof(format->name), formats_.entries[index].name);
        format->streamKind = YQSTREAM_AUDIO;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAttribCount(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG* count) override
    {
        return oneAttribCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetAttribName(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG, LPSTR text, int size) override
    {
        return oneAttribName(text, size);
    }
    BOOL STDMETHODCALLTYPE IsMoreFileInfo() override { return TRUE; }
    BOOL STDMETHODCALLTYPE IsMoreStreamInfo(YQSTREAMINFO*) override { return FALSE; }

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
            // A nonzero size must cover the 16 bytes up to wBitsPerSample and then the whole
            // length that waveFormatSize finds. With size 0 this test is skipped, so the caller
            // must pass a complete format.
            if (templateSize && (templateSize < 16 || waveFormatSize(wfx) > templateSize)) {
                delete f;
                return E_INVALIDARG;
            }
            // Without template data, or when this copy fails, fileFormat stays null; the file can
            // still be created, but AddStream then refuses with E_INVALIDARG.
            f->fileFormat = copyFormat(wfx);
        }
        return createFile(f, path, out);
    }

    HRESULT STDMETHODCALLTYPE Open(LPCSTR path, DWORD mode, YQFILTERFILE* out) override
    {
        if (!out)
            return E_INVALIDARG;
        const bool writable = (mode & YQOPEN_READWRITE) != 0;
        // Other openers may read the file meanwhile but not write to it, so the chunk positions
        // found at opening stay true while it is open.
        HANDLE file = CreateFileA(path, GENERIC_READ | (writable ? GENERIC_WRITE : 0), FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return YQ_E_CANTOPEN;
        return openOnHandle(file, path, mode, out);
    }

    // A file only read is read through the handle type detection opens.
    bool opensOnDetectionHandle(DWORD mode) const override { return !(mode & YQOPEN_READWRITE); }
    // Takes over the handle whatever the outcome: it is closed here when no file object can be
    // made, and otherwise belongs to f, so the later failure paths just delete f. The caller must
    // not close it after a failure.
    HRESULT openOnHandle(HANDLE file, LPCSTR path, DWORD mode, YQFILTERFILE* out) override
    {
        WaveFile* f = out ? new (std::nothrow) WaveFile() : nullptr;
        if (!f) {
            CloseHandle(file);
            return out ? YQ_E_CANTOPEN : E_INVALIDARG;
        }
        const bool writable = (mode & YQOPEN_READWRITE) != 0;
        f->writable = writable;
        f->file = file;
        lstrcpynA(f->path, path, sizeof(f->path));
        WaveDataChunk data = {};
        HRESULT hr = findWaveData(f->file, &data);
        if (FAILED(hr)) {
            addErrorDetail(hr, 40, path);
            delete f;
            return hr;
        }
        f->dataStart = data.start;
        f->dataSize = data.size;
        // The items are stream pointers, which is why SaveData and setCart read the list's storage
        // as an array of pointers.
        hr = YqList_CreateExZ(&f->streams, sizeof(void*), 0, 0, YQLIST_OPT_LOCKED, nullptr, nullptr, nullptr);
        if (FAILED(hr)) {
            delete f;
            return hr;
        }
        HRESULT result = S_OK;
        // A file opened for writing is left out because this second open shares reading alone, and
        // Windows refuses that while another handle holds write access.
        if ((mode & (YQOPEN_UNBUFFERED | YQOPEN_OVERLAPPED)) && !writable) {
            DWORD flags = FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN;
            if (mode & YQOPEN_OVERLAPPED)
                flags |= FILE_FLAG_OVERLAPPED;
            f->unbuffered = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr);
            // S_FALSE still means an open file: *out is set and Read works through the ordinary
            // handle. Just the extra handle is absent, and GetRawDataInfo reports it as null.
            if (f->unbuffered == INVALID_HANDLE_VALUE)
                result = S_FALSE;
        }
        *out = (YQFILTERFILE)f;
        return result;
    }

    HRESULT STDMETHODCALLTYPE AddStream(YQFILTERFILE file, DWORD, IStream* source, const void* sourceFormat,
                                        YQSTREAMINFO* info) override
    {
        // The source must match the format given to Create in its channel count. A codec's format
        // goes to addEncodedStream; for plain output the samples are copied as they are when both
        // layouts agree, or else run through a copy kernel.
        WaveFile* f = asFile(file);
        if (!f || !f->created || !source || !sourceFormat || !info || info->kind != YQSTREAM_AUDIO)
            return E_INVALIDARG;
        if (!f->fileFormat)
            return E_INVALIDARG;  // nothing says what to write
        const WAVEFORMATEX* in = (const WAVEFORMATEX*)sourceFormat;
        const WAVEFORMATEX* out = f->fileFormat;
        if (!isPlain(out))
            return addEncodedStream(f, source, in, out);
        WAVEFORMATEX plainIn = *in;
        const bool extensible = !isPlain(in) && extensibleToPlain(in, &plainIn);
        if (!isPlain(in) && !extensible && YqAudio_GetSampleType(in) == YQST_NONE)
            return YQ_E_NODECODER;
        if (extensible && FAILED(checkPlainFormat(&plainIn)))
            return YQ_E_UNSUPPORTED;
        // The check gets a copy because it takes a format it may change, while the file's own
        // format must stay as given. A block size that differs after the check means the stated
        // one does not fit the samples.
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
        // Example: 16-bit PCM to 16-bit PCM needs equal block sizes, 4 and 4 for stereo, and no
        // kernel. 16-bit PCM to 32-bit float has 4 and 8, so each side must instead hold whole
        // frames of its own sample type.
        if (sameLayout ? plainIn.nBlockAlign != out->nBlockAlign
                       : !framesFitSampleType(&plainIn) || !framesFitSampleType(out))
            return YQ_E_UNSUPPORTED;
        if (!sameLayout && !YqAudio_GetCopyFunction(out, &plainIn))
            return YQ_E_NODECODER;
        WaveStream* s = new (std::nothrow) WaveStream();
        if (!s)
            return E_OUTOFMEMORY;
        // input keeps the source format as it was handed in, extensible block included, while
        // direct holds the plain equivalent that the samples are read by.
        s->input = copyFormat(in);
        s->output = copyFormat(out);
        s->direct = plainIn;
        s->convert = sameLayout ? nullptr : YqAudio_GetCopyFunction(out, &plainIn);
        s->owner = f;
        if (!s->input || !s->output) {
            delete s;
            return E_OUTOFMEMORY;
        }
        return startWriting(f, s, source);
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
        // Read from the file for each opened stream, so every stream owns its own copy of the
        // format.
        HRESULT hr = readWaveFormat(f->file, &s->input);
        if (FAILED(hr))
            addErrorDetail(hr, hr == YQ_E_UNSUPPORTED ? 42 : 41, f->path);
        if (SUCCEEDED(hr)) {
            hr = prepareReading(f, s, wanted);
            if (hr == YQ_E_UNSUPPORTED)
                addErrorDetail(hr, 42, f->path);
            else if (hr == YQ_E_NODECODER || hr == YQ_E_CODEC)
                addErrorDetail(hr, 43, f->path, s->input->wFormatTag);
        }
        // Joined to the list last, so that the list holds just streams that are ready to read. The
        // list stores the pointer itself, hence the address of s.
        if (SUCCEEDED(hr))
            hr = YqList_InsertList(f->streams, -1, &s, 1);
        if (FAILED(hr)) {
            delete s;
            return hr;
        }
        *out = (YQFILTERSTREAM)s;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Read(YQFILTERSTREAM stream, void* buffer, LONG frames, LONG* read) override
    {
        WaveStream* s = asStream(stream);
        // Cleared before any check, so a call that fails or reads nothing reports 0 frames.
        if (read)
            *read = 0;
        if (!s || s->kind != YQSTREAM_AUDIO)
            return E_INVALIDARG;
        if (s->writing)
            return E_NOTIMPL;
        if (s->decoder)
            return readDecoded(s, buffer, frames, read);
        AudioFile* f = s->owner;
        // Tested before the frame count, so at the end even a request for 0 frames returns
        // YQ_E_ENDOFDATA.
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
        // With 4-byte frames the cap is 536870911 frames. A larger request is answered in part, so
        // callers must go by *read and ask again.
        if (n * align > 0x7FFFFFFF)
            n = 0x7FFFFFFF / align;
        const DWORD bytes = (DWORD)(n * align);
        BYTE* target = (BYTE*)buffer;
        // The file's samples may be wider than the converted ones and would not fit the caller's
        // buffer, so they are read into scratch first.
        if (s->convert) {
            HRESULT hr = growScratch(s, bytes);
            if (FAILED(hr))
                return hr;
            target = s->scratch;
        }
        DWORD got = 0;
        if (FAILED(readAt(f->file, s->bytePosition, target, bytes, &got)))
            return YQ_E_READ;
        // A cut-off frame is not counted: 10 bytes with 4-byte frames give 2 frames, and
        // bytePosition moves by 8, so the next read starts on a frame boundary.
        const LONG done = (LONG)(got / align);
        if (done == 0 && bytes > 0)
            return YQ_E_READ;  // the file ends before its data does
        s->bytePosition += (LONGLONG)done * align;
        s->position += done;
        // The kernel counts single samples, not frames: 100 stereo frames are passed as 200.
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
        // Raw access makes sense where the bytes in the data chunk are the samples themselves, so
        // a codec's own tag is refused here.
        if (!isPlain(s->input) && s->input->wFormatTag != WAVE_FORMAT_EXTENSIBLE)
            return YQ_E_UNSUPPORTED;
        if (dataStart)
            *dataStart = s->owner->dataStart;
        if (dataSize)
            *dataSize = s->owner->dataSize;
        if (file) {
            // The handle is lent, not given: the file object closes it when it is deleted. Null
            // tells the caller that no unbuffered handle was opened.
            HANDLE h = static_cast<WaveFile*>(s->owner)->unbuffered;
            *file = h == INVALID_HANDLE_VALUE ? nullptr : h;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Seek(YQFILTERSTREAM stream, LONGLONG frames, DWORD origin, LONGLONG* out) override
    {
        WaveStream* s = asStream(stream);
        if (!s || !s->decoder)
            return CYqAudioFileFilter::Seek(stream, frames, origin, out);
        if (origin > YQSEEK_END)
            return E_INVALIDARG;
        // From the end, frames counts backwards: with a length of 1000, a value of 100 goes to
        // frame 900.
        const LONGLONG target = origin == YQSEEK_SET ? frames
                              : origin == YQSEEK_CUR ? s->decoder->position() + frames
                                                     : s->decoder->length() - frames;
        HRESULT hr = s->decoder->seek(target);
        // Taken from the decoder even when the seek failed, so position and *out tell where the
        // next read will really start.
        s->position = s->decoder->position();
        if (out)
            *out = s->position;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SeekReport(YQFILTERSTREAM stream, LONGLONG frames, DWORD origin, LONGLONG* out) override
    {
        return Seek(stream, frames, origin, out);
    }
    HRESULT STDMETHODCALLTYPE SeekBytes(YQFILTERSTREAM stream, LONGLONG bytes, DWORD origin, LONGLONG* out) override
    {
        WaveStream* s = asStream(stream);
        if (s && (s->decoder || s->encoder))
            return YQ_E_UNSUPPORTED;  // compressed bytes have no frame of their own
        return CYqAudioFileFilter::SeekBytes(stream, bytes, origin, out);
    }
    HRESULT STDMETHODCALLTYPE SaveData(YQFILTERFILE file, WRITE_STATUS* status, YQWRITEPROGRESS progress) override;

    HRESULT STDMETHODCALLTYPE SetUserValue(UINT_PTR handle, DWORD value) override
    {
        WaveStream* s = (WaveStream*)handle;
        if (!s)
            return E_INVALIDARG;
        s->userValue = value;
        return S_OK;
    }

protected:
    HRESULT writeFinalHeader(AudioFile* f, AudioStream* s) override
    {
        DWORD trailing = 0;
        WaveFile* wf = (WaveFile*)f;
        // The trailers go first because the head states the size of the whole file and needs their
        // byte count. When they fail, the head is not rewritten.
        HRESULT hr = writeWaveTrailers(f->file, s->output->nSamplesPerSec, wf->meta.markers, wf->meta.texts, &trailing);
        return FAILED(hr) ? hr : writeHeader(wf, s, trailing);
    }
    // The largest data chunk a 32-bit RIFF size can describe.
    LONGLONG maxDataBytes(const AudioStream* s) const override
    {
        // With a 44-byte head this gives 4294967295 - 44 - 1 = 4294967250 bytes.
        return 0xFFFFFFFFLL - waveHeaderSize(s->output) - 1;
    }
    DWORD infoMode() const override { return 0x80000000; }

public:
    HRESULT STDMETHODCALLTYPE GetSummaryInfo(YQFILTERFILE file, HYQLIST list, DWORD kinds) override;
    HRESULT STDMETHODCALLTYPE SetSummaryInfo(YQFILTERFILE file, HYQLIST list, DWORD kinds) override;

private:
    HRESULT prepareReading(WaveFile* f, WaveStream* s, YQSTREAMINFO* wanted);
    // trailing is the number of bytes that follow the data chunk; it is left at 0 for the heads
    // written before the samples are complete.
    HRESULT writeHeader(WaveFile* f, AudioStream* s, DWORD trailing = 0);
    HRESULT setCart(WaveFile* f, HYQLIST list);
    HRESULT prepareDecoding(WaveFile* f, WaveStream* s, YQSTREAMINFO* wanted);
    HRESULT readDecoded(WaveStream* s, void* buffer, LONG frames, LONG* read);
    HRESULT addEncodedStream(WaveFile* f, IStream* source, const WAVEFORMATEX* in, const WAVEFORMATEX* out);
    HRESULT saveEncoded(WaveFile* f, WaveStream* s, WRITE_STATUS* status, YQWRITEPROGRESS progress);
    HRESULT startWriting(WaveFile* f, WaveStream* s, IStream* source);

    WaveFormatList formats_;
    WavePageState pageState_;
    WaveFormatPage page_;
};

HRESULT CWaveFileFilter::prepareReading(WaveFile* f, WaveStream* s, YQSTREAMINFO* wanted)
{
    // Fills direct with the layout that Read works in, then sets the length and start, and last
    // tries the wanted format. output stays unset for a plain file unless a wanted format is
    // taken.
    const WAVEFORMATEX* in = s->input;
    if (in->nChannels == 0 || in->nBlockAlign == 0)
        return YQ_E_UNSUPPORTED;
    if (isPlain(in)) {
        s->direct = *in;
        // direct is a bare header with no room for extra bytes, so a count taken over from the
        // file must not promise any.
        s->direct.cbSize = 0;
    } else if (extensibleToPlain(in, &s->direct)) {
        if (FAILED(checkPlainFormat(&s->direct)))
            return YQ_E_UNSUPPORTED;
        // Handed out in the plain layout of the same samples.
        s->output = copyFormat(&s->direct);
        if (!s->output)
            return E_OUTOFMEMORY;
    } else {
        HRESULT hr = prepareDecoding(f, s, wanted);
        if (FAILED(hr))
            return hr;
    }
    if (s->direct.nBlockAlign == 0)
        return YQ_E_UNSUPPORTED;
    // The division drops an incomplete last frame: 1003 bytes in 4-byte frames give 250 frames.
    f->length = s->decoder ? s->decoder->length() : f->dataSize / s->direct.nBlockAlign;
    s->position = 0;
    s->bytePosition = f->dataStart;
    // The wanted format is a wish. Its channels and rate are ignored, and when its sample type
    // can't be delivered the stream still opens with S_OK in the direct layout, so the caller has
    // to look at the format it got.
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
            // The extensible and decoded paths have already stored a format here, so it is
            // released before the delivered one takes its place.
            freeBlock(s->output);
            s->output = copyFormat(&delivered);
            if (!s->output)
                return E_OUTOFMEMORY;
            s->convert = fn;
        }
    }
    return S_OK;
}

// Writes the head of a created file for what its stream has written; the
// cart record goes into it only when the samples were placed after it.
HRESULT CWaveFileFilter::writeHeader(WaveFile* f, AudioStream* s, DWORD trailing)
{
    // True for the head that startWriting makes and for the one setCart makes again; both call
    // with writing off. Just then may the data start still move.
    const bool first = s->bytesWritten == 0 && !s->writing;
    const BYTE* cart = nullptr;
    if (!f->meta.cart.empty() && cartFits(s->output) && (first || f->cartInHeader)) {
        // Filled anew at each rewrite, since the record depends on the number of frames written so
        // far.
        fillCartFields(f->meta.cart.data(), s->output, s->framesWritten, f->meta.endOfMessage, f->meta.cueIn);
        cart = f->meta.cart.data();
    }
    HRESULT hr = writeWaveHeader(f->file, s->output, (DWORD)s->bytesWritten, (DWORD)s->framesWritten, trailing, cart);
    if (FAILED(hr))
        return hr;
    // The data start follows from whether the record went in, so both are set together, and
    // writing begins right behind the head.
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
    // Read from the file and not from a stream, so markers can be asked for or updated before any
    // stream is opened.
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
    // The kinds are tried in order and one is answered per call: when marker and cart bits are
    // both set, just the markers are read.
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

HRESULT CWaveFileFilter::setCart(WaveFile* f, HYQLIST list)
{
    for (LONG i = 0; i < list->count; ++i) {
        SummaryItem item = summaryItemAt(list, i);
        // Items too short for a full record are passed over, and of several usable ones the last
        // wins. A size of (SIZE_T)-1 skips the length test, so such an item must really hold
        // kCartBytes bytes.
        if (!item.p || (item.size != (SIZE_T)-1 && item.size < kCartBytes))
            continue;
        try {
            f->meta.cart.assign(item.p, item.p + kCartBytes);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    // With no stream yet the record just waits in meta; the first head, written by startWriting,
    // picks it up.
    if (f->meta.cart.empty() || !f->streams || f->streams->count == 0)
        return S_OK;
    AudioStream* s = ((AudioStream**)f->streams->storage)[0];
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
    // An update changes the markers of an existing file at once. Without this bit the data is
    // collected in meta for a file being created, to be written with its head or trailers.
    if (kinds & YQSUMMARY_UPDATE) {
        if (!(kinds & (YQSUMMARY_MARKERS | YQSUMMARY_REGIONS)))
            return E_NOTIMPL;
        if (f->created || !f->writable)
            return E_ACCESSDENIED;  // only a file opened for writing is changed in place
        DWORD rate = 0;
        HRESULT hr = fileRate(f, &rate);
        if (FAILED(hr))
            return hr;
        // Copied in full before the file is touched, so a bad list or lack of memory leaves the
        // file as it was.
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
            // Allocation failures are turned into a result code here because callers of this
            // interface expect an HRESULT, not an exception. Texts added before the failure stay
            // collected.
            try {
                WaveText copy;
                copy.id = t->id;
                // At most 65536 characters are taken; a longer text is cut there. Texts are
                // appended, so repeated calls add to the earlier ones.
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
    // Kinds that no test above picks out are accepted and ignored.
    return S_OK;
}

// Compressed samples are decoded by the codec that reads their format.
HRESULT CWaveFileFilter::prepareDecoding(WaveFile* f, WaveStream* s, YQSTREAMINFO* wanted)
{
    const WAVEFORMATEX* w =
        wanted && wanted->kind == YQSTREAM_AUDIO && wanted->format ? (const WAVEFORMATEX*)wanted->format : nullptr;
    if (FAILED(checkCodecFormat(s->input)) || !codecTagKnown(s->input->wFormatTag))
        return YQ_E_CODEC;
    WAVEFORMATEX decoded;
    HRESULT hr = decodedFormat(s->input, w, &decoded);
    if (FAILED(hr))
        return hr;
    // The frame count chunk may be missing or unreadable; the file is then still opened, with 0
    // passed to the decoder.
    DWORD fact = 0;
    if (FAILED(readWaveFact(f->file, &fact)))
        fact = 0;
    s->decoder.reset(new (std::nothrow) AcmDecoder());
    if (!s->decoder)
        return E_OUTOFMEMORY;
    hr = s->decoder->open(f->file, f->dataStart, f->dataSize, s->input, &decoded, fact);
    if (FAILED(hr)) {
        // prepareReading and Read take a set decoder as a usable one, so one that did not open
        // must not stay.
        s->decoder.reset();
        return hr;
    }
    // From here on, frame sizes count decoded bytes, not the compressed blocks in the file.
    s->direct = decoded;
    s->output = copyFormat(&decoded);
    return s->output ? S_OK : E_OUTOFMEMORY;
}

HRESULT CWaveFileFilter::readDecoded(WaveStream* s, void* buffer, LONG frames, LONG* read)
{
    // Unlike the direct path, a request for no frames succeeds even at the end, as the decoder is
    // not asked.
    if (frames <= 0)
        return S_OK;
    if (!buffer)
        return E_INVALIDARG;
    const DWORD align = s->direct.nBlockAlign;
    if ((ULONGLONG)frames * align > 0x7FFFFFFF)
        frames = (LONG)(0x7FFFFFFF / align);
    BYTE* target = (BYTE*)buffer;
    if (s->convert) {
        HRESULT hr = growScratch(s, (SIZE_T)frames * align);
        if (FAILED(hr))
            return hr;
        target = s->scratch;
    }
    LONG done = 0;
    // The result is kept until the position, the conversion and the count are done, so frames
    // decoded before an error or the end still reach the caller.
    HRESULT hr = s->decoder->read(target, frames, &done);
    s->position = s->decoder->position();
    if (s->convert && done)
        s->convert(buffer, s->scratch, done * s->direct.nChannels, 1.0f);
    if (read)
        *read = done;
    return hr;
}

// A stream written in a codec's format: PCM source frames are encoded
// block by block.
HRESULT CWaveFileFilter::addEncodedStream(WaveFile* f, IStream* source, const WAVEFORMATEX* in,
                                          const WAVEFORMATEX* out)
{
    // The encoder is fed plain samples, so an extensible source is reduced to its plain form and a
    // compressed one is refused. Whether the codec accepts this pair of formats is settled by the
    // encoder's open.
    WAVEFORMATEX plainIn = *in;
    if (!isPlain(in) && !extensibleToPlain(in, &plainIn))
        return YQ_E_NODECODER;
    plainIn.cbSize = 0;
    if (FAILED(checkPlainFormat(&plainIn)))
        return YQ_E_UNSUPPORTED;
    WaveStream* s = new (std::nothrow) WaveStream();
    if (!s)
        return E_OUTOFMEMORY;
    s->owner = f;
    s->encoder.reset(new (std::nothrow) AcmEncoder());
    HRESULT hr = s->encoder ? s->encoder->open(&plainIn, out) : E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) {
        s->input = copyFormat(in);
        s->output = copyFormat(out);
        s->direct = plainIn;
        if (!s->input || !s->output)
            hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        // The source has not been referenced yet, so there is none to give back; startWriting
        // takes the reference later.
        delete s;
        return hr;
    }
    return startWriting(f, s, source);
}

// Writes the head of the new stream and joins it to the file; the stream
// is deleted on failure.
HRESULT CWaveFileFilter::startWriting(WaveFile* f, WaveStream* s, IStream* source)
{
    HRESULT hr = writeHeader(f, s);
    if (SUCCEEDED(hr)) {
        // Set after writeHeader, which would otherwise not see this as the first head and would
        // leave dataStart and bytePosition unset.
        s->writing = true;
        s->source = source;
        source->AddRef();
        hr = YqList_InsertList(f->streams, -1, &s, 1);
    }
    if (FAILED(hr))
        delete s;
    return hr;
}

HRESULT CWaveFileFilter::saveEncoded(WaveFile* f, WaveStream* s, WRITE_STATUS* status, YQWRITEPROGRESS progress)
{
    LONGLONG step = 1;
    // Prepares the file for the samples and sets step, the number of frames that make up one unit
    // of the progress value.
    HRESULT hr = startSaving(f, s, status, &step);
    if (FAILED(hr))
        return hr;
    AcmEncoder& encoder = *s->encoder;
    for (;;) {
        ULONG got = 0;
        // The source reads straight into the encoder's own buffer, and encode is then told how
        // many bytes arrived.
        hr = s->source->Read(encoder.fillPointer(), encoder.fillRoom(), &got);
        if (FAILED(hr)) {
            addErrorDetail(hr, 44, f->path);
            return hr;  // a failed source never makes a complete-looking file
        }
        // A stream may end with S_FALSE and some last bytes, or with S_OK and none. Either way
        // encode gets the bytes and the end mark in one call, so the remainder is written before
        // the loop stops.
        const bool last = hr != S_OK || got == 0;
        const BYTE* data = nullptr;
        DWORD bytes = 0, frames = 0;
        hr = encoder.encode(got, last, &data, &bytes, &frames);
        if (SUCCEEDED(hr))
            hr = writeSamples(f, s, data, bytes);
        if (FAILED(hr))
            return hr;
        s->framesWritten += frames;
        // A pass that completes no block yields 0 frames and is not reported. A false answer from
        // the callback stops the save, with the samples so far already in the file.
        if (progress && frames && !progress(status, s->framesWritten / step))
            return YQ_E_CANCELLED;
        if (last)
            return S_OK;
    }
}

HRESULT STDMETHODCALLTYPE CWaveFileFilter::SaveData(YQFILTERFILE file, WRITE_STATUS* status,
                                                    YQWRITEPROGRESS progress)
{
    WaveFile* f = asFile(file);
    // The first stream decides, as a WAV file holds one. Anything without an encoder, a null file
    // included, goes to the base class.
    if (f && f->streams && f->streams->count > 0) {
        WaveStream* s = ((WaveStream**)f->streams->storage)[0];
        if (s && s->writing && s->encoder)
            return saveEncoded(f, s, status, progress);
    }
    return CYqAudioFileFilter::SaveData(file, status, progress);
}

}  // namespace

CYqFileFilter* createWaveFilter()
{
    // Null when memory runs out, so the caller must test the result.
    return new (std::nothrow) CWaveFileFilter();
}

}  // namespace yqfileio
