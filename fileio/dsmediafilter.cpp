// dsmediafilter.cpp - a format filter over one DirectShow source or file
// writer filter of the system: it reads audio samples and video frames and
// writes single-stream files through the media reader's flat calls.
//
// Each open stream works on its own copy of the file's reader record; the
// copy holds its own references on the record's interfaces and its own
// format blocks, so closing a stream never releases what the file's record
// holds.
#include "basefilter.h"
#include "darvixrecord.h"
#include "dscache.h"

namespace yqfileio {
namespace {

struct DsFile;

// The state of one open stream, kept in the list of the file that opened it. Blocks come from
// allocBlock with a cast, so no constructor runs and the initialisers here take no effect; fields
// such as position are read without being set first, which counts on allocBlock handing back
// zeroed memory.
struct DsStream {
    DARVIX_INFO reader;
    LONGLONG sampleCount = 0;
    // Counts samples in an audio stream and frames in a video stream: Read adds the samples it
    // got, ReadFrame adds one, and SaveData restarts it at 0 to measure progress.
    LONGLONG position = 0;
    LONG index = 0;
    // A plain back pointer that holds no reference. It stays good because Close closes the listed
    // streams before it frees the file; CloseStream uses it to find the list to leave.
    DsFile* owner = nullptr;
    IStream* source = nullptr;
};

// The state behind a file handle. Its record is the template that OpenStream and AddStream copy,
// and its stream list lets Close find the streams still open.
struct DsFile {
    DARVIX_INFO reader;
    DWORD userValue = 0;
    HYQLIST streams = nullptr;  // DsStream pointers
};

// Handles are the pointers themselves, cast to integers. Only a null handle can be told apart from
// a good one, so a handle must not be used after its Close or CloseStream.
DsFile* asFile(YQFILTERFILE f) { return (DsFile*)f; }
DsStream* asStream(YQFILTERSTREAM s) { return (DsStream*)s; }

class DsMediaFilter : public CYqFileFilter {
public:
    explicit DsMediaFilter(const DsFilterRecord& r) : record_(r) {}

    BOOL STDMETHODCALLTYPE Sniff(HANDLE, LPCSTR path) override
    {
        WCHAR wide[MAX_PATH];
        toWide(path, wide);
        // The decision rests on the path and the filter's class id; the open file handle passed in
        // is not used.
        return DarvixIsType(wide, record_.classId);
    }
    HRESULT STDMETHODCALLTYPE GetName(LPSTR text, int size) override
    {
        copyText(text, size, record_.name);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR text, int size) override { return GetName(text, size); }
    HRESULT STDMETHODCALLTYPE GetFilterString(LPSTR text, int size) override
    {
        static const char kPattern[] = "|*.*|";
        if (size <= 0)
            return E_INVALIDARG;
        // Room for the name once the pattern and its terminator, 6 bytes together, are set aside.
        // With size 260, room is 254: lstrcpynA gets 255 and keeps at most 254 characters, then
        // the 5 pattern characters and the terminator fill the buffer exactly. Below 6 bytes the
        // result is an empty string.
        const int room = size - (int)sizeof kPattern;
        if (room < 0) {
            text[0] = 0;
            return S_OK;
        }
        lstrcpynA(text, record_.name, room + 1);
        lstrcatA(text, kPattern);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE BuildFormatList(LONG* count) override
    {
        // The list is built on first need and then kept for the life of the filter. A count of 0
        // also means "not built yet", so a filter that reports no formats is looked up again on
        // every call.
        if (!kindCount_) {
            DsCacheEntry e;
            if (readCacheEntry(record_.classId, &e)) {
                memcpy(kinds_, e.formats, sizeof kinds_);
                kindCount_ = e.formatCount;
            } else {
                // With no usable cache entry the reader itself is asked, through a temporary
                // record that carries just the class id. The answer is written back to the cache,
                // so a later filter object can skip this query; a failed write is ignored and only
                // costs another query.
                DARVIX_INFO* info = (DARVIX_INFO*)allocBlock(sizeof(DARVIX_INFO));
                if (info) {
                    info->clsid = record_.classId;
                    DWORD n = 0;
                    if (SUCCEEDED(DarvixGetFormatInfo(info, &n))) {
                        memcpy(kinds_, info->formatKinds, sizeof kinds_);
                        // kinds_ has five slots, so a larger count from the reader is cut to 5;
                        // the loops and index checks elsewhere rely on this bound.
                        kindCount_ = info->formatKindCount > 5 ? 5 : info->formatKindCount;
                        writeCacheEntry(record_.classId, *info);
                    }
                    DarvixFreeStruct(info);
                    freeBlock(info);
                }
            }
        }
        if (count)
            *count = (LONG)kindCount_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFormatInfo(LONG index, YQFILEFORMATINFO* format) override
    {
        // Must come before the index test, since kindCount_ is 0 until the list has been built.
        BuildFormatList(nullptr);
        if (!format || index < 0 || (DWORD)index >= kindCount_)
            return E_INVALIDARG;
        memset(format, 0, sizeof *format);
        format->formatIndex = index;
        format->streamKind = kinds_[index];
        UINT text = 0;
        switch (kinds_[index]) {
        case YQSTREAM_AUDIO: text = 4; break;
        case YQSTREAM_VIDEO: text = 8; break;
        case YQSTREAM_MIDI: text = 11; break;
        case YQSTREAM_TEXT: text = 12; break;
        }
        if (text)
            loadText(text, format->name, sizeof format->name);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAttribCount(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG* count) override
    {
        if (count)
            *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCaps(DWORD* caps) override
    {
        *caps = record_.role == 1 ? YQFILECAPS_OPEN : YQFILECAPS_WRITE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStreamKinds(DWORD* kinds) override
    {
        BuildFormatList(nullptr);
        // Stream kinds are bit flags: the result is the union of the kinds in the format list, and
        // 0 when the list is empty.
        DWORD mask = 0;
        for (DWORD i = 0; i < kindCount_; ++i)
            mask |= kinds_[i];
        *kinds = mask;
        return S_OK;
    }
    BOOL STDMETHODCALLTYPE IsMoreFileInfo() override { return DarvixIsMoreFileInfo(record_.classId); }
    HRESULT STDMETHODCALLTYPE SetFileInfo(HWND owner, YQFILEINFO* info, DWORD flags) override
    {
        return DarvixGetMoreFileInfo(owner, record_.classId, info, flags);
    }
    int STDMETHODCALLTYPE GetStreamCountFromPath(LPCSTR path) override
    {
        YQFILTERFILE f = 0;
        // The file is opened just for the count and closed again. A result of 0 can mean either a
        // failed open or a file without streams.
        if (FAILED(Open(path, DARVIX_OPEN_READ, &f)))
            return 0;
        const int n = (int)asFile(f)->reader.streamCount;
        Close(f);
        return n;
    }
    LONG STDMETHODCALLTYPE GetStreamKind(HYQFILE file, LONG index) override
    {
        DsFile* f = file ? asFile(file->file) : nullptr;
        if (!f || index < 0 || (DWORD)index >= f->reader.streamCount)
            return -1;
        YQFILTERSTREAM s = 0;
        // The kind is known only once a stream is open, so a temporary one is opened with no
        // wanted kind, which leaves the reader's own value in place. It works on its own record
        // copy and does not move the caller's other streams. Failure gives -1.
        if (FAILED(OpenStream((YQFILTERFILE)f, index, DARVIX_OPEN_READ, nullptr, &s)))
            return -1;
        const LONG kind = (LONG)asStream(s)->reader.streamKind;
        CloseStream(s);
        return kind;
    }
    DWORD STDMETHODCALLTYPE GetFileExtra(LPCSTR, void** block) override
    {
        if (block)
            *block = nullptr;
        return 0;
    }
    HRESULT STDMETHODCALLTYPE GetFileInfo(YQFILTERFILE file, YQFILEINFO* info, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Create(LPCSTR path, DWORD, YQFILTERFILE* out, void* data, DWORD size) override
    {
        // Creating is opening for writing, plus optional settings passed to the reader. If those
        // settings are refused, the new file is closed and the handle zeroed, so the caller has
        // nothing to clean up after a failure.
        HRESULT hr = Open(path, DARVIX_OPEN_WRITE, out);
        if (FAILED(hr) || !data)
            return hr;
        hr = DarvixSetFileInfo(&asFile(*out)->reader, data, size);
        if (FAILED(hr)) {
            Close(*out);
            *out = 0;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Open(LPCSTR path, DWORD mode, YQFILTERFILE* out) override;
    HRESULT STDMETHODCALLTYPE OpenEx(LPCSTR path, DWORD mode, YQFILTERFILE* out, DWORD, DWORD) override
    {
        return Open(path, mode, out);
    }
    HRESULT STDMETHODCALLTYPE Close(YQFILTERFILE file) override;
    HRESULT STDMETHODCALLTYPE GetStreamInfo(YQFILTERSTREAM stream, YQSTREAMINFO* info, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetStreamInfoFromPath(LPCSTR path, LONG index, YQSTREAMINFO* info, DWORD flags) override
    {
        return streamInfoFromPath(this, path, DARVIX_OPEN_READ, index, info, flags,
                                  [](YQFILTERFILE f) { return (LONG)asFile(f)->reader.streamCount; });
    }
    HRESULT STDMETHODCALLTYPE FreeStreamInfo(YQSTREAMINFO* info) override
    {
        freeStreamFormat(info);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddStream(YQFILTERFILE file, DWORD, IStream* source, const void*,
                                        YQSTREAMINFO* info) override;
    HRESULT STDMETHODCALLTYPE OpenStream(YQFILTERFILE file, LONG index, DWORD, YQSTREAMINFO* wanted,
                                         YQFILTERSTREAM* out) override;
    HRESULT STDMETHODCALLTYPE CloseStream(YQFILTERSTREAM stream) override;
    HRESULT STDMETHODCALLTYPE Seek(YQFILTERSTREAM stream, LONGLONG offset, DWORD origin, LONGLONG* out) override;
    HRESULT STDMETHODCALLTYPE SeekReport(YQFILTERSTREAM stream, LONGLONG offset, DWORD origin, LONGLONG* out) override
    {
        return Seek(stream, offset, origin, out);
    }
    HRESULT STDMETHODCALLTYPE GetLength(YQFILTERSTREAM stream, LONGLONG* length) override
    {
        DsStream* s = asStream(stream);
        if (!s || !length)
            return E_INVALIDARG;
        LARGE_INTEGER n = {};
        HRESULT hr = DarvixGetNumSamples(&s->reader, &n);
        *length = n.QuadPart;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetDuration(YQFILTERSTREAM stream, double* seconds) override
    {
        DsStream* s = asStream(stream);
        if (!s || !seconds)
            return E_INVALIDARG;
        return DarvixGetStreamLength(&s->reader, seconds);
    }
    HRESULT STDMETHODCALLTYPE Read(YQFILTERSTREAM stream, void* buffer, LONG count, LONG* read) override
    {
        DsStream* s = asStream(stream);
        if (read)
            *read = 0;
        if (!s || s->reader.streamKind != YQSTREAM_AUDIO || count < 0)
            return E_INVALIDARG;
        DWORD got = 0;
        // count and got are in samples, not bytes. The position moves by what was really
        // delivered, so a short read leaves it right after the last sample received.
        HRESULT hr = DarvixReadAudioSamples(&s->reader, buffer, (DWORD)count, &got);
        s->position += got;
        if (read)
            *read = (LONG)got;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE ReadFrame(YQFILTERSTREAM stream, void** frame, DWORD*) override
    {
        DsStream* s = asStream(stream);
        if (frame)
            *frame = nullptr;
        if (!s || !frame || s->reader.streamKind != YQSTREAM_VIDEO)
            return E_INVALIDARG;
        const void* bits = nullptr;
        HRESULT hr = DarvixGetFrameBits(&s->reader, &bits, nullptr);
        // Each successful call hands out one frame and moves the position by one. The pointer is
        // passed on as the reader gave it, with no copy made here.
        if (SUCCEEDED(hr)) {
            *frame = (void*)bits;
            ++s->position;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SaveData(YQFILTERFILE file, WRITE_STATUS* status, YQWRITEPROGRESS progress) override;
    HRESULT STDMETHODCALLTYPE SetUserValue(UINT_PTR handle, DWORD value) override
    {
        DsFile* f = asFile(handle);
        if (!f)
            return E_INVALIDARG;
        f->userValue = value;
        return S_OK;
    }

private:
    // Frees the memory and references of a stream but neither closes it in the reader nor takes it
    // off the file's list; CloseStream does both first. The error paths call it directly for
    // streams that never got into the list.
    static void freeStream(DsStream* s)
    {
        freeRecord(&s->reader);
        if (s->source)
            s->source->Release();
        freeBlock(s);
    }
    DsFilterRecord record_;
    DWORD kinds_[5] = {};
    DWORD kindCount_ = 0;
};

HRESULT DsMediaFilter::Open(LPCSTR path, DWORD mode, YQFILTERFILE* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = 0;
    // A DirectShow filter here is either a source or a file writer, so one open cannot ask for
    // both directions.
    if ((mode & DARVIX_OPEN_READ) && (mode & DARVIX_OPEN_WRITE))
        return E_INVALIDARG;
    DsFile* f = (DsFile*)allocBlock(sizeof(DsFile));
    if (!f)
        return E_OUTOFMEMORY;
    // The class id travels inside the record, so it has to be set before DarvixOpen, whose
    // arguments name no filter otherwise.
    f->reader.clsid = record_.classId;
    WCHAR wide[MAX_PATH];
    toWide(path, wide);
    HRESULT hr = DarvixOpen(wide, &f->reader, mode);
    if (FAILED(hr)) {
        DarvixFreeStruct(&f->reader);
        freeBlock(f);
        return hr;
    }
    // The list items are pointers, not whole stream structures, which is why inserts pass the
    // address of the pointer. From here on a failure must also undo DarvixOpen, unlike the error
    // path above.
    hr = YqList_CreateExZ(&f->streams, sizeof(void*), 4, 4, 0, nullptr, nullptr, nullptr);
    if (FAILED(hr)) {
        DarvixClose(&f->reader);
        DarvixFreeStruct(&f->reader);
        freeBlock(f);
        return hr;
    }
    *out = (YQFILTERFILE)f;
    return S_OK;
}

HRESULT DsMediaFilter::Close(YQFILTERFILE file)
{
    DsFile* f = asFile(file);
    if (!f)
        return E_INVALIDARG;
    // Takes the last stream each time, and CloseStream removes it from the list, which is what
    // brings the count down and ends the loop. Any stream handle from this file is dead
    // afterwards. This must run before the list and the file's record are freed, as CloseStream
    // uses the list.
    while (f->streams && f->streams->count > 0)
        CloseStream((YQFILTERSTREAM)((DsStream**)f->streams->storage)[f->streams->count - 1]);
    if (f->streams)
        YqList_Destroy(f->streams);
    DarvixClose(&f->reader);
    DarvixFreeStruct(&f->reader);
    freeBlock(f);
    return S_OK;
}

HRESULT DsMediaFilter::GetFileInfo(YQFILTERFILE file, YQFILEINFO* info, DWORD flags)
{
    DsFile* f = asFile(file);
    if (!f || !info)
        return E_INVALIDARG;
    memset(info, 0, sizeof *info);
    info->type.filterIndex = index_;
    if (!(flags & YQFILEINFO_NOTEXTS)) {
        GetName(info->type.name, sizeof info->type.name);
        GetDescription(info->type.description, sizeof info->type.description);
        GetFilterString(info->type.filterString, sizeof info->type.filterString);
    }
    GetCaps(&info->type.caps);
    GetStreamKinds(&info->type.streamKinds);
    info->streamCount = (LONG)f->reader.streamCount;
    if (info->streamCount > 0)
        info->streams = (YQSTREAMINFO*)allocBlock(sizeof(YQSTREAMINFO) * (SIZE_T)info->streamCount);
    // Each stream is opened briefly to learn its kind and format. One that cannot be opened is
    // skipped but keeps its slot, so streams[i] still belongs to stream i and streamCount stays
    // the file's full count.
    for (LONG i = 0; i < info->streamCount; ++i) {
        YQFILTERSTREAM s = 0;
        if (FAILED(OpenStream(file, i, DARVIX_OPEN_READ, nullptr, &s)))
            continue;
        info->streamKindMask |= asStream(s)->reader.streamKind;
        if (info->streams)
            GetStreamInfo(s, &info->streams[i], flags);
        CloseStream(s);
    }
    return S_OK;
}

HRESULT DsMediaFilter::OpenStream(YQFILTERFILE file, LONG index, DWORD, YQSTREAMINFO* wanted, YQFILTERSTREAM* out)
{
    DsFile* f = asFile(file);
    if (!out)
        return E_INVALIDARG;
    *out = 0;
    if (!f || index < 0 || (DWORD)index >= f->reader.streamCount)
        return E_INVALIDARG;
    DsStream* s = (DsStream*)allocBlock(sizeof(DsStream));
    if (!s)
        return E_OUTOFMEMORY;
    // The copy is made before the stream is opened, so selecting a stream changes this copy and
    // not the file's record, and several streams of one file can be open together.
    if (!copyRecord(&s->reader, f->reader)) {
        freeBlock(s);
        return E_OUTOFMEMORY;
    }
    HRESULT hr = DarvixOpenStream(&s->reader, (DWORD)index);
    if (FAILED(hr)) {
        freeStream(s);
        return hr;
    }
    s->index = index;
    s->owner = f;
    LARGE_INTEGER n = {};
    // A failure here does not fail the open; the sample count then simply keeps its initial value,
    // and seeks and stream information work from that.
    if (SUCCEEDED(DarvixGetNumSamples(&s->reader, &n)))
        s->sampleCount = n.QuadPart;
    // The caller's kind replaces the one the reader found, and Read and ReadFrame test this value:
    // a stream opened as video refuses Read with E_INVALIDARG.
    if (wanted)
        s->reader.streamKind = wanted->kind;
    hr = YqList_InsertList(f->streams, -1, &s, 1);
    if (FAILED(hr)) {
        DarvixCloseStream(&s->reader);
        freeStream(s);
        return hr;
    }
    *out = (YQFILTERSTREAM)s;
    return S_OK;
}

HRESULT DsMediaFilter::CloseStream(YQFILTERSTREAM stream)
{
    DsStream* s = asStream(stream);
    if (!s)
        return E_INVALIDARG;
    // The reader closes the stream while the record still holds its interfaces. The list entry is
    // then found by pointer value and removed before the block is freed, so the list never keeps a
    // dangling pointer.
    DarvixCloseStream(&s->reader);
    if (s->owner && s->owner->streams) {
        LONG i = YqList_FindSpecificItemRange(s->owner->streams, 0, s->owner->streams->count, s);
        if (i >= 0)
            YqList_DeleteList(s->owner->streams, i, 1, FALSE);
    }
    freeStream(s);
    return S_OK;
}

HRESULT DsMediaFilter::Seek(YQFILTERSTREAM stream, LONGLONG offset, DWORD origin, LONGLONG* out)
{
    DsStream* s = asStream(stream);
    if (!s)
        return E_INVALIDARG;
    LONGLONG target = 0;
    if (FAILED(seekTarget(s->position, s->sampleCount, offset, origin, &target)))
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    // Seeking to the current position skips the reader call, so asking for the position with a
    // zero move costs nothing and does not disturb the stream.
    if (target != s->position) {
        s->position = target;
        LARGE_INTEGER p;
        p.QuadPart = target;
        hr = DarvixSeekStream(&s->reader, p);
    }
    if (out)
        *out = s->position;
    return hr;
}

HRESULT DsMediaFilter::GetStreamInfo(YQFILTERSTREAM stream, YQSTREAMINFO* info, DWORD)
{
    DsStream* s = asStream(stream);
    if (!s || !info)
        return E_INVALIDARG;
    return describeStream(info, index_, s->reader.streamKind, s->index, s->reader, s->sampleCount, false);
}

HRESULT DsMediaFilter::AddStream(YQFILTERFILE file, DWORD, IStream* source, const void*, YQSTREAMINFO* info)
{
    DsFile* f = asFile(file);
    if (!f)
        return E_INVALIDARG;
    DsStream* s = (DsStream*)allocBlock(sizeof(DsStream));
    if (!s)
        return E_OUTOFMEMORY;
    if (!copyRecord(&s->reader, f->reader)) {
        freeBlock(s);
        return E_OUTOFMEMORY;
    }
    // The caller's format takes the place of the one copied from the file. Only the copy's block
    // is freed, so the file's record keeps its own. Without a format block the kind in info is
    // ignored too, and the stream keeps what the file's record says.
    if (info && info->format) {
        if (info->kind == YQSTREAM_AUDIO) {
            freeBlock(s->reader.pWaveFormat);
            s->reader.pWaveFormat = (WAVEFORMATEX*)copyBlock(info->format, waveFormatSize((WAVEFORMATEX*)info->format));
        } else if (info->kind == YQSTREAM_VIDEO) {
            freeBlock(s->reader.pVideoHeader);
            s->reader.pVideoHeader =
                (BITMAPINFOHEADER*)copyBlock(info->format, bitmapFormatSize((BITMAPINFOHEADER*)info->format));
            s->reader.framesPerSecond = info->frameRate;
        }
        s->reader.streamKind = info->kind;
    }
    // Comes after the format change, because the reader creates the stream from what the record
    // holds at this moment.
    HRESULT hr = DarvixCreateStream(&s->reader, nullptr, 0);
    if (SUCCEEDED(hr))
        hr = YqList_InsertList(f->streams, -1, &s, 1);
    if (FAILED(hr)) {
        freeStream(s);
        return hr;
    }
    // Set only once nothing can fail any more: freeStream releases a non-null source, so setting
    // it earlier would make the error path drop a reference that was never taken. The reference
    // added here is released when the stream closes.
    s->owner = f;
    s->source = source;
    if (source)
        source->AddRef();
    return S_OK;
}

HRESULT DsMediaFilter::SaveData(YQFILTERFILE file, WRITE_STATUS* status, YQWRITEPROGRESS progress)
{
    DsFile* f = asFile(file);
    if (!f)
        return E_INVALIDARG;
    // The writer handles exactly one stream: a file with none, or with two or more, fails before
    // anything is read.
    if (!f->streams || f->streams->count != 1)
        return E_FAIL;
    DsStream* s = ((DsStream**)f->streams->storage)[0];
    if (!s || !s->source)
        return (HRESULT)0x8004E009L;
    s->position = 0;
    LARGE_INTEGER zero = {};
    ULARGE_INTEGER end = {};
    // The end position gives the total size for the progress steps. The second seek is needed
    // because the first leaves the source at its end, where the copy loop would find no data.
    const bool measured = SUCCEEDED(s->source->Seek(zero, STREAM_SEEK_END, &end));
    s->source->Seek(zero, STREAM_SEEK_SET, nullptr);
    const LONGLONG range = status && status->total > 0 ? status->total : 1;
    if (s->reader.streamKind == YQSTREAM_AUDIO && s->reader.pWaveFormat) {
        const DWORD align = s->reader.pWaveFormat->nBlockAlign;
        // The block size is a divisor below and sets the buffer size, so zero must be turned away
        // first.
        if (!align)
            return YQ_E_UNSUPPORTED;
        HeapBuffer buffer((SIZE_T)align * 8192);
        if (!buffer.p)
            return (HRESULT)0x8004E009L;
        const LONGLONG total = measured ? (LONGLONG)(end.QuadPart / align) : 0xFFFFFFFFLL;
        // Scales samples to the caller's progress range. For 1,764,000 bytes with a block size of
        // 4, total is 441,000; a range of 100 gives a step of 4,410, so the first 8,192 samples
        // report 1. When total is smaller than the range the division gives 0, and 1 is used to
        // keep the later division valid. An unmeasured source gets a huge total, so its progress
        // hardly moves.
        LONGLONG step = total / range;
        if (step < 1)
            step = 1;
        for (;;) {
            ULONG got = 0;
            HRESULT hr = s->source->Read(buffer.p, align * 8192, &got);
            if (FAILED(hr))
                return hr;  // a failed source read is no end of data
            if (!got)
                return S_OK;
            hr = DarvixWriteData(&s->reader, buffer.p, got);
            if (FAILED(hr))
                return hr;
            // The source counts bytes, the position counts whole sample blocks: a full read of
            // 32,768 bytes at block size 4 adds 8,192.
            s->position += got / align;
            if (progress && !progress(status, s->position / step))
                return YQ_E_CANCELLED;
        }
    }
    if (s->reader.streamKind == YQSTREAM_VIDEO && s->reader.pVideoHeader) {
        const DWORD frameSize = s->reader.pVideoHeader->biSizeImage;
        // Here the size is divided by the bytes of one uncompressed image as the header states it.
        // This estimate only drives progress; the loop ends when the source gives no more frames,
        // whatever the total says. A header size of 0 falls back to the huge total instead of
        // dividing by zero.
        const LONGLONG total = measured && frameSize ? (LONGLONG)(end.QuadPart / frameSize) : 0xFFFFFFFFLL;
        LONGLONG step = total / range;
        if (step < 1)
            step = 1;
        for (;;) {
            // A read of 0 bytes hands back the next frame and its size.
            void* frame = nullptr;
            ULONG size = 0;
            HRESULT hr = s->source->Read(&frame, 0, &size);
            if (FAILED(hr))
                return hr;
            if (!size || !frame)
                return S_OK;
            hr = DarvixWriteData(&s->reader, (BYTE*)frame, size);
            if (FAILED(hr))
                return hr;
            ++s->position;
            if (progress && !progress(status, s->position / step))
                return E_ABORT;
        }
    }
    // Reached for kinds other than audio and video, and for those two when the record has no
    // matching format block.
    return (HRESULT)0x8004E009L;
}

}  // namespace

CYqFileFilter* createDirectShowFilter(const DsFilterRecord& record)
{
    // The filter copies the record, so the caller's list may be freed afterwards. The result is
    // null when memory runs out.
    return new (std::nothrow) DsMediaFilter(record);
}

}  // namespace yqfileio
