// timelinecommands.cpp - the Tracks window's command layer: the commands of
// its event pane (context-menu picks, keys and menu commands), the
// preparation of the event and track context menus, the event switches
// over the selection, event groups and takes.
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include "trackheaderinternal.h"
#include "talun/envelope.h"
#include "talun/fademenu.h"
#include "talun/fieldview.h"
#include "talun/mediapool.h"
#include "talun/trimmer.h"

using namespace timeline;

namespace {

// The sound editor item's texts for the editors the program knows.
constexpr UINT kIdsEditorFull = 20474, kIdsEditorLight = 20475;
// The texts of the items a time selection adds to the event menu.  They
// have numbers of their own: 20471 and 20472 are the Trimmer's texts.
constexpr UINT kIdsInsertEmptyEvent = 20483, kIdsZoomSelection = 20484;

// Action codes handed to Undo_BeginEventAction, one for each kind of edit the commands below open.
constexpr LONG kUndoCreateGroup = 80, kUndoRemoveFromGroup = 81, kUndoClearGroup = 82;
constexpr LONG kUndoActiveTake = 94, kUndoDeleteActiveTake = 95, kUndoEventSwitches = 98;
constexpr LONG kMenuContext = 125;

// The event switches: command, state bit.
struct Switch {
    UINT id;
    DWORD bit;
};
// This table drives both the dispatch and the edit: Timeline_OnCommand sends an id here through
// switchBit, and setEventSwitch changes the bit beside it. The check marks in
// Timeline_PrepareEventMenu are written out separately, so a new row gets no check mark from the
// table.
const Switch kSwitches[] = {
    {41103, YQES_MUTED},       {41105, YQES_HIDDEN}, {41106, YQES_LOCKED},    {41108, YQES_BACKWARDS},
    {41109, YQES_NOFRAMEWRAP}, {42876, YQES_LOOP},   {42890, YQES_NORMALIZE},
};

// Returns 0 for an id that is no switch, which Timeline_OnCommand uses as its test, so a row's bit
// must not be 0.
DWORD switchBit(UINT id)
{
    for (const Switch& s : kSwitches)
        if (s.id == id)
            return s.bit;
    return 0;
}

// An event in the hit wins. Otherwise the first selected event stands in, which lets a command
// that comes without an event under the pointer still find its target. The result can be null, and
// callers have to test it.
YQTRACKEVENT* hitEvent(tTRACKVIEW* v, const tTIMELINEHIT* hit)
{
    if (hit && hit->event)
        return hit->event;
    HYQLIST selected = Timeline_GetSelectedEvents(v);
    return ptrAt<YQTRACKEVENT>(selected, 0);
}

// The event of "&Effects...", "&Crop..." and "Delete E&ffects": the video
// event hit (or first selected), else the Video Ruler's event.
// The keyframe-view commands: the first one heads the submenu, each effect
// of the event's chain follows at the first id plus its cookie.
constexpr UINT kKeyframeViewFirst = 41857, kKeyframeViewLast = 42858;

// The submenu that holds an item of the id, and its position in the menu.
HMENU submenuHolding(HMENU menu, UINT id, int* position)
{
    // A popup item has no command id of its own, so the submenu is recognised by an item inside
    // it. GetMenuState returns -1 when the id is not there. The position is written only on
    // success, and the caller needs it to grey the popup as a whole.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        HMENU sub = GetSubMenu(menu, i);
        if (sub && GetMenuState(sub, id, MF_BYCOMMAND) != (UINT)-1) {
            *position = i;
            return sub;
        }
    }
    return nullptr;
}

// The keyframe-view submenu of a video event: its effects, the first item
// greyed and the effect whose keyframe lane shows checked; greyed as a
// whole without an event.
void prepareKeyframeViews(HMENU menu, YQTRACKEVENT* e)
{
    int position = -1;
    HMENU sub = submenuHolding(menu, kKeyframeViewFirst, &position);
    if (!sub)
        return;
    if (!e) {
        EnableMenuItem(menu, (UINT)position, MF_BYPOSITION | MF_GRAYED);
        return;
    }
    // The effects are appended behind the heading item. An item's id is 41857 plus the effect's
    // key, so key 3 becomes 41860, and showKeyframeView subtracts the same base to get 3 back.
    VideoFx_AppendEffectsToMenuFor(sub, e->Video.hEffects, kKeyframeViewFirst, kKeyframeViewLast);
    EnableMenuItem(sub, kKeyframeViewFirst, MF_BYCOMMAND | MF_GRAYED);
    if (const tENVELOPE* shown = EnvelopeSet_FindVisibleEffectEnvelope(&e->Envelopes))
        CheckMenuItem(sub, kKeyframeViewFirst + (UINT)shown->key, MF_BYCOMMAND | MF_CHECKED);
}

// Shows the keyframe lane of one effect of the event (the key the command
// carries) and hides the others.
void showKeyframeView(tTRACKVIEW* view, YQTRACKEVENT* e, UINT id)
{
    // Hiding comes first so that at most the requested lane ends up visible. If the event has no
    // envelope for the key, the effect lanes simply stay hidden.
    EnvelopeSet_HideEffectEnvelopes(&e->Envelopes);
    if (tENVELOPE* lane = EnvelopeSet_Find(&e->Envelopes, (LONG)(id - kKeyframeViewFirst)))
        lane->envFlags &= ~(DWORD)0x4;  // shown
    TrackView_Invalidate(view, TVI_ALL);
}

// An event that is not video is passed over in favour of the first event on the Video Ruler's
// track, so effects commands still have a target when an audio event is selected. Null when the
// project has no such track.
YQTRACKEVENT* videoEventTarget(tTRACKVIEW* v, YQTRACKEVENT* event)
{
    if (event && event->eMediaType == YQMT_VIDEO)
        return event;
    YQTRACK* ruler = Project_GetVideoRulerTrack(v->project);
    return ruler ? ptrAt<YQTRACKEVENT>(ruler->hEvents, 0) : nullptr;
}

// Copies the selection's pointers into a vector, skipping null entries, so a caller's loop does
// not walk the live selection list while it edits events.
std::vector<YQTRACKEVENT*> selectedEvents(tTRACKVIEW* v)
{
    std::vector<YQTRACKEVENT*> out;
    HYQLIST list = Timeline_GetSelectedEvents(v);
    for (LONG i = 0; i < count(list); ++i)
        if (YQTRACKEVENT* e = ptrAt<YQTRACKEVENT>(list, i))
            out.push_back(e);
    return out;
}

// The seven event switches over the whole selection: one action.
HRESULT setEventSwitch(tTRACKVIEW* v, UINT id)
{
    YQPROJECT* doc = v->project;
    const DWORD bit = switchBit(id);
    const std::vector<YQTRACKEVENT*> events = selectedEvents(v);
    // 1 means there was nothing to do. It is not a failure code, so Timeline_OnCommand shows no
    // message for it.
    if (events.empty() || !doc)
        return 1;
    bool all = true, any = false;
    for (YQTRACKEVENT* e : events) {
        all = all && (e->fdwState & bit);
        any = any || (e->fdwState & bit);
    }
    // A mixed selection is made uniform. With two of three events muted, all is false and the pick
    // mutes all three; a second pick then unmutes them. Lock goes the other way: one locked event
    // among three makes any true, so the pick unlocks them. The check marks in
    // Timeline_PrepareEventMenu follow the same split.
    const bool on = bit == YQES_LOCKED ? !any : !all;
    HRESULT hr = Undo_BeginEventAction(doc, kUndoEventSwitches);
    if (FAILED(hr))
        return hr;
    for (YQTRACKEVENT* e : events) {
        // The event is saved before its bits change, so that undo has the old state to go back to.
        Undo_SaveEvent(doc, e, 2);
        // Normalize carries a gain as well as a bit, so it goes through Event_SetGain instead of
        // Event_SetStateBits. The gain is worked out separately for each event, and switching off
        // returns it to 1.0.
        if (bit == YQES_NORMALIZE) {
            const bool normalized = (e->fdwState & YQES_NORMALIZE) != 0;
            Event_SetGain(e, !normalized, normalized ? 1.0 : Event_GetNormalizeGain(e));
        } else {
            Event_SetStateBits(e, on ? bit : 0, bit);
        }
        // Hiding and locking do not flag the track for a rebuild; the other switches do. An event
        // without a track has nothing to flag.
        if (bit != YQES_HIDDEN && bit != YQES_LOCKED && e->pTrack) {
            Track_FlagRebuild(e->pTrack);
        }
    }
    Undo_MarkEventActionChanged(doc);
    hr = Undo_EndEventAction(doc, FALSE, FALSE);
    TrackView_Invalidate(v, TVI_ALL);
    return hr;
}

// Groups the selected events that are not locked. Fewer than two of them make no group: the action
// then ends without being marked as changed, and the result is still a success, so no message
// appears.
HRESULT makeGroup(tTRACKVIEW* v)
{
    YQPROJECT* doc = v->project;
    HRESULT hr = Undo_BeginEventAction(doc, kUndoCreateGroup);
    if (FAILED(hr))
        return hr;
    Undo_SaveGroupList(doc);
    HYQLIST list = nullptr;
    // A temporary list of event pointers for Project_CreateGroup. It is owned here and destroyed
    // below whether or not a group was made.
    hr = YqList_CreateExZ(&list, sizeof(void*), 16, 16, 0, nullptr, nullptr, nullptr);
    LONG n = 0;
    if (SUCCEEDED(hr)) {
        for (YQTRACKEVENT* e : selectedEvents(v)) {
            // Locked events are left out and not counted. Three selected events with one locked
            // give n = 2 and a group; two with one locked give n = 1 and none.
            if (e->fdwState & YQES_LOCKED)
                continue;
            if (!e->pGroup)
                Undo_SaveEvent(doc, e, 2);
            YqList_InsertList(list, -1, &e, 1);
            ++n;
        }
        YQEVENTGROUP* group = nullptr;
        if (n > 1)
            hr = Project_CreateGroup(&group, doc, list);
        YqList_Destroy(list);
    }
    if (n > 1 && SUCCEEDED(hr))
        Undo_MarkEventActionChanged(doc);
    Undo_EndEventAction(doc, FALSE, FALSE);
    projectChanged(v, YQPR_GROUPS);
    return hr;
}

// Takes one event out of its group, or dissolves the group when wholeGroup is set. Returns 1,
// which is no failure, for an event that has no group.
HRESULT leaveGroup(tTRACKVIEW* v, YQTRACKEVENT* e, bool wholeGroup)
{
    YQPROJECT* doc = v->project;
    if (!e || !e->pGroup)
        return 1;
    HRESULT hr = Undo_BeginEventAction(doc, wholeGroup ? kUndoClearGroup : kUndoRemoveFromGroup);
    if (FAILED(hr))
        return hr;
    Undo_SaveGroupList(doc);
    if (wholeGroup) {
        // The group pointer is read before the deselection and the deletion, while the event still
        // refers to its group.
        YQEVENTGROUP* g = e->pGroup;
        Timeline_DeselectEvents(v, e, TRUE);
        hr = Project_DeleteGroupByPtr(doc, g, TRUE);
    } else {
        hr = Group_RemoveEvent(doc, e, TRUE, TRUE);
        Timeline_DeselectEvents(v, e, FALSE);
    }
    // Only S_OK counts as a change. Another success code leads to the same dropped action as a
    // failure.
    const bool changed = hr == S_OK;
    if (changed)
        Undo_MarkEventActionChanged(doc);
    // Only the group list is saved, no event: the action is kept by force,
    // and dropped when nothing changed.
    Undo_EndEventAction(doc, !changed, changed);
    projectChanged(v, YQPR_GROUPS);
    TrackView_Invalidate(v, TVI_ALL);
    return hr;
}

// Valid indexes run from -1 to the take count less one; with three takes, 2 is accepted and 3
// returns 1. The command ids carry the index: 20102 and 1002 both mean take 2, the first with undo
// and the second without.
HRESULT activateTake(tTRACKVIEW* v, YQTRACKEVENT* e, LONG index, bool undo)
{
    YQPROJECT* doc = v->project;
    if (!e || index < -1 || index >= Event_GetTakeCount(e))
        return 1;
    // This path neither opens an undo action nor repaints the view; both are left to the caller.
    if (!undo)
        return Event_SelectTake(doc, e, index);
    HRESULT hr = Undo_BeginEventAction(doc, kUndoActiveTake);
    if (FAILED(hr))
        return hr;
    Undo_SaveEvent(doc, e, 2);
    hr = Event_SelectTake(doc, e, index);
    if (SUCCEEDED(hr))
        Undo_MarkEventActionChanged(doc);
    Undo_EndEventAction(doc, FALSE, FALSE);
    TrackView_Invalidate(v, TVI_ALL);
    return hr;
}

// "Open in Sound Editor": the active take's media in the external editor,
// with the take's part of the audio stream as the region in sample frames
// (the whole file without the stream's format).
HRESULT openInSoundEditor(YQTRACKEVENT* e)
{
    YQREGION* take = e ? e->pActiveTake : nullptr;
    YQMEDIA* media = take ? take->pMedia : nullptr;
    if (!media || !media->szFilePath[0])
        return 1;
    YQMEDIASTREAM* audio = Media_FindStream(media, 2);
    const WAVEFORMATEX* format = audio ? audio->Audio.Format.pwfx : nullptr;
    // Start 0 and length -1 ask for the whole file, and they stay that way when the stream has no
    // usable sample rate.
    LONGLONG start = 0, length = -1;
    if (format && format->nSamplesPerSec) {
        // Stream times are in units of 100 ns, hence the factor 1e-7. At 48000 Hz and event rate
        // 1, a start of 20000000 is two seconds, or frame 96000; at event rate 2 it becomes frame
        // 192000. An event rate of zero or less counts as 1.
        const double rate = (double)format->nSamplesPerSec * (e->dRate > 0 ? e->dRate : 1.0);
        start = llround(rate * (double)take->ntStrmStart * 1e-7);
        length = llround(rate * (double)take->ntStrmLength * 1e-7);
    }
    // A refusal has shown its own message.
    const HRESULT hr = SoundEditor_OpenFile(media->szFilePath, start, length, 0);
    // A failure is turned into 1 so that Timeline_OnCommand does not show a second message on top
    // of the editor's own.
    return FAILED(hr) ? 1 : hr;
}

// The window the event's dialogs are owned by: the frame, else the view.
HWND dialogOwner(tTRACKVIEW* v)
{
    HWND frame = MainFrame_GetWindow();
    return frame ? frame : v->hwnd;
}

// "&Properties...": the Event Properties dialog on the event; the view
// shows what it applied.
HRESULT openEventProperties(tTRACKVIEW* v, YQTRACKEVENT* e)
{
    if (!e)
        return 1;
    const HRESULT hr = EventProps_Open(dialogOwner(v), e);
    // Only S_OK repaints; other results leave the view as it is.
    if (hr == S_OK)
        TrackView_Invalidate(v, TVI_ALL);
    return hr;
}

// "&Take Properties...": the fields of the active take's stream in the
// record inspector; nothing while Shift is held.
HRESULT editTakeStream(tTRACKVIEW* v, YQTRACKEVENT* e)
{
    if (GetKeyState(VK_SHIFT) < 0)
        return 1;
    YQREGION* take = e ? e->pActiveTake : nullptr;
    // The stream is looked up by the event's own media type, so a video event edits the video
    // stream of its take and an audio event the audio stream.
    YQMEDIASTREAM* stream = take ? Take_GetStream(take, e->eMediaType) : nullptr;
    if (!stream)
        return 1;
    if (FieldView_EditMediaStream(dialogOwner(v), stream) == IDOK)
        TrackView_Invalidate(v, TVI_ALL);
    return S_OK;
}

// Deletes the active take as one undo action. The first remaining take becomes active: with takes
// A, B and C and B active, A and C remain and A is chosen. Returns 1 when no take is active.
HRESULT deleteActiveTake(tTRACKVIEW* v, YQTRACKEVENT* e)
{
    YQPROJECT* doc = v->project;
    const LONG active = e ? Event_GetActiveTakeIndex(e) : -1;
    YQREGION* take = active >= 0 ? Event_GetTake(e, active) : nullptr;
    if (!take)
        return 1;
    HRESULT hr = Undo_BeginEventAction(doc, kUndoDeleteActiveTake);
    if (FAILED(hr))
        return hr;
    Undo_SaveEvent(doc, e, 2);
    hr = Event_DeleteTake(doc, e, take);
    if (SUCCEEDED(hr) && Event_GetTakeCount(e) > 0)
        Event_SelectTake(doc, e, 0);
    if (SUCCEEDED(hr))
        Undo_MarkEventActionChanged(doc);
    Undo_EndEventAction(doc, FALSE, FALSE);
    TrackView_Invalidate(v, TVI_ALL);
    return hr;
}

// The fade edge under the menu's point: 1 fade-in, 3 fade-out, 0 body.
DWORD fadeEdgeAt(tTRACKVIEW* v, YQTRACKEVENT* e)
{
    // The menu's point is kept in screen coordinates, while dataRect belongs to the window, so it
    // is converted before the two are compared.
    POINT pt = v->menuPoint;
    if (v->hwnd)
        ScreenToClient(v->hwnd, &pt);
    // Maps the pixel to a time and rounds to the nearest unit. With a viewSpan of 100000000 across
    // 1000 pixels, pixel 250 lies 25000000 after leftTime. A width of zero or less is replaced by
    // 1 to avoid a division by zero.
    const NANOTIME t = v->leftTime + (NANOTIME)floor((double)(pt.x - v->dataRect.left) * v->viewSpan /
                                                         (v->dataWidth > 0 ? v->dataWidth : 1) + 0.5);
    const NANOTIME rel = t - e->ntStart;
    // The fade-in is tested first and wins where the two fades overlap. For an event 50000000 long
    // with a fade-out of 10000000, an offset of 42000000 gives 3 and one of 30000000 gives 0, if
    // the fade-in ends earlier. A point outside the event also gives 0.
    if (rel >= 0 && rel <= e->Fade.ntIn)
        return 1;
    if (rel >= e->ntLength - e->Fade.ntOut && rel <= e->ntLength)
        return 3;
    return 0;
}

// The sound editor item names the installed editor when it is one the
// program knows; another keeps the item's own text.
void nameSoundEditorItem(HMENU menu)
{
    char editor[MAX_PATH] = "";
    Prefs_Read(TRIMMER_PREF_EDITOR, editor, sizeof editor);
    // Forces an end to the string, so reading the path stays inside the buffer whatever the
    // preference held.
    editor[sizeof editor - 1] = 0;
    const int kind = SoundEditor_KindOfPath(editor);
    if (!kind)
        return;
    char text[128] = "";
    // If the string cannot be loaded, the item keeps the text it has in the menu.
    if (YqLoadString(App_GetLanguage(), kind == 1 ? kIdsEditorFull : kIdsEditorLight, text, sizeof text) > 0)
        ModifyMenuA(menu, 42872, MF_BYCOMMAND | MF_STRING, 42872, text);
}

// Appends an item with its text from the program's string table, its tab
// turned into the right-align mark; the fallback where the table lacks it.
void appendText(HMENU menu, UINT command, UINT id, const char* fallback)
{
    char text[128] = "";
    // lstrcpynA cuts an overlong fallback and still terminates it. A fallback may already contain
    // the alignment mark, which the loop below leaves alone.
    if (YqLoadString(App_GetLanguage(), id, text, sizeof text) <= 0)
        lstrcpynA(text, fallback, sizeof text);
    for (char* c = text; *c; ++c)
        if (*c == '\t')
            *c = '\b';
    AppendMenuA(menu, MF_STRING, command, text);
}

}  // namespace

// The gate Timeline_OnCommand applies while recording: an id outside this list and these two
// ranges is refused. The ranges are ones it forwards to the track headers, so an id added here
// also needs a handler there.
BOOL Timeline_AllowedWhileRecording(UINT id)
{
    static const UINT kAllowed[] = {2, 40101, 40210, 40404, 40591, 41153, 41154, 41424, 41650, 41651, 42923};
    for (UINT a : kAllowed)
        if (a == id)
            return TRUE;
    return (id >= 41675 && id <= 41706) || (id >= 41750 && id <= 41775);
}

// Gathers the bits set on at least one selected event and those set on all of them. States 0xA and
// 0x2 give 0xA for the first and 0x2 for the second. Either pointer may be null.
BOOL Timeline_GetSelectedEventFlags(tTRACKVIEW* view, DWORD* orFlags, DWORD* andFlags)
{
    const std::vector<YQTRACKEVENT*> events = selectedEvents(view);
    // An empty selection must start at 0: the all-ones seed would otherwise come back unchanged
    // and report every switch as set.
    DWORD o = 0, a = events.empty() ? 0 : 0xFFFFFFFFu;
    for (YQTRACKEVENT* e : events) {
        o |= e->fdwState;
        a &= e->fdwState;
    }
    if (orFlags)
        *orFlags = o;
    if (andFlags)
        *andFlags = a;
    return events.empty() ? FALSE : TRUE;
}

// The kind is the position of the submenu in the context menu resource. The returned popup belongs
// to *root, so the caller destroys the root and not the popup. On failure *root is null and
// nothing is left to free.
HMENU Timeline_LoadContextMenu(int kind, HMENU* root)
{
    *root = YqLoadMenu(App_GetLanguage(), MAKEINTRESOURCEA(kMenuContext));
    if (!*root)
        return nullptr;
    HMENU popup = GetSubMenu(*root, kind);
    if (!popup) {
        DestroyMenu(*root);
        *root = nullptr;
    }
    return popup;
}

// Expects a freshly loaded menu, because it may append items; preparing the same menu twice would
// add them twice. With a null hit, the items for a single event are greyed even if events are
// selected.
void Timeline_PrepareEventMenu(tTRACKVIEW* view, const tTIMELINEHIT* hit, HMENU menu, DWORD* flags, int kind)
{
    const bool recording = isRecording(view);
    // Lookup by command id reaches into submenus and does nothing for an id the menu lacks, so one
    // routine can prepare the different menu kinds.
    auto grey = [&](UINT id, bool g) { EnableMenuItem(menu, id, MF_BYCOMMAND | (g ? MF_GRAYED : MF_ENABLED)); };
    auto check = [&](UINT id, bool c) { CheckMenuItem(menu, id, MF_BYCOMMAND | (c ? MF_CHECKED : MF_UNCHECKED)); };
    if (recording) {
        grey(41152, true);
        grey(41158, true);
    }
    DWORD orFlags = 0, andFlags = 0;
    // While recording the selection counts as empty, which greys the event items below.
    const BOOL any = !recording && Timeline_GetSelectedEventFlags(view, &orFlags, &andFlags);
    grey(42868, !(any && Timeline_CountSelectedEvents(view) > 1));
    if (any) {
        // These marks show what a pick will do in setEventSwitch: they need the bit on all
        // selected events, except lock, which is marked as soon as one event has it. The literal
        // bits must agree with those kSwitches gives for the same ids.
        check(42876, (andFlags & 0x100) != 0);
        check(41103, (andFlags & 0x2) != 0);
        check(41108, (andFlags & 0x20) != 0);
        check(42890, (andFlags & 0x200) != 0);
        check(41106, (orFlags & 0x8) != 0);
        // The caller gets the bits common to the selection, plus lock if one event has it: states
        // 0xA and 0x2 give 0xA.
        if (flags)
            *flags = andFlags | (orFlags & 0x8);
    } else {
        for (UINT id : {42876u, 41103u, 41108u, 42890u, 41106u})
            grey(id, true);
        if (flags)
            *flags = 0;
    }
    grey(40203, !Timeline_CanCutCopy(view));
    grey(40204, !Timeline_CanCutCopy(view));
    grey(40207, !Timeline_CanCutCopy(view));
    grey(40205, !Timeline_CanPaste(view));
    if (kind == 8 && hit && hit->track)
        TrackHeader_CheckAudioEnvelopeMenu(view, hit->track, menu, FALSE);
    if (Timeline_HasTimeSelection(view)) {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        appendText(menu, 41425, kIdsInsertEmptyEvent, "&Insert Empty Event");
        appendText(menu, 40404, kIdsZoomSelection, "&Zoom Selection\bCtrl+Up");
    }
    YQTRACKEVENT* e = hit ? hitEvent(view, hit) : nullptr;
    if (any && e) {
        grey(42869, !e->pGroup);
        grey(42870, !e->pGroup);
        const bool takes = Event_GetTakeCount(e) > 0;
        grey(41121, !takes);
        grey(41122, !takes);
        grey(42875, !takes);
        const bool active = Event_GetActiveTakeIndex(e) >= 0;
        grey(41100, !active);
        grey(41120, !active);
        // "Show in Trimmer" needs the active take's media, not reported missing.
        const YQMEDIA* media = e->pActiveTake ? e->pActiveTake->pMedia : nullptr;
        grey(42871, !media || (media->fdwMedia & YQMF_REPORTED));
        if (active && e->eMediaType == YQMT_AUDIO)
            nameSoundEditorItem(menu);
        // Kind 3 is the menu of a video event. The branch without an event prepares the submenu
        // too, so that it is greyed there.
        if (kind == 3)
            prepareKeyframeViews(menu, e);
    } else {
        for (UINT id : {41119u, 41100u, 42889u, 41122u, 41121u, 42871u})
            grey(id, true);
        if (kind == 3)
            prepareKeyframeViews(menu, nullptr);
    }
}

// Returns 1 when the command was taken, even if it failed and a message was shown, and 0 when it
// was refused or not recognised. The track comes only from the hit, but the event can also come
// from the selection.
LRESULT Timeline_OnCommand(tTRACKVIEW* view, const tTIMELINEHIT* hit, UINT id)
{
    if (!view || !view->project)
        return 0;
    // The toolbar is refreshed even for a refused command.
    if (isRecording(view) && !Timeline_AllowedWhileRecording(id)) {
        addRefresh(YQPR_TOOLBAR);
        return 0;
    }
    YQTRACK* track = hit ? hit->track : nullptr;
    YQTRACKEVENT* event = hitEvent(view, hit);
    HRESULT hr = S_OK;
    switch (id) {
    case 40101:
    case 40591:
        if (HWND frame = MainFrame_GetWindow())
            SendMessageA(frame, WM_COMMAND, id, 0);
        break;
    case 40203:
    case 40204:
    case 40205:
    case 40207: {
        // The event clipboard commands go to the view's own clipboard messages.
        static const UINT kMessages[] = {WM_CUT, WM_COPY, WM_PASTE, 0, WM_CLEAR};
        // The index is the id less 40203, so 40205 gives 2, WM_PASTE. The 0 fills the place of
        // 40206, which has no case here and so is not sent.
        if (view->hwnd)
            SendMessageA(view->hwnd, kMessages[id - 40203], 0, 0);
        break;
    }
    case 40210: hr = TrackHeader_InsertAudioTrack(view, track); break;
    case 40404: TrackView_CenterSelection(view); break;
    case 41424:
        if (Timeline_GetFocusTrack(view) >= 0)
            TrackView_EnsureTrackVisible(view, Timeline_GetFocusTrack(view), FALSE);
        break;
    case 41425:
    case 41650:
    case 41651:
        // 41425 acts without a track and then passes state 0 and a null track; the other two need
        // the track that was hit.
        if (track || id == 41425)
            TrackHeader_OnCommand(view, view->panes[TVPANE_HEADERS], id, track ? track->fdwState : 0, track);
        break;
    case 41152:
        if (track)
            hr = deleteTracks(view, view->project, track);
        break;
    case 41158:
        if (track)
            hr = duplicateTracks(view, view->project, track);
        break;
    case 41153:
    case 41154:
        if (track) {
            // The hit track's mute or solo the other way.
            const DWORD value = id == 41153 ? YQTS_MUTE : YQTS_SOLO;
            // Mute and solo are passed under their joint mask. A track with just the requested bit
            // gets 0; otherwise the requested bit is passed alone, so muting a soloed track asks
            // for mute without solo.
            const LONG edits = setTrackState(view, view->project, track,
                                             (track->fdwState & YQTS_MUTESOLO) == value ? 0 : value, YQTS_MUTESOLO);
            // A result that is not a failure is reduced to S_OK.
            hr = FAILED(edits) ? edits : S_OK;
        }
        break;
    case 42923: TrackView_Invalidate(view, TVI_ALL); break;
    case 42881:
        if (YQTRACKEVENT* target = videoEventTarget(view, event))
            VideoFx_OpenChainWindowFor(1, target, 0);
        break;
    case 42882:
        if (YQTRACKEVENT* target = videoEventTarget(view, event))
            VideoMotion_OpenWindowFor(1, target);
        break;
    case 42929:
        if (YQTRACKEVENT* target = videoEventTarget(view, event)) {
            hr = VideoFx_DeleteEventEffects(target);
            TrackView_Invalidate(view, TVI_ALL);
        }
        break;
    case 42871:
        // "Show in Trimmer": the event's media there, the event's range selected.
        if (event && event->pActiveTake && event->pActiveTake->pMedia) {
            // The Trimmer is opened before the media is shown in it, and its view is asked for
            // only after that succeeded. The focus moves there only if the view has a window.
            Trimmer_Open(0, FALSE);
            if (Trimmer_ShowEventMedia(nullptr, event) == S_OK)
                if (tTRACKVIEW* trimmerView = Trimmer_GetTrackView())
                    if (trimmerView->hwnd)
                        SetFocus(trimmerView->hwnd);
        }
        break;
    case 42875: hr = deleteActiveTake(view, event); break;
    case 42872: hr = openInSoundEditor(event); break;
    case 41100: hr = editTakeStream(view, event); break;
    case 42889: hr = openEventProperties(view, event); break;
    case 41121: hr = Timeline_DeleteTakes(view, event); break;
    case 41122: hr = Timeline_ChooseActiveTake(view, event); break;
    case 42865:
    case 42868:
        if (Timeline_CountSelectedEvents(view) > 0)
            hr = makeGroup(view);
        break;
    case 42866:
    case 42869: hr = leaveGroup(view, event, false); break;
    case 42867:
    case 42870: hr = leaveGroup(view, event, true); break;
    default:
        // The ranges are tested in order, and ids with a case above do not get here: 41158 lies
        // inside 41155 to 41159 but is handled as a track duplication.
        if (switchBit(id)) {
            hr = setEventSwitch(view, id);
        } else if (id >= 20100 && id <= 20110) {
            hr = activateTake(view, event, (LONG)id - 20100, true);
        } else if (id >= 1000 && id <= 1100) {
            hr = activateTake(view, event, (LONG)id - 1000, false);
        } else if (id > kKeyframeViewFirst && id <= kKeyframeViewLast && event) {
            showKeyframeView(view, event, id);
        } else if (id >= 41250 && id <= 41264 && event) {
            // The same command can apply to either fade, so the edge is worked out from the point
            // where the menu was opened.
            EventFade_ApplyTypeCommand(event, id, fadeEdgeAt(view, event));
            TrackView_Invalidate(view, TVI_ALL);
        } else if (((id >= 41413 && id <= 41417) || id == 41851) && event) {
            static const DWORD kVideoBits[6] = {0x1, 0x2, 0x4, 0x10, 0x20, 0x40};
            const int kind = id == 41851 ? 5 : (int)(id - 41413);
            // The kind indexes the table: 41416 gives 3 and bit 0x10, and 41851 gives 5 and bit
            // 0x40. The bits skip 0x8, so they cannot be had by shifting. The switch is set to the
            // opposite of its present state.
            hr = Event_SetVideoSwitch(view->project, event, kind, !(event->Video.fdwVideo & kVideoBits[kind]));
        } else if (((id >= 41675 && id <= 41706) || (id >= 41750 && id <= 41775)) && track) {
            TrackHeader_OnCommand(view, view->panes[TVPANE_HEADERS], id, track->fdwState, track);
        } else if (track && ((id >= 6512 && id <= 8283) || (id >= 41155 && id <= 41159) || (id >= 41418 && id <= 41423) ||
                             id == 41850 || id == 41800 || id == 41801)) {
            TrackHeader_OnCommand(view, view->panes[TVPANE_HEADERS], id, track->fdwState, track);
        } else {
            // Also reached by a known id whose track or event is absent, since the tests above
            // include it.
            addRefresh(YQPR_TOOLBAR);
            return 0;
        }
        break;
    }
    addRefresh(YQPR_TOOLBAR);
    // The value 1 that the helpers return for nothing to do is not a failure and passes silently.
    if (FAILED(hr))
        showFailure(hr, 8);
    return 1;
}

// Takes screen coordinates. The view's menuFlags must be set beforehand, because they decide
// between the mouse and the keyboard; menuPoint must be set too, because a fade command reads it.
void Timeline_ShowEventMenu(tTRACKVIEW* view, int screenX, int screenY)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s)
        return;
    POINT pt{screenX, screenY};
    if (view->hwnd)
        ScreenToClient(view->hwnd, &pt);
    tTIMELINEHIT hit{-1, nullptr, -1, nullptr};
    const int kind = Timeline_ContextMenuKind(view, pt, &hit);
    HMENU root = nullptr;
    HMENU menu = Timeline_LoadContextMenu(kind, &root);
    if (!menu)
        return;
    DWORD flags = 0;
    Timeline_PrepareEventMenu(view, &hit, menu, &flags, kind);
    // TPM_RETURNCMD hands the chosen id back instead of sending WM_COMMAND, so the command can run
    // with the hit found above. Dismissing the menu gives 0.
    const UINT id = (UINT)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screenX, screenY, 0,
                                         view->hwnd ? view->hwnd : MainFrame_GetWindow(), nullptr);
    // Destroying the root frees the popup with it, and this happens before the command runs, which
    // needs just the id and the hit.
    DestroyMenu(root);
    if (id)
        Timeline_OnCommand(view, &hit, id);
    TrackPaint_FreeGdiCache(view);
}

// Picks the submenu position for Timeline_LoadContextMenu and fills the hit the command will act
// on. From the mouse, 3 is a video event, 0 another event, 4 a video track, 8 another track, 9 the
// same with a time selection, and 2 empty space.
int Timeline_ContextMenuKind(tTRACKVIEW* view, POINT client, tTIMELINEHIT* hit)
{
    tTIMELINESTATE* s = Timeline_State(view);
    *hit = tTIMELINEHIT{-1, nullptr, -1, nullptr};
    if (!s)
        return 2;
    if (view->menuFlags & 1) {
        // From the mouse: what lies under it.
        Timeline_DataPaneHitTest(view, &view->dataPane, client.x, client.y);
        *hit = s->hit;
        // The event is tested before the track, so a point on an event gets the event's menu.
        if (hit->event)
            return hit->event->eMediaType == YQMT_VIDEO ? 3 : 0;
        if (hit->track) {
            if (hit->track->eMediaType == YQMT_VIDEO)
                return 4;
            return Timeline_HasTimeSelection(view) ? 9 : 8;
        }
        return 2;
    }
    // From the keyboard: the selected events, else the focused track.
    const LONG tracks = trackCount(view);
    if (tracks == 0)
        return 2;
    LONG focus = Timeline_GetFocusTrack(view);
    // A missing or outdated focus falls back to the first track, which exists because an empty
    // project has already returned.
    if (focus < 0 || focus >= tracks)
        focus = 0;
    *hit = tTIMELINEHIT{focus, trackAt(view, focus), -1, nullptr};
    if (Timeline_CountSelectedEvents(view) > 0) {
        YQTRACKEVENT* e = ptrAt<YQTRACKEVENT>(s->selected, 0);
        if (e && e->pTrack) {
            const LONG t = Project_GetTrackIndex(view->project, e->pTrack);
            // If the event's track is not found in the project, the hit stays on the focused track
            // with no event.
            if (t >= 0) {
                hit->ixTrack = t;
                hit->track = e->pTrack;
                // The event's index is its position in the track's own list, not in the selection,
                // so it has to be searched for.
                for (LONG i = 0; i < count(e->pTrack->hEvents); ++i)
                    if (ptrAt<YQTRACKEVENT>(e->pTrack->hEvents, i) == e) {
                        hit->ixEvent = i;
                        hit->event = e;
                    }
            }
        }
        return 0;
    }
    return 8;
}
