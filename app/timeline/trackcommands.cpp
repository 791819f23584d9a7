// trackcommands.cpp - the commands of the track headers: the header
// buttons, the track context menus and their preparation, the channel and
// slider-target menus, renaming, mute, solo, hidden and locked over the
// selected tracks, inserting, deleting, duplicating and moving tracks, the
// output bus, the colour and the track heights.
#include <stdio.h>
#include <string.h>
#include "trackheaderinternal.h"

using namespace timeline;

namespace {

// TrackHeader_OnCommand tests this list itself, since TrackHeader_InitTrackMenu greys 41152 and
// 41158 for audio tracks alone and a header button such as 199 reaches the handler without a menu.
constexpr UINT kIdsRecordingBlocked[] = {36, 199, 40203, 40204, 40205, 40207, 41152, 41158, 41425};

bool recordingBlocks(UINT id)
{
    for (UINT blocked : kIdsRecordingBlocked)
        if (blocked == id)
            return true;
    return false;
}

// MF_BYCOMMAND makes Windows look through the submenus too, so callers can pass the top menu for
// an item lying deeper. An id that is absent changes nothing.
void checkItem(HMENU menu, UINT id, bool on) { CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); }
void greyItem(HMENU menu, UINT id, bool grey) { EnableMenuItem(menu, id, MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED)); }

// Finds the popup (at any depth) holding an item.
HMENU menuHolding(HMENU menu, UINT id)
{
    // An invalid menu handle gives -1 here, so the loop does not run and the result is null.
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        // GetMenuItemID answers -1 for an item that opens a submenu, so such an item fails this
        // comparison and is searched through GetSubMenu below.
        if (GetMenuItemID(menu, i) == id)
            return menu;
        if (HMENU sub = GetSubMenu(menu, i))
            if (HMENU found = menuHolding(sub, id))
                return found;
    }
    return nullptr;
}

HRESULT toggleEnvelope(tTRACKVIEW* v, YQTRACK* t, LONG kind)
{
    HRESULT hr = TrackEnvelope_Toggle(v->project, t, kind);
    MixLayout mix;
    // With mix keys 3 and 4 the pan consists of kinds 1 and 2, and both have to follow the one
    // menu item. TrackHeader_CheckAudioEnvelopeMenu ticks 41651 by the same rule, so change the
    // two together.
    if (SUCCEEDED(hr) && kind == 1 && mixLayout(&mix) && (mix.key == 3 || mix.key == 4))
        hr = TrackEnvelope_Toggle(v->project, t, 2);
    TrackView_Invalidate(v, 0);
    TrackView_Invalidate(v, TVI_ALL);
    return hr;
}

// The mute-solo field's value that turns mute or solo (as the state word
// shows it) the other way.
DWORD toggled(DWORD state, DWORD value) { return (state & YQTS_MUTESOLO) == value ? 0 : value; }

void setMinimised(YQTRACK* t, bool on) { Track_MarkStateBits(t, on ? YQTS_MINIMISED : 0, YQTS_MINIMISED); }

void heightsChanged(tTRACKVIEW* v)
{
    headersChanged(v);
    projectChanged(v, YQPR_TRACKNAME);
    // Posted rather than sent, so the frame's answer to 41424 runs after the current command has
    // returned and the new heights are all in place.
    if (v->hwnd)
        PostMessageA(v->hwnd, WM_COMMAND, 41424, 0);
}

}  // namespace

namespace timeline {

// A negative index appends the track at the end. On success *out receives the new track, so out
// must not be null; on failure it is left untouched.
HRESULT addAudioTrack(tTRACKVIEW* v, LONG index, YQTRACK** out)
{
    YQPROJECT* doc = v ? v->project : nullptr;
    if (!doc)
        return E_POINTER;
    YQTRACK* added = nullptr;
    HRESULT hr = Project_AddTrack(&added, doc, YQMT_AUDIO, index < 0 ? trackCount(v) : index, nullptr);
    if (FAILED(hr))
        return hr;
    // The track has to exist before it can be saved into the action, which is why the undo action
    // opens after Project_AddTrack.
    TrackAction action(doc, THU_ADDTRACK);
    if (action.ok()) {
        action.save(added, 9);
        action.mark();
    }
    action.end();
    headersChanged(v);
    Timeline_UpdateExtent(v);
    *out = added;
    return S_OK;
}

}  // namespace timeline

HRESULT TrackHeader_InsertAudioTrack(tTRACKVIEW* view, YQTRACK* at)
{
    YQTRACK* added = nullptr;
    // A null track becomes index -1, which addAudioTrack turns into the end of the list. A null
    // view also gives -1 and then comes back as E_POINTER.
    const HRESULT hr = addAudioTrack(view, at && view ? Project_GetTrackIndex(view->project, at) : -1, &added);
    if (SUCCEEDED(hr))
        TrackHeader_SelectOnlyTrack(view, added);
    return hr;
}

// Puts the target tracks on one bus as a single undo action. Valid buses run from 0 to YQ_BUSES -
// 1. S_FALSE tells that no target needed a change.
HRESULT TrackHeader_SetOutputBus(tTRACKVIEW* view, YQTRACK* track, LONG bus)
{
    YQPROJECT* doc = view ? view->project : nullptr;
    if (!doc || bus < 0 || bus >= YQ_BUSES)
        return E_INVALIDARG;
    TrackAction action(doc, THU_BUS);
    if (!action.ok())
        return action.hr;
    for (YQTRACK* t : commandTargets(view, track)) {
        // Video tracks have no output bus, and a track already on this bus is passed over, so the
        // action is marked only if some track really moves.
        if (!isAudio(t) || t->Audio.ixOut == bus)
            continue;
        action.save(t, 13);
        // The bus is refreshed twice on purpose: here ixOut still names the bus the track leaves,
        // and after the write it names the one it joins. With one call less, one of the two buses
        // would miss the change.
        refreshTrackBus(t);
        // The project lock covers just the write of the field; both refreshes run outside it.
        Project_Lock(doc, TRUE);
        t->Audio.ixOut = bus;
        Project_Unlock(doc, TRUE);
        refreshTrackBus(t);
        action.mark();
    }
    // Read before end(), so the result does not depend on what closing the action does to its
    // fields.
    const bool changed = action.changed;
    action.end();
    invalidateHeaders(view);
    return changed ? S_OK : S_FALSE;
}

HRESULT TrackHeader_SetTrackColor(tTRACKVIEW* view, YQTRACK* track, LONG color)
{
    YQPROJECT* doc = view ? view->project : nullptr;
    if (!doc)
        return E_POINTER;
    TrackAction action(doc, THU_COLOR);
    if (!action.ok())
        return action.hr;
    // Unlike the bus command, this one does not skip targets that already have the value: each is
    // saved and written, and the action is marked in any case. The colour index is not
    // range-checked here; TrackHeader_OnCommand derives it from the menu id.
    for (YQTRACK* t : commandTargets(view, track)) {
        action.save(t, 12);
        t->ixColor = color;
    }
    TrackView_Invalidate(view, TVI_ALL);
    action.mark();
    return action.end();
}

HRESULT TrackHeader_ApplyTrackName(tTRACKVIEW* view, YQTRACK* track, LPCSTR text)
{
    YQPROJECT* doc = view ? view->project : nullptr;
    if (!doc || !track || !text)
        return E_POINTER;
    // A track without a name compares as the empty string, so confirming an empty edit on it
    // returns S_FALSE and opens no undo action.
    const char* name = track->pszName ? track->pszName : "";
    if ((!track->pszName && !*text) || strcmp(name, text) == 0)
        return S_FALSE;
    TrackAction action(doc, THU_NAME);
    if (!action.ok())
        return action.hr;
    action.save(track, 12);
    const HRESULT hr = Track_SetName(doc, track, text);
    // A failed rename still closes its action below, but leaves it unmarked.
    if (SUCCEEDED(hr))
        action.mark();
    action.end();
    invalidateHeaders(view);
    return hr;
}

HRESULT TrackHeader_RenameTrack(tTRACKVIEW* view, YQTRACK* track)
{
    tHEADERCONTROLS* c = TrackHeader_GetControls(view, track);
    // The name's rectangle is where the edit box goes. When the header is too small to show the
    // name, the rectangle is empty and there is nowhere to edit.
    if (!c || isEmpty(c->scribble) || !view->hwnd)
        return S_FALSE;
    RECT r = c->scribble;
    // Takes 4 pixels off the left and right and adds 1 at the top and bottom.
    InflateRect(&r, -4, 1);
    char text[1024];
    // The buffer holds the starting text and receives the edited one. lstrcpynA cuts the name to
    // 1023 bytes and still terminates it.
    lstrcpynA(text, track->pszName ? track->pszName : "", sizeof text);
    // Any answer but S_OK, such as a cancelled edit, leaves the name alone.
    if (Frame_InplaceEdit(view->hwnd, 70, &r, 100, text, sizeof text) != S_OK)
        return S_FALSE;
    return TrackHeader_ApplyTrackName(view, track, text);
}

// ---- Heights -----------------------------------------------------------------------------

void TrackHeader_SetTrackHeightMode(tTRACKVIEW* view, YQTRACK* track, int mode)
{
    if (!track)
        return;
    LONG height = kDefaultHeight;
    if (mode == 1)
        height = 100;
    else if (mode == 2) {
        // Half of the visible span, rounded up and at least 100: a span of 401 gives 201, while
        // 150 gives 75 and is raised to 100. The minimised bit is not touched here.
        height = (view->vSpan + 1) / 2;
        if (height < 100)
            height = 100;
    }
    track->cvSize = height;
    TrackView_InvalidateHitTest(view);
    projectChanged(view, YQPR_TRACKNAME);
    headersChanged(view);
}

BOOL TrackHeader_AreAllMinimized(tTRACKVIEW* view)
{
    // With fixed rows the answer is FALSE whatever the tracks' own bits say, because the maximised
    // view overrides them. TrackHeader_ToggleMinimizeAllTracks and TrackHeader_StepAllTrackHeights
    // rely on this.
    if (view->flags & TVF_FIXEDROWS)
        return FALSE;
    for (LONG i = 0; i < trackCount(view); ++i)
        if (!(trackAt(view, i)->fdwState & YQTS_MINIMISED))
            return FALSE;
    // An empty project does not count as all minimised.
    return trackCount(view) > 0;
}

void TrackHeader_ToggleMinimizeAllTracks(tTRACKVIEW* view, BOOL toggle)
{
    // With toggle set, all tracks are minimised unless they all are already, in which case they
    // open again at the cvSize they kept. A maximised view goes to minimised. With toggle FALSE
    // the tracks open and are also put back to the default height.
    const bool minimise = toggle && (!TrackHeader_AreAllMinimized(view) || (view->flags & TVF_FIXEDROWS));
    for (LONG i = 0; i < trackCount(view); ++i) {
        YQTRACK* t = trackAt(view, i);
        setMinimised(t, minimise);
        if (!toggle)
            t->cvSize = kDefaultHeight;
    }
    // This is the bit that command 194 sets to maximise; leaving it on would hide the new track
    // heights.
    view->flags &= ~0x8000u;
    headersChanged(view);
    projectChanged(view, YQPR_TRACKNAME);
}

// Moves all tracks one step along a ring: minimised, default height, 100, half the view,
// maximised. Going up from maximised leads to minimised, and going down from minimised leads to
// maximised. Tracks of differing heights first meet at the default height.
void TrackHeader_StepAllTrackHeights(tTRACKVIEW* view, int direction)
{
    const LONG n = trackCount(view);
    if (n == 0)
        return;
    const bool maximised = (view->flags & TVF_FIXEDROWS) != 0;
    const bool allMin = TrackHeader_AreAllMinimized(view);
    // Only audio tracks decide the common height, though the step is applied to video tracks as
    // well. The value -1 stands for no audio track seen yet.
    LONG common = -1;
    bool same = true;
    for (LONG i = 0; i < n; ++i) {
        YQTRACK* t = trackAt(view, i);
        if (!isAudio(t))
            continue;
        if (common < 0)
            common = t->cvSize;
        else if (t->cvSize != common)
            same = false;
    }
    // Without audio tracks the first track's height stands for all; n is above zero here, so that
    // track exists.
    if (common < 0)
        common = trackAt(view, 0)->cvSize;
    // The same half-view height, with the same floor of 100, as mode 2 of
    // TrackHeader_SetTrackHeightMode.
    const LONG half = (view->vSpan + 1) / 2 < 100 ? 100 : (view->vSpan + 1) / 2;
    enum { kMin, kHeight, kMax } level = kHeight;
    LONG height = kDefaultHeight;
    // The branches go by priority: the maximised view first, then all minimised, then the common
    // height. Going up, a common height at or below the default becomes 100, one above it and up
    // to 100 becomes half, and one above 100 maximises.
    if (direction >= 0) {
        if (maximised)
            level = kMin;
        else if (allMin)
            height = kDefaultHeight;
        else if (same && common > 100)
            level = kMax;
        else if (same)
            height = common <= kDefaultHeight ? 100 : half;
    } else {
        if (maximised)
            height = half;
        else if (allMin)
            level = kMax;
        else if (same && common <= kDefaultHeight)
            level = kMin;
        else if (same)
            height = common > 100 ? 100 : kDefaultHeight;
    }
    // Cleared for every outcome and set again below for kMax, so the other two levels leave the
    // maximised view. For kMax the loop changes neither heights nor minimised bits.
    view->flags &= ~0x8000u;
    for (LONG i = 0; i < n; ++i) {
        YQTRACK* t = trackAt(view, i);
        if (level == kMin) {
            setMinimised(t, true);
        } else if (level == kHeight) {
            setMinimised(t, false);
            t->cvSize = height;
        }
    }
    if (level == kMax) {
        view->flags |= 0x8000u;
        const LONG focused = Timeline_GetFocusTrack(view) >= 0 ? Timeline_GetFocusTrack(view) : 0;
        // In the maximised view each track fills dataHeight, so the focused track's top is its
        // index times that height: index 2 with 300 scrolls to 600. Without a focus the first
        // track is shown.
        TrackView_SetVerticalScroll(view, focused * view->dataHeight, view->dataHeight, 5);
    }
    heightsChanged(view);
}

// ---- Menus -------------------------------------------------------------------------------

void TrackHeader_CheckAudioEnvelopeMenu(tTRACKVIEW* view, YQTRACK* track, HMENU menu, BOOL withSuffix)
{
    // The envelope items may sit in a nested popup, which is recognised by its volume item 41650.
    // The appended items have to go into that popup, not into the menu passed in.
    HMENU sub = menuHolding(menu, 41650);
    if (!sub || !track)
        return;
    YQPROJECT* doc = view->project;
    MixLayout mix;
    const bool haveMix = mixLayout(&mix);
    checkItem(sub, 41650, TrackEnvelope_AllHave(doc, track, 0) != FALSE);
    // The pan is ticked under keys 3 and 4 only if kinds 1 and 2 are both present, matching what
    // toggleEnvelope switches.
    bool pan = TrackEnvelope_AllHave(doc, track, 1) != FALSE;
    if (haveMix && (mix.key == 3 || mix.key == 4))
        pan = pan && TrackEnvelope_AllHave(doc, track, 2);
    checkItem(sub, 41651, pan);
    // Items left from an earlier build go first.
    for (int i = GetMenuItemCount(sub) - 1; i >= 0; --i) {
        const UINT id = GetMenuItemID(sub, i);
        if ((id >= 41750 && id <= 41775) || (id >= 41675 && id <= 41706))
            DeleteMenu(sub, (UINT)i, MF_BYPOSITION);
    }
    if (haveMix && mix.key == 1 && mix.buses > 1) {
        // The limit of 26 keeps the letters within A to Z, the ids within 41750 to 41775 and the
        // kinds within 3 to 28. For k = 2 the item shows C, has id 41752 and stands for kind 5,
        // which the command handler gets back as id - 41747.
        for (DWORD k = 0; k < mix.buses && k < 26; ++k) {
            char text[2048];
            const int n = YqPrintF(text, headerText(kTxtAuxItem), (int)('A' + k));
            // With n below 2000 at least 49 bytes of the buffer remain, enough for the 40 that
            // lstrcpynA may write with its terminator.
            if (withSuffix && n >= 0 && n < 2000)
                lstrcpynA(text + n, headerText(kTxtEnvelopeSuffix), 40);
            // MF_MENUBREAK on the first item starts a new column for the group.
            UINT flags = MF_STRING | (k == 0 ? MF_MENUBREAK : 0);
            if (TrackEnvelope_AllHave(doc, track, (LONG)k + 3))
                flags |= MF_CHECKED;
            AppendMenuA(sub, flags, 41750 + k, text);
        }
    }
    // At most 32 effects fit the ids 41675 to 41706 and the kinds 64 to 95. The handler turns the
    // id into the kind with id - 41611, so 41675 gives 64.
    const DWORD effects = haveMix ? (mix.effects < 32 ? mix.effects : 32) : 0;
    for (DWORD k = 0; k < effects; ++k) {
        char text[2048];
        // The text depends on the number shown: one for 1 to 9, one for 10 and one for 11 and
        // above.
        YqPrintF(text, headerText(k + 1 <= 9 ? kTxtFxMenuItem : k + 1 == 10 ? kTxtFxMenuTen : kTxtFxMenuItemWide),
                 (int)(k + 1));
        UINT flags = MF_STRING | (k == 0 ? MF_MENUBREAK : 0);
        if (TrackEnvelope_AllHave(doc, track, (LONG)k + 64))
            flags |= MF_CHECKED;
        AppendMenuA(sub, flags, 41675 + k, text);
    }
}

void TrackHeader_CheckVideoEnvelopeMenu(tTRACKVIEW* view, YQTRACK* track, HMENU menu)
{
    checkItem(menu, 41800, TrackEnvelope_AllHave(view->project, track, 29) != FALSE);
    checkItem(menu, 41801, TrackEnvelope_AllHave(view->project, track, 30) != FALSE);
}

void TrackHeader_InitTrackMenu(tTRACKVIEW* view, tTVPANE*, HMENU menu, DWORD* outState, YQTRACK* track)
{
    for (UINT id = 40203; id <= 40205; ++id)
        greyItem(menu, id, true);
    // This snapshot comes back to TrackHeader_OnCommand as menuState, so commands 41153 to 41156
    // reverse what the user saw ticked even if the track has changed meanwhile. Without a track it
    // is 0.
    if (outState)
        *outState = track ? track->fdwState : 0;
    if (!track)
        return;
    checkItem(menu, 41154, (track->fdwState & YQTS_MUTESOLO) == YQTS_SOLO);
    checkItem(menu, 41153, (track->fdwState & YQTS_MUTESOLO) == YQTS_MUTE);
    checkItem(menu, 41155, Track_IsHidden(track) != FALSE);
    greyItem(menu, 41155, isVideo(track));
    checkItem(menu, 41156, (track->fdwState & YQTS_KEPT) != 0);
    tHEADERCONTROLS* c = TrackHeader_GetControls(view, track);
    // Renaming needs the name's rectangle to place its edit box, so the item is grey when the
    // header shows no name.
    greyItem(menu, 41159, !c || c->scribble.bottom <= c->scribble.top);
    if (isAudio(track)) {
        TrackHeader_CheckAudioEnvelopeMenu(view, track, menu, FALSE);
        const bool rec = isRecording(view);
        greyItem(menu, 41158, rec);
        greyItem(menu, 41152, rec);
    } else if (isVideo(track)) {
        // These pairs of id and bit must agree with the kBits table in TrackHeader_OnCommand,
        // which toggles the same switches.
        const DWORD v = track->Video.fdwVideo;
        checkItem(menu, 41418, (v & 0x2) != 0);
        checkItem(menu, 41419, (v & 0x4) != 0);
        checkItem(menu, 41420, (v & 0x1) != 0);
        checkItem(menu, 41422, (v & 0x8) != 0);
        checkItem(menu, 41423, (v & 0x10) != 0);
        checkItem(menu, 41850, (v & 0x20) != 0);
        TrackHeader_CheckVideoEnvelopeMenu(view, track, menu);
    }
    // The colour submenu.
    HMENU colors = TrackHeader_BuildColorMenu(view, track);
    if (colors) {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        // Once attached as a popup, the colour menu belongs to the parent menu and is destroyed
        // with it.
        AppendMenuA(menu, MF_POPUP, (UINT_PTR)colors, headerText(kTxtTrackColor));
    }
}

HMENU TrackHeader_BuildChannelMenu(tTRACKVIEW* view, YQTRACK* track)
{
    // An unarmed audio track gets the list of output buses, an armed one the input ports and the
    // channel choice. The caller destroys the returned menu; null means there is nothing to show.
    if (!isAudio(track))
        return nullptr;
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return nullptr;
    if (!isArmed(track)) {
        MixLayout mix;
        // Without a mix layout just the first bus is offered.
        const DWORD buses = mixLayout(&mix) ? mix.buses : 1;
        for (DWORD k = 0; k < buses && k < 26; ++k) {
            char name[64] = "", text[2048];
            Engine_GetNodeNameByIndex(name, sizeof name, YQ_NODES_BUS, (LONG)k);
            YqPrintF(text, headerText(kTxtBusItem), (int)('A' + k), name);
            AppendMenuA(menu, MF_STRING | (track->Audio.ixOut == (LONG)k ? MF_CHECKED : 0), 6512 + k, text);
        }
        return menu;
    }
    const LONG ports = inputPortCount();
    // Port 0 is not listed, so with two ports or fewer there would be no choice to make.
    if (ports > 2) {
        // Stopping below 252 keeps the last id at 6768 + 251 = 7019, just under the channel items
        // that begin at 7020.
        for (LONG port = 1; port < ports && port < 252; ++port) {
            char name[64] = "", text[2048];
            Engine_GetNodeNameByIndex(name, sizeof name, YQ_NODES_INPUT, port);
            // The port number is built from two characters, with a blank for the tens below 10:
            // port 7 gives a blank and 7, port 12 gives 1 and 2.
            YqPrintF(text, headerText(kTxtInputItem), (int)(port >= 10 ? '0' + port / 10 % 10 : ' '),
                     (int)('0' + port % 10), name);
            // A port that cannot take the current format stays in the list but greyed, and is
            // still ticked if the track uses it.
            const UINT state = (track->Audio.ixIn == port ? MF_CHECKED : 0) | (inputPortTakesFormat(port) ? 0 : MF_GRAYED);
            AppendMenuA(menu, MF_STRING | state, 6768 + (UINT)port, text);
        }
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    }
    // The position in this table is the value kept in lSecond: 0 stereo, 1 left, 2 right.
    const UINT modes[3] = {kTxtStereo, kTxtLeft, kTxtRight};
    for (UINT m = 0; m < 3; ++m)
        AppendMenuA(menu, MF_STRING | (track->Audio.lSecond == (LONG)m ? MF_CHECKED : 0), 7020 + m,
                    headerText(modes[m]));
    (void)view;
    return menu;
}

HMENU TrackHeader_BuildSliderMenu(tTRACKVIEW* view, YQTRACK* track, BOOL withPan)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return nullptr;
    // The item id is 7283 plus the target code, and the handler subtracts 7283 again. The two
    // 32-byte strings with the blank between them fit the 80 bytes of text.
    auto add = [&](LONG code) {
        char label[32], value[32], text[80];
        TrackHeader_FormatControlLabel(track, code, label, sizeof label);
        TrackHeader_FormatControlValue(track, code, value, sizeof value);
        snprintf(text, sizeof text, "%s %s", label, value);
        AppendMenuA(menu, MF_STRING, 7283 + (UINT)code, text);
    };
    if (withPan)
        add(THT_PAN);
    MixLayout mix;
    if (mixLayout(&mix)) {
        for (DWORD k = 0; k < mix.effects && k < 32; ++k)
            add(THT_FX + (LONG)k);
        // Aux targets appear under the same condition as the aux items of the envelope menu: mix
        // key 1 and more than one bus.
        if (mix.key == 1 && mix.buses >= 2)
            for (DWORD k = 0; k < mix.buses && k < 26; ++k)
                add(THT_AUX + (LONG)k);
    }
    // An empty popup is destroyed here and reported as null, so the handler opens nothing.
    if (GetMenuItemCount(menu) == 0) {
        DestroyMenu(menu);
        return nullptr;
    }
    // Marks the current target and clears the mark from the other items in the id range.
    CheckMenuRadioItem(menu, 7283, 8283, 7283 + (UINT)TrackHeader_GetSliderTarget(view), MF_BYCOMMAND);
    return menu;
}

// ---- The command handler -----------------------------------------------------------------

LRESULT TrackHeader_OnCommand(tTRACKVIEW* view, tTVPANE* pane, UINT id, DWORD menuState, YQTRACK* track)
{
    YQPROJECT* doc = view ? view->project : nullptr;
    if (!doc)
        return 0;
    // Returns 0 as for an unknown command. Handled commands return 1, or the failure code if they
    // fail.
    if (isRecording(view) && recordingBlocks(id))
        return 0;
    HRESULT hr = S_OK;
    bool report = false;
    // These commands act on the whole view, are passed to the frame, or accept a null track, as
    // 40210 does by appending. The cases for all other ids may use the track without a check.
    const bool needsTrack = !(id == 3 || id == 4 || id == 36 || (id >= 7283 && id <= 8283) || id == 40101 ||
                              id == 40591 || id == 40210 || id == 41425);
    if (needsTrack && !track)
        return 0;
    tHEADERCONTROLS* c = track ? TrackHeader_GetControls(view, track) : nullptr;
    switch (id) {
    case 3: TrackHeader_ToggleMinimizeAllTracks(view, TRUE); break;
    case 4: TrackHeader_ToggleMinimizeAllTracks(view, FALSE); break;
    case 36: RateSlider_EditRate(view); break;
    case 66:
        if (!isArmed(track))
            TrackHeader_TypeVolume(view, track);
        break;
    case 70:
    case 41159: hr = TrackHeader_RenameTrack(view, track); report = true; break;
    case 193:
        // In the maximised view the button leaves that view and minimises the track; otherwise it
        // switches the track's own bit.
        if (view->flags & TVF_FIXEDROWS) {
            view->flags &= ~0x8000u;
            setMinimised(track, true);
        } else {
            setMinimised(track, !(track->fdwState & YQTS_MINIMISED));
        }
        heightsChanged(view);
        break;
    case 194:
        if (view->flags & TVF_FIXEDROWS) {
            view->flags &= ~0x8000u;
            setMinimised(track, false);
        } else {
            view->flags |= 0x8000u;
            // Rows are dataHeight tall once maximised, so this scrolls the chosen track to the
            // top.
            TrackView_SetVerticalScroll(view, Project_GetTrackIndex(doc, track) * view->dataHeight, view->dataHeight, 5);
        }
        heightsChanged(view);
        break;
    case 195:
        if (isVideo(track)) {
            // The two height formulas undo each other, with e = 34. Expanding a height of 60 asks
            // for 2 * 60 + 34 - 1 = 153, and collapsing 153 asks for (153 - 34 - 5) / 2 + 3 = 60.
            // Changing one means changing the other.
            const LONG e = 2 * (2 + 13) + 4;
            if (track->fdwState & YQTS_EXPANDED) {
                Track_MarkStateBits(track, 0, YQTS_EXPANDED);
                TrackHeader_SetTrackHeight(view, track, 1.0, (track->cvSize - e - 5) / 2 + 3, FALSE);
            } else {
                Track_MarkStateBits(track, YQTS_EXPANDED, YQTS_EXPANDED);
                setMinimised(track, false);
                TrackHeader_SetTrackHeight(view, track, 1.0, 2 * track->cvSize + e - 1, FALSE);
            }
        }
        break;
    // The header button goes by the track's state at this moment, whereas the menu commands 41153
    // and 41154 go by menuState.
    case 197: hr = setTrackState(view, doc, track, toggled(track->fdwState, YQTS_MUTE), YQTS_MUTESOLO); break;
    case 198:
        // With Ctrl held this track alone is soloed.
        hr = toggleSolo(view, doc, track, GetKeyState(VK_CONTROL) < 0);
        break;
    case 199: {
        // The clicked track decides the direction for all targets, so a mixed selection ends up
        // the same instead of each track flipping.
        const BOOL arm = !isArmed(track);
        for (YQTRACK* t : commandTargets(view, track))
            if (isAudio(t))
                TrackHeader_SetRecordArm(view, t, arm);
        headersChanged(view);
        TrackView_Invalidate(view, TVI_HEADERS);
        break;
    }
    case 200:
        // An armed track's menu would change its input, so it stays shut during a recording.
        if (isAudio(track) && c && !(c->flags & THC_CHANNELMENU) && !(isArmed(track) && isRecording(view))) {
            HMENU menu = TrackHeader_BuildChannelMenu(view, track);
            if (menu) {
                // TrackPopupMenu handles messages until it closes, so a second click can arrive
                // meanwhile; the flag keeps that click from opening another menu.
                c->flags |= THC_CHANNELMENU;
                POINT pt{c->channel.right, c->channel.bottom};
                if (view->hwnd)
                    ClientToScreen(view->hwnd, &pt);
                // TPM_RETURNCMD hands back the chosen id instead of sending WM_COMMAND, and 0 if
                // the menu was dismissed. The id then goes through this handler again, including
                // its recording check.
                const UINT chosen = (UINT)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTALIGN, pt.x, pt.y, 0,
                                                         view->hwnd ? view->hwnd : MainFrame_GetWindow(), nullptr);
                DestroyMenu(menu);
                c->flags &= ~THC_CHANNELMENU;
                if (chosen)
                    TrackHeader_OnCommand(view, pane, chosen, menuState, track);
            }
        }
        break;
    case 208:
        // The same guard against a second menu as for the channel menu above. Pan is offered only
        // when the header flags have THF_STEREO.
        if (c && !(c->flags & THC_SLIDERMENU)) {
            HMENU menu = TrackHeader_BuildSliderMenu(view, track, (TrackHeader_GetFlags(view) & THF_STEREO) != 0);
            if (menu) {
                c->flags |= THC_SLIDERMENU;
                POINT pt{c->sliderLabel.left + 5, c->sliderLabel.bottom + 1};
                if (view->hwnd)
                    ClientToScreen(view->hwnd, &pt);
                const UINT chosen = (UINT)TrackPopupMenu(menu, TPM_RETURNCMD, pt.x, pt.y, 0,
                                                         view->hwnd ? view->hwnd : MainFrame_GetWindow(), nullptr);
                DestroyMenu(menu);
                c->flags &= ~THC_SLIDERMENU;
                if (chosen)
                    TrackHeader_OnCommand(view, pane, chosen, menuState, track);
            }
        }
        break;
    case THHIT_FX:
        if (isAudio(track))
            TrackHeader_RunChainPopup(view, track, TRACKPOPUP_CHAIN);
        else if (isVideo(track))
            VideoFx_OpenChainWindowFor(2, track, 0);  // the track's video effects
        break;
    case THHIT_SURROUND: TrackHeader_RunSurroundPan(view, track); break;
    case THHIT_COMPOSITE:
        if (isVideo(track))
            VideoFx_OpenChainWindowFor(3, track, 0);  // the track's compositing
        break;
    case THHIT_MOTION:
        if (isVideo(track))
            VideoMotion_OpenWindowFor(2, track);
        break;
    case 256: hr = moveTracks(view, doc, track, 1, -1); report = true; break;
    case 257: hr = moveTracks(view, doc, track, 1, 1); report = true; break;
    case 40101:
    case 40591:
        if (HWND frame = MainFrame_GetWindow())
            SendMessageA(frame, WM_COMMAND, id, 0);
        break;
    case 40207:
    case 41152: {
        // The focus goes back to the place it had, on the track now there.
        const LONG focused = Timeline_GetFocusTrack(view);
        hr = deleteTracks(view, doc, track);
        if (trackCount(view) > 0 && focused >= 0) {
            // The index is the same as before the deletion but may now stand for another track, so
            // the old focus is cleared before it is set again.
            if (tTIMELINESTATE* s = Timeline_State(view))
                s->ixFocusedTrack = -1;
            TrackHeader_SetFocusTrack(view, focused, 0, TRUE);
        }
        report = true;
        break;
    }
    case 40210: hr = TrackHeader_InsertAudioTrack(view, track); report = true; break;
    // The state opposite to the one the menu showed.
    case 41153: hr = setTrackState(view, doc, track, toggled(menuState, YQTS_MUTE), YQTS_MUTESOLO); break;
    case 41154: hr = setTrackState(view, doc, track, toggled(menuState, YQTS_SOLO), YQTS_MUTESOLO); break;
    // Inverting the snapshot and masking it gives 0 if the bit was shown set and the bit itself if
    // not; the last argument limits the change to that bit.
    case 41155: hr = setTrackState(view, doc, track, ~menuState & YQTS_NOTNUMBERED, YQTS_NOTNUMBERED); break;
    case 41156: hr = setTrackState(view, doc, track, ~menuState & YQTS_KEPT, YQTS_KEPT); break;
    case 41158: hr = duplicateTracks(view, doc, track); report = true; break;
    case 41425: hr = insertEmptyEvents(view, doc, track); report = true; break;
    case 41418:
    case 41419:
    case 41420:
    case 41422:
    case 41423:
    case 41850: {
        // Maps the id to the switch number that also indexes kBits: 41420 gives 2 and so bit 0x1,
        // 41423 gives 4 and so bit 0x10. The new value comes from the track itself, not from
        // menuState.
        const int kind = id == 41850 ? 5 : (id == 41422 ? 3 : id == 41423 ? 4 : (int)(id - 41418));
        static const DWORD kBits[6] = {0x2, 0x4, 0x1, 0x8, 0x10, 0x20};
        hr = Track_SetVideoSwitch(doc, track, kind, !(track->Video.fdwVideo & kBits[kind]));
        TrackView_Invalidate(view, TVI_ALL);
        break;
    }
    case 41650: hr = toggleEnvelope(view, track, 0); report = true; break;
    case 41651: hr = toggleEnvelope(view, track, 1); report = true; break;
    case 41800: hr = toggleEnvelope(view, track, 29); report = true; break;
    case 41801: hr = toggleEnvelope(view, track, 30); report = true; break;
    // The id ranges of the built menus: each range's base is subtracted to get the bus, port,
    // channel choice, colour, slider target or envelope kind. A base must match the one used where
    // its menu is built.
    default:
        if (id >= 6512 && id <= 6767)
            hr = TrackHeader_SetOutputBus(view, track, (LONG)id - 6512);
        else if (id >= 6768 && id <= 7019)
            hr = TrackHeader_SetInputPort(view, track, (LONG)id - 6768);
        else if (id >= 7020 && id <= 7022)
            hr = TrackHeader_SetInputChannels(view, track, (LONG)id - 7020);
        else if (id >= THCOLOR_FIRSTID && id <= THCOLOR_LASTID)
            hr = TrackHeader_SetTrackColor(view, track, (LONG)(id - THCOLOR_FIRSTID));
        else if (id >= 7283 && id <= 8283)
            TrackHeader_SetSliderTarget(view, (LONG)id - 7283);
        else if (id >= 41675 && id <= 41706)
            hr = toggleEnvelope(view, track, (LONG)id - 41611), report = true;
        else if (id >= 41852 && id <= 41856)
            hr = TrackHeader_ChooseVideoColor(view, track, (int)(id - 41851));
        else if (id >= 41750 && id <= 41775)
            hr = toggleEnvelope(view, track, (LONG)id - 41747), report = true;
        else
            return 0;
        break;
    }
    // Only the commands that set report show their failure to the user; the others just return it.
    if (report)
        showFailure(hr, 8);
    return FAILED(hr) ? hr : 1;
}
