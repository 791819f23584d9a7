// trackheaderinput.cpp - pointer and key input on the track header pane:
// the hit codes of every spot, the presses routed to a row's fader, slider
// and meter, the header buttons held and released, sizing the pane and the
// tracks, moving tracks by dragging their headers, the context menu, the
// cursor, context help and the keys while the pane holds the caret.
#include <string.h>
#include "trackheaderinternal.h"

using namespace timeline;

namespace {

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a bare floor(v +
// 0.5) would give -2.
inline double roundAway(double v) { return v < 0 ? -floor(-v + 0.5) : floor(v + 0.5); }

void setTip(tTRACKVIEW* v, const char* text)
{
    // lstrcpynA cuts a long text to the buffer and still ends it with a null, so a long track or
    // node name cannot run past tipText.
    lstrcpynA(v->tipText, text, sizeof v->tipText);
    v->flags |= 0x210000;
}

// The tooltip of a spot of a row.
void rowTip(tTRACKVIEW* v, DWORD code, YQTRACK* t)
{
    const bool audio = isAudio(t);
    switch (code) {
    case THHIT_SCRIBBLE:
        // A video track gets no tip here, and setTip is not called, so tipText keeps what it held.
        if (audio)
            setTip(v, headerText(kTxtTipScribble));
        break;
    case THHIT_NUMBER:
        // For audio the number's tip is the track's own name. A null or empty name falls back to
        // the untitled text.
        setTip(v, audio ? (t->pszName && *t->pszName ? t->pszName : headerText(kTxtTipUntitled)) : headerText(kTxtTipNumber));
        break;
    case THHIT_MINIMISE:
        setTip(v, headerText(audio && (t->fdwState & YQTS_MINIMISED) ? kTxtTipRestore : kTxtTipMinimise));
        break;
    case THHIT_MAXIMISE: setTip(v, headerText(audio && (v->flags & TVF_FIXEDROWS) ? kTxtTipRestore : kTxtTipMaximise)); break;
    case THHIT_COLLAPSE: setTip(v, headerText((t->fdwState & YQTS_EXPANDED) ? kTxtTipCollapse : kTxtTipExpand)); break;
    case THHIT_MUTE: setTip(v, headerText(kTxtTipMute)); break;
    case THHIT_SOLO: setTip(v, headerText(kTxtTipSolo)); break;
    case THHIT_ARM: setTip(v, headerText(kTxtTipArm)); break;
    case THHIT_FX: setTip(v, headerText(audio ? kTxtTipTrackFx : kTxtTipEffects)); break;
    case THHIT_SURROUND: setTip(v, headerText(kTxtTipSurround)); break;
    case THHIT_COMPOSITE: setTip(v, headerText(kTxtTipComposite)); break;
    case THHIT_MOTION: setTip(v, headerText(kTxtTipMotion)); break;
    case THHIT_CHANNEL: {
        // An armed track shows its input node, otherwise its output bus. The buffer starts empty
        // so that a lookup which writes nothing leaves the tip alone instead of showing stray
        // bytes.
        char name[64] = "";
        if (audio && isArmed(t))
            Engine_GetNodeNameByIndex(name, sizeof name, YQ_NODES_INPUT, t->Audio.ixIn);
        else if (audio)
            Engine_GetNodeNameByIndex(name, sizeof name, YQ_NODES_BUS, t->Audio.ixOut);
        if (name[0])
            setTip(v, name);
        break;
    }
    default: break;
    }
}

// A control's place is held as a pointer to member, so one table serves every row: the hit test
// applies it to whichever tHEADERCONTROLS the row owns.
struct Spot {
    const RECT tHEADERCONTROLS::*rect;
    DWORD code;
};

// The hit test walks this table from the start and takes the first rectangle that holds the point,
// so the order decides between controls that overlap. spotRect searches the same table by code.
const Spot kAudioSpots[] = {
    {&tHEADERCONTROLS::fader, THHIT_FADER},       {&tHEADERCONTROLS::faderLabel, THHIT_FADERLABEL},
    {&tHEADERCONTROLS::meter, THHIT_METER},       {&tHEADERCONTROLS::slider, THHIT_SLIDER},
    {&tHEADERCONTROLS::scribble, THHIT_SCRIBBLE}, {&tHEADERCONTROLS::number, THHIT_NUMBER},
    {&tHEADERCONTROLS::sliderLabel, THHIT_SLIDERLABEL}, {&tHEADERCONTROLS::mute, THHIT_MUTE},
    {&tHEADERCONTROLS::solo, THHIT_SOLO},         {&tHEADERCONTROLS::arm, THHIT_ARM},
    {&tHEADERCONTROLS::minimise, THHIT_MINIMISE}, {&tHEADERCONTROLS::maximise, THHIT_MAXIMISE},
    {&tHEADERCONTROLS::channel, THHIT_CHANNEL},   {&tHEADERCONTROLS::fx, THHIT_FX},
    {&tHEADERCONTROLS::surround, THHIT_SURROUND},
};
// Video rows reuse two rectangles under other codes: channel answers as THHIT_COMPOSITE and
// surround as THHIT_MOTION. A code added here but not to the audio table also needs a case in
// spotRect.
const Spot kVideoSpots[] = {
    {&tHEADERCONTROLS::number, THHIT_NUMBER},     {&tHEADERCONTROLS::scribble, THHIT_SCRIBBLE},
    {&tHEADERCONTROLS::minimise, THHIT_MINIMISE}, {&tHEADERCONTROLS::maximise, THHIT_MAXIMISE},
    {&tHEADERCONTROLS::collapse, THHIT_COLLAPSE}, {&tHEADERCONTROLS::mute, THHIT_MUTE},
    {&tHEADERCONTROLS::solo, THHIT_SOLO},         {&tHEADERCONTROLS::arm, THHIT_ARM},
    {&tHEADERCONTROLS::channel, THHIT_COMPOSITE}, {&tHEADERCONTROLS::fx, THHIT_FX},
    {&tHEADERCONTROLS::surround, THHIT_MOTION},
};

// Finds the rectangle behind a code without being told the track's kind. That works because codes
// found in both tables name the same member, and the three that only video has are handled after
// the loop. Null means the code has no rectangle of its own, as with THHIT_ROW.
const RECT* spotRect(tHEADERCONTROLS* c, DWORD code)
{
    for (const Spot& s : kAudioSpots)
        if (s.code == code)
            return &(c->*s.rect);
    if (code == THHIT_COLLAPSE)
        return &c->collapse;
    if (code == THHIT_COMPOSITE)
        return &c->channel;
    if (code == THHIT_MOTION)
        return &c->surround;
    return nullptr;
}

tTVPANE* headerPane(tTRACKVIEW* v) { return v->panes[TVPANE_HEADERS]; }

// The insertion line of a track move: its y for a client y.
LONG insertionY(tTRACKVIEW* v, tTRACKHEADERS* h, LONG y, LONG* target)
{
    // The rectangles read below come from the last layout, so it is brought up to date first;
    // scrolling during the drag may have moved the rows.
    TrackHeader_EnsureLayout(v);
    const LONG n = (LONG)h->rows.size();
    if (n == 0) {
        *target = 0;
        return v->dataRect.top;
    }
    // The target is an index into the track list as it stands before the move: tracks go in front
    // of it, and n means after the last one.
    LONG firstVisible = -1, lastVisible = -1;
    for (LONG i = 0; i < n; ++i)
        if (h->rows[(size_t)i].visible) {
            if (firstVisible < 0)
                firstVisible = i;
            lastVisible = i;
        }
    // With no visible row there is nothing to aim between, so the drop goes to the end of the
    // list.
    if (firstVisible < 0) {
        *target = n;
        return v->dataRect.top;
    }
    if (y < v->dataRect.top) {
        *target = firstVisible;
        return h->rows[(size_t)firstVisible].rect.top;
    }
    for (LONG i = 0; i < n; ++i) {
        const RECT& r = h->rows[(size_t)i].rect;
        if (isEmpty(r) || y < r.top || y >= r.bottom)
            continue;
        // The nearer edge of the row wins. For a row from 100 to 148 the middle is 124: y 110
        // gives target i with the line at 100, and y 130 gives i + 1 with the line at 148.
        if (y < (r.top + r.bottom) / 2) {
            *target = i;
            return r.top;
        }
        *target = i + 1;
        return r.bottom;
    }
    *target = y >= v->dataRect.bottom && lastVisible >= 0 && h->rows[(size_t)lastVisible].rect.bottom > v->dataRect.bottom
                  ? lastVisible
                  : n;
    // lastVisible is a valid index here, because the case without visible rows has returned above.
    // A target of n has no row, so the line goes to the bottom of the last visible one.
    return *target < n ? h->rows[(size_t)*target].rect.top : h->rows[(size_t)lastVisible].rect.bottom;
}

// The line is drawn by inverting pixels, so a second call with the same y removes it. Callers must
// pair the calls through insertLineY, with nothing repainted between them, or a stray line stays
// behind. A negative y means no line and is ignored.
void drawInsertionLine(tTRACKVIEW* v, tTRACKHEADERS* h, LONG y)
{
    if (!v->hwnd || y < 0)
        return;
    const RECT* col = TrackHeader_GetColumnRect(v);
    HDC dc = GetDC(v->hwnd);
    RECT r{col->left, y - 1, col->right, y + 1};
    IntersectClipRect(dc, col->left, col->top, col->right, col->bottom);
    InvertRect(dc, &r);
    ReleaseDC(v->hwnd, dc);
    (void)h;
}

// Ends a mouse gesture. The state is cleared before ReleaseCapture because that call sends
// WM_CAPTURECHANGED at once, and its handler should find the pane idle. heldCode is lost here but
// pressCode, pressTrack and heldRect survive, so a caller that needs the state or the held code
// copies them first.
void endCapture(tTRACKVIEW* v, tTRACKHEADERS* h)
{
    h->state = 0;
    h->heldCode = 0;
    if (v->hwnd && GetCapture() == v->hwnd)
        ReleaseCapture();
    v->dragMode = 0;
}

void runContextMenu(tTRACKVIEW* v, tTRACKHEADERS* h, POINT screen)
{
    YQTRACK* t = h->hitTrack;
    // The code comes from menuHitCode, not hitCode, while the track is the one left by the last
    // hit test.
    const DWORD code = v->menuHitCode & 0xFFFF;
    if (code == THHIT_SLIDERMENU) {
        TrackHeader_RunSendMenu(v, t, screen);
        return;
    }
    if (code == THHIT_FX) {
        TrackHeader_RunChainMenu(v, t, screen);
        return;
    }
    if (code == THHIT_CORNERTIME) {
        TimeDisplay_ShowCornerMenu(screen.x, screen.y);
        return;
    }
    // The menu's kind follows what was hit: 2 without a track, 4 for video, 1 for audio.
    const int kind = !t ? 2 : (isVideo(t) ? 4 : 1);
    HMENU root = nullptr;
    HMENU menu = Timeline_LoadContextMenu(kind, &root);
    if (!menu)
        return;
    // Handed to TrackHeader_InitTrackMenu by address and then on to the command; it stays 0 when
    // no track was hit.
    DWORD state = 0;
    if (t)
        TrackHeader_InitTrackMenu(v, headerPane(v), menu, &state, t);
    // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND, and 0 when
    // the menu is dismissed. The main frame stands in as owner when the view has no window.
    const UINT id = (UINT)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                                         v->hwnd ? v->hwnd : MainFrame_GetWindow(), nullptr);
    // Destroying the root also destroys its submenus, so this waits until the popup has closed.
    DestroyMenu(root);
    if (id)
        TrackHeader_OnCommand(v, headerPane(v), id, state, t);
}

// Focuses and selects as a press with modifiers does.
void pressSelect(tTRACKVIEW* v, tTRACKHEADERS* h, DWORD keys)
{
    // A press below the rows counts as one on the last track. With no tracks this gives -1 and
    // nothing is selected.
    LONG index = h->hitTrack ? Project_GetTrackIndex(v->project, h->hitTrack) : trackCount(v) - 1;
    if (index < 0)
        return;
    // The modifiers choose the mode: 4 for a plain press, 1 with Shift, 2 with Ctrl, 3 with both.
    DWORD mode = 4;
    if ((keys & MK_CONTROL) && (keys & MK_SHIFT))
        mode = 3;
    else if (keys & MK_CONTROL)
        mode = 2;
    else if (keys & MK_SHIFT)
        mode = 1;
    // Narrowing the selection at the press would make it impossible to drag several selected
    // tracks, so a plain press on a selected track is told apart here.
    if (mode == 4 && h->hitTrack && isSelected(h->hitTrack))
        mode = 0x10;  // a press inside the selection keeps it until release
    if (mode == 0x10) {
        TrackHeader_SetFocusTrack(v, index, 2, FALSE);
        TrackHeader_SetFocusTrack(v, index, 2, FALSE);
        return;
    }
    TrackHeader_SetFocusTrack(v, index, mode, FALSE);
}

// Merges the message's own key flags with the live keyboard state; GetKeyState is negative while a
// key is down. A modifier counts when either source reports it.
DWORD keyState(WPARAM wParam)
{
    DWORD keys = (DWORD)wParam;
    if (GetKeyState(VK_CONTROL) < 0)
        keys |= MK_CONTROL;
    if (GetKeyState(VK_SHIFT) < 0)
        keys |= MK_SHIFT;
    return keys;
}

}  // namespace

// ---- Hit test ----------------------------------------------------------------------------

DWORD TrackHeader_HitTest(tTRACKVIEW* view, tTVPANE* pane, int x, int y)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    if (!h)
        return 0;
    // The result is kept in the state record as well as returned, and the mouse handler and the
    // context menu read it from there. It is reset first so that spots outside the rows never keep
    // the track of an earlier test.
    h->hitTrack = nullptr;
    h->hitRow = -2;
    const LONG right = pane->paneRect.left + pane->paneWidth;
    // The splitter is tested first and so wins over the corner, the transport strip and the rows.
    // For a pane from 0 to 200 it covers x 192 to 199, two pixels more than kSplitter.
    if (x >= right - 8 && x < right)
        return THHIT_SPLITTER;
    // An empty timeBox holds no point, so the whole area is plain corner while the time display
    // has a window of its own.
    if (y < view->dataRect.top)
        return inside(h->timeBox, x, y) ? THHIT_CORNERTIME : THHIT_CORNER;
    if (y >= view->dataRect.bottom) {
        if (inside(h->scrub, x, y))
            return THHIT_SCRUB;
        if (inside(h->normal, x, y))
            return THHIT_NORMALRATE;
        if (inside(h->rateLabel, x, y))
            return THHIT_RATELABEL;
        return THHIT_TRANSPORT;
    }
    TrackHeader_EnsureLayout(view);
    LONG index = -1;
    for (size_t i = 0; i < h->rows.size(); ++i) {
        const RECT& r = h->rows[i].rect;
        // Rows are looked up two pixels higher than the pointer, so the first pixels below a row
        // still belong to it and can grab its bottom edge. With a row from 100 to 148, y 149 is
        // looked up as 147, finds that row and gives THHIT_ROWEDGE below.
        if (!isEmpty(r) && y - 2 >= r.top && y - 2 < r.bottom) {
            index = (LONG)i;
            break;
        }
    }
    if (index < 0) {
        // The last row's bottom edge lies below the last row.
        for (size_t i = h->rows.size(); i-- > 0;)
            if (!isEmpty(h->rows[i].rect)) {
                // For a last row ending at 148 this catches y 150, which is looked up as 148 above
                // and finds no row. Rows of fixed height have no edge to drag.
                if (!(view->flags & TVF_FIXEDROWS) && y >= h->rows[i].rect.bottom - 2 && y <= h->rows[i].rect.bottom + 2) {
                    h->hitTrack = h->rows[i].track;
                    h->hitRow = (LONG)i;
                    return THHIT_ROWEDGE;
                }
                break;
            }
        return 0;
    }
    tHEADERROW& row = h->rows[(size_t)index];
    h->hitTrack = row.track;
    h->hitRow = index;
    // Tested before the controls, so a control that reaches down to the row's edge gives way to
    // the height drag there.
    if (!(view->flags & TVF_FIXEDROWS) && y >= row.rect.bottom - 2 && y <= row.rect.bottom + 2)
        return THHIT_ROWEDGE;
    tHEADERCONTROLS* c = row.controls;
    if (!c)
        return THHIT_ROW;
    const Spot* spots = isAudio(row.track) ? kAudioSpots : kVideoSpots;
    const size_t n = isAudio(row.track) ? sizeof kAudioSpots / sizeof *kAudioSpots : sizeof kVideoSpots / sizeof *kVideoSpots;
    for (size_t i = 0; i < n; ++i) {
        const RECT& r = c->*spots[i].rect;
        if (!inside(r, x, y))
            continue;
        DWORD code = spots[i].code;
        // With two or more slider targets the label opens a choice, so it is reported under a code
        // of its own.
        if (code == THHIT_SLIDERLABEL && h->sliderTargets >= 2)
            code = THHIT_SLIDERMENU;
        if (code >= 193 && code <= 208)
            view->hotRect = r;
        rowTip(view, code, row.track);
        return code;
    }
    return THHIT_ROW;
}

YQTRACK* TrackHeader_HitTrack(tTRACKVIEW* view, LONG* rowIndex)
{
    // Reads back the result of the last TrackHeader_HitTest without testing again. A row of -2
    // means no row was hit or there is no state record.
    tTRACKHEADERS* h = TrackHeader_State(view);
    if (rowIndex)
        *rowIndex = h ? h->hitRow : -2;
    return h ? h->hitTrack : nullptr;
}

UINT TrackHeader_GetCursor(tTRACKVIEW*, tTVPANE*, DWORD code)
{
    // The code is compared whole, so it must carry the pane's bits as well as the spot. The
    // fallback 0x7F00 is the system arrow, IDC_ARROW.
    if (code == 0x10001)
        return 108;
    if (code == 0x10002)
        return 109;
    return 0x7F00;
}

DWORD TrackHeader_HelpTopic(DWORD code)
{
    // The codes here are the low 16 bits; the test below first checks that the upper bits name
    // this pane. A code from elsewhere, or one not listed, gets the general topic 38450.
    static const struct {
        DWORD code, topic;
    } kTopics[] = {
        {18, 38500},  {34, 38550},  {36, 38550},  {35, 38600},  {65, 38650},  {66, 38650},  {69, 38750},
        {70, 38800},  {71, 38850},  {67, 38900},  {68, 38900},  {208, 38900}, {197, 38950}, {198, 39000},
        {199, 39050}, {193, 39100}, {194, 39150}, {200, 39250}, {202, 39300},
    };
    if ((code & 0xF0000) == 0x10000)
        for (const auto& t : kTopics)
            if (t.code == (code & 0xFFFF))
                return t.topic;
    return 38450;
}

void TrackHeader_Help(tTRACKVIEW* view, tTVPANE* pane, int x, int y)
{
    // The hit test returns the spot alone, so the pane's id is added for TrackHeader_HelpTopic. It
    // also overwrites hitTrack and hitRow.
    const DWORD code = pane->paneId | TrackHeader_HitTest(view, pane, x, y);
    YqHelp_ContextPopupHelp(0, view->hwnd, TrackHeader_HelpTopic(code), 0, nullptr, nullptr);
}

// ---- Moving tracks -------------------------------------------------------------------------

HRESULT TrackHeader_MoveSelectedTracks(tTRACKVIEW* view, LONG target)
{
    // Returns 1, which is S_FALSE, when there is nothing to move. That passes SUCCEEDED, so
    // callers cannot tell it from a move by that test.
    YQPROJECT* doc = view->project;
    const LONG n = trackCount(view);
    if (!doc || n == 0)
        return 1;
    target = target < 0 ? 0 : (target > n ? n : target);
    // The selected tracks are split by the side of the target they start on, because their undo
    // indices are worked out differently.
    std::vector<LONG> above, below;
    for (LONG i = 0; i < n; ++i)
        if (isSelected(trackAt(view, i)))
            (i < target ? above : below).push_back(i);
    if (above.empty() && below.empty())
        return 1;
    // Nothing moves when the selection already stands where it would go.
    std::vector<YQTRACK*> order;
    for (LONG i = 0; i < n; ++i)
        if (!isSelected(trackAt(view, i)))
            order.push_back(trackAt(view, i));
    // The anchor is the first unselected track at or after the target; null means append. For A B
    // C D with B and D selected and target 2, the rest is A C, the anchor is C, and the new order
    // is A B D C.
    YQTRACK* before = target < n ? trackAt(view, target) : nullptr;
    while (before && isSelected(before)) {
        const LONG at = Project_GetTrackIndex(doc, before) + 1;
        before = at < n ? trackAt(view, at) : nullptr;
    }
    size_t insertAt = order.size();
    for (size_t i = 0; before && i < order.size(); ++i)
        if (order[i] == before)
            insertAt = i;
    std::vector<YQTRACK*> moved;
    for (LONG i = 0; i < n; ++i)
        if (isSelected(trackAt(view, i)))
            moved.push_back(trackAt(view, i));
    order.insert(order.begin() + (ptrdiff_t)insertAt, moved.begin(), moved.end());
    // Compared before the undo action begins, so a drop that changes nothing leaves no entry in
    // the history.
    bool same = true;
    for (LONG i = 0; i < n; ++i)
        same = same && order[(size_t)i] == trackAt(view, i);
    if (same)
        return 1;
    // Focus is held as an index, so the track itself is remembered to find it again after the
    // reorder.
    const LONG focused = Timeline_GetFocusTrack(view);
    YQTRACK* focusTrack = trackAt(view, focused);
    HRESULT hr = Undo_BeginAction(doc, THU_MOVETRACK);
    if (FAILED(hr))
        return hr;
    const LONG i = (LONG)above.size(), m = (LONG)below.size();
    // Tracks from above end just before the target: the j-th lands at target - i + j, and stands
    // at above[j] - j once the earlier ones have been taken out. With tracks 0 and 1 moved to
    // target 4, they land at 2 and 3, and the second is at 0 after the first has gone.
    for (LONG j = 0; j < i; ++j)
        Undo_SaveTrackValue(doc, nullptr, above[(size_t)j], target - i + j, target - 1, above[(size_t)j] - j, 11, TRUE);
    // Tracks from below land at target + j. The first value allows for putting them back from the
    // target one after another: with tracks 3 and 4 moved to target 1, both go back to 4, and
    // taking out the second lets the first slip to 3.
    for (LONG j = 0; j < m; ++j)
        Undo_SaveTrackValue(doc, nullptr, below[(size_t)j] + m - j - 1, target, target + j, below[(size_t)j], 11, TRUE);
    Undo_MarkChanged(doc);
    hr = Undo_EndAction(doc, FALSE);
    // The exclusive lock covers just the writing of the list. order holds the same n tracks, so
    // the pointers are replaced in place and the list keeps its size.
    Project_Lock(doc, TRUE);
    HYQLIST list = Project_GetTrackList(doc);
    for (LONG k = 0; k < n; ++k)
        reinterpret_cast<YQTRACK**>(list->storage)[k] = order[(size_t)k];
    Project_Unlock(doc, TRUE);
    Project_RenumberTracks(doc);
    if (focusTrack) {
        const LONG now = Project_GetTrackIndex(doc, focusTrack);
        Timeline_RemapFocusTrack(view, focused, now);
    }
    projectChanged(view, YQPR_TRACKLIST | YQPR_TRACKSELECT);
    headersChanged(view);
    TrackView_Invalidate(view, TVI_ALL);
    return hr;
}

// ---- Mouse -------------------------------------------------------------------------------

LRESULT TrackHeader_OnMouse(tTRACKVIEW* view, tTVPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    if (!h)
        return 0;
    // The casts to short keep the sign: while the mouse is captured, the pointer can be left of or
    // above the window.
    const int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    const DWORD code = view->hitCode & 0xFFFF;
    tHEADERCONTROLS* hitControls = h->hitTrack ? TrackHeader_GetControls(view, h->hitTrack) : nullptr;
    // Presses on a row's own controls go to them.
    if (h->state == 0 && message != TVPM_CONTEXTMENU) {
        if (code == THHIT_FADER && hitControls && hitControls->faderInst)
            return FaderInst_Message(hitControls->faderInst, message, wParam, lParam);
        if (code == THHIT_SLIDER && hitControls && hitControls->sliderInst) {
            if (message == WM_RBUTTONDOWN) {
                POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
                if (view->hwnd)
                    ClientToScreen(view->hwnd, &pt);
                TrackHeader_RunSendMenu(view, h->hitTrack, pt);
                return 0;
            }
            return TrackbarInst_Message(hitControls->sliderInst, message, wParam, lParam);
        }
        if (code == THHIT_METER && hitControls && hitControls->meterInst)
            return MeterInst_Message(hitControls->meterInst, message, wParam, lParam);
        // When the rate controls are disabled the message falls through to the switch below and is
        // treated as an ordinary press.
        if ((code == THHIT_SCRUB || code == THHIT_NORMALRATE) && !(h->flags & THF_RATEDISABLED)) {
            void* inst = code == THHIT_SCRUB ? h->scrubInst : h->normalInst;
            if (inst)
                return TrackbarInst_Message(inst, message, wParam, lParam);
        }
    }
    switch (message) {
    // Cancelling puts back what the drag had changed so far: the inverted line is drawn again to
    // remove it, and the old width, or the old height and minimised state, is restored.
    case WM_CANCELMODE:
        if (h->state == 4)
            drawInsertionLine(view, h, h->insertLineY);
        if (h->state == 14)
            TrackHeader_SetPaneWidth(view, h->startWidth, FALSE);
        if (h->state == 15 && h->pressTrack) {
            h->pressTrack->cvSize = h->startHeight;
            Track_MarkStateBits(h->pressTrack, h->startMinimised ? YQTS_MINIMISED : 0, YQTS_MINIMISED);
            headersChanged(view);
        }
        h->insertLineY = -1;
        endCapture(view, h);
        return 0;
    case TVPM_CONTEXTMENU:
        // The coordinates of this message are passed on as screen coordinates, unlike the client
        // coordinates of the other mouse messages here.
        runContextMenu(view, h, POINT{x, y});
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // A press during a running gesture is ignored, or it would overwrite the start values the
        // gesture works from.
        if (h->state != 0)
            return 0;
        const DWORD keys = keyState(wParam);
        // The press is copied because later hit tests may change hitTrack and hitRow while the
        // button is down.
        h->press = POINT{x, y};
        h->pressCode = code;
        h->pressTrack = h->hitTrack;
        h->pressRow = h->hitRow;
        h->doubleClick = message == WM_LBUTTONDBLCLK;
        view->flags = h->doubleClick ? (view->flags | TVF_DOUBLECLICK) : (view->flags & ~TVF_DOUBLECLICK);
        if (code == THHIT_SPLITTER) {
            h->state = 1;
            h->startWidth = pane->paneWidth - kSplitter;
        } else if (code == THHIT_ROWEDGE && h->hitTrack) {
            h->state = 1;
            h->startHeight = h->hitTrack->cvSize;
            h->startMinimised = (h->hitTrack->fdwState & YQTS_MINIMISED) != 0;
            const tHEADERROW* row = TrackHeader_Row(view, h->hitRow);
            // For a height drag startWidth holds the row's height in pixels, while startHeight
            // keeps cvSize, which is in track units. The move handler needs both.
            h->startWidth = row ? row->rect.bottom - row->rect.top : h->startHeight;
        } else if (code == THHIT_CORNERTIME) {
            // The time display can be torn off by the leftmost part of the corner, up to x 20; a
            // press further right is ignored until release.
            h->state = x <= 20 ? 1 : 19;
        } else if (code == THHIT_MUTE || code == THHIT_SOLO || code == THHIT_ARM || code == THHIT_CHANNEL) {
            // These four buttons are taken before pressSelect, so pressing one leaves the focus
            // and the selection as they are.
            h->state = 3;
            h->heldCode = code;
            if (hitControls)
                h->heldRect = *spotRect(hitControls, code);
        } else {
            pressSelect(view, h, keys);
            if (code == THHIT_SLIDERMENU && !h->doubleClick) {
                // The command runs at the press and without capture, so the pane goes back to idle
                // and waits for no release. A double click takes the ordinary path below.
                h->state = 0;
                TrackHeader_OnCommand(view, pane, 208, 0, h->hitTrack);
                return 0;
            }
            if (code >= 192 && code <= 255 && hitControls && spotRect(hitControls, code)) {
                h->state = 3;
                h->heldCode = code;
                h->heldRect = *spotRect(hitControls, code);
            } else {
                h->state = 1;
            }
        }
        view->dragMode = 1;
        if (view->hwnd)
            SetCapture(view->hwnd);
        invalidateHeaders(view);
        return 0;
    }
    case WM_RBUTTONDOWN:
        if (h->state != 0 || (wParam & MK_LBUTTON))
            return 0;
        h->state = 1;
        h->press = POINT{x, y};
        h->pressCode = code;
        h->pressTrack = h->hitTrack;
        // A right press on a selected track keeps the whole selection, so the menu can act on all
        // of it; an unselected track becomes the only one selected.
        if (h->hitTrack && !isSelected(h->hitTrack))
            TrackHeader_SelectOnlyTrack(view, h->hitTrack);
        view->dragMode = 1;
        if (view->hwnd)
            SetCapture(view->hwnd);
        return 0;
    case WM_RBUTTONUP:
        if (h->state == 1) {
            // The gesture ends before the menu opens, since the menu runs its own message loop and
            // needs the mouse.
            endCapture(view, h);
            TrackView_ShowContextMenu(view, x, y, view->hitCode, TRUE);
        } else if (h->state == 19) {
            endCapture(view, h);
        }
        return 0;
    case WM_MOUSEMOVE: {
        if (h->state == 1) {
            // The right button gets twice the distance, so a slightly shaky right click still
            // opens the menu: with a threshold of 4, a left drag starts at 5 pixels and a right
            // one at 9.
            const LONG tx = view->dragThresholdX * ((wParam & MK_RBUTTON) ? 2 : 1);
            const LONG ty = view->dragThresholdY * ((wParam & MK_RBUTTON) ? 2 : 1);
            if (labs(x - h->press.x) <= tx && labs(y - h->press.y) <= ty)
                return 0;
            if ((wParam & MK_RBUTTON) && !(wParam & MK_LBUTTON)) {
                // A right drag does nothing itself, but this state keeps the release from opening
                // the menu.
                h->state = 19;
                return 0;
            }
            if (h->pressCode == THHIT_CORNERTIME) {
                // The display torn out of the corner: a window of its own
                // where it was, which the drag goes on moving.
                RECT screen = h->timeBox;
                // A null target window means the screen. The rectangle is passed as its two corner
                // points, hence the count of 2.
                MapWindowPoints(view->hwnd, nullptr, reinterpret_cast<POINT*>(&screen), 2);
                // The capture is given up before the new window appears, so that the window can
                // take over the mouse.
                endCapture(view, h);
                if (view->hwnd)
                    InvalidateRect(view->hwnd, &h->corner, FALSE);
                TimeDisplay_TearOff(&screen);
                return 0;
            }
            if (h->pressCode == THHIT_SPLITTER) {
                h->state = 14;
            } else if (h->pressCode == THHIT_ROWEDGE) {
                h->state = 15;
            } else if (h->pressTrack) {
                h->state = 4;
                h->insertLineY = -1;
            } else {
                h->state = 19;
                return 0;
            }
        }
        if (h->state == 3) {
            const bool on = inside(h->heldRect, x, y);
            // Sliding off the button lifts it and sliding back presses it again, as with ordinary
            // push buttons.
            const DWORD held = on ? h->pressCode : 0;
            if (held != h->heldCode) {
                h->heldCode = held;
                invalidateHeaders(view);
            }
        } else if (h->state == 4) {
            LONG target = 0;
            const LONG line = insertionY(view, h, y, &target);
            // The old line is inverted away before the new one is drawn, and neither happens while
            // the line stays put, which avoids flicker.
            if (line != h->insertLineY) {
                drawInsertionLine(view, h, h->insertLineY);
                drawInsertionLine(view, h, line);
                h->insertLineY = line;
            }
            const RECT margins{6, 6, 6, 6};
            TrackView_AutoScrollCheck(view, x, y, TrackHeader_GetColumnRect(view), &margins, TVAS_ROWS);
        } else if (h->state == 14) {
            TrackHeader_SetPaneWidth(view, h->startWidth + x - h->press.x, TRUE);
        } else if (h->state == 15 && h->pressTrack) {
            LONG yy = y < view->dataRect.bottom - 2 ? y : view->dataRect.bottom - 2;
            // Pixels become track units through the vertical scale. A row of 48 pixels dragged
            // down by 30, with vSpan 800 over a dataHeight of 400, gives 78 * 800 / 400 = 156.
            const double height =
                view->dataHeight > 0 ? roundAway((double)(h->startWidth + (yy - h->press.y)) * view->vSpan / view->dataHeight)
                                     : h->startHeight;
            // Dragging below 36 minimises the track. cvSize is put back to the height before the
            // drag, so that restoring the track brings back that height.
            if (height < 36) {
                Track_MarkStateBits(h->pressTrack, YQTS_MINIMISED, YQTS_MINIMISED);
                h->pressTrack->cvSize = h->startHeight;
                headersChanged(view);
                projectChanged(view, YQPR_TRACKNAME);
            } else {
                Track_MarkStateBits(h->pressTrack, 0, YQTS_MINIMISED);
                TrackHeader_SetTrackHeight(view, h->pressTrack, 1.0, (LONG)height, TRUE);
            }
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        const LONG state = h->state;
        if (state == 4)
            drawInsertionLine(view, h, h->insertLineY);
        h->insertLineY = -1;
        // Copied before endCapture clears it; it is 0 when the pointer had left the button.
        const DWORD held = h->heldCode;
        YQTRACK* pressed = h->pressTrack;
        endCapture(view, h);
        const DWORD keys = keyState(wParam);
        if (state == 1) {
            if (h->doubleClick) {
                if (h->pressCode == THHIT_SCRIBBLE)
                    TrackHeader_OnCommand(view, pane, 70, 0, pressed);
                else if (h->pressCode == THHIT_FADERLABEL)
                    TrackHeader_OnCommand(view, pane, 66, 0, pressed);
                else if (h->pressCode == THHIT_RATELABEL && !pressed)
                    TrackHeader_OnCommand(view, pane, 36, 0, nullptr);
            } else if (pressed && !(keys & (MK_SHIFT | MK_CONTROL))) {
                // Reached when the press never became a drag, so this is where a plain click on
                // one of several selected tracks takes effect.
                TrackHeader_SetFocusTrack(view, Project_GetTrackIndex(view->project, pressed), 0, FALSE);
            }
        } else if (state == 3) {
            invalidateHeaders(view);
            // Tested again at the release point, because the pointer may have left the button
            // since the last move message.
            if (held && inside(h->heldRect, x, y))
                TrackHeader_OnCommand(view, pane, held, pressed ? pressed->fdwState : 0, pressed);
        } else if (state == 4) {
            LONG target = 0;
            // The target is worked out anew from the release point, not from the line drawn last.
            insertionY(view, h, y, &target);
            // Dropping on the upper half of the anchor changes nothing.
            if (!(pressed && target == Project_GetTrackIndex(view->project, pressed)))
                TrackHeader_MoveSelectedTracks(view, target);
        } else if (state == 14) {
            TrackHeader_SetPaneWidth(view, h->startWidth + x - h->press.x, FALSE);
            TrackHeader_StoreWidth(view->pane1.data[0]);
        } else if (state == 15 && pressed && !(pressed->fdwState & YQTS_MINIMISED)) {
            TrackHeader_SetTrackHeight(view, pressed, 1.0, pressed->cvSize, FALSE);
        }
        return 0;
    }
    default:
        return view->hwnd ? DefWindowProcA(view->hwnd, message, wParam, lParam) : 0;
    }
}

// ---- Keys --------------------------------------------------------------------------------

LRESULT TrackHeader_OnKey(tTRACKVIEW* view, tTVPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    if (!h)
        return 0;
    if (message == TVPM_CARETSIZE) {
        const SIZE* s = YqGetUIFontSize(100);
        // The width is in the low word and the height in the high word: four characters plus 3, so
        // 27 by 1 with the fallback width of 6.
        return MAKELRESULT(4 * (s ? s->cx : 6) + 3, 1);
    }
    if (message == TVPM_CARETPOS) {
        const LONG focused = Timeline_GetFocusTrack(view);
        const tHEADERROW* row = TrackHeader_Row(view, focused);
        const SIZE* s = YqGetUIFontSize(100);
        const LONG fh = s ? s->cy : 13;
        // A caret position of -1 is answered when the focused row is missing, empty or has its top
        // outside the data area.
        if (!row || isEmpty(row->rect) || row->rect.top < view->dataRect.top || row->rect.top >= view->dataRect.bottom)
            return -1;
        return MAKELRESULT(h->column.left + 2, row->rect.top + fh + 2);
    }
    if (message == TVPM_FOCUS) {
        if (lParam & 0x40)
            return (LRESULT)((lParam >> 16) & 0xF);
        if (lParam & 0x30)
            return -1;
        return 0;
    }
    if (message != WM_KEYDOWN)
        return 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    const LONG n = trackCount(view);
    switch (wParam) {
    case VK_TAB: TrackView_SetFocusPane(view, 0); return 1;
    // A step of the whole track count reaches the first or last track from anywhere in the list.
    case VK_HOME: TrackHeader_MoveFocus(view, -n, shift); return 1;
    case VK_END: TrackHeader_MoveFocus(view, n, shift); return 1;
    case VK_UP:
    case VK_DOWN:
        if (ctrl && shift)
            TrackHeader_StepAllTrackHeights(view, wParam == VK_UP ? 1 : -1);
        else
            TrackHeader_MoveFocus(view, wParam == VK_UP ? -1 : 1, shift);
        return 1;
    case VK_PRIOR:
    case VK_NEXT: {
        const LONG focused = Timeline_GetFocusTrack(view);
        // A page is at least one track. Rows of 60 with a vSpan of 200 fit three times (60, 120,
        // 180), the next would make 240, so the step is 4.
        LONG step = 1;
        if (ctrl) {
            TrackHeader_MoveFocus(view, wParam == VK_PRIOR ? -n : n, shift);
            return 1;
        }
        if (!(view->flags & TVF_FIXEDROWS)) {
            LONG used = 0;
            const int dir = wParam == VK_PRIOR ? -1 : 1;
            for (LONG i = focused + dir; i >= 0 && i < n; i += dir) {
                const LONG hgt = Timeline_GetRowHeight(view, i);
                if (used + hgt >= view->vSpan)
                    break;
                used += hgt;
                ++step;
            }
        }
        TrackHeader_MoveFocus(view, wParam == VK_PRIOR ? -step : step, shift);
        return 1;
    }
    case VK_LEFT:
    case VK_RIGHT: TrackHeader_KeyAdjust(view, wParam == VK_LEFT ? -1 : 1, shift); return 1;
    case 'V':
    case 'P':
    case VK_DELETE: {
        // The track commands' keys act on the focused track (and the selection with it).
        if (ctrl || shift)
            return 0;
        YQTRACK* t = trackAt(view, Timeline_GetFocusTrack(view));
        if (!t)
            return 0;
        const UINT id = wParam == 'V' ? 41650 : wParam == 'P' ? 41651 : 41152;
        TrackHeader_OnCommand(view, pane, id, t->fdwState, t);
        return 1;
    }
    default: return 0;
    }
}
