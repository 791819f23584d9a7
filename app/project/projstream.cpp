// projstream.cpp - the project stream's entry points, which dispatch on the
// kind, its stream and text helpers, and the project settings record.
#include <limits.h>
#include <math.h>
#include <vector>
#include "projstreaminternal.h"
#include "talun/viewservices.h"
#include "talunk/summary.h"
#include "yqfileio/markers.h"

using namespace project;

namespace project {

// Moves project data between memory and an IStream. ProjStream_Write and ProjStream_Read check
// their arguments, start a Counter and hand over to writeKind or readKind, whose switch picks the
// routine for the kind. The small helpers turn short transfers into errors and test stored sizes
// against the bytes left. Records read through readRecord begin with their own byte length, which
// tells older, shorter layouts from the current one. ProjSettings_Read loads into locals first and
// changes the project only after reading has succeeded, so a truncated stream leaves the project
// as it was.
HRESULT write(IStream* s, const void* data, ULONG bytes)
{
    if (!bytes)
        return S_OK;
    ULONG put = 0;
    HRESULT hr = s->Write(data, bytes, &put);
    if (FAILED(hr))
        return hr;
    return put == bytes ? S_OK : YQ_E_WRITE;
}

HRESULT read(IStream* s, void* data, ULONG bytes)
{
    if (!bytes)
        return S_OK;
    ULONG got = 0;
    HRESULT hr = s->Read(data, bytes, &got);
    if (FAILED(hr))
        return hr;
    // IStream::Read may succeed with fewer bytes than asked at the end of the stream, so the count
    // decides, not the HRESULT alone.
    return got == bytes ? S_OK : YQ_E_READ;
}

HRESULT readDword(IStream* s, DWORD* value) { return read(s, value, 4); }

// A seek by zero from the current place reports the position without moving. On failure *pos is
// left untouched.
HRESULT position(IStream* s, ULONGLONG* pos)
{
    LARGE_INTEGER zero{};
    ULARGE_INTEGER at{};
    HRESULT hr = s->Seek(zero, STREAM_SEEK_CUR, &at);
    if (SUCCEEDED(hr))
        *pos = at.QuadPart;
    return hr;
}

HRESULT seekTo(IStream* s, ULONGLONG pos)
{
    LARGE_INTEGER to;
    to.QuadPart = (LONGLONG)pos;
    return s->Seek(to, STREAM_SEEK_SET, nullptr);
}

// Measures by seeking to the end and back. ULLONG_MAX means the size can't be told, which
// checkRoom lets pass; 0 means nothing can be read.
ULONGLONG remaining(IStream* s)
{
    ULONGLONG here = 0;
    if (FAILED(position(s, &here)))
        return ULLONG_MAX;
    LARGE_INTEGER zero{};
    ULARGE_INTEGER end{};
    if (FAILED(s->Seek(zero, STREAM_SEEK_END, &end))) {
        seekTo(s, here);
        return ULLONG_MAX;
    }
    if (FAILED(seekTo(s, here)))
        return 0;  // the stream lost its place: nothing more can be read
    return end.QuadPart >= here ? end.QuadPart - here : 0;
}

// Fails when count items of itemBytes each can't fit in what is left. Dividing the remainder
// avoids overflow in count * itemBytes: with 8000 bytes left and 16-byte items the limit is 500,
// so a count of 1000 gives YQ_E_READ. An itemBytes of 0 turns the test off.
HRESULT checkRoom(IStream* s, ULONGLONG count, ULONGLONG itemBytes)
{
    const ULONGLONG left = remaining(s);
    // With no known size the check passes, and a short stream is caught by read() instead.
    if (left == ULLONG_MAX)
        return S_OK;
    if (itemBytes && count > left / itemBytes)
        return YQ_E_READ;
    return S_OK;
}

// Reads a count and tests it before the caller sizes anything by it. itemBytes should be the
// smallest size one item can have, or valid data is refused. *count keeps the stored value even
// when the test fails, so check the result first.
HRESULT readCount(IStream* s, DWORD* count, ULONG itemBytes)
{
    HRESULT hr = readDword(s, count);
    if (SUCCEEDED(hr))
        hr = checkRoom(s, *count, itemBytes);
    return hr;
}

HRESULT skip(IStream* s, ULONGLONG bytes)
{
    if (!bytes)
        return S_OK;
    // Seeking past the end of a stream is not an error in itself, so truncated data has to be
    // caught here, before the move.
    HRESULT hr = checkRoom(s, bytes, 1);
    if (FAILED(hr))
        return hr;
    LARGE_INTEGER by;
    by.QuadPart = (LONGLONG)bytes;
    return s->Seek(by, STREAM_SEEK_CUR, nullptr);
}

// Reads a record whose first DWORD is its own length, accepting only the lengths listed. The
// record buffer must hold the largest of them. A shorter length fills just the front, so whatever
// the caller put in the tail stays as the default for fields that layout lacks.
HRESULT readRecord(IStream* s, void* record, const DWORD* lengths, int count, DWORD* length, HRESULT badLength)
{
    ULONGLONG start = 0;
    HRESULT hr = position(s, &start);
    if (FAILED(hr))
        return hr;
    DWORD cb = 0;
    hr = readDword(s, &cb);
    if (FAILED(hr))
        return hr;
    bool known = false;
    for (int i = 0; i < count; ++i)
        known = known || cb == lengths[i];
    if (!known)
        return badLength;
    // The length is part of the record, so the stream goes back and reads it again along with the
    // rest.
    hr = seekTo(s, start);
    if (SUCCEEDED(hr))
        hr = read(s, record, cb);
    if (SUCCEEDED(hr) && length)
        *length = cb;
    return hr;
}

// Returns a _strdup copy that the caller must free, or null with S_OK when cb is 0. Text beyond
// maxChars bytes is cut, while the stream still moves past its full cb bytes.
HRESULT readTextString(IStream* s, DWORD cb, DWORD maxChars, LPSTR* out)
{
    *out = nullptr;
    if (!cb)
        return S_OK;
    std::vector<char> text((size_t)maxChars + 1, 0);
    HRESULT hr = ProjStream_ReadText(s, text.data(), maxChars + 1, cb);
    if (FAILED(hr))
        return hr;
    *out = _strdup(text.data());
    return *out ? S_OK : E_OUTOFMEMORY;
}

// ---- clamps ----
double clampFrameRate(double rate, double current)
{
    // The tests are negated so that NaN, for which each comparison is false, is refused too. A
    // rate of 0 with a current rate of 25 gives 25; if the current one is also out of range, the
    // result is 30.
    if (!(rate > 0.0) || !(rate <= 1000.0))
        return current > 0.0 && current <= 1000.0 ? current : 30.0;
    return rate;
}

void clampTimeSettings(YQTIMESETTINGS* time, const YQTIMESETTINGS& current)
{
    // NaN would slip through both limits below, so it is replaced before them.
    if (isnan(time->dTempo))
        time->dTempo = current.dTempo;
    if (time->dTempo < 1.0)
        time->dTempo = 1.0;
    if (time->dTempo > 240.0)
        time->dTempo = 240.0;
    time->dFrameRate = clampFrameRate(time->dFrameRate, current.dFrameRate);
    if (time->nSampleRate < 2000)
        time->nSampleRate = 2000;
    if (time->nSampleRate > 192000)
        time->nSampleRate = 192000;
    const DWORD beats = LOWORD(time->dwTimeSignature), note = HIWORD(time->dwTimeSignature);
    // Beats sit in the low word and the note value in the high word. If either is outside 1 to 64
    // the whole pair comes from current, so halves of two signatures are never mixed.
    if (beats < 1 || beats > 64 || note < 1 || note > 64)
        time->dwTimeSignature = current.dwTimeSignature;
}

// Relies on the owner starting with its DWORD tag. The result points into the owner and lives no
// longer than it does; null or another tag gives null.
tENVELOPESET* envelopeSetOf(void* owner)
{
    const DWORD tag = owner ? *static_cast<DWORD*>(owner) : 0;
    if (tag == YQTAG_TRACK)
        return &static_cast<YQTRACK*>(owner)->Envelopes;
    if (tag == YQTAG_EVENT)
        return &static_cast<YQTRACKEVENT*>(owner)->Envelopes;
    return nullptr;
}

}  // namespace project


// ---- texts ----
DWORD ProjStream_TextBytes(LPCSTR text)
{
    // Empty text takes no bytes at all, not even a terminator. Otherwise there are two bytes per
    // char plus the terminator, so "abc" gives 8.
    if (!text || !*text)
        return 0;
    return (DWORD)(2 * (strlen(text) + 1));
}

// Writes text as UTF-16 in a field of exactly cb bytes, the size already stored in the record
// before it. Null or empty text with a nonzero cb becomes zeros.
HRESULT ProjStream_WriteText(IStream* stream, LPCSTR text, DWORD cb)
{
    if (!cb)
        return S_OK;
    // Exactly cb bytes: the text, its terminator and zero padding.
    std::vector<BYTE> bytes(cb, 0);
    const int n = text && *text ? MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, nullptr, 0) : 0;
    if (n > 0) {
        std::vector<WCHAR> wide((size_t)n, 0);
        MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, wide.data(), n);
        const size_t copy = (size_t)n * 2 < cb ? (size_t)n * 2 : cb;
        memcpy(bytes.data(), wide.data(), copy);
    }
    // Text cut to fit still needs a terminator: "abc" in 6 bytes is stored as "ab" and a zero.
    if (cb >= 2)
        bytes[cb - 2] = bytes[cb - 1] = 0;
    return write(stream, bytes.data(), cb);
}

// Converts stored UTF-16 to the ANSI code page. dest is emptied first, so it is a valid string
// after a failure too; a null dest or zero cbDest just moves the stream past the text.
HRESULT ProjStream_ReadText(IStream* stream, LPSTR dest, DWORD cbDest, DWORD cb)
{
    if (dest && cbDest)
        dest[0] = 0;
    if (!cb)
        return S_OK;
    HRESULT hr = checkRoom(stream, cb, 1);
    if (FAILED(hr))
        return hr;
    // Only as much of the text as the destination can show is converted;
    // the rest of its bytes are skipped, so the next record reads in place.
    const DWORD room = cbDest ? cbDest : 1;
    // For cb 600 and a 260-byte destination, 260 wide characters (520 bytes) are read and 80 bytes
    // skipped. An odd cb of 7 reads 6 and skips 1.
    const DWORD want = cb / 2 < room ? cb / 2 : room;
    // The extra zero element ends the text even if the stored bytes have no terminator.
    std::vector<WCHAR> wide((size_t)want + 1, 0);
    hr = read(stream, wide.data(), want * 2);
    if (SUCCEEDED(hr))
        hr = skip(stream, cb - want * 2);
    if (FAILED(hr) || !dest || !cbDest)
        return hr;
    std::vector<char> ansi((size_t)want * 2 + 2, 0);
    if (WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, ansi.data(), (int)ansi.size(), nullptr, nullptr) <= 0)
        ansi[0] = 0;
    // Cuts to cbDest - 1 chars and always terminates, since the converted text can be longer than
    // dest.
    lstrcpynA(dest, ansi.data(), (int)cbDest);
    return S_OK;
}

YQMEDIASTREAM* MediaStream_FindByType(YQREGION* take, LONG eType) { return Take_GetStream(take, eType); }

// ---- project settings (kind 1) ----
HRESULT ProjSettings_Persist(YQPROJECT* doc, IStream* stream)
{
    SettingsRecord r{};
    r.cbRecord = sizeof(r);
    r.dwVersion = YQ_FORMAT_VERSION;
    r.Time = doc->Time;
    // Tells the reader that a video record follows the two texts.
    r.fVideo = 1;
    // Both sizes go into the record ahead of the texts, and the same values must drive the writes
    // below, or the reader loses its place.
    r.cbFilePath = ProjStream_TextBytes(doc->szFilePath);
    r.cbRecordFolder = ProjStream_TextBytes(doc->szRecordFolder);
    HRESULT hr = write(stream, &r, sizeof(r));
    if (SUCCEEDED(hr))
        hr = ProjStream_WriteText(stream, doc->szFilePath, r.cbFilePath);
    if (SUCCEEDED(hr))
        hr = ProjStream_WriteText(stream, doc->szRecordFolder, r.cbRecordFolder);
    if (FAILED(hr))
        return hr;

    VideoSettingsRecord v{};
    v.cbRecord = sizeof(v);
    v.cxRender = doc->Video.cxRender;
    v.cyRender = doc->Video.cyRender;
    v.eptRender = doc->Video.eptRender;
    v.eQualityBlend = doc->Video.eQualityBlend;
    v.eQualityTrans = doc->Video.eQualityTrans;
    v.eQualityEffect = doc->Video.eQualityEffect;
    v.eQualityCopy = doc->Video.eQualityCopy;
    v.vex = doc->Video.vex;
    v.idVideoInput = doc->idVideoInput;
    v.idVideoOutput = doc->idVideoOutput;
    v.pxlBackground = doc->Video.pxlBackground;
    v.pxlFadeTop = doc->Video.pxlFadeTop;
    v.pxlFadeBottom = doc->Video.pxlFadeBottom;
    v.pxlErrFill = doc->Video.pxlErrFill;
    v.fOverrideFrameRate = doc->fOverrideFrameRate;
    v.dOverrideFrameRate = doc->dOverrideFrameRate;
    return write(stream, &v, sizeof(v));
}

HRESULT ProjSettings_Read(YQPROJECT* doc, IStream* stream)
{
    static const DWORD kLengths[] = {YQREC_SETTINGS, YQREC_SETTINGS_OLD};
    SettingsRecord r{};
    DWORD cb = 0;
    HRESULT hr = readRecord(stream, &r, kLengths, 2, &cb);
    if (FAILED(hr))
        return hr;
    // The shorter layout has no folder text, so nothing may be read for it; the project's own
    // folder is kept further down.
    if (cb < YQREC_SETTINGS)
        r.cbRecordFolder = 0;
    char path[MAX_PATH], folder[MAX_PATH];
    hr = ProjStream_ReadText(stream, path, MAX_PATH, r.cbFilePath);
    if (SUCCEEDED(hr))
        hr = ProjStream_ReadText(stream, folder, MAX_PATH, r.cbRecordFolder);
    if (FAILED(hr))
        return hr;

    VideoSettingsRecord v{};
    if (r.fVideo) {
        static const DWORD kVideo[] = {YQREC_VIDEOSET, YQREC_VIDEOSET_176, YQREC_VIDEOSET_168};
        // Set before the read because a shorter video record may end ahead of these fields; they
        // then keep the project's values.
        v.fOverrideFrameRate = doc->fOverrideFrameRate;
        v.dOverrideFrameRate = doc->dOverrideFrameRate;
        hr = readRecord(stream, &v, kVideo, 3, nullptr, YQ_E_READ);
        if (FAILED(hr))
            return hr;
    }

    Exclusive lock(doc);
    // The blocks are taken as they stand, with the values that other code
    // divides by or sizes buffers with held in their ranges.
    clampTimeSettings(&r.Time, doc->Time);
    doc->Time = r.Time;
    lstrcpynA(doc->szFilePath, path, MAX_PATH);
    // A full-length record with an empty folder clears the project's folder; the shorter one
    // leaves it alone.
    if (cb >= YQREC_SETTINGS)
        lstrcpynA(doc->szRecordFolder, folder, MAX_PATH);
    if (r.fVideo) {
        // A size outside 1 to 16384 is ignored and the project's current one stays.
        if (v.cxRender > 0 && v.cxRender <= 16384)
            doc->Video.cxRender = v.cxRender;
        if (v.cyRender > 0 && v.cyRender <= 16384)
            doc->Video.cyRender = v.cyRender;
        doc->Video.eptRender = v.eptRender;
        doc->Video.eQualityBlend = v.eQualityBlend;
        doc->Video.eQualityTrans = v.eQualityTrans;
        doc->Video.eQualityEffect = v.eQualityEffect;
        doc->Video.eQualityCopy = v.eQualityCopy;
        // Saved because the next assignment overwrites the whole block, and this rate is the
        // fallback for a bad stored one.
        const double fps = doc->Video.vex.dFPS;
        doc->Video.vex = v.vex;
        // The stored size is replaced by the size of the structure in memory.
        doc->Video.vex.cbSize = sizeof(YQVIDEOEXTENSION);
        doc->Video.vex.dFPS = clampFrameRate(v.vex.dFPS, fps);
        // Negated so that NaN also falls back to square pixels.
        if (!(doc->Video.vex.dPixelAspect > 0.0) || !(doc->Video.vex.dPixelAspect < 100.0))
            doc->Video.vex.dPixelAspect = 1.0;
        doc->idVideoInput = v.idVideoInput;
        doc->idVideoOutput = v.idVideoOutput;
        doc->Video.pxlBackground = v.pxlBackground;
        doc->Video.pxlFadeTop = v.pxlFadeTop;
        doc->Video.pxlFadeBottom = v.pxlFadeBottom;
        doc->Video.pxlErrFill = v.pxlErrFill;
        doc->fOverrideFrameRate = v.fOverrideFrameRate ? 1 : 0;
        doc->dOverrideFrameRate = clampFrameRate(v.dOverrideFrameRate, doc->dOverrideFrameRate);
    }
    refresh(doc, YQPR_SETTINGS | YQPR_TIMESETTINGS);
    return S_OK;
}

// ---- entry points ----
namespace {

// Reads the first DWORD of whatever p points to, so p must be null or point to at least four
// readable bytes.
bool hasTag(void* p, DWORD tag) { return p && *static_cast<DWORD*>(p) == tag; }
bool isOwner(void* p) { return hasTag(p, YQTAG_TRACK) || hasTag(p, YQTAG_EVENT); }

// The object is cast purely by kind, with no check of its own tag, so the caller must pass a
// matching pair.
HRESULT writeKind(void* object, LONG kind, void* parent, IStream* stream, BOOL deep)
{
    switch (kind) {
    case YQKIND_SETTINGS: return ProjSettings_Persist(static_cast<YQPROJECT*>(object), stream);
    case YQKIND_MIXERSTATE:
    case YQKIND_ASSIGNABLEFX:
    case YQKIND_NODE:
    case YQKIND_NODEGRAPH:
    case YQKIND_NODEPERSIST: return writeMixerKind(object, kind, parent, stream, deep);
    case YQKIND_MARKER: return static_cast<_yqmarker*>(object)->Persist(stream, deep);
    case YQTAG_TAKE: return Take_Persist(static_cast<YQREGION*>(object), stream, deep);
    case YQTAG_TRACK: return Track_Persist(static_cast<YQTRACK*>(object), stream, deep, FALSE);
    // The track comes from parent; object is not used here beyond the null test in
    // ProjStream_Write.
    case YQTAG_TRACKAUDIO: {
        YQTRACK* track = static_cast<YQTRACK*>(parent);
        if (!hasTag(track, YQTAG_TRACK))
            return E_INVALIDARG;
        return TrackAudio_Persist(track, stream, deep);
    }
    case YQTAG_TRACKVIDEO: {
        // The object is the track's video part; its track holds it.
        YQTRACK* track = hasTag(parent, YQTAG_TRACK) ? static_cast<YQTRACK*>(parent)
                                                      : CONTAINING_RECORD(object, YQTRACK, Video);
        return TrackVideo_Persist(track, stream, deep);
    }
    // These kinds have no data of their own: nothing is written and the call succeeds.
    case YQTAG_TRACKMIDI:
    case YQTAG_TRACKTEXT:
    case YQTAG_EVENTAUDIO:
    case YQTAG_EVENTMIDI:
    case YQTAG_EVENTTEXT: return S_OK;
    case YQTAG_EVENT: return Event_Persist(static_cast<YQTRACKEVENT*>(object), stream, deep);
    case YQTAG_EVENTVIDEO: {
        // Without an event as parent, the event is found from the object's address, which must
        // then be that of its dwKindTag field.
        YQTRACKEVENT* event = hasTag(parent, YQTAG_EVENT) ? static_cast<YQTRACKEVENT*>(parent)
                                                           : CONTAINING_RECORD(object, YQTRACKEVENT, dwKindTag);
        return EventVideo_Persist(event, stream, deep);
    }
    case YQTAG_GROUP: {
        YQEVENTGROUP* group = static_cast<YQEVENTGROUP*>(object);
        // A group is passed without its project, so the first member that yields one supplies it.
        // An empty group leaves doc null.
        YQPROJECT* doc = nullptr;
        for (LONG i = 0; !doc && i < count(group->hMembers); ++i)
            doc = docOf(at<YQTRACKEVENT>(group->hMembers, i));
        return Group_Persist(doc, group, stream, deep);
    }
    case YQTAG_FXENTRY: return ChainEntry_Persist(static_cast<YQCHAINENTRY*>(object), stream);
    case YQTAG_ENVELOPE: return Envelope_Persist(static_cast<tENVELOPE*>(object), stream);
    case YQTAG_ENVELOPESET: return EnvelopeSet_Persist(static_cast<tENVELOPESET*>(object), stream, deep);
    case YQTAG_PANCROP: return VideoMotion_Write(static_cast<YQPANCROP*>(object), stream, deep);
    case YQKIND_VIDEOFX:
    case YQKIND_VIDEOFX2: return VideoFx_Persist(object, stream, deep);
    case YQKIND_SUMMARY: return static_cast<_summarylisttag*>(object)->Persist(stream, deep);
    default: return E_INVALIDARG;
    }
}

// What parent means depends on the kind: a tagged track or event, a list handle, an envelope set
// or a flag. Tagged parents are checked before use, and a mismatch returns E_INVALIDARG before the
// stream is touched.
HRESULT readKind(LONG kind, YQPROJECT* doc, void* parent, LONG index, IStream* stream, BOOL deep)
{
    switch (kind) {
    case YQKIND_SETTINGS: return ProjSettings_Read(doc, stream);
    case YQKIND_MIXERSTATE:
    case YQKIND_ASSIGNABLEFX:
    case YQKIND_NODE:
    case YQKIND_NODEGRAPH:
    case YQKIND_NODEPERSIST: return readMixerKind(kind, doc, parent, index, stream, deep);
    case YQKIND_MARKER: {
        HYQLIST* list = static_cast<HYQLIST*>(parent);
        if (!list || !*list)
            return E_INVALIDARG;
        // A local copy, so any change Create makes to the index does not reach the caller.
        LONG at = index;
        return _yqmarker::Create(stream, deep, *list, &at);
    }
    case YQTAG_TAKE: {
        YQTRACKEVENT* event = static_cast<YQTRACKEVENT*>(parent);
        if (!hasTag(event, YQTAG_EVENT))
            return E_INVALIDARG;
        // The take is flagged as active when its index equals the event's active take index.
        return ProjStream_ReadTake(doc, event, stream, index == Event_GetActiveTakeIndex(event), nullptr);
    }
    case YQTAG_TRACK: {
        // Here parent is not an object but an optional pointer to a DWORD flag; null counts as 0.
        const DWORD* inPlace = static_cast<const DWORD*>(parent);
        return ProjStream_ReadTrack(doc, inPlace && *inPlace, index, stream, deep, nullptr);
    }
    case YQTAG_TRACKAUDIO:
    case YQTAG_TRACKVIDEO:
    case YQTAG_TRACKMIDI:
    case YQTAG_TRACKTEXT:
    case YQTAG_EVENT:
    case YQTAG_FXENTRY: {
        YQTRACK* track = static_cast<YQTRACK*>(parent);
        if (!hasTag(track, YQTAG_TRACK))
            return E_INVALIDARG;
        // The part must suit the track's media type, so audio data is never read into a video
        // track, or the reverse.
        if (kind == YQTAG_TRACKAUDIO)
            return track->eMediaType == YQMT_AUDIO ? ProjStream_ReadTrackAudio(track, stream, deep) : E_INVALIDARG;
        if (kind == YQTAG_TRACKVIDEO)
            return track->eMediaType == YQMT_VIDEO ? ProjStream_ReadTrackVideo(track, stream, deep) : E_INVALIDARG;
        if (kind == YQTAG_EVENT)
            return ProjStream_ReadEvent(doc, track, index, stream, deep, nullptr, nullptr);
        if (kind == YQTAG_FXENTRY)
            return track->eMediaType == YQMT_AUDIO ? ProjStream_ReadChainEntry(track, index, stream, nullptr, 0)
                                                   : E_INVALIDARG;
        return S_OK;  // MIDI and text parts hold nothing
    }
    case YQTAG_EVENTAUDIO:
    case YQTAG_EVENTVIDEO:
    case YQTAG_EVENTMIDI:
    case YQTAG_EVENTTEXT: {
        YQTRACKEVENT* event = static_cast<YQTRACKEVENT*>(parent);
        if (!hasTag(event, YQTAG_EVENT))
            return E_INVALIDARG;
        if (kind != YQTAG_EVENTVIDEO)
            return S_OK;
        return event->eMediaType == YQMT_VIDEO ? ProjStream_ReadEventVideo(event, stream, deep) : E_INVALIDARG;
    }
    case YQTAG_GROUP: return ProjStream_ReadGroup(doc, index, stream, deep, nullptr);
    case YQTAG_ENVELOPE: {
        tENVELOPESET* set = static_cast<tENVELOPESET*>(parent);
        if (!set || set->setTag != YQTAG_ENVELOPESET)
            return E_INVALIDARG;
        return ProjStream_ReadEnvelope(set, index, stream);
    }
    case YQTAG_ENVELOPESET:
        if (!isOwner(parent))
            return E_INVALIDARG;
        return ProjStream_ReadEnvelopeSet(envelopeSetOf(parent), parent, stream, deep);
    case YQTAG_PANCROP: {
        if (!isOwner(parent))
            return E_INVALIDARG;
        // Tracks and events each hold their own block, and the tag decides which one is filled.
        YQPANCROP* block = hasTag(parent, YQTAG_TRACK) ? &static_cast<YQTRACK*>(parent)->Video.PanCrop
                                                       : &static_cast<YQTRACKEVENT*>(parent)->Video.PanCrop;
        return VideoMotion_Read(stream, deep, block, parent);
    }
    case YQKIND_VIDEOFX:
        if (!isOwner(parent))
            return E_INVALIDARG;
        return ProjStream_ReadVideoFx(parent, kind, stream, deep);
    // Unlike the kind above, this one accepts only a track as parent.
    case YQKIND_VIDEOFX2:
        if (!hasTag(parent, YQTAG_TRACK))
            return E_INVALIDARG;
        return ProjStream_ReadVideoFx(parent, kind, stream, deep);
    case YQKIND_SUMMARY: return _summarylisttag::Create(stream, deep, &doc->Summary);
    default: return E_INVALIDARG;
    }
}

}  // namespace

// *written is zeroed first and filled only on success, so a failure reports 0 even if some bytes
// reached the stream.
HRESULT ProjStream_Write(void* object, LONG kind, void* parent, IStream* stream, BOOL fDeep, ULONG* written)
{
    if (written)
        *written = 0;
    if (!object || !stream)
        return E_INVALIDARG;
    Counter counter(stream);
    HRESULT hr = writeKind(object, kind, parent, stream, fDeep);
    if (SUCCEEDED(hr))
        counter.report(written);
    return hr;
}

HRESULT ProjStream_Read(LONG kind, YQPROJECT* doc, void* parent, LONG index, IStream* stream, BOOL fDeep,
                        ULONG* read)
{
    if (read)
        *read = 0;
    if (!doc || !stream)
        return E_INVALIDARG;
    // Created before the first read, so that it starts from the position where the object begins.
    Counter counter(stream);
    HRESULT hr = readKind(kind, doc, parent, index, stream, fDeep);
    // Reported on failure as well, unlike in ProjStream_Write.
    counter.report(read);
    return hr;
}
