// mp3filter.cpp - the MP3 file filter: opening, describing, seeking and
// reading Layer III files as one 16-bit PCM stream, and writing them
// through the MP3 codec component's writer.
#include "mp3filter.h"
#include "mp3writer.h"
#include <stdlib.h>
#include <vector>

namespace yqfileio {
namespace {

// Handles given to callers are addresses of two records: a file and its streams. An opened file is
// indexed once by its own reader, and a stream gets a reader when first sought or read, borrowing
// that index. A created file holds a codec writer instead; AddStream attaches a PCM source to it
// and SaveData pulls the source through the writer. Close ends both kinds and takes the remaining
// streams with it. The filter class also builds the render templates, whose parameter block
// reaches Create as template data.
struct Mp3Stream;

// One open file: its path, the reader that indexed it and its streams;
// or one created file: the codec's writer and the template's parameters.
struct Mp3File {
    WCHAR path[MAX_PATH] = {};
    Mp3Decoder reader;
    // Filled by Open only; in a created file it stays all zero, which is why GetStreamInfo checks
    // the rate before dividing.
    WAVEFORMATEX format = {};      // what the streams deliver
    // Plain pointers that ~Mp3File does not delete: Close empties the list through CloseStream
    // before it deletes the file.
    std::vector<Mp3Stream*> streams;
    DWORD userValue = 0;
    // Also tells the two kinds of file apart: AddStream and SaveData need it set, OpenStream
    // refuses the file when it is.
    IYqMp3Writer* writer = nullptr;
    // Starts as zeros, so template data shorter than the block leaves its remaining words at 0.
    BYTE block[kMp3ParamBytes] = {};  // the codec parameter block
    std::vector<BYTE> extra;          // codec data behind it
    ~Mp3File()
    {
        if (writer)
            writer->Release();
    }
};

// One stream: a reader of its own (opened on its first read or seek), so
// that streams of one file read on different threads share nothing.
struct Mp3Stream {
    // The stream's own copy of the position in sample frames, because the reader has none to ask
    // until ready() has opened it. Seek and Read keep the two in step.
    LONGLONG position = 0;
    DWORD kind = YQSTREAM_AUDIO;
    Mp3File* owner = nullptr;
    Mp3Decoder reader;
    bool writing = false;
    WAVEFORMATEX sourceFormat = {};  // writing: what the data source delivers
    IStream* source = nullptr;       // writing: held with a reference
    ~Mp3Stream()
    {
        if (source)
            source->Release();
    }
    // Opens the reader on the first call and does nothing on later ones. It takes the index from
    // the owner's reader, so the owner must outlive its streams; Close keeps to that by closing
    // them first.
    HRESULT ready()
    {
        return reader.isOpen() ? S_OK : reader.openLike(owner->reader, owner->path);
    }
};

// A handle is the record's address and is not checked beyond null: 0 becomes a null pointer, which
// the callers test before use.
Mp3File* asMp3File(YQFILTERFILE h) { return (Mp3File*)h; }
Mp3Stream* asMp3Stream(YQFILTERSTREAM h) { return (Mp3Stream*)h; }

// The path in 16-bit characters: false when it does not fit.
bool widePath(LPCSTR path, WCHAR* out, int size)
{
    if (!path || !*path)
        return false;
    // The length -1 converts the terminating zero too, so size must have room for it: with
    // MAX_PATH (260) the longest path has 259 characters. The call returns 0 when the buffer is
    // too small, and the flag makes it fail on bytes that are invalid in the code page instead of
    // replacing them, which would name a different file.
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, out, size) > 0;
}

class Mp3FileFilter : public TemplateFilter<CYqFileFilter> {
public:
    Mp3FileFilter() : TemplateFilter<CYqFileFilter>(kMp3TemplateKind) {}
    // While this body runs, virtual calls still reach this class's overrides; from a base class
    // destructor they no longer would.
    ~Mp3FileFilter() override { releaseRecords(); }

    BOOL STDMETHODCALLTYPE Sniff(HANDLE file, LPCSTR path) override
    {
        // The file is MP3 when its first frames chain up; the full path
        // is read, however long.
        DetectionFile f(file, path);
        if (FAILED(f.result()))
            return FALSE;
        Mp3Layout layout;
        // The layout is only needed for the scan and is dropped; Open builds the index that is
        // kept.
        return SUCCEEDED(scanMp3File(f.handle(), &layout, 4));
    }
    HRESULT STDMETHODCALLTYPE GetName(LPSTR text, int size) override { loadText(56, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR text, int size) override { loadText(57, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFilterString(LPSTR text, int size) override { loadText(58, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE BuildFormatList(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFormatInfo(LONG, YQFILEFORMATINFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAttribCount(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG* count) override
    {
        return oneAttribCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetAttribName(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG, LPSTR text, int size) override
    {
        return oneAttribName(text, size);
    }
    // Opening, and writing through the codec component.
    HRESULT STDMETHODCALLTYPE GetCaps(DWORD* caps) override
    {
        if (caps)
            *caps = YQFILECAPS_OPEN | YQFILECAPS_WRITE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStreamKinds(DWORD* kinds) override
    {
        if (kinds)
            *kinds = YQSTREAM_AUDIO;
        return S_OK;
    }
    BOOL STDMETHODCALLTYPE IsMoreFileInfo() override { return TRUE; }
    BOOL STDMETHODCALLTYPE IsMoreStreamInfo(YQSTREAMINFO*) override { return FALSE; }
    int STDMETHODCALLTYPE GetStreamCountFromPath(LPCSTR) override { return 1; }
    LONG STDMETHODCALLTYPE GetStreamKind(HYQFILE, LONG) override { return YQSTREAM_AUDIO; }

    // Describes the file through a temporary stream. That is cheap, since OpenStream only makes a
    // record and GetStreamInfo answers from the owner's index, so no second file handle or decoder
    // is opened. A file being written fails here, because OpenStream refuses it.
    HRESULT STDMETHODCALLTYPE GetFileInfo(YQFILTERFILE file, YQFILEINFO* info, DWORD flags) override
    {
        HRESULT hr = fillTypeOnlyFileInfo(file, info, flags);
        if (FAILED(hr))
            return hr;
        info->streamCount = 1;
        info->streamKindMask = YQSTREAM_AUDIO;
        info->streams = (YQSTREAMINFO*)allocBlock(sizeof(YQSTREAMINFO));
        if (!info->streams)
            return E_OUTOFMEMORY;
        YQFILTERSTREAM s = 0;
        hr = OpenStream(file, 0, 0, nullptr, &s);
        if (SUCCEEDED(hr)) {
            hr = GetStreamInfo(s, info->streams, flags);
            CloseStream(s);
            // Both are in units of 100 ns, as GetStreamInfo computes them.
            info->duration = info->streams->length;
        }
        return hr;
    }

    HRESULT STDMETHODCALLTYPE Create(LPCSTR path, DWORD, YQFILTERFILE* out, void* templateData,
                                     DWORD templateSize) override
    {
        if (!out)
            return E_INVALIDARG;
        *out = 0;
        Mp3File* f = new (std::nothrow) Mp3File();
        if (!f)
            return E_OUTOFMEMORY;
        // Made before the path is looked at, so a codec that cannot be created is reported first,
        // even for a bad path. From here on deleting the file record also releases the writer.
        HRESULT hr = createMp3Writer(&f->writer);
        if (FAILED(hr)) {
            if (path)
                addErrorDetail(hr, 100, path);
            delete f;
            return hr;
        }
        if (!widePath(path, f->path, MAX_PATH)) {
            delete f;
            return YQ_E_BADNAME;
        }
        // The template's codec parameters; without them the 128 kbps
        // stereo built-in's.
        if (templateData && templateSize) {
            // Splits the data at 76 bytes: 100 bytes give a full block and 24 bytes of extra,
            // while 40 bytes fill the block's start and leave extra empty.
            memcpy(f->block, templateData, templateSize < kMp3ParamBytes ? templateSize : kMp3ParamBytes);
            if (templateSize > kMp3ParamBytes)
                f->extra.assign((const BYTE*)templateData + kMp3ParamBytes, (const BYTE*)templateData + templateSize);
        } else {
            // Pairs of word number and value. Word n lies at byte 4 * n, so these go to bytes 0, 4
            // and 44; the mono word at byte 64 stays 0, which means stereo.
            const DWORD defaults[][2] = {{kMp3WordBitrate, 128000}, {kMp3WordFive, 5}, {kMp3WordOne, 1}};
            for (const auto& d : defaults)
                memcpy(f->block + 4 * d[0], &d[1], 4);
        }
        *out = (YQFILTERFILE)f;
        return S_OK;
    }
    // Only records the source; nothing is read from it before SaveData. The caller's format takes
    // precedence over the one in info.
    HRESULT STDMETHODCALLTYPE AddStream(YQFILTERFILE file, DWORD, IStream* source, const void* sourceFormat,
                                        YQSTREAMINFO* info) override
    {
        Mp3File* f = asMp3File(file);
        if (!f || !f->writer || !source || !info || info->kind != YQSTREAM_AUDIO)
            return E_INVALIDARG;
        const WAVEFORMATEX* in = (const WAVEFORMATEX*)(sourceFormat ? sourceFormat : info->format);
        // SaveData divides by the block size, so a zero is turned away here.
        if (!in || !in->nBlockAlign || !in->nChannels)
            return E_INVALIDARG;
        Mp3Stream* s = new (std::nothrow) Mp3Stream();
        if (!s)
            return E_OUTOFMEMORY;
        s->owner = f;
        s->writing = true;
        // Copies the 16 bytes up to wBitsPerSample, since a plain PCM header may end there without
        // cbSize; the copy's cbSize stays 0.
        memcpy(&s->sourceFormat, in, 16);
        s->source = source;
        // Balanced by the release in ~Mp3Stream, so the source stays valid until the stream is
        // closed, even if the caller lets go of it right after this call.
        source->AddRef();
        f->streams.push_back(s);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SaveData(YQFILTERFILE file, WRITE_STATUS* status, YQWRITEPROGRESS progress) override;

    HRESULT STDMETHODCALLTYPE Open(LPCSTR path, DWORD, YQFILTERFILE* out) override
    {
        if (!out)
            return E_INVALIDARG;
        *out = 0;
        Mp3File* f = new (std::nothrow) Mp3File();
        if (!f)
            return E_OUTOFMEMORY;
        if (!widePath(path, f->path, MAX_PATH)) {
            delete f;
            return YQ_E_BADNAME;
        }
        HRESULT hr = f->reader.open(f->path);
        if (FAILED(hr)) {
            // A missing decoder gets a message of its own, since then the system lacks something
            // and the file need not be at fault.
            if (path)
                addErrorDetail(hr, hr == YQ_E_NODECODER ? 99 : 98, path);
            delete f;
            return hr;
        }
        // The file's own reader only describes it; its streams decode.
        f->reader.suspend();
        const Mp3Info& i = f->reader.info();
        WAVEFORMATEX& w = f->format;
        w.wFormatTag = WAVE_FORMAT_PCM;
        w.nChannels = i.channels;
        w.nSamplesPerSec = i.rate;
        w.wBitsPerSample = i.bits;
        // For 16-bit stereo this is 16 / 8 * 2 = 4 bytes per sample frame, and at 44,100 Hz the
        // next line gives 176,400 bytes per second.
        w.nBlockAlign = (WORD)(i.bits / 8 * i.channels);
        w.nAvgBytesPerSec = i.rate * w.nBlockAlign;
        *out = (YQFILTERFILE)f;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OpenEx(LPCSTR path, DWORD mode, YQFILTERFILE* out, DWORD, DWORD) override
    {
        return Open(path, mode, out);
    }
    HRESULT STDMETHODCALLTYPE Close(YQFILTERFILE file) override
    {
        Mp3File* f = asMp3File(file);
        if (!f)
            return E_INVALIDARG;
        if (f->writer) {
            f->writer->Release();
            // Cleared because ~Mp3File would otherwise release the writer a second time.
            f->writer = nullptr;
        }
        // CloseStream takes the stream out of this list, which is what ends the loop. The file
        // must still exist meanwhile, as CloseStream reaches the list through the owner.
        while (!f->streams.empty())
            CloseStream((YQFILTERSTREAM)f->streams.back());
        delete f;
        return S_OK;
    }

    // The stream number is ignored, as a file has one audio stream. Several handles may be open on
    // it at once, each with its own position. No file access happens here, so a reader that cannot
    // be opened shows up at the first Seek or Read.
    HRESULT STDMETHODCALLTYPE OpenStream(YQFILTERFILE file, LONG, DWORD, YQSTREAMINFO*,
                                         YQFILTERSTREAM* out) override
    {
        Mp3File* f = asMp3File(file);
        if (!f || !out)
            return E_INVALIDARG;
        *out = 0;
        if (f->writer)
            return E_NOTIMPL;
        Mp3Stream* s = new (std::nothrow) Mp3Stream();
        if (!s)
            return E_OUTOFMEMORY;
        s->owner = f;
        f->streams.push_back(s);
        *out = (YQFILTERSTREAM)s;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CloseStream(YQFILTERSTREAM stream) override
    {
        Mp3Stream* s = asMp3Stream(stream);
        if (!s)
            return E_INVALIDARG;
        // The stream leaves its owner's list before it is deleted; a pointer left behind would be
        // closed again by Close.
        std::vector<Mp3Stream*>& list = s->owner->streams;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == s) {
                list.erase(list.begin() + (ptrdiff_t)i);
                break;
            }
        delete s;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetStreamInfo(YQFILTERSTREAM stream, YQSTREAMINFO* info, DWORD) override
    {
        Mp3Stream* s = asMp3Stream(stream);
        if (!s || !info)
            return E_INVALIDARG;
        beginStreamInfo(info, YQSTREAM_AUDIO);
        info->format = copyBlock(&s->owner->format, sizeof(WAVEFORMATEX));
        if (!info->format)
            return E_OUTOFMEMORY;
        info->sampleCount = s->owner->reader.info().length;
        const DWORD rate = s->owner->format.nSamplesPerSec;
        // Converts sample frames to 100 ns units, rounded to the nearest: 441,000 frames at 44,100
        // Hz are 10 seconds, or 100,000,000 units.
        info->length = rate ? (LONGLONG)((double)info->sampleCount / rate * 1e7 + 0.5) : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStreamInfoFromPath(LPCSTR path, LONG index, YQSTREAMINFO* info,
                                                    DWORD flags) override
    {
        return streamInfoFromPath(this, path, index, info, flags, 0);
    }

    HRESULT STDMETHODCALLTYPE Seek(YQFILTERSTREAM stream, LONGLONG frame, DWORD origin, LONGLONG*) override
    {
        if (origin != YQSEEK_SET)
            return E_NOTIMPL;
        Mp3Stream* s = asMp3Stream(stream);
        if (!s)
            return E_INVALIDARG;
        if (frame < 0)
            return E_INVALIDARG;
        if (s->writing)
            return E_NOTIMPL;
        // Checked before ready(), so a seek to 0 on a fresh stream opens nothing.
        if (frame == s->position)
            return S_OK;
        HRESULT hr = s->ready();
        if (SUCCEEDED(hr))
            hr = s->reader.seek(frame);
        if (SUCCEEDED(hr))
            s->position = s->reader.position();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SeekReport(YQFILTERSTREAM stream, LONGLONG frame, DWORD origin,
                                         LONGLONG* out) override
    {
        // Seek leaves its last argument untouched, so the result is written here, and only after
        // success.
        HRESULT hr = Seek(stream, frame, origin, out);
        if (SUCCEEDED(hr) && out)
            *out = frame;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetDuration(YQFILTERSTREAM stream, double*) override
    {
        return stream ? E_NOTIMPL : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE GetLength(YQFILTERSTREAM stream, LONGLONG* length) override
    {
        Mp3Stream* s = asMp3Stream(stream);
        if (!s || !length)
            return E_INVALIDARG;
        *length = s->owner->reader.info().length;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Read(YQFILTERSTREAM stream, void* buffer, LONG frames, LONG* read) override
    {
        Mp3Stream* s = asMp3Stream(stream);
        // Set first, so that the count is 0 on every failing path as well.
        if (read)
            *read = 0;
        if (!s || s->kind != YQSTREAM_AUDIO || s->writing || !buffer || frames < 0)
            return E_INVALIDARG;
        HRESULT hr = s->ready();
        if (FAILED(hr))
            return hr;
        Mp3Decoder& r = s->reader;
        const DWORD align = s->owner->format.nBlockAlign;
        // Limits one call to what fits a signed 32-bit byte count. With 4 bytes per frame that is
        // 536,870,911 frames; a larger request is cut, and the caller sees a short read. The
        // product below is formed in 64 bits and fits the DWORD after the limit.
        const LONGLONG most = 0x7FFFFFFF / (LONGLONG)align;
        const DWORD bytes = (DWORD)((frames < most ? frames : most) * align);
        DWORD got = 0;
        hr = r.read(buffer, bytes, &got);
        // An error that comes after some data is not returned: the frames already delivered count
        // as a successful short read, so they are not lost and the position matches them. At the
        // end of the audio the result is S_OK with 0 frames.
        if (FAILED(hr) && got == 0)
            return hr;
        const LONG n = (LONG)(got / align);
        s->position += n;
        if (read)
            *read = n;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetUserValue(UINT_PTR file, DWORD value) override
    {
        Mp3File* f = asMp3File(file);
        if (!f)
            return E_INVALIDARG;
        f->userValue = value;
        return S_OK;
    }

    // Templates.
    HRESULT STDMETHODCALLTYPE SetProjectFormat(const WAVEFORMATEX* header, DWORD outputs,
                                               const YQAUDIOEXTENSION* params, const void* videoFormat,
                                               DWORD videoValue, const YQVIDEOEXTENSION* videoParams,
                                               BOOL singleFile) override;
    HRESULT STDMETHODCALLTYPE EditTemplates(HWND parent, LONG* position, DWORD, const DWORD*, DWORD,
                                            DWORD) override
    {
        if (!position)
            return E_POINTER;
        return runMp3TemplateDialog(this, parent, position);
    }

protected:
    YQRENDERTEMPLATE* newRecord() override;
    HRESULT buildProjectDefault(YQRENDERTEMPLATE* record) override;
    LONG renderFileCount(const YQTEMPLATEAUDIO* audio) override;
};

// Runs the whole encoding before it returns: measures and rewinds the source, wraps source and
// progress for the codec, unpacks the template's block and lets the writer pull the samples. Only
// the first stream added is encoded.
HRESULT STDMETHODCALLTYPE Mp3FileFilter::SaveData(YQFILTERFILE file, WRITE_STATUS* status, YQWRITEPROGRESS progress)
{
    Mp3File* f = asMp3File(file);
    if (!f)
        return E_INVALIDARG;
    if (!f->writer)
        return E_NOTIMPL;
    if (f->streams.empty())
        return E_OUTOFMEMORY;
    Mp3Stream* s = f->streams.front();
    // The source's length (its end) gives the progress range; a source
    // that cannot tell is read to its end.
    const WAVEFORMATEX& in = s->sourceFormat;
    // -1 stands for an unknown length. Otherwise bytes are turned into sample frames: 1,764,000
    // bytes at 4 per frame are 441,000.
    LONGLONG frames = -1;
    LARGE_INTEGER zero{};
    ULARGE_INTEGER end{};
    if (SUCCEEDED(s->source->Seek(zero, STREAM_SEEK_END, &end)))
        frames = (LONGLONG)(end.QuadPart / in.nBlockAlign);
    // Measuring left the source at its end, so it must go back or the encoder would find no data.
    // A source that does not implement seeking is read from where it stands.
    HRESULT hr = s->source->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr) && hr != E_NOTIMPL)
        return hr;
    // The source delivers its samples as they are: 16-bit PCM from the
    // templates, float when a caller hands float.
    WAVEFORMATEX pcm = {};
    pcm.wFormatTag = in.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    pcm.nChannels = in.nChannels;
    pcm.nSamplesPerSec = in.nSamplesPerSec;
    pcm.wBitsPerSample = in.wBitsPerSample;
    pcm.nBlockAlign = in.nBlockAlign;
    pcm.nAvgBytesPerSec = in.nBlockAlign * in.nSamplesPerSec;
    IYqMp3PcmSource* source = newMp3PcmSource(s->source, pcm, frames);
    IYqMp3Progress* sink = newMp3ProgressSink(status, progress);
    // Either one may have been made without the other, so whichever exists is released before
    // giving up.
    if (!source || !sink) {
        if (source)
            source->Release();
        if (sink)
            sink->Release();
        return E_OUTOFMEMORY;
    }
    YQMP3ENCODEPARAMS params;
    mp3ParamsFromBlock(f->block, &f->extra, &params);
    params.source = source;
    params.progress = sink;
    hr = f->writer->Encode(status ? (DWORD)status->value : 0, f->path, &params);
    // Gives up the references held here, which had to last until Encode returned because params
    // carries plain pointers.
    source->Release();
    sink->Release();
    // Cancelling is the user's choice, so it is returned without an error text. The path is kept
    // in 16-bit characters only and is converted back for the message; if that fails, the detail
    // is left out and the error code still returned.
    if (FAILED(hr) && hr != YQ_E_CANCELLED) {
        char path[MAX_PATH];
        if (WideCharToMultiByte(CP_ACP, 0, f->path, -1, path, MAX_PATH, nullptr, nullptr) > 0)
            addErrorDetail(hr, 101, path);
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE Mp3FileFilter::SetProjectFormat(const WAVEFORMATEX* header, DWORD outputs,
                                                          const YQAUDIOEXTENSION* params, const void* videoFormat,
                                                          DWORD videoValue, const YQVIDEOEXTENSION* videoParams,
                                                          BOOL singleFile)
{
    // Comes before the changes below, which alter projectFormat_ in place and keep its channel
    // count: mono gives a block of 2 bytes and 88,200 bytes per second, stereo 4 and 176,400.
    TemplateFilter<CYqFileFilter>::SetProjectFormat(header, outputs, params, videoFormat, videoValue, videoParams,
                                                    singleFile);
    // Files are made at 44,100 Hz, 16 bits, whatever the project's own
    // rate and depth.
    WAVEFORMATEX& f = projectFormat_;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nSamplesPerSec = 44100;
    f.wBitsPerSample = 16;
    f.nBlockAlign = (WORD)(2 * f.nChannels);
    f.nAvgBytesPerSec = 44100u * f.nBlockAlign;
    f.cbSize = 0;
    return S_OK;
}

YQRENDERTEMPLATE* Mp3FileFilter::newRecord()
{
    YQRENDERTEMPLATE* r = newTemplateRecord();
    if (!r)
        return nullptr;
    // Movable memory, so extra is a handle and its bytes are reached only through GlobalLock. It
    // starts as zeros; buildProjectDefault fills it from a built-in.
    r->audio->extra = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kMp3ParamBytes);
    if (!r->audio->extra) {
        freeTemplateRecord(r);
        return nullptr;
    }
    r->audio->extraSize = kMp3ParamBytes;
    return r;
}

HRESULT Mp3FileFilter::buildProjectDefault(YQRENDERTEMPLATE* r)
{
    // The 128 kbps built-in of the project's channel count lends its
    // description and codec parameters.
    const YQRENDERTEMPLATE* model = builtIn(projectFormat_.nChannels < 2 ? 4 : 5);
    if (!model)
        return E_UNEXPECTED;
    r->index = 0;
    loadText(kind_.projectDefaultName, r->name, sizeof(r->name));
    copyText(r->description, sizeof(r->description), model->description);
    r->nameId = r->descriptionId = 0;
    YQTEMPLATEAUDIO* a = r->audio;
    const bool hasBlock = a->extra && a->extraSize >= kMp3ParamBytes;
    // The record may already hold a format from an earlier build, which is freed before the new
    // copy takes its place.
    if (a->format)
        free(a->format);
    a->format = nullptr;
    memset(a->formatHeader, 0, sizeof(a->formatHeader));
    memcpy(a->formatHeader, &projectFormat_, kTemplateHeaderBytes);
    a->outputs = 1;
    a->params = projectParams_;
    a->format = copyTemplateFormat(&projectFormat_);
    if (!a->format)
        return E_OUTOFMEMORY;
    // The codec block is copied only when the record has room for all of it; without that the
    // record still gets its format and description.
    if (hasBlock && model->audio->extra) {
        memcpy(GlobalLock(a->extra), GlobalLock(model->audio->extra), kMp3ParamBytes);
        GlobalUnlock(model->audio->extra);
        GlobalUnlock(a->extra);
    }
    return S_OK;
}

// Works out the number of files from the template's outputs b, the project's outputs p and the
// template's channel count.
LONG Mp3FileFilter::renderFileCount(const YQTEMPLATEAUDIO* a)
{
    const LONG b = (LONG)a->outputs, p = (LONG)projectOutputs_;
    WORD channels;
    // Channel count at byte 2 of the stored header, behind the 16-bit format tag; copied bytewise
    // because the header is held as raw bytes.
    memcpy(&channels, a->formatHeader + 2, 2);
    // A mono template with one output makes one file. With more, each project channel of each
    // output gets its own: a stereo project with p = 3 gives 2 * 3 = 6, whatever b is.
    if (channels == 1)
        return b == 1 ? b : (LONG)projectFormat_.nChannels * p;
    // The project's count wins only when both exceed 1 and it is not the smaller: b = 2, p = 4
    // gives 4, while b = 3, p = 2 gives 3 and b = 1 gives 1.
    return (b > 1 && p > 1 && p >= b) ? p : b;
}

}  // namespace

// The 9 counts the rows, whose order matters because buildProjectDefault picks two by number. The
// flag is TRUE in exactly the one-channel rows. The extern declaration in the header gives this
// const external linkage.
const AudioTemplateKind kMp3TemplateKind = {
    &CLSID_YqMp3Templates, 9,
    {{74, 75, 2, 44100, 1, 320000, FALSE},
     {76, 77, 1, 44100, 1, 160000, TRUE},
     {78, 79, 2, 44100, 1, 160000, FALSE},
     {80, 81, 1, 44100, 1, 128000, TRUE},
     {82, 83, 2, 44100, 1, 128000, FALSE},
     {84, 85, 1, 44100, 1, 64000, TRUE},
     {86, 87, 2, 44100, 1, 64000, FALSE},
     {88, 89, 1, 44100, 1, 16000, TRUE},
     {90, 91, 1, 44100, 1, 8000, TRUE}},
    61, 0, 0, 0, 0, 0, 0, 0, false, kMp3ParamBytes, true,
};

CYqFileFilter* createMp3Filter()
{
    // Yields null when memory runs out, so the caller has to check.
    return new (std::nothrow) Mp3FileFilter();
}

}  // namespace yqfileio
