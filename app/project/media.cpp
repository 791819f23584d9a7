// media.cpp - one media record of the pool: opening the file and describing
// its streams, paths, formats, summary text, releasing and reopening its
// readers, and discarding its peaks.
#include "mediainternal.h"
#include "talun/diskreader.h"
#include "talun/engine.h"
#include <malloc.h>
#include "talunk/paths.h"

using namespace project;

namespace {

// Changed only by interlocked operations, so opens on several threads can overlap; it is a count
// and not a flag, so the first to finish does not end the busy state of the others.
volatile LONG g_busy = 0;

// The busy count of the program for the time a media file is being opened.
class Busy {
public:
    Busy() { InterlockedIncrement(&g_busy); }
    ~Busy() { InterlockedDecrement(&g_busy); }
};

// An unknown kind becomes YQMT_NONE; such a stream still gets a record, so record positions keep
// matching the file's stream indexes.
LONG streamTypeOf(DWORD kind)
{
    switch (kind) {
    case YQSTREAM_AUDIO: return YQMT_AUDIO;
    case YQSTREAM_VIDEO: return YQMT_VIDEO;
    case YQSTREAM_MIDI: return YQMT_MIDI;
    case YQSTREAM_TEXT: return YQMT_TEXT;
    }
    return YQMT_NONE;
}

// Size of the zeroed area a MIDI record gets; no bytes of the file's format are copied into it.
const DWORD kMidiFormatBytes = 666;

// Bytes of the stream's format block as the record keeps it.  The sizes
// come from the file (cbSize, biSize, biClrUsed): they are held to the
// block the filter handed out.
DWORD formatBytes(LONG type, const YQSTREAMINFO& info)
{
    DWORD bytes = 0;
    switch (type) {
    case YQMT_AUDIO: bytes = info.format ? waveFormatBytes((const WAVEFORMATEX*)info.format) : 0; break;
    case YQMT_VIDEO: bytes = info.format ? bitmapFormatBytes((const BITMAPINFOHEADER*)info.format) : 0; break;
    case YQMT_MIDI: return kMidiFormatBytes;
    }
    // GlobalHandle finds the block behind the pointer and GlobalSize its real size. A wave format
    // whose cbSize says 1000 asks for 1018 bytes; if the block has 64, the result is 64. Text and
    // unknown streams stay at 0.
    if (HGLOBAL block = info.format ? GlobalHandle(info.format) : nullptr) {
        const SIZE_T have = GlobalSize(block);
        if (have && bytes > have)
            bytes = (DWORD)have;
    }
    return bytes;
}

// A stream record with room behind it for the format area (the format and
// the spare bytes) and the name.
YQMEDIASTREAM* allocStream(YQMEDIA* media, LONG type, LONG index, const YQSTREAMINFO* info)
{
    const DWORD fmt = info ? formatBytes(type, *info) : 0;
    const char* name = info ? info->name : "";
    // Bounded by the field's size, so a name that fills the field without a terminator is not read
    // past its end; allocZero supplies the closing zero.
    const size_t nameLen = strnlen(name, sizeof(info->name));
    // One block holds, in this order, the record, fmt bytes of format, kFormatSpare bytes and the
    // name with its zero. Format and name pointers lead into it, so a single free releases
    // everything and none of them may be freed alone.
    const size_t bytes = sizeof(YQMEDIASTREAM) + fmt + kFormatSpare + nameLen + 1;
    BYTE* block = static_cast<BYTE*>(allocZero(bytes));
    if (!block)
        return nullptr;
    YQMEDIASTREAM* s = reinterpret_cast<YQMEDIASTREAM*>(block);
    BYTE* format = block + sizeof(YQMEDIASTREAM);
    s->dwTag = YQTAG_MEDIASTREAM;
    s->eType = type;
    s->pMedia = media;
    s->ixStream = index;
    s->nSerial = nextSerial();
    s->pszName = reinterpret_cast<LPSTR>(format + fmt + kFormatSpare);
    memcpy(s->pszName, name, nameLen);
    if (!info)
        return s;
    s->ntLength = info->length;
    switch (type) {
    case YQMT_AUDIO:
        if (fmt >= 16) {
            // With fmt 16 the cbSize word lies just past the copy, in the spare bytes, so writing
            // it stays inside the block. A non-PCM format cut to 30 bytes whose cbSize says 22
            // ends up with 12.
            memcpy(format, info->format, fmt);
            WAVEFORMATEX* wfx = reinterpret_cast<WAVEFORMATEX*>(format);
            s->Audio.Format.pwfx = wfx;
            // The copy's own size word never claims more than was copied.
            if (fmt < 18 || wfx->wFormatTag == WAVE_FORMAT_PCM || wfx->wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
                wfx->cbSize = 0;
            else if (wfx->cbSize > fmt - 18)
                wfx->cbSize = (WORD)(fmt - 18);
        }
        s->Audio.ccLength = info->sampleCount;
        // An extension is taken only when its own size word is 32; otherwise the record holds
        // zeros with just the size filled in.
        if (info->extension && reinterpret_cast<const YQAUDIOEXTENSION*>(info->extension)->size == 32) {
            memcpy(&s->Audio.aex, info->extension, sizeof(YQAUDIOEXTENSION));
        } else {
            memset(&s->Audio.aex, 0, sizeof(s->Audio.aex));
            s->Audio.aex.size = sizeof(YQAUDIOEXTENSION);
        }
        break;
    case YQMT_VIDEO: {
        if (fmt >= sizeof(BITMAPINFOHEADER)) {
            memcpy(format, info->format, fmt);
            s->Video.Format.pbi = reinterpret_cast<BITMAPINFOHEADER*>(format);
        }
        // Start is in units of 100 ns, so dividing by 1e7 gives seconds; adding 0.5 rounds to the
        // nearest frame. A start of 5,010,000 at 25 frames per second is 12.525 frames, stored as
        // 13. Without a positive frame rate the start is frame 0.
        s->Video.cfStart = info->frameRate > 0 ? (LONGLONG)((double)info->start * info->frameRate / 1e7 + 0.5) : 0;
        s->Video.cfLength = info->frameCount;
        const YQVIDEOEXTENSION* vex = reinterpret_cast<const YQVIDEOEXTENSION*>(info->extension);
        // The file's extension is used only if its size matches and its rate is positive;
        // otherwise one is built from the stream's frame rate with square pixels and gamma 1.
        if (vex && vex->cbSize == sizeof(YQVIDEOEXTENSION) && vex->dFPS > 0) {
            s->Video.Format.vex = *vex;
        } else {
            YQVIDEOEXTENSION& v = s->Video.Format.vex;
            memset(&v, 0, sizeof(v));
            v.cbSize = sizeof(YQVIDEOEXTENSION);
            v.eSpace = 1;
            v.dFPS = info->frameRate;
            v.dPixelAspect = 1.0;
            v.dGamma = 1.0;
        }
        break;
    }
    case YQMT_MIDI:
        s->MIDI.pFormat = format;
        s->MIDI.ctLength = info->length;
        break;
    case YQMT_TEXT:
        // The format size of a text stream is 0, so this points at the zeroed spare bytes, which
        // read as empty text.
        s->Text.Format.pText = format;
        break;
    }
    return s;
}

// The stream record of stream index of the open file (type 0 without usable
// information).
YQMEDIASTREAM* describeStream(YQMEDIA* media, HYQFILE file, LONG index)
{
    IYqDataStream* object = nullptr;
    YQSTREAMINFO info{};
    bool haveInfo = false;
    if (SUCCEEDED(YqGetStream(&object, file, index, YQOPEN_INFO, nullptr)) && object)
        haveInfo = SUCCEEDED(object->GetStreamInfo(&info, 0));
    LONG type = haveInfo ? streamTypeOf(info.kind) : YQMT_NONE;
    // Later code reads at least the basic header, so an audio format under 16 bytes or a video
    // format under a BITMAPINFOHEADER makes the stream YQMT_NONE.
    if ((type == YQMT_AUDIO && formatBytes(type, info) < 16) ||
        (type == YQMT_VIDEO && formatBytes(type, info) < sizeof(BITMAPINFOHEADER)))
        type = YQMT_NONE;
    YQMEDIASTREAM* s = allocStream(media, type, index, type != YQMT_NONE ? &info : nullptr);
    // Depends on haveInfo and not on type, because a stream turned down above still has
    // information to free. It comes after allocStream, which copies out of those blocks.
    if (haveInfo)
        object->FreeStreamInfo(&info);
    if (object)
        object->Release();
    return s;
}

void freeStreamRecord(YQMEDIASTREAM* stream)
{
    if (!stream)
        return;
    if (stream->eType == YQMT_AUDIO) {
        // After this the job's source holds no reader of the file, so the reader can be closed.
        cancelPeakJob(stream);
        MediaStream_CloseAudioReader(stream);
        Playback_DiskReaderCancelFor(stream);
    }
    {
        // Whatever is still open is released whatever the user counts say, under the lock that
        // guards these fields against the engine's threads.
        talun::Lock lock(readerLock());
        if (stream->pReader) {
            stream->pReader->Release();
            stream->pReader = nullptr;
        }
        if (stream->pStream) {
            stream->pStream->Release();
            stream->pStream = nullptr;
            stream->cStreamUsers = 0;
        }
    }
    free(stream);
}

// Calls f for the audio records in list order. A return inside f leaves only that stream and the
// walk goes on, so callers collect their result in a captured variable.
template <typename F> void forAudio(YQMEDIA* media, F f)
{
    for (LONG i = 0; i < count(media->hStreams); ++i) {
        YQMEDIASTREAM* s = at<YQMEDIASTREAM>(media->hStreams, i);
        if (s && s->eType == YQMT_AUDIO)
            f(s);
    }
}

}  // namespace

// A momentary value read without a lock; an open may start or end right after.
BOOL MediaPool_IsBusy(void) { return g_busy != 0; }

HRESULT Media_Open(YQPROJECT* doc, LPCSTR path, LPCSTR altText, YQMEDIA* media)
{
    // An empty WriteTime has known set to false, so the time is read from the file.
    return openMedia(doc, path, altText, media, WriteTime{});
}

// Fills a record that the caller allocated on the heap and still owns, also on failure: it may
// then already hold a path, a text and some stream records, which Media_Free releases.
HRESULT project::openMedia(YQPROJECT* doc, LPCSTR path, LPCSTR altText, YQMEDIA* media, const WriteTime& written)
{
    if (!media || !path)
        return E_INVALIDARG;
    // The busy count falls again on every way out.
    Busy busy;
    media->dwTag = YQTAG_MEDIA;
    lstrcpynA(media->szFilePath, path, MAX_PATH);
    if (altText && media->pszAltText != altText) {
        // Behind the record when the caller made room for it there, else a block of its own.
        const size_t len = strlen(altText) + 1;
        // _msize needs the start of a heap block, so media cannot be a member or a local. Text
        // placed at media + 1 is recognised by that address in Media_Free, which then does not
        // free it separately.
        if (_msize(media) >= sizeof(YQMEDIA) + len) {
            media->pszAltText = reinterpret_cast<LPSTR>(media + 1);
            memcpy(media->pszAltText, altText, len);
        } else {
            media->pszAltText = _strdup(altText);
        }
    }
    HRESULT hr = S_OK;
    if (written.known)
        media->ftLastWrite = written.time;
    else if (FAILED(hr = lastWriteTime(path, &media->ftLastWrite)))
        return hr;
    HYQFILE file = nullptr;
    hr = YqOpenFile(&file, path, YQOPEN_INFO);
    if (FAILED(hr))
        return hr;
    YQFILEINFO info{};
    hr = YqGetOpenFileInfo(file, &info);
    if (FAILED(hr)) {
        YqCloseFile(file);
        return hr;
    }
    // Two codes are kept: hr steers the loop, result is returned. If the reader of stream 0 fails
    // and stream 1 opens, both have records and the call still returns the failure; of several
    // reader failures the last one is returned.
    HRESULT result = S_OK;
    {
        // Taken after the file was opened and its information read, so this function does not hold
        // the lock through those two steps.
        Exclusive lock(doc);
        if (!media->hStreams)
            result = hr = createPtrList(&media->hStreams, 4);
        // Every stream gets its record; an audio reader that cannot be
        // opened marks the media and is the result, the other streams
        // are still described.
        for (LONG i = 0; SUCCEEDED(hr) && i < info.streamCount; ++i) {
            YQMEDIASTREAM* s = describeStream(media, file, i);
            hr = s ? insertPtr(media->hStreams, -1, s) : E_OUTOFMEMORY;
            if (FAILED(hr)) {
                // A plain free is enough, as no reader has been opened for this record yet and the
                // list did not take it; s may also be null here.
                free(s);
                result = hr;
                // Leaves the loop instead of returning, so that the file and its information are
                // still released below.
                break;
            }
            if (s->eType == YQMT_AUDIO) {
                HRESULT opened = MediaStream_OpenAudioReader(s);
                if (FAILED(opened)) {
                    media->fdwMedia |= YQMF_REPORTED;
                    result = opened;
                }
            }
        }
        YqCloseFile(file);
        YqFreeFileInfo(&info);
    }
    return result;
}

// Takes the record out of no list; the caller must have done that. The streams go first because
// their readers depend on the file that is closed after them.
void Media_Free(YQMEDIA* media)
{
    if (!media)
        return;
    for (LONG i = count(media->hStreams) - 1; i >= 0; --i)
        freeStreamRecord(at<YQMEDIASTREAM>(media->hStreams, i));
    destroyList(&media->hStreams);
    {
        talun::Lock lock(readerLock());
        if (media->hFile)
            YqCloseFile(media->hFile);
        media->hFile = nullptr;
        media->cFileUsers = 0;
    }
    // Only a text with a block of its own is freed here; one stored behind the record goes with
    // it.
    if (media->pszAltText && media->pszAltText != reinterpret_cast<LPSTR>(media + 1))
        free(media->pszAltText);
    free(media);
}

// Gives the file name without folder and last extension: "C:\a.b\take.01.wav" becomes "take.01". A
// null path gives an empty string.
void Media_GetTitle(LPCSTR path, LPSTR out, int size)
{
    if (!out || size <= 0)
        return;
    *out = 0;
    if (!path)
        return;
    LPCSTR name = path;
    for (LPCSTR p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    // Searched from the name on, so a dot in a folder does not count. A name such as ".cfg", whose
    // only dot comes first, is kept whole.
    LPCSTR dot = strrchr(name, '.');
    const int length = dot && dot > name ? (int)(dot - name) : lstrlenA(name);
    // The count of lstrcpynA includes the terminator: 7 characters need 8, and a buffer of 5
    // receives the first 4.
    lstrcpynA(out, name, length + 1 < size ? length + 1 : size);
}

HRESULT Media_SetPath(YQMEDIA* media, LPCSTR path)
{
    if (!media || !path)
        return E_INVALIDARG;
    lstrcpynA(media->szFilePath, path, MAX_PATH);
    // The peaks were made from the old file. Stream records and open readers stay as they are.
    Media_DiscardPeaks(media, FALSE);
    return S_OK;
}

YQMEDIASTREAM* Media_FindStream(YQMEDIA* media, LONG eType)
{
    if (!media)
        return nullptr;
    for (LONG i = 0; i < count(media->hStreams); ++i) {
        YQMEDIASTREAM* s = at<YQMEDIASTREAM>(media->hStreams, i);
        if (s && s->eType == eType)
            return s;
    }
    return nullptr;
}

HRESULT Media_SetAudioFormat(YQMEDIA* media, const WAVEFORMATEX* format)
{
    if (!media || !media->hStreams || !format)
        return E_FAIL;
    // Stays 1, a success code, when no stream was changed; S_OK means at least one took the new
    // format.
    HRESULT result = 1;
    const DWORD bytes = waveFormatBytes(format);
    forAudio(media, [&](YQMEDIASTREAM* s) {
        WAVEFORMATEX* own = s->Audio.Format.pwfx;
        // The format is overwritten in place with the name stored behind it, so one larger than
        // the format area is skipped.
        if (!own || bytes > formatCapacity(s))
            return;
        if (own->nChannels != format->nChannels || own->wBitsPerSample != format->wBitsPerSample ||
            own->nSamplesPerSec != format->nSamplesPerSec || own->nAvgBytesPerSec != format->nAvgBytesPerSec) {
            memcpy(own, format, bytes);
            // A 16-byte copy ends before cbSize, which would otherwise keep the value of the
            // previous format.
            if (bytes == 16)
                own->cbSize = 0;
            result = S_OK;
        }
    });
    return result;
}

HRESULT Media_GetSummaryText(YQMEDIA* media, NANOTIME start, NANOTIME length, LPSTR buffer, int size)
{
    if (!media || !buffer || size <= 0)
        return E_INVALIDARG;
    buffer[0] = 0;
    // Only a stretch with both a positive start and a positive length is looked up as a region;
    // everything else gets the file's title.
    if (start > 0 && length > 0) {
        // An already open file is borrowed; only a handle opened here is closed at the end.
        HYQFILE file = media->hFile;
        bool opened = false;
        if (!file && SUCCEEDED(YqOpenFile(&file, media->szFilePath, YQOPEN_INFO)))
            opened = true;
        HYQLIST list = nullptr;
        if (file && SUCCEEDED(YqList_CreateExZ(&list, (LONG)sizeof(void*), 0, 16, YQLIST_OPT_OWNSITEMS, nullptr,
                                                nullptr, nullptr))) {
            if (SUCCEEDED(YqGetSummaryInfo(file, list, YQSUMMARY_REGIONS))) {
                for (LONG i = 0; i < count(list); ++i) {
                    _yqmarker* m = at<_yqmarker>(list, i);
                    // Position and length must match exactly; a region that merely overlaps is not
                    // taken.
                    if (m && (m->flags & 1) && m->position == start && m->length == length) {
                        lstrcpynA(buffer, m->name, size);
                        break;
                    }
                }
            }
            // Each comment is a separate global block, so all markers are visited, also those
            // after the match, before the list goes.
            for (LONG i = 0; i < count(list); ++i) {
                _yqmarker* m = at<_yqmarker>(list, i);
                if (m && m->comment)
                    GlobalFree(GlobalHandle(m->comment));
            }
            YqList_Destroy(list);
        }
        if (opened)
            YqCloseFile(file);
    }
    // Also reached when the file cannot be opened, no region matches or the matching region has no
    // name.
    if (!buffer[0]) {
        lstrcpynA(buffer, YqGetFileNamePtr(media->szFilePath), size);
        if (char* ext = strrchr(buffer, '.'))
            *ext = 0;
    }
    return S_OK;
}

// Lets go of the audio files while keeping records and peak objects, so that project::reopen can
// take them up again. Streams with a running peak job are left open.
HRESULT Media_ReleaseReaders(YQMEDIA* media)
{
    if (!media)
        return E_INVALIDARG;
    const tMIXUSERVALUE* user = Engine_GetUserValue();
    YQMEDIASTREAM* preview = user ? user->pPreviewStream : nullptr;
    forAudio(media, [&](YQMEDIASTREAM* s) {
        // The preview's stream keeps playing.
        if (!s->pStream || s->Audio.pPeakJob || s == preview)
            return;
        // The peak object stays and only its source is cut off, before the reader closes, since a
        // detach waits for a read in progress.
        if (s->Audio.pPeaks) {
            CAudioPeakSource* source = nullptr;
            if (SUCCEEDED(s->Audio.pPeaks->GetSource(&source)) && source)
                detachPeakSource(source);
        }
        Playback_DiskReaderCancelFor(s);
        MediaStream_CloseAudioReader(s);
    });
    return S_OK;
}

// Unlike Media_ReleaseReaders, this also closes the preview's stream and those whose peaks are
// being built.
HRESULT Media_CloseAudio(YQMEDIA* media)
{
    if (!media)
        return E_INVALIDARG;
    forAudio(media, [](YQMEDIASTREAM* s) {
        // A build reading the file lets go of it before the file closes.
        cancelPeakJob(s);
        Playback_DiskReaderCancelFor(s);
        MediaStream_CloseAudioReader(s);
    });
    return S_OK;
}

HRESULT Media_Reopen(YQMEDIA* media)
{
    HRESULT hr = reopen(media);
    // The boxes appear only after the work is done; call this without the document lock, or use
    // project::reopen and show the reports later.
    showReports();
    return hr;
}

HRESULT project::reopen(YQMEDIA* media)
{
    if (!media)
        return E_INVALIDARG;
    HRESULT result = S_OK;
    forAudio(media, [&](YQMEDIASTREAM* s) {
        // Streams that Media_ReleaseReaders passed over are still open and need nothing.
        if (s->pStream)
            return;
        WAVEFORMATEX delivered{};
        HRESULT hr = openAudioReaderAnyFormat(s, &delivered);
        // A failing stream does not stop the others; the last failure becomes the result.
        if (FAILED(hr)) {
            result = hr;
            reportUnreadable(media, hr);
            return;
        }
        IYqAudioDataStream* reader = audioReader(s);
        YQSTREAMINFO info{};
        hr = reader->GetStreamInfo(&info, 0);
        WAVEFORMATEX expected{};
        bool own = true;
        // The record keeps the format as the file stores it, while the reader may deliver PCM
        // decoded from it. The stored format is therefore turned into its reading format before
        // the two are compared.
        readFormat(s->Audio.Format.pwfx, &expected, &own);
        const WAVEFORMATEX* stored = SUCCEEDED(hr) ? (const WAVEFORMATEX*)info.format : nullptr;
        if (SUCCEEDED(hr) && !sameSamples(&delivered, &expected)) {
            // The file holds other samples now.  The record takes the new
            // format under a new serial number, so that no block read with
            // the old one is found again; a format that does not fit the
            // record's format area takes the media offline instead.
            const DWORD bytes = stored ? waveFormatBytes(stored) : 0;
            // Read-ahead stops before the format and serial number it works with are changed.
            Playback_DiskReaderCancelFor(s);
            if (stored && bytes <= formatCapacity(s)) {
                memcpy(s->Audio.Format.pwfx, stored, bytes);
                if (bytes == 16)
                    s->Audio.Format.pwfx->cbSize = 0;
                s->nSerial = nextSerial();
                // The new stored format is checked the same way: unless its reading format matches
                // what the reader delivers, the stream counts as unreadable.
                WAVEFORMATEX now{};
                readFormat(s->Audio.Format.pwfx, &now, &own);
                if (!sameSamples(&delivered, &now))
                    hr = YQ_E_CANTOPEN;
            } else {
                hr = YQ_E_CANTOPEN;
            }
        }
        if (SUCCEEDED(hr)) {
            // Lengths are taken anew even when the format is unchanged, as the file may have grown
            // or shrunk.
            s->ntLength = info.length;
            s->Audio.ccLength = info.sampleCount;
            // Peaks kept from before get their reader back only once the format is settled.
            if (s->Audio.pPeaks) {
                CAudioPeakSource* source = nullptr;
                if (SUCCEEDED(s->Audio.pPeaks->GetSource(&source)) && source)
                    attachPeakSource(source, s);
            }
        } else {
            MediaStream_CloseAudioReader(s);
            media->fdwMedia |= YQMF_FORMATCHANGED;
            reportUnreadable(media, hr);
            result = hr;
        }
        if (stored || info.format)
            reader->FreeStreamInfo(&info);
    });
    return result;
}

HRESULT Media_DiscardPeaks(YQMEDIA* media, BOOL fFailed)
{
    if (!media)
        return E_INVALIDARG;
    forAudio(media, [&](YQMEDIASTREAM* s) {
        // The job is cancelled first, so that no build still reads for this stream when
        // releasePeaks deletes the source.
        cancelPeakJob(s);
        releasePeaks(s);
        // Marks peaks that failed; passing FALSE, as Media_SetPath does, clears a mark left by an
        // earlier file.
        s->Audio.fNoPeaks = fFailed ? 1 : 0;
    });
    return S_OK;
}

// Answers for the first audio stream only. The result 1 means there are no peaks and the buffer
// was not written, so test for S_OK and not with SUCCEEDED.
HRESULT Media_GetPeakFileName(YQMEDIA* media, LPSTR buffer, int size)
{
    YQMEDIASTREAM* s = Media_FindStream(media, YQMT_AUDIO);
    if (!s || !s->Audio.pPeaks)
        return 1;
    return s->Audio.pPeaks->GetFileName(buffer, size);
}
