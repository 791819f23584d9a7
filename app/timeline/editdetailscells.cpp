// editdetailscells.cpp - typed values and check-cell clicks of the Edit
// Details list, each one undoable action.  UI thread (editdetailscells.h).
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "editdetailscells.h"
#include "editdetailsclip.h"
#include "editdetailsedit.h"
#include "editdetailsviews.h"
#include "markerlist.h"
#include "talun/engine.h"
#include "talun/mediapool.h"
#include "talun/prefs.h"
#include "talun/project.h"
#include "talun/trackview.h"
#include "talun/timeline.h"
#include "talun/undo.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "talunk/viewfield.h"
#include "yqfileio/markers.h"

namespace {

// Turns text typed into an Edit Details cell, a click on a check cell or a chosen take into a
// change to events, media or markers. EditDetails_ApplyText picks a setter by row kind and column
// number; the setter parses the text against the old value and, for undoable edits, opens an
// Action and saves the old state before it changes the item. The HRESULT is S_FALSE where nothing
// changed, while the returned EDRESULT_ bits tell the caller how far the change reaches. This flag
// is shared by the setters: while it is set, Action begins and ends nothing, so whoever sets it
// must hold the undo action.
bool g_grouping = false;

constexpr LONG kSaveEvents = 1, kSaveEvent = 2, kSaveMarkerList = 3, kSaveCommandList = 5;
constexpr int kCommandTextMax = 4000;

// Selects the matching begin and end calls. An action begun in one family has to be ended in the
// same one, so Action keeps the value for its destructor.
enum class Family { track, event, marker };

// One action of a family, begun and ended here unless a paste groups the
// edits (it then owns the action).
class Action {
public:
    Action(YQPROJECT* doc, Family family, LONG code) : doc_(doc), family_(family)
    {
        // own_ stays false here, so the destructor leaves the surrounding action open. changed()
        // does not look at own_, so a grouped edit still marks the project changed.
        if (g_grouping)
            return;
        HRESULT hr = family == Family::track ? Undo_BeginAction(doc, code)
                     : family == Family::event ? Undo_BeginEventAction(doc, code)
                                               : Undo_BeginMarkerAction(doc, code);
        // A begin that failed is never ended. The constructor has no way to report the failure,
        // and the caller's edit carries on.
        own_ = SUCCEEDED(hr);
    }
    ~Action()
    {
        if (!own_)
            return;
        if (family_ == Family::track)
            Undo_EndAction(doc_, FALSE);
        else if (family_ == Family::event)
            Undo_EndEventAction(doc_, FALSE, FALSE);
        else
            Undo_EndMarkerAction(doc_, FALSE);
    }
    void changed() { Undo_MarkChanged(doc_); }
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

private:
    YQPROJECT* doc_;
    Family family_;
    bool own_ = false;
};

// Reads the list's storage as an array of pointers without a bounds check; the caller keeps i
// between 0 and count - 1.
template <class T> T* itemAt(HYQLIST list, LONG i) { return reinterpret_cast<T**>(list->storage)[i]; }

bool isEventKind(int kind) { return kind == EDKIND_EVENTS || kind == EDKIND_SELECTED; }
bool isMarkerKind(int kind) { return kind == EDKIND_MARKERS || kind == EDKIND_REGIONS || kind == EDKIND_COMMANDS; }

// Accepts the whole range of NANOTIME, negative values included, so a caller that needs a lower or
// upper limit applies it afterwards, as setSnapOffsets and setMarkerTimes do. The fallback format
// serves callers whose ed->format is null.
NANOTIME parseTime(LPCSTR text, const _yqposfmt* format, NANOTIME old)
{
    static const _yqposfmt fallback{YQPOSFMT_TIME, 44100, 29.97, 120, 0, 4, 4, 960};
    return YqTextToNanoTimeTokenEx(text, format ? format : &fallback, FALSE, old, LLONG_MIN, LLONG_MAX, nullptr);
}

// A bit typed as a truth value ("T", "Y", "1" on; "F", "N", "0" off); -1
// for any other text, which changes nothing.
int parseBit(LPCSTR text, DWORD state, DWORD bit)
{
    // The text is applied to a copy, so the item's own state is untouched until a setter saves it
    // for undo and writes the bit.
    DWORD copy = state;
    int number = 0;
    // The field description wants a bit number, not a mask. For a mask of 8 the loop runs at 8, 4
    // and 2 and gives 3; for a mask of 1 it does not run and gives 0. The mask must have a single
    // bit set.
    for (DWORD b = bit; b > 1; b >>= 1)
        ++number;
    const _yqviewfield field{"", 0, (DWORD)number, YQVF_BIT, nullptr, 0};
    if (!YqViewSetFieldText(&copy, &field, text))
        return -1;
    return (copy & bit) ? 1 : 0;
}

// A null list counts as one row; the value for several is used from two rows up.
DWORD result(HYQLIST rows, DWORD one, DWORD several) { return rows && rows->count > 1 ? several : one; }

void eventsChanged(YQPROJECT* doc, DWORD bits) { Project_AddRefresh(doc, bits); }

// The switch change of an event: Mute, Lock, Loop or Normalize set to v.
HRESULT setSwitch(YQPROJECT* doc, YQTRACKEVENT* e, DWORD bit, bool v)
{
    Action action(doc, Family::event, EDUNDO_SWITCHES);
    // The undo copy has to be taken before any state is written. If it fails, the event is left as
    // it was and the return closes the action.
    HRESULT hr = Undo_SaveEvent(doc, e, kSaveEvent);
    if (FAILED(hr))
        return hr;
    if (bit == YQES_NORMALIZE) {
        if (!(e->fdwState & YQES_NORMALIZE))
            hr = Event_SetGain(e, TRUE, Event_GetNormalizeGain(e));
        else
            hr = Event_SetGain(e, FALSE, 1.0);
    } else {
        hr = Event_SetStateBits(e, v ? bit : 0, bit);
    }
    // Lock is the one switch that does not flag the track for a rebuild. An event that has no
    // track skips the step as well.
    if (bit != YQES_LOCKED && e->pTrack) {
        Track_FlagRebuild(e->pTrack);
    }
    eventsChanged(doc, YQPR_EVENTSTATE);
    action.changed();
    return hr;
}

// Opens no Action and saves nothing, so a change of selection adds no undo step; the timeline is
// told of it directly instead.
HRESULT setSelected(YQPROJECT* doc, YQTRACKEVENT* e, bool v)
{
    HRESULT hr = Event_SetStateBits(e, v ? YQES_SELECTED : 0, YQES_SELECTED);
    Timeline_OnEventSelectionChanged();
    eventsChanged(doc, YQPR_EVENTSTATE);
    return hr;
}

// Maps a check column to its state bit. Zero means that the column is no check cell, which
// EditDetails_ToggleCheck answers with E_INVALIDARG.
DWORD switchBit(WORD column)
{
    switch (column) {
    case 8: return YQES_MUTED;
    case 10: return YQES_LOCKED;
    case 11: return YQES_SELECTED;
    case 14: return YQES_LOOP;
    case 15: return YQES_NORMALIZE;
    default: return 0;
    }
}

// ---- event columns -------------------------------------------------------------------------

// Start, Length or End of the selected events.
HRESULT setTimes(const tEDCELLEDIT* ed, LPCSTR text)
{
    YQPROJECT* doc = ed->project;
    const LONG n = ed->rows->count;
    const LONG code = ed->column == 5 ? EDUNDO_SIZEEVENT : (n == 1 ? EDUNDO_MOVEEVENT : EDUNDO_MOVEEVENTS);
    Action action(doc, Family::track, code);
    HRESULT hr = S_FALSE;
    bool any = false;
    for (LONG i = 0; i < n; ++i) {
        YQTRACKEVENT* e = itemAt<YQTRACKEVENT>(ed->rows, i);
        NANOTIME start = e->ntStart, length = e->ntLength;
        if (ed->column == 4) {
            start = parseTime(text, ed->format, e->ntStart);
        } else if (ed->column == 5) {
            length = parseTime(text, ed->format, e->ntLength);
        } else {
            // A typed End keeps the start and changes the length, never below zero. With a start
            // of 30, an End of 50 gives a length of 20, and an End of 10 gives 0.
            const NANOTIME end = parseTime(text, ed->format, e->ntStart + e->ntLength);
            length = end - e->ntStart > 0 ? end - e->ntStart : 0;
        }
        // An event that already has the typed value is passed over before its track is saved. If
        // this holds for every row, the result is S_FALSE and no refresh is asked for.
        if (start == e->ntStart && length == e->ntLength)
            continue;
        if (e->pTrack)
            Undo_SaveTrack(doc, nullptr, e->pTrack, kSaveEvents, FALSE);
        hr = ed->column == 4 ? Event_SetStart(doc, e, start, nullptr)
                             : Event_SetPositionAndLength(e, &start, &length, YQ_TAKE_SETLENGTH, nullptr);
        // Events changed before the failure keep their new times; nothing is rolled back here.
        if (FAILED(hr))
            break;
        any = true;
    }
    // Marked changed when the last call succeeded.
    if (any && SUCCEEDED(hr))
        action.changed();
    // Tests any rather than hr, because rows moved before a failure must still be redrawn and put
    // in order.
    if (any)
        eventsChanged(doc, YQPR_EVENTPOS | YQPR_EVENTORDER);
    return FAILED(hr) ? hr : (any ? S_OK : S_FALSE);
}

HRESULT setSnapOffsets(const tEDCELLEDIT* ed, LPCSTR text)
{
    YQPROJECT* doc = ed->project;
    Action action(doc, Family::event, EDUNDO_SNAPOFFSET);
    HRESULT hr = S_FALSE;
    for (LONG i = 0; i < ed->rows->count; ++i) {
        YQTRACKEVENT* e = itemAt<YQTRACKEVENT>(ed->rows, i);
        NANOTIME t = parseTime(text, ed->format, e->ntSnapOffset);
        // The offset is held between 0 and the event's length: with a length of 100, a typed 150
        // becomes 100 and a typed -5 becomes 0. The comparison below uses the limited value, so
        // typing 150 again changes nothing.
        if (t < 0)
            t = 0;
        if (t > e->ntLength)
            t = e->ntLength;
        if (t == e->ntSnapOffset)
            continue;
        hr = Undo_SaveEvent(doc, e, kSaveEvent);
        if (FAILED(hr))
            break;
        e->ntSnapOffset = t;
        action.changed();
    }
    if (hr != S_FALSE)
        eventsChanged(doc, YQPR_EVENTBODY);
    return hr;
}

// A take over a whole stream of the typed file for each event that does
// not already show that file.
HRESULT setFilePath(const tEDCELLEDIT* ed, LPCSTR text)
{
    YQPROJECT* doc = ed->project;
    Action action(doc, Family::event, EDUNDO_ADDTAKE);
    HRESULT hr = S_FALSE;
    for (LONG i = 0; i < ed->rows->count; ++i) {
        YQTRACKEVENT* e = itemAt<YQTRACKEVENT>(ed->rows, i);
        const YQREGION* take = e->pActiveTake;
        // lstrcmpA is case-sensitive, so a path that differs in letter case alone counts as a
        // different file and adds a take.
        if (take && take->pMedia && lstrcmpA(take->pMedia->szFilePath, text) == 0)
            continue;
        YQMEDIA* media = nullptr;
        hr = MediaPool_AddFile(doc, text, nullptr, &media);
        // Adding can succeed without handing back a media; the pool is then searched for the path.
        if (SUCCEEDED(hr) && !media)
            hr = MediaPool_FindByPath(doc, text, &media);
        // A success that leaves no media, or a media without streams, is turned into E_FAIL. The
        // loop ends there, and takes already added to earlier events stay.
        if (FAILED(hr) || !media || !media->hStreams || media->hStreams->count == 0) {
            if (SUCCEEDED(hr))
                hr = E_FAIL;
            break;
        }
        char summary[260] = "";
        Media_GetSummaryText(media, 0, 0, summary, sizeof summary);
        const LONG streams = media->hStreams->count;
        // Every stream of the event's own type becomes a take, so a file with two audio streams
        // adds two takes to an audio event. The index passed on is the position among all streams:
        // with video at 0 and audio at 1, an audio event's take gets 1.
        for (LONG s = 0; s < streams; ++s) {
            YQMEDIASTREAM* stream = itemAt<YQMEDIASTREAM>(media->hStreams, s);
            if (!stream || stream->eType != e->eMediaType)
                continue;
            NANOTIME length = stream->ntLength;
            // The preference's length replaces the stream's own when the video stream is the
            // file's single stream and its cfLength is 1.
            if (stream->eType == YQMT_VIDEO && streams == 1 && stream->Video.cfLength == 1)
                length = g_Prefs.NtDefVideoStillLength;
            if (length < 0)
                continue;
            hr = Undo_SaveEvent(doc, e, kSaveEvent);
            if (FAILED(hr))
                break;
            YQREGION templ{};
            templ.ntStrmStart = 0;
            templ.ntStrmLength = length;
            hr = Event_CreateAndAddTake(doc, e, media, &templ, s, TRUE, TRUE);
            if (FAILED(hr))
                break;
            if (e->pActiveTake)
                Take_SetName(e->pActiveTake, summary);
            action.changed();
        }
        if (FAILED(hr))
            break;
    }
    if (hr != S_FALSE)
        eventsChanged(doc, YQPR_EVENTBODY | YQPR_MEDIAPOOL);
    return hr;
}

HRESULT setTakeName(YQPROJECT* doc, YQTRACKEVENT* e, LPCSTR text)
{
    YQREGION* take = e->pActiveTake;
    // A take without a name compares as empty text, so clearing it is no change. The return comes
    // before the Action is built, which avoids opening an undo action for nothing.
    if (!take || lstrcmpA(take->pszName ? take->pszName : "", text) == 0)
        return S_FALSE;
    Action action(doc, Family::event, EDUNDO_TAKENAME);
    HRESULT hr = Undo_SaveEvent(doc, e, kSaveEvent);
    if (SUCCEEDED(hr))
        hr = Take_SetName(take, text);
    if (SUCCEEDED(hr))
        action.changed();
    eventsChanged(doc, YQPR_EVENTBODY);
    return hr;
}

HRESULT setTakeStarts(const tEDCELLEDIT* ed, LPCSTR text)
{
    YQPROJECT* doc = ed->project;
    Action action(doc, Family::event, EDUNDO_OFFSETCHANGE);
    HRESULT hr = S_FALSE;
    for (LONG i = 0; i < ed->rows->count; ++i) {
        YQTRACKEVENT* e = itemAt<YQTRACKEVENT>(ed->rows, i);
        YQREGION* take = e->pActiveTake;
        if (!take)
            continue;
        NANOTIME start = parseTime(text, ed->format, take->ntStrmStart);
        if (start == take->ntStrmStart)
            continue;
        hr = Undo_SaveEvent(doc, e, kSaveEvent);
        if (FAILED(hr))
            break;
        // Event_SetTakeOffset gets the addresses of local copies, so it cannot write to the take's
        // fields through them. The length goes in as it stands; the typed text supplies the start.
        NANOTIME length = take->ntStrmLength;
        hr = Event_SetTakeOffset(e, &start, &length);
        if (FAILED(hr))
            break;
        action.changed();
    }
    if (hr != S_FALSE)
        eventsChanged(doc, YQPR_EVENTBODY);
    return hr;
}

// ---- marker columns ------------------------------------------------------------------------

HYQLIST projectListOf(YQPROJECT* doc, int kind)
{
    // Commands are kept in a list of their own, while markers and regions share one.
    return kind == EDKIND_COMMANDS ? Project_GetCommandList(doc) : Project_GetMarkerList(doc);
}

// Compares addresses, not contents, so it can also look for a record whose memory has already been
// moved. A null list gives -1.
LONG indexIn(HYQLIST list, const void* item)
{
    for (LONG i = 0; list && i < list->count; ++i)
        if (reinterpret_cast<void**>(list->storage)[i] == item)
            return i;
    return -1;
}

LONG markerCode(int kind, LONG marker, LONG region, LONG command)
{
    return kind == EDKIND_COMMANDS ? command : (kind == EDKIND_REGIONS ? region : marker);
}

// The caller owns the returned action and must delete it, since the destructor ends the undo
// action. Null comes back only when memory runs out. If saving the list fails, the action is still
// returned with the failure in hr, so the caller's loop does not run but its delete does.
Action* beginMarkerAction(YQPROJECT* doc, int kind, LONG code, HRESULT* hr)
{
    Action* a = new (std::nothrow) Action(doc, Family::marker, code);
    if (!a) {
        *hr = E_OUTOFMEMORY;
        return nullptr;
    }
    *hr = Undo_SaveMarkerItem(doc, nullptr, kind == EDKIND_COMMANDS ? kSaveCommandList : kSaveMarkerList);
    return a;
}

HRESULT setMarkerTimes(const tEDCELLEDIT* ed, LPCSTR text)
{
    YQPROJECT* doc = ed->project;
    HRESULT hr = S_OK;
    Action* action = beginMarkerAction(doc, ed->kind, markerCode(ed->kind, 8, 9, 157), &hr);
    if (!action)
        return hr;
    bool any = false;
    for (LONG i = 0; SUCCEEDED(hr) && i < ed->rows->count; ++i) {
        _yqmarker* m = itemAt<_yqmarker>(ed->rows, i);
        NANOTIME position = m->position, length = m->length;
        switch (ed->column) {
        // Columns 57 and 58 both set the position and 59 the length. The default case is 60, the
        // end, as EditDetails_CanEditCell lets no other column reach this setter.
        case 57:
        case 58: position = parseTime(text, ed->format, m->position); break;
        case 59: length = parseTime(text, ed->format, m->length); break;
        default: {
            const NANOTIME end = parseTime(text, ed->format, m->position + m->length);
            length = end - m->position > 0 ? end - m->position : 0;
            break;
        }
        }
        if (length < 0)
            length = 0;
        if (position == m->position && length == m->length)
            continue;
        m->position = position;
        // The length is written only to records flagged as regions; for others the position alone
        // is stored.
        if (m->flags & YQMARKER_REGION)
            m->length = length;
        any = true;
    }
    if (any) {
        action->changed();
        EditDetails_MarkersChanged(doc);
    }
    // Ends the undo action, so it has to come after the change is marked. A plain return above
    // this point would leave the action open.
    delete action;
    return any ? hr : (FAILED(hr) ? hr : S_FALSE);
}

void freeTextBlock(LPSTR text)
{
    // Finds the global block from the address of its text, so the pointer must be the start of a
    // block such as newTextBlock makes. Null is ignored.
    if (HGLOBAL block = text ? GlobalHandle(text) : nullptr) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

LPSTR newTextBlock(const std::string& text)
{
    // The extra byte holds the terminating zero. Ownership passes to the caller, and freeTextBlock
    // is the matching release.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, text.size() + 1);
    if (!block)
        return nullptr;
    LPSTR p = static_cast<LPSTR>(GlobalLock(block));
    memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

// The record at a list slot made room for a name of the length; the lists
// holding the old record follow.  Null when out of memory.
_yqmarker* refit(YQPROJECT* doc, int kind, HYQLIST rows, _yqmarker* old, size_t nameLength)
{
    // The name lies inside the record, so a longer one needs a bigger record. Room is judged by
    // the present name, not by the block's size: after a 10-letter name is cut to 3, a 5-letter
    // one reallocates again.
    if (nameLength <= strlen(old->name))
        return old;
    HYQLIST list = projectListOf(doc, kind);
    const LONG at = indexIn(list, old);
    // A record that is not in the project's list also gives null, and setMarkerTexts then reports
    // E_OUTOFMEMORY.
    if (at < 0 || FAILED(YqList_ReAllocItem(list, at, (LONG)(YQMARKER_HEADER + nameLength + 1))))
        return nullptr;
    _yqmarker* m = itemAt<_yqmarker>(list, at);
    // The reallocation may have moved the record, so from here on old is only compared, never
    // read. The caller's row list and the marker bar's hit and drag entries would otherwise keep
    // pointing at the former address.
    const LONG row = indexIn(rows, old);
    if (row >= 0)
        reinterpret_cast<void**>(rows->storage)[row] = m;
    if (HTRACKVIEW view = MainFrame_GetTracksView())
        if (tMARKERLISTS* lists = Marker_GetLists(view)) {
            if (lists->hitEntry == old)
                lists->hitEntry = m;
            if (lists->dragEntry == old)
                lists->dragEntry = m;
        }
    return m;
}

HRESULT setMarkerTexts(const tEDCELLEDIT* ed, LPCSTR text)
{
    YQPROJECT* doc = ed->project;
    LONG code = markerCode(ed->kind, 1, 2, 150);
    if (ed->column == 63)
        code = 152;
    else if (ed->column == 64)
        code = 153;
    HRESULT hr = S_OK;
    Action* action = beginMarkerAction(doc, ed->kind, code, &hr);
    if (!action)
        return hr;
    bool any = false;
    for (LONG i = 0; SUCCEEDED(hr) && i < ed->rows->count; ++i) {
        _yqmarker* m = itemAt<_yqmarker>(ed->rows, i);
        // Columns 62 and 65 edit the name held in the record; 63 and 64 each edit one half of the
        // separately allocated comment.
        if (ed->column == 62 || ed->column == 65) {
            if (strcmp(m->name, text) == 0)
                continue;
            _yqmarker* fit = refit(doc, ed->kind, ed->rows, m, strlen(text));
            if (!fit) {
                hr = E_OUTOFMEMORY;
                break;
            }
            // lstrcpyA checks no length; it relies on refit having made room for this text and its
            // zero. The copy must go to fit, because m may no longer be valid.
            lstrcpyA(fit->name, text);
        } else {
            char type[1024] = "", parameter[kCommandTextMax + 1] = "", composed[kCommandTextMax + 1] = "";
            // The comment is split so that the half not being edited is carried over: text typed
            // in 63 is joined with the old parameter, text typed in 64 with the old type.
            CommandMarker_SplitText(type, sizeof type, parameter, sizeof parameter, m->comment);
            if (ed->column == 63)
                hr = CommandMarker_ComposeText(composed, sizeof composed, text, parameter);
            else
                hr = CommandMarker_ComposeText(composed, sizeof composed, type, text);
            if (FAILED(hr))
                break;
            if (m->comment && strcmp(m->comment, composed) == 0)
                continue;
            // The new block is made before the old one is freed, so running out of memory leaves
            // the marker with its former comment.
            LPSTR block = newTextBlock(composed);
            if (!block) {
                hr = E_OUTOFMEMORY;
                break;
            }
            freeTextBlock(m->comment);
            m->comment = block;
        }
        any = true;
    }
    // Rows changed before a failure are still marked and announced, though the failure code is
    // what the caller gets.
    if (any) {
        action->changed();
        EditDetails_MarkersChanged(doc);
    }
    delete action;
    return any ? hr : (FAILED(hr) ? hr : S_FALSE);
}

}  // namespace

void EditDetails_SetGrouping(BOOL on) { g_grouping = on != FALSE; }
BOOL EditDetails_IsGrouping(void) { return g_grouping ? TRUE : FALSE; }

// Uses the same column numbers as EditDetails_ApplyText, which calls this for the marker kinds but
// has its own switch for events and its own test for media. A new editable event or media column
// therefore has to be added in both.
BOOL EditDetails_CanEditCell(int kind, WORD column, const void* row)
{
    if (!row)
        return FALSE;
    if (isEventKind(kind)) {
        if (TransportCtl_IsRecording())
            return FALSE;
        const auto* e = static_cast<const YQTRACKEVENT*>(row);
        const bool unlocked = !(e->fdwState & YQES_LOCKED);
        switch (column) {
        case 1: case 4: case 5: case 6: case 8: case 14: case 15: case 16: case 26: return unlocked;
        case 10: return TRUE;
        case 11: return kind != EDKIND_SELECTED;
        case 27: case 28: return unlocked && e->pActiveTake != nullptr;
        default: return FALSE;
        }
    }
    if (kind == EDKIND_MEDIA)
        return column == 54;
    if (isMarkerKind(kind)) {
        switch (column) {
        // Column 62 is open to all three marker kinds, and 57 to markers and commands; regions use
        // 58 to 60 for their times.
        case 57: case 62: return kind != EDKIND_REGIONS || column == 62;
        case 58: case 59: case 60: return kind == EDKIND_REGIONS;
        case 63: case 64: case 65: return kind == EDKIND_COMMANDS;
        default: return FALSE;
        }
    }
    return FALSE;
}

DWORD EditDetails_ApplyText(const tEDCELLEDIT* ed, LPCSTR text, HRESULT* out)
{
    HRESULT ignored = S_OK;
    // The setters' results reach the caller through this reference, or a local when out is null.
    // It starts as S_FALSE, so each early return of 0 reads as nothing changed.
    HRESULT& hr = out ? *out : ignored;
    hr = S_FALSE;
    if (!ed || !ed->project || !ed->row || !ed->rows || ed->rows->count == 0 || !text)
        return 0;
    YQPROJECT* doc = ed->project;
    const WORD c = ed->column;
    if (isEventKind(ed->kind)) {
        auto* e = static_cast<YQTRACKEVENT*>(ed->row);
        // A locked event takes only Lock and Select.
        if ((e->fdwState & YQES_LOCKED) && c != 10 && c != 11)
            return 0;
        switch (c) {
        case 1:
            hr = EditDetails_SetTrack(doc, ed->rows, text);
            return result(ed->rows, EDRESULT_CELL, EDRESULT_ROWS);
        case 4:
        case 6: hr = setTimes(ed, text); return result(ed->rows, EDRESULT_ROW, EDRESULT_ROW | EDRESULT_ROWS);
        case 5: hr = setTimes(ed, text); return result(ed->rows, EDRESULT_ROW, EDRESULT_ROW | EDRESULT_ROWS);
        case 8:
        case 10:
        case 14:
        case 15: {
            const DWORD bit = switchBit(c);
            const int v = parseBit(text, e->fdwState, bit);
            // Text that is no truth value gives -1 and leaves hr at S_FALSE, yet the cell or row
            // is still reported. The switch is applied to ed->row alone, not to the other rows.
            if (v >= 0)
                hr = setSwitch(doc, e, bit, v != 0);
            return c == 10 ? EDRESULT_ROW : EDRESULT_CELL;
        }
        case 11: {
            if (ed->kind == EDKIND_SELECTED)
                return 0;
            const int v = parseBit(text, e->fdwState, YQES_SELECTED);
            if (v >= 0)
                hr = setSelected(doc, e, v != 0);
            return EDRESULT_CELL;
        }
        case 16: hr = setSnapOffsets(ed, text); return result(ed->rows, EDRESULT_CELL, EDRESULT_ROWS);
        case 26: hr = setFilePath(ed, text); return result(ed->rows, EDRESULT_ROW, EDRESULT_ROW | EDRESULT_ROWS);
        case 27: hr = setTakeName(doc, e, text); return EDRESULT_CELL;
        case 28: hr = setTakeStarts(ed, text); return result(ed->rows, EDRESULT_ROW, EDRESULT_ROW | EDRESULT_ROWS);
        default: return 0;
        }
    }
    if (ed->kind == EDKIND_MEDIA) {
        if (c != 54)
            return 0;
        // The media's offset: kept with the media, not undoable.
        auto* media = static_cast<YQMEDIA*>(ed->row);
        const NANOTIME t = parseTime(text, ed->format, media->ntEdit);
        if (t != media->ntEdit) {
            media->ntEdit = t;
            hr = S_OK;
        }
        return EDRESULT_CELL;
    }
    if (isMarkerKind(ed->kind)) {
        if (!EditDetails_CanEditCell(ed->kind, c, ed->row))
            return 0;
        // EditDetails_CanEditCell has already refused 61 and anything outside 57 to 65, so what is
        // left after the times is a text column, 62 to 65.
        if (c >= 57 && c <= 60) {
            hr = setMarkerTimes(ed, text);
            return result(ed->rows, EDRESULT_ROW, EDRESULT_ROW | EDRESULT_ROWS);
        }
        hr = setMarkerTexts(ed, text);
        return result(ed->rows, EDRESULT_CELL, EDRESULT_ROWS);
    }
    return 0;
}

HRESULT EditDetails_ToggleCheck(YQPROJECT* doc, WORD column, YQTRACKEVENT* e)
{
    const DWORD bit = switchBit(column);
    if (!doc || !e || !bit)
        return E_INVALIDARG;
    // The new value is the opposite of the event's present bit, read before anything is changed.
    // Select goes through setSelected and so adds no undo step, unlike the other switches.
    const bool v = !(e->fdwState & bit);
    return bit == YQES_SELECTED ? setSelected(doc, e, v) : setSwitch(doc, e, bit, v);
}

HRESULT EditDetails_ChooseTake(YQPROJECT* doc, YQTRACKEVENT* e, LONG item)
{
    // The item is one higher than the take index, and 0 is allowed: with three takes, 0 to 3 are
    // accepted and -1 to 2 are passed to Event_SelectTake.
    if (!doc || !e || item < 0 || item > Event_GetTakeCount(e))
        return E_INVALIDARG;
    Action action(doc, Family::event, EDUNDO_ACTIVETAKE);
    HRESULT hr = Undo_SaveEvent(doc, e, kSaveEvent);
    if (SUCCEEDED(hr))
        hr = Event_SelectTake(doc, e, item - 1);
    if (SUCCEEDED(hr))
        action.changed();
    eventsChanged(doc, YQPR_EVENTBODY);
    return hr;
}
