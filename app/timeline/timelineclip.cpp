// timelineclip.cpp - the Tracks window's own clipboard items (copies of
// events with their takes, envelopes and fades, behind a header that says
// where they came from) and the private clipboard format they are written
// into when another program asks for them.
//
// The reader takes bytes from anywhere: every count is capped and checked
// against the bytes left before anything is allocated for it, names are
// cut to their limits, and a take's media is found only among the
// project's own media (a path the project does not hold refuses the blob).
#include <string.h>
#include <vector>
#include "editdrag.h"
#include "talun/envelope.h"
#include "talun/mediapool.h"
#include "talun/projstream.h"

using namespace timeline;

namespace {

// Also the answer for a record whose fields are refused, so callers cannot tell a cut-off stream
// from a malformed one.
constexpr HRESULT kShortRead = (HRESULT)0x8004E008;
constexpr HRESULT kShortWrite = (HRESULT)0x8004E009;

// The take record of the project stream (its 48-byte form with a path).
#pragma pack(push, 4)
struct ClipTakeRecord {
    // Four 4-byte fields, two 8-byte times and four more 4-byte fields make 16 + 16 + 16 = 48
    // bytes. The three texts follow the record in the stream, with their byte lengths in cbName,
    // cbPath and cbAltText.
    DWORD cbRecord;
    LONG ixMedia;
    LONG ixStream;
    DWORD reserved;
    NANOTIME start;
    NANOTIME length;
    DWORD cbName;
    DWORD cbPath;
    DWORD cbAltText;
    DWORD reserved2;
};
#pragma pack(pop)
// readTake fills the struct straight from stream bytes, so a changed size would shift what is read
// after it.
static_assert(sizeof(ClipTakeRecord) == 48, "a take record is 48 bytes");

// Depends on the kind being the first LONG of both headers and event items; a new item type must
// begin the same way. A null item gives 0.
LONG kindOf(const void* item) { return item ? *static_cast<const LONG*>(item) : 0; }

// IStream::Write may report success after fewer bytes than asked, so the count is checked and a
// short write becomes a failure.
HRESULT writeAll(IStream* s, const void* p, ULONG n)
{
    ULONG done = 0;
    HRESULT hr = s->Write(p, n, &done);
    if (FAILED(hr))
        return hr;
    return done == n ? S_OK : kShortWrite;
}

// A read at the end of a stream can succeed with fewer bytes; without the count check the rest of
// p would be taken for data.
HRESULT readAll(IStream* s, void* p, ULONG n)
{
    ULONG done = 0;
    HRESULT hr = s->Read(p, n, &done);
    if (FAILED(hr))
        return hr;
    return done == n ? S_OK : kShortRead;
}

// A seek by zero from the current place reports the position without moving it.
HRESULT tell(IStream* s, ULONGLONG* at)
{
    LARGE_INTEGER zero{};
    ULARGE_INTEGER pos{};
    HRESULT hr = s->Seek(zero, STREAM_SEEK_CUR, &pos);
    *at = pos.QuadPart;
    return hr;
}

HRESULT seekTo(IStream* s, ULONGLONG at)
{
    LARGE_INTEGER to;
    to.QuadPart = (LONGLONG)at;
    return s->Seek(to, STREAM_SEEK_SET, nullptr);
}

HRESULT skip(IStream* s, ULONG n)
{
    LARGE_INTEGER by;
    by.QuadPart = n;
    return s->Seek(by, STREAM_SEEK_CUR, nullptr);
}

// Bytes between the position and the end of the stream.
ULONGLONG bytesLeft(IStream* s)
{
    // The size is found by seeking to the end, so the old position is noted first. A failed seek
    // gives 0, which makes callers refuse whatever they were about to read.
    ULONGLONG at = 0;
    if (FAILED(tell(s, &at)))
        return 0;
    LARGE_INTEGER zero{};
    ULARGE_INTEGER end{};
    const HRESULT hr = s->Seek(zero, STREAM_SEEK_END, &end);
    // The position goes back before the result is looked at, because callers read on from here.
    seekTo(s, at);
    if (FAILED(hr))
        return 0;
    return end.QuadPart > at ? end.QuadPart - at : 0;
}

// A text of cb UTF-16 bytes, checked against the stream and the limit.
HRESULT readText(IStream* s, DWORD cb, DWORD maxChars, std::vector<char>& out)
{
    // The buffer is zeroed and one longer than the limit, so out[0] can be read and the text ends
    // in a zero even when cb is 0.
    out.assign((size_t)maxChars + 1, 0);
    if (cb == 0)
        return S_OK;
    if (cb > bytesLeft(s))
        return kShortRead;
    // UTF-16 units take two bytes. A length of 7 reads 6 bytes as text and skips the last one, so
    // that the next field starts where the record says.
    const DWORD even = cb & ~1u;
    HRESULT hr = even ? ProjStream_ReadText(s, out.data(), maxChars + 1, even) : S_OK;
    if (SUCCEEDED(hr) && (cb & 1))
        hr = skip(s, 1);
    return FAILED(hr) ? kShortRead : S_OK;
}

// Null means either an empty text or no memory, so callers check that the source has text before
// they treat null as a failure. The result is released with free.
LPSTR copyText(LPCSTR text)
{
    if (!text || !text[0])
        return nullptr;
    const size_t n = strlen(text) + 1;
    LPSTR out = static_cast<LPSTR>(malloc(n));
    if (out)
        memcpy(out, text, n);
    return out;
}

// The name and the struct are the take's own; pMedia belongs to the project and is left alone.
void freeTake(YQREGION* take)
{
    if (!take)
        return;
    free(take->pszName);
    free(take);
}

// Makes a take that belongs to no event, with its own name but the same media pointer as the
// source.
YQREGION* copyTake(const YQREGION* source)
{
    YQREGION* take = static_cast<YQREGION*>(calloc(1, sizeof(YQREGION)));
    if (!take)
        return nullptr;
    *take = *source;
    take->pEvent = nullptr;
    // The struct copy has just brought over the source's name pointer. It is cleared before the
    // name is duplicated, as freeTake on the copy would otherwise free the source's name.
    take->pszName = nullptr;
    if (source->pszName && source->pszName[0] && !(take->pszName = copyText(source->pszName))) {
        free(take);
        return nullptr;
    }
    return take;
}

// Appends a filled item; the item's parts belong to the list from here on.
HRESULT appendItem(HYQLIST items, tCLIPEVENTITEM& item)
{
    LONG at = -1;
    // The list gets the struct's bytes, so the name, takes and envelopes pass to its copy. On
    // failure they are freed here; either way the caller must not free the item again.
    HRESULT hr = YqList_AllocAndInsertItem(items, &item, sizeof(item), -1, &at);
    if (FAILED(hr))
        TimelineClip_FreeEventItem(&item);
    return hr;
}

// Keeps the group as its place in the project's list instead of a pointer, which would mean
// nothing in a stream. -1 stands for no group or no project.
LONG groupNumber(YQPROJECT* doc, const YQTRACKEVENT* e)
{
    if (!e->pGroup || !doc)
        return -1;
    return YqList_FindSpecificItemRange(Project_GetGroupList(doc), 0, -1, e->pGroup);
}

// One take record of the stream, its media found among the project's own.
HRESULT readTake(IStream* s, YQPROJECT* doc, YQREGION** out)
{
    *out = nullptr;
    ClipTakeRecord r{};
    if (bytesLeft(s) < sizeof(r))
        return kShortRead;
    HRESULT hr = readAll(s, &r, sizeof(r));
    if (FAILED(hr))
        return hr;
    // Checked before the texts are read, as the byte lengths mean nothing if the record has
    // another size.
    if (r.cbRecord != sizeof(r) || r.start < 0 || r.length < 0 || r.ixStream < 0 || r.ixStream > 255)
        return kShortRead;
    std::vector<char> name, path, alt;
    // The texts are read in stream order. The third is not used but must still be consumed, or the
    // next take would start in the middle of it.
    if (FAILED(readText(s, r.cbName, YQ_EVENT_NAME_MAX, name)) || FAILED(readText(s, r.cbPath, MAX_PATH - 1, path)) ||
        FAILED(readText(s, r.cbAltText, MAX_PATH - 1, alt)))
        return kShortRead;
    YQMEDIA* media = nullptr;
    if (!path[0] || !doc || MediaPool_FindByPath(doc, path.data(), &media) != S_OK || !media)
        return kShortRead;  // media the project does not hold: refused
    YQREGION templ{};
    templ.dwTag = YQTAG_TAKE;
    templ.ntStrmStart = r.start;
    templ.ntStrmLength = r.length;
    templ.pMedia = media;
    templ.ixStream = r.ixStream;
    // Points into a local buffer that goes away on return; copyTake below makes the lasting copy.
    templ.pszName = name[0] ? name.data() : nullptr;
    *out = copyTake(&templ);
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// Registering the same name again gives the same number within a Windows session, so the result
// need not be kept.
UINT TimelineClip_Format(void) { return RegisterClipboardFormatA(TIMELINE_CLIPFORMAT); }

// The list holds pointers to items and owns their blocks, but not what an event item points to.
// Empty it through TimelineClip_ClearItems, which frees those parts first.
HRESULT TimelineClip_CreateList(HYQLIST* out)
{
    return YqList_CreateExZ(out, sizeof(void*), 16, 16, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
}

// Frees the parts but not the item itself, and does nothing unless the kind is TLCLIP_EVENT, so
// the kind must be set before parts are attached. takeCount must cover just the filled slots of
// takes.
void TimelineClip_FreeEventItem(tCLIPEVENTITEM* item)
{
    if (!item || item->rec.kind != TLCLIP_EVENT)
        return;
    free(item->name);
    item->name = nullptr;
    if (item->takes) {
        for (LONG i = 0; i < item->rec.takeCount; ++i)
            freeTake(item->takes[i]);
        free(item->takes);
        item->takes = nullptr;
    }
    item->rec.takeCount = 0;
    EnvelopeSet_DestroyAll(&item->envelopes);
}

void TimelineClip_ClearItems(HYQLIST items)
{
    if (!items)
        return;
    for (LONG i = 0; i < items->count; ++i) {
        void* item = ptrAt<void>(items, i);
        if (kindOf(item) == TLCLIP_EVENT)
            TimelineClip_FreeEventItem(static_cast<tCLIPEVENTITEM*>(item));
    }
    // Runs last, because the loop above still reads the items whose blocks are deleted here.
    YqList_DeleteList(items, 0, items->count, TRUE);
}

// Copies the part of each event inside the range. On failure the whole list is emptied, including
// items it held before the call.
HRESULT TimelineClip_AddEvents(YQPROJECT* doc, HYQLIST events, HYQLIST items, NANOTIME start, NANOTIME length)
{
    if (!items)
        return E_INVALIDARG;
    if (count(events) == 0)
        return 1;
    HRESULT hr = S_OK;
    const NANOTIME end = start + length;
    for (LONG i = 0; i < count(events); ++i) {
        const YQTRACKEVENT* e = ptrAt<YQTRACKEVENT>(events, i);
        // An event that merely touches the range at either end is left out.
        if (!e || eventEnd(e) <= start || e->ntStart >= end)
            continue;
        // C is what the range cuts off the event's front, K where the kept part ends, both counted
        // from the event's start. For an event from 100 to 200 and a range from 130 to 180, C is
        // 30 and K is 80: the copy starts at 130 and is 50 long.
        const NANOTIME C = start > e->ntStart ? start - e->ntStart : 0;
        const NANOTIME K = e->ntLength < end - e->ntStart ? e->ntLength : end - e->ntStart;
        tCLIPEVENTITEM item{};
        item.rec.kind = TLCLIP_EVENT;
        item.rec.mediaType = e->eMediaType;
        item.rec.group = groupNumber(doc, e);
        item.rec.track = e->pTrack ? e->pTrack->ixTrack : 0;
        item.rec.state = e->fdwState;
        item.rec.start = e->ntStart + C;
        item.rec.length = K - C;
        item.rec.rate = e->dRate;
        item.rec.fade = e->Fade;
        item.rec.activeTake = Event_GetActiveTakeIndex(const_cast<YQTRACKEVENT*>(e));
        item.envelopes.setTag = YQTAG_ENVELOPESET;
        // The envelope set's length is that of the cut copy, not of the source event.
        item.envelopes.length = item.rec.length;
        bool ok = true;
        if (e->pszName && e->pszName[0])
            ok = (item.name = copyText(e->pszName)) != nullptr;
        const LONG takes = Event_GetTakeCount(const_cast<YQTRACKEVENT*>(e));
        if (ok && takes > 0) {
            item.takes = static_cast<YQREGION**>(calloc((size_t)takes, sizeof(YQREGION*)));
            ok = item.takes != nullptr;
            for (LONG k = 0; ok && k < takes; ++k) {
                YQREGION* take = copyTake(Event_GetTake(const_cast<YQTRACKEVENT*>(e), k));
                ok = take != nullptr;
                if (ok) {
                    take->ntStrmStart += C;
                    take->ntStrmLength = take->ntStrmLength > C ? take->ntStrmLength - C : 0;
                    if (take->ntStrmLength > item.rec.length)
                        take->ntStrmLength = item.rec.length;
                    item.takes[k] = take;
                    // Raised one take at a time, so that after a failure
                    // TimelineClip_FreeEventItem frees exactly the takes made so far.
                    item.rec.takeCount = k + 1;
                }
            }
        }
        // The envelopes are shifted back by C to count from the copy's new start, then cut at its
        // length. After an earlier failure the copy is not tried and ok stays false.
        if (ok && SUCCEEDED(EnvelopeSet_Copy(&item.envelopes, &e->Envelopes, nullptr, -C, -1)))
            EnvelopeSet_TruncateAt(&item.envelopes, item.rec.length);
        else
            ok = false;
        // With C 30 and a length of 50, a snap offset of 40 becomes 10; 20 would fall before the
        // copy and 85 past its end, and both become 0.
        NANOTIME snap = e->ntSnapOffset - C;
        item.rec.snapOffset = snap < 0 || snap >= item.rec.length ? 0 : snap;
        // A fade loses what was cut from its side. With C 30, a fade-in of 45 becomes 15, and one
        // of 20 is used up and becomes 0.
        if (item.rec.fade.ntIn != 0)
            item.rec.fade.ntIn = clampTime(item.rec.fade.ntIn - C, 0, item.rec.length);
        // With 20 cut from the end, a fade-out of 35 becomes 15. The fade-in must be settled
        // first, since the upper limit is the length it leaves.
        if (item.rec.fade.ntOut != 0)
            item.rec.fade.ntOut =
                clampTime(item.rec.fade.ntOut - (e->ntLength - K), 0, item.rec.length - item.rec.fade.ntIn);
        if (!ok) {
            // This item is not in the list yet, so clearing the list would miss it. When
            // appendItem fails below, it has already freed the parts itself.
            TimelineClip_FreeEventItem(&item);
            TimelineClip_ClearItems(items);
            return E_OUTOFMEMORY;
        }
        hr = appendItem(items, item);
        if (FAILED(hr)) {
            TimelineClip_ClearItems(items);
            return hr;
        }
    }
    return hr;
}

void TimelineClip_GetBounds(HYQLIST items, NANOTIME* origin, LONG* lowestTrack, NANOTIME* length, LONG* trackSpan,
                            tCLIPHEADER** header)
{
    // A header at the front answers for the whole list without a scan. The pointer handed out is
    // the list's own item and goes stale when the list is cleared.
    tCLIPHEADER* first = kindOf(ptrAt<void>(items, 0)) == TLCLIP_HEADER ? ptrAt<tCLIPHEADER>(items, 0) : nullptr;
    if (header)
        *header = first;
    if (first) {
        if (origin)
            *origin = first->origin;
        if (lowestTrack)
            *lowestTrack = first->lowestTrack;
        if (length)
            *length = first->length;
        if (trackSpan)
            *trackSpan = first->trackSpan;
        return;
    }
    NANOTIME lo = 0, hi = 0;
    LONG tlo = 0, thi = 0;
    // Needed because 0 is a valid start and track, so the first event must set the bounds rather
    // than be compared with them.
    bool any = false;
    for (LONG i = 0; i < count(items); ++i) {
        const tCLIPEVENTITEM* item = ptrAt<tCLIPEVENTITEM>(items, i);
        if (kindOf(item) != TLCLIP_EVENT)
            continue;
        const NANOTIME s = item->rec.start, e = item->rec.start + item->rec.length;
        if (!any) {
            lo = s;
            hi = e;
            tlo = thi = item->rec.track;
            any = true;
        } else {
            lo = s < lo ? s : lo;
            hi = e > hi ? e : hi;
            tlo = item->rec.track < tlo ? item->rec.track : tlo;
            thi = item->rec.track > thi ? item->rec.track : thi;
        }
    }
    if (origin)
        *origin = lo;
    if (lowestTrack)
        *lowestTrack = tlo;
    if (length)
        *length = hi > lo ? hi - lo : 0;
    // Counts both end tracks: events on tracks 2 and 5 give a span of 4. Without events all four
    // values are 0.
    if (trackSpan)
        *trackSpan = any ? thi - tlo + 1 : 0;
}

// Call it after the events are in and before there is a header: the count is taken from the list
// as it stands, and an existing header would be counted and would supply the bounds.
HRESULT TimelineClip_AddHeader(HYQLIST items, BOOL fromRange, NANOTIME start, NANOTIME length)
{
    if (count(items) == 0)
        return 1;
    tCLIPHEADER h{};
    h.kind = TLCLIP_HEADER;
    h.itemKind = TLCLIP_EVENT;
    h.count = count(items);
    TimelineClip_GetBounds(items, &h.origin, &h.lowestTrack, &h.length, &h.trackSpan, nullptr);
    // A copied time range keeps its empty margins: for a range starting at 100 whose first event
    // starts at 130, the origin is 100. The tracks still come from the events.
    if (fromRange) {
        h.origin = start;
        h.length = length;
    }
    h.listKind = 1;
    h.wholeRows = 1;
    LONG at = -1;
    return YqList_AllocAndInsertItem(items, &h, sizeof(h), 0, &at);
}

// Writes the record, name, envelopes and takes in the order in which TimelineClip_ReadEventItem
// expects them; change the two together.
HRESULT TimelineClip_WriteEventItem(const tCLIPEVENTITEM* item, IStream* stream)
{
    ULONGLONG at = 0;
    HRESULT hr = tell(stream, &at);
    if (FAILED(hr))
        return hr;
    tCLIPEVENT rec = item->rec;
    // The name's size in the stream is worked out now and goes into a local copy, so the item is
    // not changed.
    rec.nameBytes = (LONG)ProjStream_TextBytes(item->name);
    hr = writeAll(stream, &rec, sizeof(rec));
    if (SUCCEEDED(hr) && rec.nameBytes)
        hr = ProjStream_WriteText(stream, item->name, (DWORD)rec.nameBytes);
    tENVELOPESET set = item->envelopes;
    if (SUCCEEDED(hr))
        hr = EnvelopeSet_Persist(&set, stream, TRUE);
    for (LONG k = 0; SUCCEEDED(hr) && k < item->rec.takeCount; ++k)
        hr = Take_Persist(item->takes[k], stream, TRUE);
    if (FAILED(hr)) {
        // Goes back to where the item began, so that a later write does not land behind half an
        // item.
        seekTo(stream, at);
        return hr;
    }
    return S_OK;
}

// An item of an unknown kind fails the whole write. What was written before a failure stays in the
// stream, so the caller must discard it.
HRESULT TimelineClip_WriteStream(HYQLIST items, IStream* stream)
{
    if (count(items) == 0 || !stream)
        return E_FAIL;
    for (LONG i = 0; i < count(items); ++i) {
        void* item = ptrAt<void>(items, i);
        HRESULT hr = E_FAIL;
        if (kindOf(item) == TLCLIP_HEADER)
            hr = writeAll(stream, item, sizeof(tCLIPHEADER));
        else if (kindOf(item) == TLCLIP_EVENT)
            hr = TimelineClip_WriteEventItem(static_cast<tCLIPEVENTITEM*>(item), stream);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT TimelineClip_ReadEventItem(IStream* stream, YQPROJECT* doc, HYQLIST items)
{
    tCLIPEVENTITEM item{};
    if (bytesLeft(stream) < sizeof(item.rec))
        return kShortRead;
    HRESULT hr = readAll(stream, &item.rec, sizeof(item.rec));
    if (FAILED(hr))
        return kShortRead;
    tCLIPEVENT& r = item.rec;
    // The stream's count is put aside and the item starts from 0, because takeCount must tell how
    // many takes are really held when the item is freed.
    const LONG takes = r.takeCount;
    r.takeCount = 0;
    item.rec.kind = r.kind;
    // Checked before anything is allocated. The rate test is written as a negated range so that a
    // value that is not a number is refused too. The last test bounds the array size: 10 takes
    // need at least 480 bytes still in the stream.
    if (r.kind != TLCLIP_EVENT || takes < 0 || takes > TLCLIP_MAXTAKES || r.nameBytes < 0 ||
        r.nameBytes > TLCLIP_MAXNAME || r.length <= 0 || r.start < 0 || r.start > kMaxTime ||
        r.length > kMaxTime || !(r.rate >= 0.25 && r.rate <= 4.0) || r.track < 0 || r.track >= TLCLIP_MAXITEMS ||
        (takes > 0 && (r.activeTake < 0 || r.activeTake >= takes)) ||
        (ULONGLONG)takes * sizeof(ClipTakeRecord) > bytesLeft(stream)) {
        item.rec.kind = 0;
        return kShortRead;
    }
    item.rec.kind = TLCLIP_EVENT;
    std::vector<char> name;
    hr = readText(stream, (DWORD)r.nameBytes, YQ_EVENT_NAME_MAX, name);
    if (SUCCEEDED(hr) && name[0] && !(item.name = copyText(name.data())))
        hr = E_OUTOFMEMORY;
    // From here on a failure sets hr and falls through to the single clean-up below, which frees
    // whatever the item has by then.
    if (SUCCEEDED(hr)) {
        item.envelopes.setTag = YQTAG_ENVELOPESET;
        hr = ProjStream_ReadEnvelopeSet(&item.envelopes, nullptr, stream, TRUE);
        if (FAILED(hr))
            hr = kShortRead;
    }
    if (SUCCEEDED(hr) && takes > 0) {
        // The slots start as null and readTake fills one only on success.
        item.takes = static_cast<YQREGION**>(calloc((size_t)takes, sizeof(YQREGION*)));
        if (!item.takes)
            hr = E_OUTOFMEMORY;
        for (LONG k = 0; SUCCEEDED(hr) && k < takes; ++k) {
            hr = readTake(stream, doc, &item.takes[k]);
            if (SUCCEEDED(hr))
                item.rec.takeCount = k + 1;
        }
    }
    // The fade record and the snap offset stay inside the event.
    if (SUCCEEDED(hr)) {
        YQFADE& f = item.rec.fade;
        f.ntIn = clampTime(f.ntIn, 0, r.length);
        // Uses the fade-in as just clamped, so the two cannot overlap: in an event 100 long, a
        // fade-in of 80 leaves at most 20 for the fade-out.
        f.ntOut = clampTime(f.ntOut, 0, r.length - f.ntIn);
        f.ntSavedIn = clampTime(f.ntSavedIn, 0, r.length);
        if (r.snapOffset < 0 || r.snapOffset >= r.length)
            r.snapOffset = 0;
    }
    if (FAILED(hr)) {
        TimelineClip_FreeEventItem(&item);
        return hr;
    }
    // Ownership passes on success and failure alike, so nothing is freed after this.
    return appendItem(items, item);
}

namespace {

// Declared ahead because TimelineClip_ReadStream calls it before its definition.
HRESULT readStream(YQPROJECT* doc, HYQLIST items, IStream* stream);

}  // namespace

HRESULT TimelineClip_ReadStream(YQPROJECT* doc, HYQLIST items, IStream* stream)
{
    if (!items || !stream)
        return E_INVALIDARG;
    // A refused stream leaves the list as it was.
    const LONG before = items->count;
    const HRESULT hr = readStream(doc, items, stream);
    if (FAILED(hr)) {
        // Runs from the back, so that deleting an item does not move those still to be visited. A
        // header has no parts and just leaves the list.
        for (LONG i = items->count - 1; i >= before; --i) {
            void* item = ptrAt<void>(items, i);
            if (kindOf(item) == TLCLIP_EVENT)
                TimelineClip_FreeEventItem(static_cast<tCLIPEVENTITEM*>(item));
            YqList_DeleteList(items, i, 1, FALSE);
        }
    }
    return hr;
}

namespace {

// Adds items as it goes and does not take them back on failure; TimelineClip_ReadStream does that,
// so call it through there.
HRESULT readStream(YQPROJECT* doc, HYQLIST items, IStream* stream)
{
    ULONGLONG at = 0;
    HRESULT hr = tell(stream, &at);
    if (FAILED(hr))
        return hr;
    tCLIPHEADER h{};
    if (bytesLeft(stream) < sizeof(h) || FAILED(readAll(stream, &h, sizeof(h))))
        return E_FAIL;
    LONG n = h.count;
    if (h.kind == TLCLIP_HEADER) {
        // The header's bounds are used later without being worked out again from the items, so
        // they are checked before the header enters the list.
        if (h.itemKind != TLCLIP_EVENT || h.trackSpan < 0 || h.trackSpan > TLCLIP_MAXITEMS || h.lowestTrack < 0 ||
            h.lowestTrack > TLCLIP_MAXITEMS || h.length < 0 || h.length > kMaxTime || h.origin < 0 ||
            h.origin > kMaxTime)
            return kShortRead;
        LONG where = -1;
        hr = YqList_AllocAndInsertItem(items, &h, sizeof(h), items->count, &where);
        if (FAILED(hr))
            return hr;
    } else {
        // The bytes just read were not a header, so the position goes back and they can be read
        // again as an event record.
        hr = seekTo(stream, at);
        if (FAILED(hr))
            return hr;
    }
    // Every item takes at least its record: a count the bytes cannot hold is refused.
    if (n < 0 || n > TLCLIP_MAXITEMS || (ULONGLONG)n * sizeof(tCLIPEVENT) > bytesLeft(stream))
        return kShortRead;
    for (LONG i = 0; i < n; ++i) {
        hr = TimelineClip_ReadEventItem(stream, doc, items);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

}  // namespace

// Replaces what the list held: it is emptied first, so after a failure it is empty, not as before.
HRESULT TimelineClip_ReadBlob(YQPROJECT* doc, HYQLIST items, const void* data, SIZE_T size)
{
    TimelineClip_ClearItems(items);
    if (!data || size == 0 || size > 0x40000000)
        return E_FAIL;
    // The stream needs a movable global block, so the caller's bytes are copied into one; the
    // caller may drop its data on return.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return E_OUTOFMEMORY;
    void* p = GlobalLock(block);
    memcpy(p, data, size);
    GlobalUnlock(block);
    IStream* stream = nullptr;
    // TRUE hands the block to the stream, whose Release frees it. GlobalFree is thus right just
    // when creating the stream failed.
    HRESULT hr = CreateStreamOnHGlobal(block, TRUE, &stream);
    if (FAILED(hr)) {
        GlobalFree(block);
        return hr;
    }
    ULARGE_INTEGER cb;
    cb.QuadPart = size;
    // A global block can be larger than was asked for, and the stream starts with the block's
    // size. Without this bytesLeft would count the padding as data.
    stream->SetSize(cb);
    hr = TimelineClip_ReadStream(doc, items, stream);
    stream->Release();
    if (FAILED(hr))
        TimelineClip_ClearItems(items);
    return hr;
}

// A null handle promises the format without data: Windows asks the owner window for it when a
// program wants it, and TimelineClip_RenderFormat supplies it. The clipboard must already be open.
void TimelineClip_OfferFormat(tTRACKVIEW*) { SetClipboardData(TimelineClip_Format(), nullptr); }

// A format number renders while the clipboard is already open for the request; 0 makes the
// function open it itself. It gives 1 when there is nothing to render and 0 when rendering fails.
LRESULT TimelineClip_RenderFormat(tTRACKVIEW* view, UINT format)
{
    tTIMELINESTATE* s = Timeline_State(view);
    const UINT own = TimelineClip_Format();
    if (!s || count(s->clipItems) == 0 || (format != 0 && format != own))
        return 1;
    // Just a starting size; the stream enlarges the block when the items need more.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, (SIZE_T)224 * (SIZE_T)count(s->clipItems));
    if (!block)
        return 0;
    IStream* stream = nullptr;
    // FALSE keeps the block alive after Release, since it is to go to the clipboard.
    HRESULT hr = CreateStreamOnHGlobal(block, FALSE, &stream);
    if (SUCCEEDED(hr)) {
        hr = TimelineClip_WriteStream(s->clipItems, stream);
        // The block ends where the items end.
        ULONGLONG end = 0;
        if (SUCCEEDED(hr) && SUCCEEDED(tell(stream, &end))) {
            ULARGE_INTEGER cb;
            cb.QuadPart = end;
            stream->SetSize(cb);
        }
        stream->Release();
    }
    if (FAILED(hr)) {
        GlobalFree(block);
        return 0;
    }
    if (format != 0) {
        // From a successful call on, the block belongs to the system and must not be freed here.
        SetClipboardData(own, block);
    } else if (view->hwnd && OpenClipboard(view->hwnd)) {
        EmptyClipboard();
        SetClipboardData(own, block);
        CloseClipboard();
    } else {
        // The clipboard could not be opened, so nobody took the block.
        GlobalFree(block);
    }
    return 1;
}

LRESULT TimelineClip_LoadFromClipboard(tTRACKVIEW* view)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s || !s->clipItems)
        return 1;
    // The old items go first, so they are lost even when the clipboard cannot be opened or holds
    // nothing in this format.
    TimelineClip_ClearItems(s->clipItems);
    if (!OpenClipboard(view->hwnd))
        return 1;
    HRESULT hr = S_OK;
    if (HANDLE data = GetClipboardData(TimelineClip_Format())) {
        const SIZE_T size = GlobalSize(data);
        if (const void* p = GlobalLock(data)) {
            // The handle stays the clipboard's and is valid until CloseClipboard.
            // TimelineClip_ReadBlob works on its own copy, so nothing in the list points into this
            // memory.
            hr = TimelineClip_ReadBlob(view->project, s->clipItems, p, size);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    // Missing data also counts as success, with an empty list; a refused blob returns its error
    // code.
    return SUCCEEDED(hr) ? 1 : hr;
}

void Timeline_FreeClipboardItems(tTRACKVIEW* view)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s)
        return;
    TimelineClip_ClearItems(s->clipItems);
    // The clipboard is emptied just while this window still owns it, as it would otherwise wipe
    // what another program has put there. Emptying also withdraws a format that was promised but
    // can no longer be rendered now that the items are gone.
    if (view->hwnd && GetClipboardOwner() == view->hwnd && OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}
