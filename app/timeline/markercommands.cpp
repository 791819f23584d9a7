// markercommands.cpp - the commands of the marker bars: inserting markers,
// regions, command markers and key frames, going to them, selecting a
// region, renaming, deleting, editing a command marker, setting the
// selection or loop region to the view or the project, loop playback; the
// mark-in and mark-out keys and the marker keys of the event area.  Every
// change of a project's entries is one undoable action.  UI thread
// (markerbar.h).
#include <string.h>
#include "markerbar.h"
#include "talun/project.h"
#include "talun/undo.h"
#include "talunk.h"

namespace {

// The fallback type for a new command marker when this string is missing from the language
// resources is the literal "URL", see CommandMarker_Insert.
constexpr UINT kDefaultTypeString = 20277;   // "URL"
constexpr UINT kTooLongString = 20278;
constexpr int kErrorContextEdit = 8;

// The list's storage is read as a plain array of entry pointers with no range check, so the index
// must come from indexOf or a loop bounded by count.
_yqmarker* entryAt(HYQLIST list, LONG i) { return reinterpret_cast<_yqmarker**>(list->storage)[i]; }

// Compares pointers only and never reads through e. A null list or an entry that is not in the
// list gives -1, and the commands take that as a reason to leave everything untouched.
LONG indexOf(HYQLIST list, const _yqmarker* e)
{
    for (LONG i = 0; list && i < list->count; ++i)
        if (entryAt(list, i) == e)
            return i;
    return -1;
}

void report(HRESULT hr)
{
    // A cancelled dialog comes back as a failure code, but it is the user's choice and shows no
    // error box.
    if (FAILED(hr) && hr != MARKER_E_CANCELLED)
        MainFrame_ErrorBox(MB_ICONEXCLAMATION, kErrorContextEdit, hr, nullptr);
}

void markersChanged(tTRACKVIEW* view)
{
    if (view->project)
        Project_AddRefresh(view->project, YQPR_MARKERS);
}

// One undoable action of the marker family on the view's project (none
// without a project).
struct Action {
    YQPROJECT* project = nullptr;
    Action(tTRACKVIEW* view, LONG code, void* entry, LONG what)
    {
        // The project is stored only once the undo action has begun. If it is still null,
        // changed() and end() do nothing and the edit goes ahead without an undo step. The item is
        // saved here, so an Action must be constructed before the entry is altered.
        if (view && view->project && SUCCEEDED(Undo_BeginMarkerAction(view->project, code))) {
            project = view->project;
            Undo_SaveMarkerItem(project, entry, what);
        }
    }
    void changed()
    {
        if (project)
            Undo_MarkMarkerActionChanged(project);
    }
    void end()
    {
        if (project)
            Undo_EndMarkerAction(project, FALSE);
        // Clearing the project makes end() safe to call twice: commands close the action by hand
        // before they refresh, and the destructor then finds nothing left to end.
        project = nullptr;
    }
    // Closes the action on early returns too. Without a call to changed() it ends unmarked.
    ~Action() { end(); }
};

// The action codes of a bar and entry for a rename or a delete, with the
// item kind saved (kinds: markers bar, Command Ruler, Key Frames Ruler).
struct Codes {
    LONG marker, region, command, keyFrame;
    LONG markerWhat, commandWhat, keyFrameWhat;
};
// The values follow the field order of Codes: renaming a region on the markers bar uses code 2
// with item kind 4, and renaming a key frame uses code 200 with item kind 8.
constexpr Codes kRename = {1, 2, 150, 200, 4, 6, 8};
constexpr Codes kDelete = {6, 7, 156, 203, 3, 5, 7};

// The bar decides first, and the region flag counts only on the markers bar. With kDelete, an
// entry on the Command Ruler gives 156 and kind 5 whatever its flags, while a region on the
// markers bar gives 7 and kind 3.
LONG actionCode(const Codes& codes, int bar, const _yqmarker* e, LONG* what)
{
    if (bar == MARKERBAR_COMMANDS) {
        *what = codes.commandWhat;
        return codes.command;
    }
    if (bar == MARKERBAR_KEYFRAMES) {
        *what = codes.keyFrameWhat;
        return codes.keyFrame;
    }
    *what = codes.markerWhat;
    return (e->flags & YQMARKER_REGION) ? codes.region : codes.marker;
}

void freeTextBlock(LPSTR text)
{
    // Entries keep only the locked pointer, so the handle is recovered from it. The unlock pairs
    // with the lock that newTextBlock leaves in place.
    if (HGLOBAL block = text ? GlobalHandle(text) : nullptr) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

void freeText(_yqmarker* e)
{
    freeTextBlock(e->comment);
    // The entry may outlive its text, so the pointer is cleared to prevent a second free of the
    // same block.
    e->comment = nullptr;
}

// Gives the entry at a list slot a record that fits a name of the length;
// the view's references to the old record follow.  Null when it fails.
_yqmarker* refit(tTRACKVIEW* view, HYQLIST list, LONG index, size_t nameLength)
{
    _yqmarker* old = entryAt(list, index);
    const size_t have = strlen(old->name);
    // Room is judged by the current name, not by the record's allocated size. Going from "Intro"
    // to "Out" (5 to 3) keeps the record, while going from "Out" to "Intro" reallocates it.
    if (nameLength <= have)
        return old;
    if (FAILED(YqList_ReAllocItem(list, index, (LONG)(YQMARKER_HEADER + nameLength + 1))))
        return nullptr;
    // Reallocation may move the record, so the slot is read again. From here on the old pointer
    // serves only for comparison, and callers must use the returned one.
    _yqmarker* e = entryAt(list, index);
    if (tMARKERLISTS* m = Marker_GetLists(view)) {
        if (m->hitEntry == old)
            m->hitEntry = e;
        if (m->dragEntry == old)
            m->dragEntry = e;
    }
    return e;
}

HYQLIST listOf(tTRACKVIEW* view, tTVPANE* pane) { return Marker_GetBarList(view, MarkerBar_BarOf(pane)); }

// Needed after an insert or a change of position, because entries are added without regard to time
// order. The snap list is rebuilt even when there is no list to sort.
void sortAndSnap(tTRACKVIEW* view, HYQLIST list)
{
    if (list)
        YqList_Sort(list, 0, Marker_CompareEntries);
    Marker_RebuildSnapList(view);
}

// Composes type and parameter, re-running the dialog while they are too long.
HRESULT runAndCompose(tCOMMANDPROPS* record, char* text, int size)
{
    // The same record is passed on each round, so the dialog works on what was entered before. The
    // loop ends when the text fits or the dialog returns anything but S_OK, and that result goes
    // to the caller unchanged.
    for (;;) {
        const HRESULT hr = CommandProps_Run(MainFrame_GetWindow(), record);
        if (hr != S_OK)
            return hr;
        if (SUCCEEDED(CommandMarker_ComposeText(text, size, record->type, record->parameter)))
            return S_OK;
        char message[160] = "";
        if (YqLoadString(App_GetLanguage(), kTooLongString, message, sizeof message) <= 0)
            lstrcpyA(message, "The operation could not completed because the parameter and type data is too long.");
        MessageBoxA(MainFrame_GetWindow(), message, "Talun", MB_OK | MB_ICONSTOP);
    }
}

// On success the block stays locked and belongs to the caller, who must release it with
// freeTextBlock. On failure *out is not written.
HRESULT newTextBlock(LPCSTR text, LPSTR* out)
{
    const size_t n = strlen(text) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
    LPSTR p = block ? static_cast<LPSTR>(GlobalLock(block)) : nullptr;
    if (!p) {
        if (block)
            GlobalFree(block);
        return E_OUTOFMEMORY;
    }
    memcpy(p, text, n);
    *out = p;
    return S_OK;
}

// ---- The commands -------------------------------------------------------------------------

// Whether the bar has a list of its own (a ruler without a project has none).
bool hasList(tTRACKVIEW* view, int bar)
{
    // The markers bar is checked through markerList and the other bars through their slot in
    // barLists. insertEntry asks this first, so without a list no preference is written and no
    // dialog opens.
    tMARKERLISTS* m = Marker_GetLists(view);
    return m && (bar == MARKERBAR_MARKERS ? m->markerList != nullptr : m->barLists[bar] != nullptr);
}

void insertEntry(tTRACKVIEW* view, tTVPANE* pane, const POINT* point)
{
    const int bar = MarkerBar_BarOf(pane);
    if (!hasList(view, bar))
        return;
    // The time is fixed before any dialog opens, so playback running on behind the dialog does not
    // shift the insertion point.
    const NANOTIME t = Marker_InsertionTime(view, point);
    HRESULT hr = S_OK;
    if (bar == MARKERBAR_COMMANDS) {
        // The Command Ruler is switched on and laid out before the dialog.
        Prefs_WriteLong(MARKER_PREF_SHOWCOMMANDS, 1);
        TrackView_Relayout(view);
        // The action is scoped to this branch, so it has ended before the refresh below. A
        // cancelled or failed insert ends it unmarked.
        Action action(view, 155, nullptr, 5);
        hr = CommandMarker_Insert(view, pane, t, nullptr);
        if (SUCCEEDED(hr))
            action.changed();
    } else if (bar == MARKERBAR_KEYFRAMES) {
        hr = Marker_AddEntry(view, bar, FALSE, -1, t, 0, nullptr);
    } else {
        Action action(view, 4, nullptr, 3);
        hr = Marker_AddEntry(view, bar, FALSE, -1, t, 0, nullptr);
        if (SUCCEEDED(hr))
            action.changed();
    }
    markersChanged(view);
    TrackView_Invalidate(view, TVI_MARKERS | TVI_RULER);
    report(hr);
}

void insertRegion(tTRACKVIEW* view, tTVPANE* pane)
{
    const int bar = MarkerBar_BarOf(pane);
    tMARKERLISTS* m = Marker_GetLists(view);
    // The region goes into an undo action only if this bar shows the marker list itself. Otherwise
    // Action receives a null view and stays inert.
    const bool markerList = m && Marker_GetBarList(view, bar) == m->markerList;
    Action action(markerList ? view : nullptr, 5, nullptr, 3);
    if (SUCCEEDED(Marker_AddEntry(view, bar, TRUE, -1, view->selAnchor, view->selLength, nullptr)))
        action.changed();
    action.end();
    markersChanged(view);
    TrackView_Invalidate(view, TVI_MARKERS | TVI_RULER);
}

void setSelectionTo(tTRACKVIEW* view, UINT command)
{
    const NANOTIME L = view->project ? Project_GetLength(view->project) : view->projectLength;
    // With an empty project the range is fixed at 0 to 20000000, and neither the grid minimum nor
    // the saved loop is used.
    NANOTIME start = 0, length = 20000000;
    if (L != 0) {
        const double step = view->gridStep;
        NANOTIME minimum = 1;
        if (step != 0) {
            // For a step of 1 or more, k comes out as 1 and the minimum is one grid step: a step
            // of 100 gives 100.1 / 100, cut to 1, so the minimum is 100. Without a grid the
            // minimum stays 1.
            const LONG k = (LONG)((1 + step - 0.9) / step);
            minimum = (NANOTIME)(k * step);
        }
        if (command == MBCMD_SETPROJECT) {
            start = 0;
            length = L;
        } else {
            length = view->viewSpan;
            // Centres the span in the data area. With dataWidth 1000, scaleWidth 800 and viewSpan
            // 8000, the 200 extra pixels are worth 2000, so the start lies 1000 after leftTime.
            start = view->leftTime + (NANOTIME)((double)(view->dataWidth - view->scaleWidth) * view->viewSpan /
                                                view->scaleWidth / 2);
            // Keeps the range inside the project: with L 10000, a start of 6000 and a length of
            // 8000, the length is cut to 4000.
            start = start < 0 ? 0 : (start > L ? L : start);
            if (length > L - start)
                length = L - start;
            // Makes a double click a toggle. Setting the view as the loop first saves the old
            // loop; a double click that finds the loop already equal to the view brings the saved
            // one back. When the range matches without a double click, the saved loop is left
            // alone, otherwise it would be overwritten by the view range.
            const bool same = start == view->loopStart && length == view->loopLength;
            if (same && (view->flags & TVF_DOUBLECLICK)) {
                start = view->savedLoop[0];
                length = view->savedLoop[1];
            } else if (!same) {
                view->savedLoop[0] = view->loopStart;
                view->savedLoop[1] = view->loopLength;
            }
        }
        // Comes after the clamping because a start at the project's end leaves a length of 0,
        // which is raised here to the minimum.
        if (length < minimum)
            length = minimum;
    }
    if (Marker_LoopFollowsSelection(view))
        TrackView_SelectRange(view, start, length);
    else
        TrackView_SetLoopRegion(view, start, length);
}

void deleteEntry(tTRACKVIEW* view, tTVPANE* pane, _yqmarker* e)
{
    HYQLIST list = listOf(view, pane);
    const LONG index = indexOf(list, e);
    if (index < 0)
        return;
    LONG what = 0;
    // Reads the entry's flags, so it must run before the record is deleted.
    const LONG code = actionCode(kDelete, MarkerBar_BarOf(pane), e, &what);
    // The undo item is saved while the entry and its text still exist; freeing the text first
    // would leave nothing to save.
    Action action(view, code, nullptr, what);
    freeText(e);
    if (tMARKERLISTS* m = Marker_GetLists(view)) {
        // The view must not keep pointers to a record that is about to be freed.
        if (m->hitEntry == e)
            m->hitEntry = nullptr;
        if (m->dragEntry == e)
            m->dragEntry = nullptr;
    }
    const HRESULT hr = YqList_DeleteList(list, index, 1, TRUE);
    if (SUCCEEDED(hr))
        action.changed();
    action.end();
    markersChanged(view);
    TrackView_Invalidate(view, TVI_MARKERS | TVI_RULER);
    // Removing an entry keeps the others in order, so only the snap list needs rebuilding, without
    // a sort.
    Marker_RebuildSnapList(view);
    report(hr);
}

void renameEntry(tTRACKVIEW* view, tTVPANE* pane, _yqmarker* e)
{
    HYQLIST list = listOf(view, pane);
    const LONG index = indexOf(list, e);
    if (index < 0)
        return;
    const LONG c = MarkerBar_CellWidth();
    const SIZE* font = YqGetUIFontSize(110);
    // The edit box starts one cell to the right of the entry's x and ends 8 pixels before the
    // pane's edge. Its height is the font height plus 3, or 17 when no font size is available.
    RECT edit{(LONG)e->reserved[0] + c, pane->paneRect.top + 1, pane->paneRect.right - 8, 0};
    edit.bottom = edit.top + (font ? font->cy : 14) + 3;
    char name[260];
    lstrcpynA(name, e->name, sizeof name);
    TrackView_EnableCaret(view);
    const HRESULT accepted = Frame_InplaceEdit(view->hwnd, MBCMD_RENAME, &edit, 110, name, sizeof name);
    // Cancelling or confirming an unchanged name creates no undo step.
    if (accepted == S_OK && strcmp(name, e->name) != 0) {
        LONG what = 0;
        const LONG code = actionCode(kRename, MarkerBar_BarOf(pane), e, &what);
        // The entry is saved under its old name, before refit may move the record.
        Action action(view, code, e, what);
        HRESULT hr = S_OK;
        _yqmarker* fitted = refit(view, list, index, strlen(name));
        if (!fitted) {
            // The new name is cut to the old record's room.
            name[strlen(e->name)] = '\0';
            fitted = e;
            hr = E_OUTOFMEMORY;
        }
        strcpy(fitted->name, name);
        action.changed();
        action.end();
        markersChanged(view);
        report(hr);
    }
    // Runs on every outcome, since the edit box has covered part of the pane.
    InvalidateRect(view->hwnd, &pane->paneRect, FALSE);
}

void editCommand(tTRACKVIEW* view, tTVPANE* pane, _yqmarker* e)
{
    HYQLIST list = listOf(view, pane);
    const LONG index = indexOf(list, e);
    if (index < 0)
        return;
    tCOMMANDPROPS record{};
    // The dialog's comment is the entry's name, while the entry's comment field holds the composed
    // type and parameter text. The two are crossed again when the result is written back.
    lstrcpynA(record.comment, e->name, sizeof record.comment);
    record.position = e->position;
    record.format = view->timeFormat;
    if (e->comment)
        CommandMarker_SplitText(record.type, sizeof record.type, record.parameter, sizeof record.parameter,
                                e->comment);
    char text[COMMANDMARKER_TEXT_MAX];
    HRESULT hr = runAndCompose(&record, text, sizeof text);
    // Nothing has been altered or allocated yet, so cancelling needs no cleanup.
    if (hr != S_OK) {
        report(hr);
        return;
    }
    const bool onRuler = MarkerBar_BarOf(pane) == MARKERBAR_COMMANDS;
    Action action(onRuler ? view : nullptr, 151, e, 6);
    // The new text's block and the record's room come first: a failure
    // leaves the entry as it was.
    LPSTR newText = nullptr;
    hr = newTextBlock(text, &newText);
    // Refit runs only once the new text exists. If it fails, the text block has no owner yet and
    // is freed below.
    _yqmarker* fitted = SUCCEEDED(hr) ? refit(view, list, index, strnlen(record.comment, MARKER_NAME_MAX)) : nullptr;
    if (!fitted) {
        if (newText)
            freeTextBlock(newText);
        action.end();
        report(E_OUTOFMEMORY);
        return;
    }
    const size_t nameLength = strnlen(record.comment, MARKER_NAME_MAX);
    memcpy(fitted->name, record.comment, nameLength);
    fitted->name[nameLength] = '\0';
    fitted->position = record.position;
    // The old text is released only now that its replacement is ready; the entry then owns the new
    // block.
    if (fitted->comment)
        freeTextBlock(fitted->comment);
    fitted->comment = newText;
    action.changed();
    action.end();
    markersChanged(view);
    TrackView_Invalidate(view, TVI_MARKERS | TVI_RULER);
    // The dialog may have changed the position, so the order is restored. The index found earlier
    // may no longer point at this entry afterwards.
    sortAndSnap(view, list);
}

void goToNumber(tTRACKVIEW* view, tTVPANE* pane, LONG number)
{
    _yqmarker* e = Marker_FindByNumber(view, MarkerBar_BarOf(pane), number);
    if (!e)
        return;
    // A region is selected as a range, while a plain marker only moves the cursor. A number
    // without an entry does nothing, not even scroll.
    if (e->flags & YQMARKER_REGION)
        TrackView_SelectRange(view, e->position, e->length);
    else
        TrackView_SetCursor(view, e->position, TVSEL_MOVESPLAY);
    TrackView_ScrollToCursor(view, 15);
}

}  // namespace

// ---- Entry points ---------------------------------------------------------------------------

BOOL Marker_LoopFollowsSelection(tTRACKVIEW* view)
{
    // Mode 2, also the default, ties the loop to the selection at all times. Mode 1 does so only
    // while the selection is not empty, and in other modes the loop region stands on its own.
    const LONG mode = Prefs_Long(MARKER_PREF_SLAVELOOP, 2);
    return mode == 2 || (mode == 1 && view->selLength != 0);
}

NANOTIME Marker_InsertionTime(tTRACKVIEW* view, const POINT* point)
{
    // A clicked point wins. Otherwise the play position is used during playback, unless
    // TVF_EDITCURSOR is set, and the selection anchor in the remaining cases.
    if (point)
        return TrackView_XToTime(view, point->x);
    if ((view->flags & TVF_PLAYMODE) && !(view->flags & TVF_EDITCURSOR))
        return view->playPosition;
    return view->selAnchor;
}

LRESULT Marker_Command(tTRACKVIEW* view, tTVPANE* pane, UINT command, const POINT* point, _yqmarker* e)
{
    if (!view || !pane)
        return 0;
    switch (command) {
    case MBCMD_LOOPPLAY: TrackView_ToggleLoop(view); return 0;
    case 40502:
    case 40503:
    case 40504:
    case 40505:
    case 41400:
    case MBCMD_HIDEKEYFRAMES:
    case MBCMD_MIXTONEWTRACK:
        // These commands are not handled here but passed on to the main frame.
        if (HWND frame = MainFrame_GetWindow())
            SendMessageA(frame, WM_COMMAND, command, 0);
        return 0;
    case MBCMD_INSERTMARKER:
    case MBCMD_INSERTCOMMAND:
    // The three insert commands share one path: the pane's bar, not the command, decides what kind
    // of entry is created.
    case MBCMD_INSERTKEYFRAME: insertEntry(view, pane, point); return 0;
    case MBCMD_INSERTREGION: insertRegion(view, pane); return 0;
    case MBCMD_GOTO:
    case MBCMD_GOTOSTART:
        if (e)
            TrackView_SetCursor(view, e->position, TVSEL_MOVESPLAY);
        return 0;
    case MBCMD_GOTOEND:
        // A region at 300 with length 50 puts the cursor at 350.
        if (e)
            TrackView_SetCursor(view, e->position + e->length, TVSEL_MOVESPLAY);
        return 0;
    case MBCMD_SELECTREGION:
        if (e && (e->flags & YQMARKER_REGION))
            TrackView_SelectRange(view, e->position, e->length);
        return 0;
    case MBCMD_SETPROJECT:
    case MBCMD_SETVIEW: setSelectionTo(view, command); return 0;
    case MBCMD_DELETE:
        if (e)
            deleteEntry(view, pane, e);
        return 0;
    case MBCMD_RENAME:
        if (e)
            renameEntry(view, pane, e);
        return 0;
    case MBCMD_EDITCOMMAND:
        if (e)
            editCommand(view, pane, e);
        return 0;
    default: break;
    }
    if (command >= 40510 && command <= 40526) {
        if (HWND frame = MainFrame_GetWindow())
            SendMessageA(frame, WM_COMMAND, command, 0);
    } else if (command >= MBCMD_GOTONUMBER1 && command <= MBCMD_GOTONUMBER10) {
        goToNumber(view, pane, (LONG)(command - 41309));
    }
    return 0;
}

HRESULT CommandMarker_Insert(tTRACKVIEW* view, tTVPANE* pane, NANOTIME position, LPCSTR comment)
{
    tCOMMANDPROPS record{};
    record.position = position;
    record.format = view->timeFormat;
    if (YqLoadString(App_GetLanguage(), kDefaultTypeString, record.type, sizeof record.type) <= 0)
        lstrcpyA(record.type, "URL");
    if (comment)
        lstrcpynA(record.comment, comment, sizeof record.comment);
    char text[COMMANDMARKER_TEXT_MAX];
    HRESULT hr = runAndCompose(&record, text, sizeof text);
    if (hr != S_OK)
        return hr;
    // The list is looked up after the dialog has closed, just before it is used.
    HYQLIST list = listOf(view, pane);
    if (!list)
        return E_POINTER;
    // The record is built on the stack with room for the longest name. Zero filling leaves the
    // header fields that are not set below at 0.
    char buffer[YQMARKER_HEADER + MARKER_NAME_MAX + 1] = {};
    _yqmarker* e = reinterpret_cast<_yqmarker*>(buffer);
    e->position = record.position;
    const size_t nameLength = strnlen(record.comment, MARKER_NAME_MAX);
    memcpy(e->name, record.comment, nameLength);
    e->name[nameLength] = '\0';
    hr = newTextBlock(text, &e->comment);
    if (FAILED(hr))
        return hr;
    // Only the used part is stored: header, name and terminating zero. On success the list's
    // record takes over the text block, so it is freed here only if the insert fails.
    hr = YqList_AllocAndInsertItem(list, buffer, (LONG)(YQMARKER_HEADER + nameLength + 1), -1, nullptr);
    if (SUCCEEDED(hr)) {
        sortAndSnap(view, list);
    } else {
        freeText(e);
    }
    return hr;
}

void Marker_MarkIn(tTRACKVIEW* view, tTVPANE*)
{
    const bool playing = (view->flags & TVF_PLAYMODE) != 0;
    if (Marker_LoopFollowsSelection(view)) {
        // While the loop follows the selection, mark-in works only during playback.
        if (!playing)
            return;
        // The selection's right end is kept and its left end moves to the play position. Anchor
        // 100, length 50 and play position 120 give a start of 120 and a length of 30. With a
        // negative length the anchor itself is the right end.
        const NANOTIME right = view->selLength > 0 ? view->selAnchor + view->selLength : view->selAnchor;
        const NANOTIME length = view->selLength != 0 ? right - view->playPosition : 0;
        TrackView_SetSelection(view, view->playPosition, length, 0x60);
        return;
    }
    const NANOTIME t = playing ? view->playPosition : view->selAnchor;
    // The loop's end stays put: a loop from 200 to 300 marked at 250 becomes 250 with length 50. A
    // loop of length 0 stays empty and just moves.
    const NANOTIME length = view->loopLength != 0 ? view->loopStart + view->loopLength - t : 0;
    TrackView_SetLoopRegion(view, t, length);
}

void Marker_MarkOut(tTRACKVIEW* view, tTVPANE*)
{
    const bool playing = (view->flags & TVF_PLAYMODE) != 0;
    if (Marker_LoopFollowsSelection(view)) {
        // The anchor stays and the selection is stretched to the play position. When stopped,
        // nothing changes.
        if (playing)
            TrackView_SetSelection(view, view->selAnchor, view->playPosition - view->selAnchor, 0x21);
        return;
    }
    const NANOTIME t = playing ? view->playPosition : view->selAnchor;
    // The start stays and the end moves to t: with a start of 200 and t at 260 the length becomes
    // 60.
    TrackView_SetLoopRegion(view, view->loopStart, t - view->loopStart);
}

BOOL Marker_OnMenuCommand(tTRACKVIEW* view, UINT command)
{
    switch (command) {
    case MBCMD_INSERTMARKER:
    case MBCMD_INSERTREGION:
        // No point is passed, so the entry lands at the play position or the selection anchor.
        // TRUE tells the caller that the command was handled.
        Marker_Command(view, MarkerBar_PaneOf(view, MARKERBAR_MARKERS), command, nullptr, nullptr);
        return TRUE;
    case MBCMD_INSERTCOMMAND:
        Marker_Command(view, MarkerBar_PaneOf(view, MARKERBAR_COMMANDS), command, nullptr, nullptr);
        return TRUE;
    case MBCMD_INSERTKEYFRAME:
        Marker_Command(view, MarkerBar_PaneOf(view, MARKERBAR_KEYFRAMES), command, nullptr, nullptr);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL Marker_OnKey(tTRACKVIEW* view, WPARAM key)
{
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0, alt = GetKeyState(VK_MENU) < 0;
    tTVPANE* markers = MarkerBar_PaneOf(view, MARKERBAR_MARKERS);
    // The keys work only while the markers bar's pane really is of the markers class; otherwise
    // each key is left to the caller.
    if (markers->paneClass != &MarkerBar_MarkersPaneClass)
        return FALSE;
    const bool plain = !ctrl && !shift && !alt;
    switch (key) {
    case '0': Marker_Command(view, markers, MBCMD_GOTONUMBER10, nullptr, nullptr); return TRUE;
    case 'M':
        if (!plain)
            return FALSE;
        Marker_Command(view, markers, MBCMD_INSERTMARKER, nullptr, nullptr);
        return TRUE;
    case 'R':
        if (!plain)
            return FALSE;
        Marker_Command(view, markers, MBCMD_INSERTREGION, nullptr, nullptr);
        return TRUE;
    case 'C':
        if (!plain)
            return FALSE;
        // MBCMD_INSERTMARKER is enough here, because the Command Ruler's pane makes insertEntry
        // open the command dialog. The K key does the same with the key frames pane.
        Marker_Command(view, MarkerBar_PaneOf(view, MARKERBAR_COMMANDS), MBCMD_INSERTMARKER, nullptr, nullptr);
        return TRUE;
    case 'K':
        if (!plain)
            return FALSE;
        Marker_Command(view, MarkerBar_PaneOf(view, MARKERBAR_KEYFRAMES), MBCMD_INSERTMARKER, nullptr, nullptr);
        return TRUE;
    case 'I':
    case VK_OEM_4:
        // Only Ctrl blocks the mark keys; Shift and Alt are let through, unlike with the insert
        // keys.
        if (ctrl)
            return FALSE;
        Marker_MarkIn(view, markers);
        return TRUE;
    case 'O':
    case VK_OEM_6:
        if (ctrl)
            return FALSE;
        Marker_MarkOut(view, markers);
        return TRUE;
    default: break;
    }
    if (key >= '1' && key <= '9') {
        // The digits map to consecutive commands, so '3' sends MBCMD_GOTONUMBER1 + 2. The '0' key
        // was handled above as number 10.
        Marker_Command(view, markers, (UINT)(MBCMD_GOTONUMBER1 + (key - '1')), nullptr, nullptr);
        return TRUE;
    }
    return FALSE;
}
