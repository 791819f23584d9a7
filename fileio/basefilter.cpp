// basefilter.cpp - defaults of the file filter operations shared by the
// built-in filters.
#include "basefilter.h"

namespace yqfileio {

HRESULT STDMETHODCALLTYPE CYqFileFilter::BuildFormatList(LONG* count)
{
    formatCount_ = 1;
    if (count)
        *count = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CYqFileFilter::GetAttribCount(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG* count)
{
    if (count)
        *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CYqFileFilter::GetAttribName(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG, LPSTR text, int size)
{
    if (text && size > 0)
        text[0] = 0;
    return S_OK;
}

DWORD STDMETHODCALLTYPE CYqFileFilter::GetFileExtra(LPCSTR, void** block)
{
    if (block)
        *block = nullptr;
    return 0;
}

void* STDMETHODCALLTYPE CYqFileFilter::Destroy(DWORD flags)
{
    if (flags & 1) {
        delete this;
        return nullptr;
    }
    this->~CYqFileFilter();
    return this;
}

HRESULT CYqFileFilter::fillTypeOnlyFileInfo(YQFILTERFILE file, YQFILEINFO* info, DWORD flags)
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
    GetCaps(&info->type.caps);
    GetStreamKinds(&info->type.streamKinds);
    return S_OK;
}

void CYqFileFilter::beginStreamInfo(YQSTREAMINFO* info, DWORD kind)
{
    memset(info, 0, sizeof(*info));
    info->filterIndex = index_;
    char pattern[64];
    loadText(17, pattern, sizeof(pattern));
    wsprintfA(info->name, pattern, (int)info->streamNumber);
    info->kind = kind;
}

HRESULT CYqFileFilter::oneAttribCount(LONG* count)
{
    if (count)
        *count = 1;
    return S_OK;
}

HRESULT CYqFileFilter::oneAttribName(LPSTR text, int size)
{
    loadText(21, text, size);
    return S_OK;
}

HRESULT streamInfoFromPath(IYqFileFilter* filter, LPCSTR path, LONG index, YQSTREAMINFO* info, DWORD flags,
                           DWORD mode)
{
    YQFILTERFILE file = 0;
    HRESULT hr = filter->Open(path, mode, &file);
    if (FAILED(hr))
        return hr;
    YQFILTERSTREAM s = 0;
    hr = filter->OpenStream(file, index, mode, nullptr, &s);
    if (SUCCEEDED(hr)) {
        hr = filter->GetStreamInfo(s, info, flags);
        filter->CloseStream(s);
    }
    filter->Close(file);
    return hr;
}

}  // namespace yqfileio

namespace yqfileio {

AudioFile::~AudioFile()
{
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    freeBlock(fileFormat);
}

AudioStream::~AudioStream()
{
    if (source)
        source->Release();
    freeBlock(input);
    freeBlock(output);
}

HRESULT writeAll(HANDLE file, const void* data, DWORD bytes, bool mapDiskFull)
{
    DWORD put = 0;
    if (bytes && (!WriteFile(file, data, bytes, &put, nullptr) || put != bytes)) {
        if (mapDiskFull && YqFileIO_MapWin32Error(GetLastError(), YQ_E_WRITE) == YQ_E_DISKFULL)
            return YQ_E_DISKFULL;
        return YQ_E_WRITE;
    }
    return S_OK;
}

bool seekFile(HANDLE file, LONGLONG position)
{
    LARGE_INTEGER to;
    to.QuadPart = position;
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

HRESULT readAt(HANDLE file, LONGLONG position, void* buffer, DWORD bytes, DWORD* got)
{
    OVERLAPPED at = {};
    at.Offset = (DWORD)position;
    at.OffsetHigh = (DWORD)(position >> 32);
    *got = 0;
    if (bytes == 0)
        return S_OK;
    if (!ReadFile(file, buffer, bytes, got, &at) && GetLastError() != ERROR_HANDLE_EOF)
        return YQ_E_READ;
    return S_OK;
}

namespace {

AudioFile* asFile(YQFILTERFILE h) { return (AudioFile*)h; }
AudioStream* asStream(YQFILTERSTREAM h) { return (AudioStream*)h; }

// Seeks move read streams only, from one of the three origins.
HRESULT seekable(const AudioStream* s, DWORD origin)
{
    if (!s || origin > YQSEEK_END)
        return E_INVALIDARG;
    return s->writing ? E_NOTIMPL : S_OK;
}

}  // namespace

HRESULT CYqAudioFileFilter::createFile(AudioFile* f, LPCSTR path, YQFILTERFILE* out)
{
    if (FAILED(YqList_CreateExZ(&f->streams, sizeof(void*), 0, 0, YQLIST_OPT_LOCKED, nullptr, nullptr, nullptr))) {
        delete f;
        return YQ_E_CANTCREATE;
    }
    f->file = createFileFromStart(path, GENERIC_READ | GENERIC_WRITE, 0, FILE_FLAG_SEQUENTIAL_SCAN);
    if (f->file == INVALID_HANDLE_VALUE) {
        YqList_Destroy(f->streams);
        delete f;
        return YQ_E_CANTCREATE;
    }
    f->created = true;
    lstrcpynA(f->path, path, sizeof(f->path));
    *out = (YQFILTERFILE)f;
    return S_OK;
}

void CYqAudioFileFilter::removeStream(AudioFile* f, AudioStream* s)
{
    if (!f->streams)
        return;
    LONG i = YqList_FindSpecificItemRange(f->streams, 0, f->streams->count, s);
    if (i >= 0)
        YqList_DeleteList(f->streams, i, 1, FALSE);
}

HRESULT STDMETHODCALLTYPE CYqAudioFileFilter::GetFileInfo(YQFILTERFILE file, YQFILEINFO* info, DWORD flags)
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

HRESULT STDMETHODCALLTYPE CYqAudioFileFilter::Close(YQFILTERFILE file)
{
    AudioFile* f = asFile(file);
    if (!f)
        return E_INVALIDARG;
    HRESULT result = S_OK;
    if (f->streams) {
        while (f->streams->count > 0) {
            AudioStream* s = ((AudioStream**)f->streams->storage)[f->streams->count - 1];
            HRESULT hr = CloseStream((YQFILTERSTREAM)s);
            if (FAILED(hr)) {
                // The header could not be completed: drop the stream anyway.
                result = hr;
                removeStream(f, s);
                delete s;
            }
        }
        YqList_Destroy(f->streams);
    }
    delete f;
    return result;
}

HRESULT STDMETHODCALLTYPE CYqAudioFileFilter::GetStreamInfo(YQFILTERSTREAM stream, YQSTREAMINFO* info, DWORD flags)
{
    AudioStream* s = asStream(stream);
    if (!s || !info)
        return E_INVALIDARG;
    beginStreamInfo(info, YQSTREAM_AUDIO);
    const WAVEFORMATEX* wfx = infoFormat(s, flags);
    info->format = copyFormat(wfx);
    if (!info->format)
        return E_OUTOFMEMORY;
    info->sampleCount = s->writing ? s->framesWritten : s->owner->length;
    const DWORD rate = wfx->nSamplesPerSec;
    info->length = rate ? (LONGLONG)((double)info->sampleCount / rate * 1e7 + 0.5) : 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CYqAudioFileFilter::GetStreamInfoFromPath(LPCSTR path, LONG index, YQSTREAMINFO* info,
                                                                    DWORD flags)
{
    if (index != 0)
        return E_INVALIDARG;
    return streamInfoFromPath(this, path, 0, info, flags, infoMode());
}

HRESULT STDMETHODCALLTYPE CYqAudioFileFilter::FreeStreamInfo(YQSTREAMINFO* info)
{
    if (info) {
        freeBlock(info->format);
        info->format = nullptr;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CYqAudioFileFilter::CloseStream(YQFILTERSTREAM stream)
{
    AudioStream* s = asStream(stream);
    if (!s)
        return E_INVALIDARG;
    AudioFile* f = s->owner;
    if (s->writing) {
        HRESULT hr = finishWriting(f, s);
        if (FAILED(hr))
            return hr;
    }
    removeStream(f, s);
    delete s;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CYqAudioFileFilter::Seek(YQFILTERSTREAM stream, LONGLONG frames, DWORD origin,
                                                   LONGLONG* out)
{
    AudioStream* s = asStream(stream);
    HRESULT hr = seekable(s, origin);
    if (FAILED(hr))
        return hr;
    const LONGLONG length = s->owner->length;
    LONGLONG target;
    switch (origin) {
    case YQSEEK_SET: target = frames; break;
    case YQSEEK_CUR: target = s->position + frames; break;
    default: target = length - frames; break;
    }
    // Never before the first frame or past the last one.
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

HRESULT STDMETHODCALLTYPE CYqAudioFileFilter::SeekBytes(YQFILTERSTREAM stream, LONGLONG bytes, DWORD origin,
                                                        LONGLONG* out)
{
    AudioStream* s = asStream(stream);
    HRESULT hr = seekable(s, origin);
    if (FAILED(hr))
        return hr;
    AudioFile* f = s->owner;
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

HRESULT STDMETHODCALLTYPE CYqAudioFileFilter::GetLength(YQFILTERSTREAM stream, LONGLONG* length)
{
    AudioStream* s = asStream(stream);
    if (!s || !length)
        return E_INVALIDARG;
    *length = s->writing ? s->framesWritten : s->owner->length;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CYqAudioFileFilter::GetDuration(YQFILTERSTREAM stream, double* seconds)
{
    AudioStream* s = asStream(stream);
    if (!s || !seconds)
        return E_INVALIDARG;
    const WAVEFORMATEX* wfx = s->output ? s->output : s->input;
    const LONGLONG frames = s->writing ? s->framesWritten : s->owner->length;
    *seconds = wfx->nSamplesPerSec ? (double)frames / wfx->nSamplesPerSec : 0.0;
    return S_OK;
}

HRESULT CYqAudioFileFilter::finishWriting(AudioFile* f, AudioStream* s)
{
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(f->file, zero, nullptr, FILE_END))
        return YQ_E_WRITE;
    // The pad byte of odd sample data follows the samples; the data
    // chunk's size counts the samples only.
    if (s->bytesWritten & 1) {
        BYTE pad = 0;
        HRESULT hr = writeAll(f->file, &pad, 1, mapDiskFull_);
        if (FAILED(hr))
            return hr;
    }
    return writeFinalHeader(f, s);
}

HRESULT CYqAudioFileFilter::startSaving(AudioFile* f, AudioStream* s, WRITE_STATUS* status, LONGLONG* step)
{
    s->position = 0;
    s->bytePosition = f->dataStart;
    s->bytesWritten = 0;
    s->framesWritten = 0;
    if (!seekFile(f->file, s->bytePosition))
        return YQ_E_WRITE;
    // The source's length gives the progress scale.
    LONGLONG totalFrames = 0;
    LARGE_INTEGER move{};
    ULARGE_INTEGER end{};
    if (SUCCEEDED(s->source->Seek(move, STREAM_SEEK_END, &end)))
        totalFrames = (LONGLONG)(end.QuadPart / s->direct.nBlockAlign);
    HRESULT hr = s->source->Seek(move, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr) && hr != E_NOTIMPL)
        return hr;
    *step = 1;
    if (status) {
        const LONGLONG range = status->total > 0 ? status->total : 1;
        *step = totalFrames / range;
        if (*step < 1)
            *step = 1;
    }
    return S_OK;
}

HRESULT CYqAudioFileFilter::writeSamples(AudioFile* f, AudioStream* s, const void* data, DWORD bytes)
{
    if (s->bytesWritten + bytes > maxDataBytes(s))
        return YQ_E_WRITE;  // the sizes of the file would wrap
    if (!bytes)
        return S_OK;
    HRESULT hr = writeAll(f->file, data, bytes, mapDiskFull_);
    if (FAILED(hr)) {
        // Nothing past the last whole write stays in the file.
        seekFile(f->file, s->bytePosition);
        SetEndOfFile(f->file);
        addErrorDetail(hr, 45, f->path);
        return hr;
    }
    s->bytesWritten += bytes;
    s->bytePosition += bytes;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CYqAudioFileFilter::SaveData(YQFILTERFILE file, WRITE_STATUS* status,
                                                       YQWRITEPROGRESS progress)
{
    const DWORD kBlockFrames = 8192;
    AudioFile* f = asFile(file);
    if (!f)
        return E_INVALIDARG;
    if (!f->streams || f->streams->count == 0)
        return S_OK;
    AudioStream* s = ((AudioStream**)f->streams->storage)[0];
    if (!s || s->kind != YQSTREAM_AUDIO || !s->writing)
        return E_INVALIDARG;
    const DWORD inAlign = s->direct.nBlockAlign;
    const DWORD outAlign = s->output->nBlockAlign;
    const bool separate = s->convert && !s->inPlace;
    const SIZE_T readBytes = (SIZE_T)kBlockFrames * inAlign;
    HeapBuffer readHold(readBytes), outHold(separate ? (SIZE_T)kBlockFrames * outAlign : 0);
    if (!readHold.p || !outHold.p)
        return E_OUTOFMEMORY;
    LONGLONG step = 1;
    HRESULT hr = startSaving(f, s, status, &step);
    if (FAILED(hr))
        return hr;
    DWORD carry = 0;  // bytes of a partial source frame kept for the next block
    for (;;) {
        ULONG got = 0;
        hr = s->source->Read(readHold.p + carry, (ULONG)(readBytes - carry), &got);
        if (FAILED(hr)) {
            addErrorDetail(hr, 44, f->path);
            return hr;  // a failed source never makes a complete-looking file
        }
        const bool last = hr != S_OK || got == 0;
        const DWORD have = carry + got;
        const DWORD frames = have / inAlign;
        const DWORD outBytes = frames * outAlign;
        BYTE* data = readHold.p;
        if (s->convert) {
            data = separate ? outHold.p : readHold.p;
            s->convert(data, readHold.p, (int)(frames * s->direct.nChannels), 1.0f);
        }
        hr = writeSamples(f, s, data, outBytes);
        if (FAILED(hr))
            return hr;
        s->framesWritten += frames;
        carry = have - frames * inAlign;
        if (carry)
            memmove(readHold.p, readHold.p + frames * inAlign, carry);
        if (progress && outBytes && !progress(status, s->framesWritten / step))
            return YQ_E_CANCELLED;
        if (last)
            return S_OK;
    }
}

}  // namespace yqfileio
