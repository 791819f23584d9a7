// editdetailsclip.cpp - rows of the Edit Details list on the clipboard:
// rendering, bounded reading, deleting and pasting.  UI thread
// (editdetailsclip.h).
#include <string.h>
#include <objbase.h>
#include "editdetailsclip.h"
#include "editdetailsviews.h"
#include "markerlist.h"
#include <vector>
#include "talun/envelope.h"
#include "talun/project.h"
#include "talun/timelineedit.h"
#include "talun/trackview.h"
#include "talun/undo.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "yqfileio/markers.h"

namespace {

// The first goes to Undo_SaveTrack, the other two to Undo_SaveMarkerItem; which of those two is
// used follows the list that projectListOf picks for the kind.
constexpr LONG kSaveEvents = 1, kSaveMarkerList = 3, kSaveCommandList = 5;
constexpr HRESULT kBadBlock = (HRESULT)0x8004E008L;
// The smallest stream form of a marker record: its header and an empty name.
constexpr SIZE_T kSmallestRecord = YQMARKER_HEADER;

// The kinds whose rows are _yqmarker records. Rendering, reading and pasting of records all gate
// on this, since they cast row objects without any further check.
bool isMarkerKind(int kind) { return kind == EDKIND_MARKERS || kind == EDKIND_REGIONS || kind == EDKIND_COMMANDS; }

// The storage is an array of pointers. Neither the index nor the type is checked: i must lie in
// 0..count-1 and the list must really hold T.
template <class T> T* itemAt(HYQLIST list, LONG i) { return reinterpret_cast<T**>(list->storage)[i]; }

// Linear search by address; the item itself is not dereferenced, so a pointer whose object is
// already gone may be looked up. A null list gives -1, like an absent item.
LONG indexIn(HYQLIST list, const void* item)
{
    for (LONG i = 0; list && i < list->count; ++i)
        if (reinterpret_cast<void**>(list->storage)[i] == item)
            return i;
    return -1;
}

// Markers and regions share one project list and differ only by the YQMARKER_REGION flag; commands
// have a list of their own.
HYQLIST projectListOf(YQPROJECT* doc, int kind)
{
    return kind == EDKIND_COMMANDS ? Project_GetCommandList(doc) : Project_GetMarkerList(doc);
}

// The block a rendering stream wrote (the stream is released): null when
// the rendering failed.
HGLOBAL finishBlock(IStream* stream, HRESULT hr)
{
    // The stream must have been created without delete-on-release, because the block returned here
    // outlives it and passes to the caller.
    HGLOBAL block = nullptr;
    if (SUCCEEDED(hr))
        hr = GetHGlobalFromStream(stream, &block);
    stream->Release();
    if (FAILED(hr)) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    return block;
}

// A stream over a copy of bytes (the stream owns the copy); null when out
// of memory.
IStream* streamOverCopy(const BYTE* data, SIZE_T size)
{
    // An empty input still gets one byte, so that there is a block to lock; the SetSize below
    // brings the stream back to length 0.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (!copy)
        return nullptr;
    if (void* p = GlobalLock(copy)) {
        if (size)
            memcpy(p, data, size);
        GlobalUnlock(copy);
    }
    IStream* stream = nullptr;
    // Ownership passes to the stream only when this succeeds; until then the copy has to be freed
    // here.
    if (FAILED(CreateStreamOnHGlobal(copy, TRUE, &stream))) {
        GlobalFree(copy);
        return nullptr;
    }
    ULARGE_INTEGER length;
    length.QuadPart = size;
    // GlobalAlloc may round the size up, and the new stream takes the whole block as its content.
    // Trimming to the given size keeps readers from running into the padding.
    stream->SetSize(length);
    return stream;
}

void freeComment(_yqmarker* m)
{
    // The comment is held as the address of a locked global block, so the handle is looked up from
    // the pointer and unlocked before it is freed.
    if (HGLOBAL block = m->comment ? GlobalHandle(m->comment) : nullptr) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
    // Cleared so that a second call for the same record finds nothing to free.
    m->comment = nullptr;
}

}  // namespace

// Called after marker or command records were added or removed. The track view gets its lists
// again only if it shows this project; the refresh flag is set either way.
void EditDetails_MarkersChanged(YQPROJECT* doc)
{
    HTRACKVIEW view = MainFrame_GetTracksView();
    if (view && view->project == doc) {
        Marker_SetList(view, Project_GetMarkerList(doc), TRUE);
        Marker_SetBarList(view, Project_GetCommandList(doc), 0);
    }
    Project_AddRefresh(doc, YQPR_MARKERS);
}

namespace {

// The undo action for removing rows of a kind, for example 13 for cut regions and 7 for deleted
// ones. The 0 for an unknown kind makes EditDetails_DeleteRows return S_FALSE without opening an
// action.
LONG code(int kind, bool cut)
{
    switch (kind) {
    case EDKIND_EVENTS:
    case EDKIND_SELECTED: return cut ? EDUNDO_CUTEVENT : EDUNDO_DELETEEVENT;
    case EDKIND_MARKERS: return cut ? 12 : 6;
    case EDKIND_REGIONS: return cut ? 13 : 7;
    case EDKIND_COMMANDS: return cut ? 159 : 156;
    default: return 0;
    }
}

// Removes the rows from the project's marker or command list and from the
// row list.
void deleteRecords(YQPROJECT* doc, int kind, HYQLIST rowList, HYQLIST selected)
{
    HYQLIST list = projectListOf(doc, kind);
    for (LONG i = 0; i < selected->count; ++i) {
        void* m = reinterpret_cast<void**>(selected->storage)[i];
        // Both positions are searched again for each record, since every deletion shifts the
        // indexes behind it.
        const LONG at = indexIn(list, m);
        const LONG row = indexIn(rowList, m);
        if (row >= 0)
            YqList_DeleteList(rowList, row, 1, FALSE);
        // A record no longer in the project's list, such as one selected twice, must not be
        // touched: m has only been compared by address so far. Its row is removed all the same.
        if (at < 0)
            continue;
        freeComment(static_cast<_yqmarker*>(m));
        YqList_DeleteList(list, at, 1, FALSE);
    }
}

}  // namespace

// Returns a block with the header followed by the records, or null on failure. For kinds other
// than marker ones, or without rows, the header stands alone and says so in follows.
HGLOBAL EditDetails_RenderRecords(int kind, HYQLIST rows, DWORD firstRow, BOOL wholeRows, WORD column)
{
    IStream* stream = nullptr;
    // FALSE keeps the memory alive when the stream is released, as finishBlock hands it out.
    if (FAILED(CreateStreamOnHGlobal(nullptr, FALSE, &stream)))
        return nullptr;
    tEDCLIPHEADER h{};
    h.kind = EDCLIP_HEADER;
    const bool records = isMarkerKind(kind) && rows;
    h.follows = records ? EDCLIP_MARKERS : EDCLIP_NOTHING;
    h.count = rows ? (DWORD)rows->count : 0;
    h.listKind = (DWORD)kind;
    h.firstRow = firstRow;
    h.wholeRows = wholeRows ? 1 : 0;
    h.column = wholeRows ? 0 : column;
    ULONG put = 0;
    HRESULT hr = stream->Write(&h, sizeof h, &put);
    // A write may succeed with fewer bytes than asked for; that counts as a full medium.
    if (SUCCEEDED(hr) && put != sizeof h)
        hr = STG_E_MEDIUMFULL;
    for (LONG i = 0; records && SUCCEEDED(hr) && i < rows->count; ++i) {
        _yqmarker* m = itemAt<_yqmarker>(rows, i);
        // A copy carries no marker number: a paste numbers nothing twice.
        const DWORD number = m->number;
        m->number = 0;
        hr = m->Persist(stream, TRUE);
        // Put back before hr is looked at, so the project's record keeps its number even when the
        // write failed.
        m->number = number;
    }
    return finishBlock(stream, hr);
}

// Each comment is a block of its own that destroying the list does not reach, so the comments go
// first, while the records can still be read.
void EditDetails_FreeRecords(HYQLIST records)
{
    if (!records)
        return;
    for (LONG i = 0; i < records->count; ++i)
        freeComment(itemAt<_yqmarker>(records, i));
    YqList_Destroy(records);
}

// S_OK does not mean that records were read: a valid header with another kind, say markers read
// for the regions list, leaves *records null. Callers have to test both. With records null only
// the header is checked.
HRESULT EditDetails_ReadRecords(const BYTE* data, SIZE_T size, int kind, tEDCLIPHEADER* header, HYQLIST* records)
{
    if (records)
        *records = nullptr;
    // This size check also keeps the subtractions of the header size below from wrapping round.
    if (!data || !header || size < sizeof(tEDCLIPHEADER))
        return kBadBlock;
    memcpy(header, data, sizeof *header);
    if (header->kind != EDCLIP_HEADER)
        return kBadBlock;
    if (!records || !isMarkerKind(kind) || header->follows != EDCLIP_MARKERS || header->listKind != (DWORD)kind)
        return S_OK;
    // No more records than the bytes after the header can hold.
    if (header->count > (size - sizeof *header) / kSmallestRecord)
        return kBadBlock;
    IStream* stream = streamOverCopy(data + sizeof *header, size - sizeof *header);
    if (!stream)
        return E_OUTOFMEMORY;
    HYQLIST list = nullptr;
    // The list owns its records, but their comments still need EditDetails_FreeRecords.
    HRESULT hr = YqList_CreateExZ(&list, (LONG)sizeof(void*), 0, 16, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
    for (DWORD i = 0; SUCCEEDED(hr) && i < header->count; ++i) {
        LONG at = -1;
        hr = _yqmarker::Create(stream, TRUE, list, &at);
        if (SUCCEEDED(hr)) {
            // A record takes the kind it is pasted as.
            _yqmarker* m = itemAt<_yqmarker>(list, at);
            m->number = 0;
            if (kind == EDKIND_REGIONS)
                m->flags |= YQMARKER_REGION;
            else
                m->flags &= ~(DWORD)YQMARKER_REGION;
            // Lengths come from the clipboard bytes; a negative one, such as -5, becomes 0.
            if (m->length < 0)
                m->length = 0;
        }
    }
    stream->Release();
    // One unreadable record rejects the whole block, and the records read before it are freed with
    // their comments. Every failure but lack of memory is reported as a bad block.
    if (FAILED(hr)) {
        EditDetails_FreeRecords(list);
        return hr == E_OUTOFMEMORY ? hr : kBadBlock;
    }
    *records = list;
    return S_OK;
}

// Removes the selected rows from the project and from rowList under one undo action. An empty
// selection returns before the action begins, so it leaves no undo entry.
HRESULT EditDetails_DeleteRows(YQPROJECT* doc, int kind, HYQLIST rowList, HYQLIST selected, BOOL cut)
{
    if (!doc || !selected || !rowList)
        return E_INVALIDARG;
    const LONG action = code(kind, cut != FALSE);
    if (!action || selected->count == 0)
        return S_FALSE;
    HRESULT hr = S_OK;
    if (kind == EDKIND_EVENTS || kind == EDKIND_SELECTED) {
        hr = Undo_BeginAction(doc, action);
        if (FAILED(hr))
            return hr;
        // All tracks are saved before the first deletion, so that undo holds them with every
        // selected event still in place.
        for (LONG i = 0; i < selected->count; ++i)
            if (YQTRACK* t = itemAt<YQTRACKEVENT>(selected, i)->pTrack)
                Undo_SaveTrack(doc, nullptr, t, kSaveEvents, FALSE);
        for (LONG i = 0; SUCCEEDED(hr) && i < selected->count; ++i) {
            YQTRACKEVENT* e = itemAt<YQTRACKEVENT>(selected, i);
            const LONG row = indexIn(rowList, e);
            hr = Event_Delete(doc, e, TRUE);
            // The row goes only once its event is gone; after a failure the row of the surviving
            // event stays.
            if (SUCCEEDED(hr) && row >= 0)
                YqList_DeleteList(rowList, row, 1, FALSE);
        }
        // Also reached when a deletion failed: the events already removed belong to the action,
        // and the begin needs its end.
        Undo_MarkChanged(doc);
        Undo_EndAction(doc, FALSE);
        Project_AddRefresh(doc, YQPR_EVENTLIST);
        return hr;
    }
    hr = Undo_BeginMarkerAction(doc, action);
    if (FAILED(hr))
        return hr;
    // Has to come before deleteRecords, which frees comments and takes records out of the list
    // being saved.
    Undo_SaveMarkerItem(doc, nullptr, kind == EDKIND_COMMANDS ? kSaveCommandList : kSaveMarkerList);
    deleteRecords(doc, kind, rowList, selected);
    Undo_MarkMarkerActionChanged(doc);
    Undo_EndMarkerAction(doc, FALSE);
    EditDetails_MarkersChanged(doc);
    return hr;
}

// Adds copies of the records first and removes the replaced rows last. rowList only loses rows
// here; the new records are not inserted into it. The caller keeps the records list and still has
// to free it, after success too.
HRESULT EditDetails_PasteRecords(YQPROJECT* doc, int kind, HYQLIST rowList, HYQLIST replaced, HYQLIST records)
{
    if (!doc || !rowList || !records || !isMarkerKind(kind))
        return E_INVALIDARG;
    HYQLIST list = projectListOf(doc, kind);
    if (!list)
        return E_UNEXPECTED;
    const LONG action = kind == EDKIND_MARKERS ? 10 : (kind == EDKIND_REGIONS ? 11 : 158);
    HRESULT hr = Undo_BeginMarkerAction(doc, action);
    if (FAILED(hr))
        return hr;
    Undo_SaveMarkerItem(doc, nullptr, kind == EDKIND_COMMANDS ? kSaveCommandList : kSaveMarkerList);
    // Room first, so that a paste that cannot be done changes nothing.
    const LONG before = list->count;
    for (LONG i = 0; SUCCEEDED(hr) && i < records->count; ++i) {
        _yqmarker* m = itemAt<_yqmarker>(records, i);
        // The item size is header, name and terminating zero: a name of 5 characters needs
        // YQMARKER_HEADER + 6 bytes. Appending at the end is what lets the rollback below cut from
        // the old count.
        hr = YqList_AllocAndInsertItem(list, m, (LONG)(YQMARKER_HEADER + strlen(m->name) + 1), -1, nullptr);
    }
    // With 4 records before and 2 already appended, items 4 and 5 are dropped. The comments stay
    // with the caller's records, which free them later.
    if (FAILED(hr)) {
        // The copies share the records' comments: only the list's items go.
        YqList_DeleteList(list, before, list->count - before, FALSE);
        Undo_EndMarkerAction(doc, FALSE);
        return hr;
    }
    // The project's copies own the comments now.
    for (LONG i = 0; i < records->count; ++i)
        itemAt<_yqmarker>(records, i)->comment = nullptr;
    if (replaced)
        deleteRecords(doc, kind, rowList, replaced);
    Undo_MarkMarkerActionChanged(doc);
    Undo_EndMarkerAction(doc, FALSE);
    EditDetails_MarkersChanged(doc);
    return S_OK;
}

// ---- Event rows ----------------------------------------------------------------------

namespace {

constexpr LONG kSaveAddedTrack = 9;
constexpr LONG kPasteEvent = 54;
constexpr NANOTIME kWholeTimeline = 0x7FFFFFFFFFFFFFFFLL;

// Owns a list of clip items, so that every early return frees it. The items' contents are cleared
// before the list goes; a list that was never created is skipped.
struct ClipItems {
    HYQLIST items = nullptr;
    ~ClipItems()
    {
        if (items) {
            TimelineClip_ClearItems(items);
            YqList_Destroy(items);
        }
    }
};

}  // namespace

HGLOBAL EditDetails_RenderEvents(YQPROJECT* doc, int kind, HYQLIST rows, DWORD firstRow)
{
    ClipItems clip;
    if (!doc || !rows || FAILED(TimelineClip_CreateList(&clip.items)))
        return nullptr;
    const HRESULT locked = Project_Lock(doc, FALSE);
    HRESULT hr = TimelineClip_AddEvents(doc, rows, clip.items, 0, kWholeTimeline);
    // Only a lock result of S_OK gets an unlock. The bounds and the stream below work from the
    // gathered items, so the project need not stay locked for them.
    if (locked == S_OK)
        Project_Unlock(doc, FALSE);
    if (FAILED(hr))
        return nullptr;
    NANOTIME origin = 0, length = 0;
    LONG lowest = 0, span = 0;
    TimelineClip_GetBounds(clip.items, &origin, &lowest, &length, &span, nullptr);
    tEDCLIPHEADER h{};
    h.kind = EDCLIP_HEADER;
    h.follows = EDCLIP_EVENTS;
    // Counts the gathered items, not the rows, because the reader expects exactly this many items
    // after the header.
    h.count = (DWORD)clip.items->count;
    h.firstTrack = (DWORD)lowest;
    h.trackSpan = (DWORD)span;
    h.origin = origin;
    h.length = length;
    h.listKind = (DWORD)kind;
    h.firstRow = firstRow;
    h.wholeRows = 1;
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, FALSE, &stream)))
        return nullptr;
    ULONG put = 0;
    hr = stream->Write(&h, sizeof h, &put);
    if (SUCCEEDED(hr) && put != sizeof h)
        hr = STG_E_MEDIUMFULL;
    // Items are written last to first: of three, the stream holds 2, 1, 0. A change of this order
    // must be matched with the reading loop in EditDetails_PasteEvents.
    for (LONG i = clip.items->count - 1; SUCCEEDED(hr) && i >= 0; --i)
        hr = TimelineClip_WriteEventItem(itemAt<tCLIPEVENTITEM>(clip.items, i), stream);
    return finishBlock(stream, hr);
}

// Returns S_FALSE, with nothing changed, when the block is valid but holds no events. Otherwise
// the replaced events are deleted, then the new ones are created on matching or added tracks, all
// in one undo action.
HRESULT EditDetails_PasteEvents(YQPROJECT* doc, HYQLIST rowList, HYQLIST replaced, const BYTE* data, SIZE_T size)
{
    if (!doc || !rowList || !data)
        return E_INVALIDARG;
    tEDCLIPHEADER header{};
    if (size < sizeof header)
        return kBadBlock;
    memcpy(&header, data, sizeof header);
    if (header.kind != EDCLIP_HEADER)
        return kBadBlock;
    if (header.follows != EDCLIP_EVENTS)
        return S_FALSE;
    // No more items than the bytes after the header can hold.
    if (header.count > (size - sizeof header) / sizeof(tCLIPEVENT))
        return kBadBlock;
    ClipItems clip;
    if (FAILED(TimelineClip_CreateList(&clip.items)))
        return E_OUTOFMEMORY;
    IStream* stream = streamOverCopy(data + sizeof header, size - sizeof header);
    if (!stream)
        return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    // The whole block is read before the undo action begins, so a damaged one leaves the project
    // and the undo list as they were.
    for (DWORD i = 0; SUCCEEDED(hr) && i < header.count; ++i)
        hr = TimelineClip_ReadEventItem(stream, doc, clip.items);
    stream->Release();
    if (FAILED(hr))
        return hr == E_OUTOFMEMORY ? hr : kBadBlock;

    // Where the pasted rows go: the place of the first replaced row.
    LONG insertAt = rowList->count;
    // With 10 rows and replaced ones at 6 and 3 the result is 3; if none is found it stays 10, the
    // end. Being the lowest row, it is not shifted by the deletions that follow.
    for (LONG i = 0; replaced && i < replaced->count; ++i) {
        const LONG row = indexIn(rowList, reinterpret_cast<void**>(replaced->storage)[i]);
        if (row >= 0 && row < insertAt)
            insertAt = row;
    }
    hr = Undo_BeginAction(doc, kPasteEvent);
    if (FAILED(hr))
        return hr;
    for (LONG i = 0; replaced && i < replaced->count; ++i)
        if (YQTRACK* t = itemAt<YQTRACKEVENT>(replaced, i)->pTrack)
            Undo_SaveTrack(doc, nullptr, t, kSaveEvents, FALSE);
    for (LONG i = 0; replaced && SUCCEEDED(hr) && i < replaced->count; ++i) {
        YQTRACKEVENT* e = itemAt<YQTRACKEVENT>(replaced, i);
        const LONG row = indexIn(rowList, e);
        hr = Event_Delete(doc, e, TRUE);
        if (SUCCEEDED(hr) && row >= 0)
            YqList_DeleteList(rowList, row, 1, FALSE);
    }
    if (insertAt > rowList->count)
        insertAt = rowList->count;
    // Each source track index: the track with that index and media type,
    // else one new track appended for it.
    std::vector<std::pair<LONG, YQTRACK*>> added;
    for (LONG i = 0; SUCCEEDED(hr) && i < clip.items->count; ++i) {
        tCLIPEVENTITEM* item = itemAt<tCLIPEVENTITEM>(clip.items, i);
        if (item->rec.kind != TLCLIP_EVENT)
            continue;
        const LONG source = item->rec.track;
        YQTRACK* track = nullptr;
        HYQLIST tracks = Project_GetTrackList(doc);
        // The index comes from the clipboard and may stem from another project, so range and media
        // type are both tested before the track is used.
        if (tracks && source >= 0 && source < tracks->count &&
            itemAt<YQTRACK>(tracks, source)->eMediaType == item->rec.mediaType)
            track = itemAt<YQTRACK>(tracks, source);
        // Needed when the new track lands at another index than its source. In a project of 2
        // tracks, source 5 is added as track 2; a second event from source 5 finds it here instead
        // of adding one more.
        for (const auto& a : added)
            if (!track && a.first == source && a.second->eMediaType == item->rec.mediaType)
                track = a.second;
        if (!track) {
            hr = Project_AddTrack(&track, doc, item->rec.mediaType, -1, nullptr);
            if (FAILED(hr) || !track)
                break;
            Undo_SaveTrack(doc, nullptr, track, kSaveAddedTrack, FALSE);
            added.push_back({source, track});
        }
        // Saved before the event is created, so that undo has the track without it.
        Undo_SaveTrack(doc, nullptr, track, kSaveEvents, FALSE);
        YQTRACKEVENT* e = nullptr;
        hr = Event_Create(&e, doc, track, item->rec.mediaType, item->rec.start, item->name);
        if (FAILED(hr) || !e)
            break;
        // The list stores pointers, hence the address of e. Counting insertAt up keeps the rows in
        // item order: 3, 4, 5. The row is added before the steps that may still fail, since the
        // event already exists.
        YqList_InsertList(rowList, insertAt++, &e, 1);
        NANOTIME start = item->rec.start, length = item->rec.length;
        hr = Event_SetPositionAndLength(e, &start, &length, 0, nullptr);
        // Takes are added last to first, and k is the index in the source event: with 3 takes and
        // activeTake 1, only the middle one is passed as active. Empty entries are skipped.
        for (LONG k = item->rec.takeCount - 1; SUCCEEDED(hr) && k >= 0; --k) {
            const YQREGION* take = item->takes ? item->takes[k] : nullptr;
            if (take)
                hr = Event_CreateAndAddTake(doc, e, take->pMedia, take, take->ixStream, FALSE,
                                            k == item->rec.activeTake);
        }
        if (FAILED(hr))
            break;
        // Pasted events arrive selected but neither locked nor marked, whatever the source event
        // was; its other state bits are kept.
        Event_MarkStateBits(e, (item->rec.state & ~(DWORD)(YQES_LOCKED | YQES_MARKED)) | YQES_SELECTED, ~0u);
        e->Fade = item->rec.fade;
        e->ntSnapOffset = item->rec.snapOffset;
        e->dRate = item->rec.rate;
        hr = EnvelopeSet_Copy(&e->Envelopes, &item->envelopes, e, 0, -1);
    }
    // Reached after a failure as well, so that events deleted or pasted up to then stay within the
    // action and it is closed.
    Undo_MarkChanged(doc);
    Undo_EndAction(doc, FALSE);
    Project_AddRefresh(doc, YQPR_EVENTLIST);
    Timeline_OnEventSelectionChanged();
    // Other success codes become S_OK, because S_FALSE tells the caller that the block held no
    // events.
    return FAILED(hr) ? hr : S_OK;
}
