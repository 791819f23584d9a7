// mediastream.cpp - the readers of a media stream: the file library's
// stream object and its audio, video, MIDI and text reader interfaces,
// opened on first use and shared by counts.
#include <string>
#include <vector>
#include "mediainternal.h"
#include "talun/diskreader.h"
#include "talunk/errorhandler.h"
#include "talunk/module.h"
#include "talunk/paths.h"

using namespace project;

namespace project {

// One lock for all streams of all documents. The static initialiser runs once, on the first call,
// even when threads race to it. A critical section may be entered again by its owner, which
// PeakSource::Open relies on when it calls MediaStream_GetAudioReaderEx with the lock held.
CRITICAL_SECTION& readerLock()
{
    static CRITICAL_SECTION cs;
    static LONG once = [] {
        InitializeCriticalSection(&cs);
        return 1;
    }();
    (void)once;
    return cs;
}

// The first serial is 1, and no two threads get the same one until the 32-bit counter wraps.
DWORD nextSerial()
{
    static volatile LONG serial = 0;
    return (DWORD)InterlockedIncrement(&serial);
}

DWORD waveFormatBytes(const WAVEFORMATEX* wfx)
{
    if (!wfx)
        return 0;
    // These two are taken as the 16 bytes that end with wBitsPerSample. cbSize is not read, since
    // a plain PCM header may stop before it.
    if (wfx->wFormatTag == WAVE_FORMAT_PCM || wfx->wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
        return 16;
    // 18 is the header with cbSize itself: an extensible format with cbSize 22 takes 40 bytes.
    return 18 + wfx->cbSize;
}

// Size of the header plus its masks or colour table. An 8-bit bitmap with biClrUsed 0 has 256
// colours, so 40 + 4 * 256 = 1064 bytes; a 24-bit one with no colours has 40.
DWORD bitmapFormatBytes(const BITMAPINFOHEADER* bih)
{
    if (!bih)
        return 0;
    DWORD size = bih->biSize >= sizeof(BITMAPINFOHEADER) ? bih->biSize : sizeof(BITMAPINFOHEADER);
    // A header size this large is not believed; the plain header's size is used instead.
    if (size > 4096)
        size = sizeof(BITMAPINFOHEADER);
    // Three DWORD colour masks follow the header here in place of a colour table.
    if (bih->biCompression == BI_BITFIELDS)
        return size + 12;
    DWORD colours = bih->biClrUsed;
    // Zero means the full table for the depth: 4 bits give 16 colours. Depths above 8 have none by
    // default.
    if (colours == 0 && bih->biBitCount > 0 && bih->biBitCount <= 8)
        colours = 1u << bih->biBitCount;
    // The limit also keeps 4 * colours from overflowing on a damaged header.
    if (colours > 256)
        colours = 256;
    return size + 4 * colours;
}

// Bytes available for the format in place. This holds only while the name is stored behind the
// format in the same block, so a change to that layout must change this too. Zero means unknown or
// not audio.
DWORD formatCapacity(const YQMEDIASTREAM* stream)
{
    if (stream->eType != YQMT_AUDIO || !stream->Audio.Format.pwfx || !stream->pszName)
        return 0;
    return (DWORD)((const BYTE*)stream->pszName - (const BYTE*)stream->Audio.Format.pwfx);
}

namespace {
// The tag of the samples: an extensible format counts as its sub-format's tag.
WORD plainTag(const WAVEFORMATEX* wfx)
{
    // With a cbSize below 22 the sub-format is not there to read, so the extensible tag itself is
    // returned.
    if (wfx->wFormatTag == WAVE_FORMAT_EXTENSIBLE && wfx->cbSize >= 22) {
        // The sub-format GUID starts with the plain tag, low byte first: 01 00 gives 1, which is
        // PCM.
        const BYTE* g = (const BYTE*)&reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(wfx)->SubFormat;
        return (WORD)(g[0] | (g[1] << 8));
    }
    return wfx->wFormatTag;
}
}  // namespace

// Extensible 16-bit PCM equals plain 16-bit PCM if the rest agrees. The byte rate and cbSize are
// not compared, and null matches nothing.
bool sameSamples(const WAVEFORMATEX* a, const WAVEFORMATEX* b)
{
    return a && b && plainTag(a) == plainTag(b) && a->nChannels == b->nChannels &&
           a->nSamplesPerSec == b->nSamplesPerSec && a->wBitsPerSample == b->wBitsPerSample &&
           a->nBlockAlign == b->nBlockAlign;
}

// Works out the format the pool reads a stream in. own tells whether that is the file's own
// format; when false, acquireStream must ask the file library for a conversion.
void readFormat(const WAVEFORMATEX* source, WAVEFORMATEX* out, bool* own)
{
    const WORD tag = plainTag(source);
    memset(out, 0, sizeof(*out));
    if (tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT || source->wFormatTag == 0xFE02) {
        *own = true;
        // The 16 bytes stop before cbSize, which stays 0 from the memset.
        memcpy(out, source, 16);
        return;
    }
    // Compressed samples are decoded to PCM: 8 bits stay 8, every other depth becomes 16.
    *own = false;
    memcpy(out, source, 16);
    out->wFormatTag = WAVE_FORMAT_PCM;
    // The sizes must follow the new depth: 4-bit stereo at 44100 Hz becomes 16 bits, 4 bytes a
    // block and 176400 bytes a second.
    out->wBitsPerSample = source->wBitsPerSample == 8 ? 8 : 16;
    out->nBlockAlign = (WORD)(out->wBitsPerSample / 8 * out->nChannels);
    out->nAvgBytesPerSec = out->nBlockAlign * out->nSamplesPerSec;
    out->cbSize = 0;
}

HRESULT lastWriteTime(LPCSTR path, FILETIME* out)
{
    // Keeps Windows from showing its own box for an empty drive or a missing file. The old mode is
    // put back right after the open, on success and failure alike.
    const UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    SetErrorMode(mode);
    if (h == INVALID_HANDLE_VALUE)
        return YQ_E_CANTOPEN;
    const BOOL ok = GetFileTime(h, nullptr, nullptr, out);
    CloseHandle(h);
    return ok ? S_OK : YQ_E_CANTOPEN;
}

namespace {
// Holds copies of the paths, not records, so a record may be freed before its report is shown.
std::vector<std::string>& reports()
{
    static std::vector<std::string> paths;
    return paths;
}
}  // namespace

void reportUnreadable(YQMEDIA* media, HRESULT hr)
{
    // One report for each record while the flag is set. acquireFile sets the same flag for its
    // video notice, so whichever comes first silences the other.
    if (media->fdwMedia & YQMF_REPORTED)
        return;
    media->fdwMedia |= YQMF_REPORTED;
    (void)hr;
    reports().push_back(media->szFilePath);
}

void showReports()
{
    std::vector<std::string> paths;
    // The list is emptied before the first box opens, so a report added meanwhile waits for the
    // next call and does not disturb this loop.
    paths.swap(reports());
    for (const std::string& path : paths)
        YqErrorHandler_MsgBox(MainFrame_GetWindow(), MB_ICONEXCLAMATION, YQERR_CTX_PROJECTMEDIA, YQ_E_CANTOPEN,
                              path.c_str(), FALSE);
}

namespace {

// Gives the file back: the last user closes it.  Reader lock held.
void releaseFile(YQMEDIA* media)
{
    if (media->cFileUsers > 0 && --media->cFileUsers == 0 && media->hFile) {
        YqCloseFile(media->hFile);
        media->hFile = nullptr;
    }
}

// Opens the media's reading handle for one more user.  Reader lock held.
HRESULT acquireFile(YQMEDIA* media)
{
    // Refuses new users even while the file is already open for others.
    if (media->fdwMedia & YQMF_FORMATCHANGED)
        return YQ_E_CANTOPEN;
    if (!media->hFile) {
        // Windows 95 has no overlapped I/O on disk files.
        const bool sequential = YqIsWin95() || Prefs_Long(YQPREF_NOOVERLAPPEDIO, 0) != 0;
        HYQFILE file = nullptr;
        HRESULT hr = YqOpenFile(&file, media->szFilePath,
                                sequential ? YQOPEN_UNBUFFERED : (YQOPEN_UNBUFFERED | YQOPEN_OVERLAPPED));
        if (FAILED(hr))
            return hr;
        // This is a success code: the file stays usable, and only a notice is added.
        if (hr == YQ_S_NOVIDEO && !(media->fdwMedia & YQMF_REPORTED)) {
            media->fdwMedia |= YQMF_REPORTED;
            char format[256];
            loadText(IDS_MEDIA_VIDEOBLACK, format, sizeof(format));
            if (format[0])
                YqErrorHandler_DetailsAddString(YQ_E_VIDEOBLACK, format, media->szFilePath);
        }
        media->hFile = file;
        media->cFileUsers = 0;
    }
    ++media->cFileUsers;
    return S_OK;
}

// The stream object of the stream, opened in the format the pool reads it
// in, for one more user.  Reader lock held.
HRESULT acquireStream(YQMEDIASTREAM* stream)
{
    YQMEDIA* media = stream->pMedia;
    // Every use of a stream object also holds one use of the file. Two streams with 2 and 1 users
    // make cFileUsers 3, and the file closes when the last of them is given back.
    HRESULT hr = acquireFile(media);
    if (FAILED(hr))
        return hr;
    if (!stream->pStream) {
        YQSTREAMINFO wanted{};
        // Stays null when the samples or pictures are wanted as stored; only then does the library
        // get no format to convert to.
        YQSTREAMINFO* request = nullptr;
        WAVEFORMATEX pcm{};
        BITMAPINFOHEADER bih{};
        if (stream->eType == YQMT_AUDIO && stream->Audio.Format.pwfx) {
            bool own = true;
            readFormat(stream->Audio.Format.pwfx, &pcm, &own);
            if (!own) {
                wanted.kind = YQSTREAM_AUDIO;
                wanted.format = &pcm;
                request = &wanted;
            }
        } else if (stream->eType == YQMT_VIDEO && stream->Video.Format.pbi &&
                   Prefs_Long(YQPREF_VIDEOFULL, 1) == 0) {
            const BITMAPINFOHEADER* src = stream->Video.Format.pbi;
            bih.biSize = sizeof(bih);
            bih.biWidth = src->biWidth;
            bih.biHeight = src->biHeight;
            bih.biPlanes = 1;
            bih.biBitCount = 8;
            bih.biCompression = BI_RGB;
            const LONG height = src->biHeight < 0 ? -src->biHeight : src->biHeight;
            // Rows are padded to 4 bytes: a width of 321 gives 324 bytes a row, so 240 rows take
            // 77760. The height is made positive for this, since a negative one only marks a
            // top-down picture.
            bih.biSizeImage = (DWORD)(((src->biWidth * 8 + 31) / 32 * 4) * height);
            wanted.kind = YQSTREAM_VIDEO;
            wanted.format = &bih;
            request = &wanted;
        }
        IYqDataStream* object = nullptr;
        hr = YqGetStream(&object, media->hFile, stream->ixStream, 0, request);
        if (FAILED(hr) || !object) {
            // The file use taken above must go back, or the file would never close.
            releaseFile(media);
            return FAILED(hr) ? hr : E_FAIL;
        }
        stream->pStream = object;
        stream->cStreamUsers = 0;
    }
    ++stream->cStreamUsers;
    return S_OK;
}

// Gives one use of the stream object back.  Reader lock held.
void releaseStream(YQMEDIASTREAM* stream)
{
    if (stream->cStreamUsers > 0 && --stream->cStreamUsers == 0 && stream->pStream) {
        // The stream object was made on the file handle, so it is released before the file use.
        stream->pStream->Release();
        stream->pStream = nullptr;
    }
    releaseFile(stream->pMedia);
}

const IID& readerIid(LONG type)
{
    switch (type) {
    case YQMT_AUDIO: return IID_IYqAudioDataStream;
    case YQMT_VIDEO: return IID_IYqVideoDataStream;
    case YQMT_MIDI: return IID_IYqMidiDataStream;
    default: return IID_IYqTextDataStream;
    }
}

LONG* readerUsers(YQMEDIASTREAM* stream)
{
    // openReader and getReader write through the result without a test, so the stream must be one
    // of these four types by then.
    switch (stream->eType) {
    case YQMT_AUDIO: return &stream->Audio.cReaderUsers;
    case YQMT_VIDEO: return &stream->Video.cReaderUsers;
    case YQMT_MIDI: return &stream->MIDI.cReaderUsers;
    case YQMT_TEXT: return &stream->Text.cReaderUsers;
    }
    return nullptr;
}

// Opens the type's reader interface on the stream object.  Reader lock held.
HRESULT openReader(YQMEDIASTREAM* stream)
{
    // An open reader holds one use of the stream object for as long as it is open, however many
    // users it has. Its own user count starts at 0, and the caller adds the first.
    HRESULT hr = acquireStream(stream);
    if (FAILED(hr))
        return hr;
    void* reader = nullptr;
    hr = stream->pStream->QueryInterface(readerIid(stream->eType), &reader);
    if (FAILED(hr) || !reader) {
        releaseStream(stream);
        return FAILED(hr) ? hr : E_NOINTERFACE;
    }
    stream->pReader = static_cast<IUnknown*>(reader);
    *readerUsers(stream) = 0;
    return S_OK;
}

// Releases the reader interface and gives the stream object back.  Reader lock held.
void closeReader(YQMEDIASTREAM* stream)
{
    // Closes whatever the user count is; callers decide whether that is right. The reader goes
    // before the stream object it came from.
    if (!stream->pReader)
        return;
    stream->pReader->Release();
    stream->pReader = nullptr;
    *readerUsers(stream) = 0;
    releaseStream(stream);
}

// The first user opens the reader. The pointer carries no reference of its own, so it must go back
// through releaseReader and not by Release.
IUnknown* getReader(YQMEDIASTREAM* stream, LONG type)
{
    if (!stream || stream->eType != type)
        return nullptr;
    talun::Lock lock(readerLock());
    if (!stream->pReader && FAILED(openReader(stream)))
        return nullptr;
    ++*readerUsers(stream);
    return stream->pReader;
}

LONG releaseReader(YQMEDIASTREAM* stream, LONG type, IUnknown* reader)
{
    if (!stream || stream->eType != type || !reader)
        return 0;
    talun::Lock lock(readerLock());
    LONG* users = readerUsers(stream);
    if (*users > 0)
        --*users;
    const LONG left = *users;
    // The last user closes the reader. After two gets the first release returns 1, and the second
    // returns 0 and closes it.
    if (left == 0 && stream->pReader == reader)
        closeReader(stream);
    return left;
}

}  // namespace

// Opens the reader without comparing it with the record and reports what it delivers. It stays
// open with no users, so the caller must close it if the format does not suit.
HRESULT openAudioReaderAnyFormat(YQMEDIASTREAM* stream, WAVEFORMATEX* format)
{
    talun::Lock lock(readerLock());
    if (stream->eType != YQMT_AUDIO || stream->pReader)
        return E_FAIL;
    HRESULT hr = openReader(stream);
    if (FAILED(hr))
        return hr;
    WAVEFORMATEX* delivered = nullptr;
    hr = audioReader(stream)->GetFormat(&delivered, nullptr);
    if (FAILED(hr) || !delivered) {
        closeReader(stream);
        return FAILED(hr) ? hr : E_FAIL;
    }
    memset(format, 0, sizeof(*format));
    memcpy(format, delivered, 16);
    return S_OK;
}

}  // namespace project


// Each success needs one MediaStream_ReleaseStream, even when out is null, because the use is
// taken anyway.
HRESULT MediaStream_OpenStream(YQMEDIASTREAM* stream, IUnknown** out)
{
    if (out)
        *out = nullptr;
    if (!stream || !stream->pMedia)
        return E_INVALIDARG;
    talun::Lock lock(readerLock());
    HRESULT hr = acquireStream(stream);
    if (SUCCEEDED(hr) && out)
        *out = stream->pStream;
    return hr;
}

HRESULT MediaStream_ReleaseStream(YQMEDIASTREAM* stream, IUnknown* object)
{
    if (!stream || !object || stream->pStream != object)
        return E_INVALIDARG;
    talun::Lock lock(readerLock());
    releaseStream(stream);
    return S_OK;
}

// Must come before MediaStream_GetAudioReader, which opens nothing itself. Fails when a reader is
// already open.
HRESULT MediaStream_OpenAudioReader(YQMEDIASTREAM* stream)
{
    if (!stream || stream->eType != YQMT_AUDIO || !stream->Audio.Format.pwfx)
        return E_FAIL;
    WAVEFORMATEX delivered{};
    HRESULT hr = openAudioReaderAnyFormat(stream, &delivered);
    if (FAILED(hr))
        return hr;
    // A reader that delivers other samples than the record describes is
    // never handed out: the file changed beneath its record.
    WAVEFORMATEX expected{};
    bool own = true;
    readFormat(stream->Audio.Format.pwfx, &expected, &own);
    if (!sameSamples(&delivered, &expected)) {
        talun::Lock lock(readerLock());
        closeReader(stream);
        return YQ_E_CANTOPEN;
    }
    return S_OK;
}

IUnknown* MediaStream_GetAudioReader(YQMEDIASTREAM* stream)
{
    HRESULT hr;
    return MediaStream_GetAudioReaderEx(stream, &hr);
}

// The error tells a stream of the wrong kind from one whose reader is not open. The count does not
// keep the reader open, so a caller that needs it longer takes its own reference, as
// PeakSource::Open does.
IUnknown* MediaStream_GetAudioReaderEx(YQMEDIASTREAM* stream, HRESULT* result)
{
    HRESULT dummy;
    HRESULT& hr = result ? *result : dummy;
    if (!stream || stream->eType != YQMT_AUDIO) {
        hr = YQ_E_WRONGSTREAM;
        return nullptr;
    }
    talun::Lock lock(readerLock());
    if (!stream->pReader) {
        hr = E_FAIL;
        return nullptr;
    }
    ++stream->Audio.cReaderUsers;
    hr = S_OK;
    return stream->pReader;
}

IUnknown* MediaStream_TryGetAudioReader(YQMEDIASTREAM* stream, HRESULT* result, DWORD waitMs)
{
    HRESULT dummy;
    HRESULT& hr = result ? *result : dummy;
    if (!stream || stream->eType != YQMT_AUDIO) {
        hr = YQ_E_WRONGSTREAM;
        return nullptr;
    }
    // The reader lock is held while files open and close: wait for it a
    // bounded while only.
    CRITICAL_SECTION& cs = readerLock();
    const DWORD began = GetTickCount();
    while (!TryEnterCriticalSection(&cs)) {
        // Unsigned subtraction stays right when the tick count wraps. With waitMs 0 one failed try
        // is enough to return E_PENDING, which means busy, not closed.
        if (GetTickCount() - began >= waitMs) {
            hr = E_PENDING;
            return nullptr;
        }
        Sleep(0);
    }
    IUnknown* reader = nullptr;
    if (!stream->pReader) {
        hr = E_FAIL;
    } else {
        ++stream->Audio.cReaderUsers;
        hr = S_OK;
        reader = stream->pReader;
    }
    // The lock was entered by hand, so every path after the loop has to reach this line.
    LeaveCriticalSection(&cs);
    return reader;
}

// Only lowers the count: unlike the other kinds, an audio reader with no users stays open until
// MediaStream_CloseAudioReader.
LONG MediaStream_ReleaseAudioReader(YQMEDIASTREAM* stream, IUnknown* reader)
{
    if (!stream || stream->eType != YQMT_AUDIO || !reader)
        return 0;
    talun::Lock lock(readerLock());
    if (stream->Audio.cReaderUsers > 0)
        --stream->Audio.cReaderUsers;
    return stream->Audio.cReaderUsers;
}

// Does not wait for the count to reach 0, so users of the pointer must be stopped first. S_FALSE
// means there was nothing to close.
HRESULT MediaStream_CloseAudioReader(YQMEDIASTREAM* stream)
{
    if (!stream || stream->eType != YQMT_AUDIO)
        return E_FAIL;
    talun::Lock lock(readerLock());
    if (!stream->pReader)
        return S_FALSE;
    closeReader(stream);
    return S_OK;
}

IUnknown* MediaStream_GetVideoReader(YQMEDIASTREAM* stream) { return getReader(stream, YQMT_VIDEO); }
IUnknown* MediaStream_GetMidiReader(YQMEDIASTREAM* stream) { return getReader(stream, YQMT_MIDI); }
IUnknown* MediaStream_GetTextReader(YQMEDIASTREAM* stream) { return getReader(stream, YQMT_TEXT); }
LONG MediaStream_ReleaseVideoReader(YQMEDIASTREAM* stream, IUnknown* reader)
{
    return releaseReader(stream, YQMT_VIDEO, reader);
}
LONG MediaStream_ReleaseMidiReader(YQMEDIASTREAM* stream, IUnknown* reader)
{
    return releaseReader(stream, YQMT_MIDI, reader);
}
LONG MediaStream_ReleaseTextReader(YQMEDIASTREAM* stream, IUnknown* reader)
{
    return releaseReader(stream, YQMT_TEXT, reader);
}

// Position among the audio streams only. With video, audio, audio the two audio streams get 0 and
// 1; a lone audio stream gets -1, as does a stream that is not audio.
LONG MediaStream_GetAudioOrdinal(YQMEDIASTREAM* stream)
{
    YQMEDIA* media = stream ? stream->pMedia : nullptr;
    if (!media)
        return -1;
    LONG audio = 0, ordinal = -1;
    for (LONG i = 0; i < count(media->hStreams); ++i) {
        YQMEDIASTREAM* s = at<YQMEDIASTREAM>(media->hStreams, i);
        if (s && s->eType == YQMT_AUDIO) {
            if (s == stream)
                ordinal = audio;
            // Counting goes on past the stream itself, because only the total tells whether an
            // ordinal is needed.
            ++audio;
        }
    }
    return audio <= 1 ? -1 : ordinal;
}

// Leaves out untouched on failure. PeakSource does not test the result and relies on having zeroed
// its format first.
HRESULT MediaStream_GetReadFormat(YQMEDIASTREAM* stream, WAVEFORMATEX* out)
{
    if (!stream || stream->eType != YQMT_AUDIO || !stream->Audio.Format.pwfx || !out)
        return E_FAIL;
    bool own = true;
    readFormat(stream->Audio.Format.pwfx, out, &own);
    return S_OK;
}
