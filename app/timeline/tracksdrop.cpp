// tracksdrop.cpp - the drop slot of the Tracks window's pane: a drag of
// files over the view shows where they would land, the drop mode moves on
// at the drag's asking, and the drop (or the command picked from the menu
// of a drop with the right button) places the files; failures are shown
// once afterwards.  UI thread (timelinedrop.h).
#include "timelinedrop.h"
#include "timelineinternal.h"
#include "snapping.h"
#include "talun/docpane.h"
#include "talun/fileopen.h"
#include "talun/pluginchooser.h"

using namespace timeline;

namespace {

constexpr LONG kLeftSlack = 8;        // a point this far left of the data area counts as its left edge
// This bit is tested in the low word of a hit result, and only after the high word has named the
// header pane.
constexpr DWORD kHeaderRowSpot = 0x40; // a header code of a spot on a track row
constexpr int kMenuPlain = 6;         // "Explorer Drop"
constexpr int kMenuWithVideo = 7;     // "Explorer Drop with Video"

bool isMediaKind(LONG kind)
{
    return kind == YQOPEN_MEDIA || kind == YQOPEN_AUDIO || kind == YQOPEN_VIDEO || kind == YQOPEN_AUDIOVIDEO;
}

// The media files of a list, and whether one of them has sound and pictures
// or pictures.
struct MediaKinds {
    LONG files = 0;
    bool audioVideo = false;
    bool video = false;
};
// Null requests and kinds that are not media are passed over, so a list without any media file
// gives zero files and both flags false.
MediaKinds kindsOf(HYQLIST requests)
{
    MediaKinds k;
    for (LONG i = 0; i < count(requests); ++i) {
        const tOPENREQUEST* r = FileOpen_GetRequest(requests, i);
        if (!r || !isMediaKind(r->eKind))
            continue;
        ++k.files;
        k.audioVideo = k.audioVideo || r->eKind == YQOPEN_AUDIOVIDEO;
        // A file with sound and pictures sets both flags, while one with pictures alone sets only
        // this one.
        k.video = k.video || r->eKind == YQOPEN_VIDEO || r->eKind == YQOPEN_AUDIOVIDEO;
    }
    return k;
}

bool rulerHasEvent(YQPROJECT* doc)
{
    YQTRACK* ruler = doc ? Project_GetVideoRulerTrack(doc) : nullptr;
    return ruler && count(ruler->hEvents) > 0;
}

// The signature is checked before the record is used, so a pane whose extra data is something else
// gives null. The view returned is a member of the window's record and lives only as long as that
// record.
tTRACKVIEW* viewOf(tDOCPANE* pane)
{
    tTRACKSWINDOW* w = pane ? static_cast<tTRACKSWINDOW*>(DocPane_GetExtra(pane)) : nullptr;
    return w && w->signature == TRACKSWINDOW_SIGNATURE ? &w->view : nullptr;
}

// Places the files with a command; the view shows the new extent, and the
// first track the drop added is brought into view.
HRESULT place(tTRACKVIEW* view, HYQLIST requests, UINT command, LONG mode, const tDROPTARGET& target)
{
    // The count and the first track are noted before the drop, because comparing them afterwards
    // is how added tracks are recognised.
    const LONG before = trackCount(view);
    YQTRACK* firstBefore = trackAt(view, 0);
    const HRESULT hr = TimelineDrop_Drop(view->project, requests, command, mode, &target);
    Timeline_UpdateExtent(view);
    TrackView_InvalidateHitTest(view);
    // A different first track means the drop added at the top, so row 0 is shown; otherwise the
    // last row is. Going from 3 tracks to 4 with the same first track asks for row 3.
    if (trackCount(view) > before)
        TrackView_EnsureTrackVisible(view, trackAt(view, 0) != firstBefore ? 0 : trackCount(view) - 1, FALSE);
    TrackView_Invalidate(view, TVI_ALL);
    return hr;
}

LONG drop(tTRACKVIEW* view, tTIMELINESTATE* s, HYQLIST requests, int x, int y, BOOL menu)
{
    // The length of the first dragged item goes into snapping; without a snapshot it is 0.
    const NANOTIME length = TimelineDrop_GetSnapshot(view) ? TimelineDrop_GetSnapshot(view)->items[0].ntLength : 0;
    tDROPTARGET target{};
    POINT client{};
    const BOOL on = TimelineDrop_Locate(view, x, y, length, &target, &client);
    YqErrorHandler_DetailsInit();
    const UINT command = on ? TimelineDrop_ChooseCommand(view, requests, &target, POINT{x, y}, menu) : 0;
    // The feedback is taken down only after the command is chosen, so it is still up while the
    // menu is open.
    TimelineDrop_HideFeedback(view, TRUE);
    HRESULT hr = S_OK;
    // The drop mode is read from the state here, not earlier, because a choice from the menu may
    // just have changed it. Command 0, from a dismissed menu or a point that takes no files,
    // places nothing.
    if (command != 0 && command != TLDROP_CMD_CANCEL && view->project)
        hr = place(view, requests, command, s->dropMode, target);
    // An error recorded by the handler takes precedence over the result of the drop, and either
    // way a single box is shown.
    const HRESULT last = YqErrorHandler_GetLastError();
    if (last < 0 || FAILED(hr))
        MainFrame_ErrorBox(MB_ICONEXCLAMATION, YQERR_CTX_OPENFILES, last < 0 ? last : hr, nullptr);
    // A mode picked or cycled during this drag does not carry over to the next one.
    s->dropMode = TLDROP_ACROSSTRACKS;
    return 1;
}

}  // namespace

LONG TimelineDrop_GetDropMode(tTRACKVIEW* view)
{
    tTIMELINESTATE* s = Timeline_State(view);
    return s ? s->dropMode : TLDROP_ACROSSTRACKS;
}

// Turns a screen point into pane, row, event and time. FALSE means only that there is no state or
// window, and then client is left unwritten; a point over a pane that takes no files still returns
// TRUE, so callers must check target->pane.
BOOL TimelineDrop_Locate(tTRACKVIEW* view, int x, int y, NANOTIME length, tDROPTARGET* target, POINT* client)
{
    *target = tDROPTARGET{-1, TLDROP_HIT_OUTSIDE, -1, 0, nullptr};
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s || !view->hwnd)
        return FALSE;
    POINT pt{x, y};
    ScreenToClient(view->hwnd, &pt);
    const RECT& data = view->dataRect;
    // With the data area starting at 200, x from 192 to 199 is moved to 200 before the hit test.
    if (pt.x < data.left && pt.x >= data.left - kLeftSlack)
        pt.x = data.left;
    DWORD hit = TrackView_HitTestPoint(view, pt.x, pt.y);
    if ((LONG)(hit >> 16) == TVPANE_HEADERS) {
        // A header spot on a track row is tested again at the left edge of the data area, so the
        // files land on that row at the time of that edge. Other header spots keep the header
        // pane, which the callers refuse.
        if (hit & kHeaderRowSpot) {
            pt.x = data.left;
            hit = TrackView_HitTestPoint(view, pt.x, pt.y);
        } else {
            hit = (hit & 0xFFFF0000) | TLHIT_NONE;
        }
    }
    if (client)
        *client = pt;
    const LONG pane = (LONG)(hit >> 16);
    const DWORD code = hit & 0xFFFF;
    target->pane = pane;
    if (pane == TLDROP_PANE_DATA) {
        // This record is read as the detail of the point just tested, so no other hit test may
        // come between.
        const tTIMELINEHIT h = s->hit;
        if (code != TLHIT_NONE && h.track && h.event) {
            target->hitCode = TLDROP_HIT_EVENT;
            target->hitEvent = h.event;
        } else if (code != TLHIT_NONE && h.track) {
            target->hitCode = TLDROP_HIT_ROW;
        }
        // Below the tracks the files go after the last one.
        target->trackIndex = h.track ? h.ixTrack : trackCount(view);
    } else if (pane == TLDROP_PANE_VIDEORULER) {
        // The ruler is not a numbered row, so the index stays -1; on its body the first event of
        // the ruler track, if there is one, becomes the hit event.
        YQTRACK* ruler = view->project ? Project_GetVideoRulerTrack(view->project) : nullptr;
        target->hitCode = TLDROP_HIT_ROW;
        target->trackIndex = -1;
        if (code == TLHIT_BODY && ruler && count(ruler->hEvents) > 0) {
            target->hitCode = TLDROP_HIT_EVENT;
            target->hitEvent = ptrAt<YQTRACKEVENT>(ruler->hEvents, 0);
        }
    }
    // A view without a time scale gives time 0, and times before the start are raised to 0.
    NANOTIME t = view->scaleWidth > 0 ? TrackView_XToTime(view, pt.x) : 0;
    if (t < 0)
        t = 0;
    // GetKeyState is negative while the key is down, so holding Shift skips snapping and keeps the
    // time under the pointer.
    if (GetKeyState(VK_SHIFT) >= 0) {
        YQTRACK* track = pane == TLDROP_PANE_VIDEORULER
                             ? (view->project ? Project_GetVideoRulerTrack(view->project) : nullptr)
                             : (target->hitCode != TLDROP_HIT_OUTSIDE ? trackAt(view, target->trackIndex) : nullptr);
        t = Timeline_SnapDropPosition(view, track, t, length);
    }
    target->time = t;
    return TRUE;
}

// On success the caller owns root and must destroy it, which destroys the returned submenu too. On
// failure both are null and nothing is left to free.
HMENU TimelineDrop_LoadDropMenu(YQPROJECT* doc, HYQLIST requests, LONG pane, HMENU* root)
{
    *root = nullptr;
    const MediaKinds kinds = kindsOf(requests);
    HMENU popup = nullptr;
    if (pane == TLDROP_PANE_DATA) {
        *root = YqLoadMenu(App_GetLanguage(), MAKEINTRESOURCEA(TLDROP_MENU_EXPLORER));
        popup = *root ? GetSubMenu(*root, kinds.audioVideo ? kMenuWithVideo : kMenuPlain) : nullptr;
        // Across tracks and across time need two files.
        if (popup && kinds.files < 2) {
            EnableMenuItem(popup, TLDROP_CMD_ACROSSTRACKS, MF_BYCOMMAND | MF_GRAYED);
            EnableMenuItem(popup, TLDROP_CMD_ACROSSTIME, MF_BYCOMMAND | MF_GRAYED);
        }
    } else if (pane == TLDROP_PANE_VIDEORULER && kinds.video) {
        *root = YqLoadMenu(App_GetLanguage(), MAKEINTRESOURCEA(TLDROP_MENU_VIDEORULER));
        popup = *root ? GetSubMenu(*root, 0) : nullptr;
        if (popup && !rulerHasEvent(doc))
            EnableMenuItem(popup, TLDROP_CMD_REPLACE, MF_BYCOMMAND | MF_GRAYED);
    }
    // Callers stop at a null popup without looking at root, so a root whose submenu was not found
    // has to be freed here.
    if (!popup && *root) {
        DestroyMenu(*root);
        *root = nullptr;
    }
    return popup;
}

UINT TimelineDrop_ChooseCommand(tTRACKVIEW* view, HYQLIST requests, const tDROPTARGET* target, POINT screen,
                                BOOL menu)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s || !target)
        return 0;
    if (target->pane != TLDROP_PANE_DATA && target->pane != TLDROP_PANE_VIDEORULER)
        return 0;
    // The three commands must stay consecutive and in the order of the modes: mode 2 gives the
    // first command plus 2. The switch below does the reverse to store a picked mode.
    const UINT byMode = TLDROP_CMD_ACROSSTRACKS + (UINT)s->dropMode;
    if (!menu)
        return byMode;
    HMENU root = nullptr;
    HMENU popup = TimelineDrop_LoadDropMenu(view->project, requests, target->pane, &root);
    if (!popup)
        return 0;
    // With TPM_RETURNCMD the pick comes back as the result, and 0 when the menu is dismissed; the
    // default case passes that 0 on.
    const UINT chosen = (UINT)TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x,
                                             screen.y, 0, view->hwnd, nullptr);
    DestroyMenu(root);
    switch (chosen) {
    case TLDROP_CMD_ACROSSTRACKS:
    case TLDROP_CMD_ACROSSTIME:
    case TLDROP_CMD_ASTAKES:
        s->dropMode = (LONG)(chosen - TLDROP_CMD_ACROSSTRACKS);
        return chosen;
    // This item keeps the mode the drag had reached and returns its command.
    case TLDROP_CMD_DROPHERE:
        return byMode;
    default:
        return chosen;
    }
}

// The result depends on the phase: a cursor code while the drag is over the view, otherwise 1 when
// handled and 0 when not.
LONG TimelineDrop_OnViewDrop(tTRACKVIEW* view, HYQLIST requests, int x, int y, int phase)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s || !view->hwnd)
        return phase == TLDROP_PHASE_OVER ? TLDROP_CURSOR_NO : 0;
    // Packages and plug-ins from the plug-in chooser have their own drops.
    DWORD kinds = 0;
    for (LONG i = 0; i < count(requests); ++i)
        if (const tOPENREQUEST* r = FileOpen_GetRequest(requests, i))
            if (r->eKind > 0 && r->eKind < 32)
                kinds |= 1u << (r->eKind - 1);
    // One package in the list is enough to send the whole drop this way, and packages are tested
    // before plug-ins.
    if (kinds & YQOPENSET_PACKAGES)
        return TimelineDrop_DropFxPackage(view, requests, x, y, phase);
    if (kinds & YQOPENSET_PLUGINS)
        return TimelineDrop_DropPlugins(view, requests, x, y, phase);
    switch (phase) {
    case TLDROP_PHASE_OVER: {
        if (kindsOf(requests).files == 0)
            return TLDROP_CURSOR_NO;
        // The snapshot is made when none exists and used again by later moves, so the files are
        // not gone through on each one.
        if (!TimelineDrop_GetSnapshot(view) && FAILED(TimelineDrop_CreateSnapshot(view, requests, s->dropMode)))
            return TLDROP_CURSOR_NO;
        tDRAGSNAPSHOT* snap = TimelineDrop_GetSnapshot(view);
        tDROPTARGET target{};
        POINT client{};
        TimelineDrop_Locate(view, x, y, snap->cItems ? snap->items[0].ntLength : 0, &target, &client);
        if (target.pane != TLDROP_PANE_DATA && target.pane != TLDROP_PANE_VIDEORULER) {
            TimelineDrop_HideFeedback(view, FALSE);
            return TLDROP_CURSOR_NO;
        }
        if (target.pane == TLDROP_PANE_VIDEORULER)
            TimelineDrop_ShowRulerFeedback(view, snap, target.time);
        else
            TimelineDrop_ShowFeedback(view, snap, client.y, target.time, s->dropMode);
        return TLDROP_CURSOR_YES;
    }
    case TLDROP_PHASE_CYCLE: {
        TimelineDrop_HideFeedback(view, FALSE);
        // The modes go round 0, 1, 2 and back to 0; the old feedback is hidden first because it
        // was drawn for the previous mode.
        s->dropMode = (s->dropMode + 1) % 3;
        tDRAGSNAPSHOT* snap = TimelineDrop_GetSnapshot(view);
        if (snap) {
            // The existing snapshot is switched to the new mode instead of being built again;
            // without one, only the mode moves on.
            snap->fAsTakes = s->dropMode == TLDROP_ASTAKES;
            tDROPTARGET target{};
            POINT client{};
            TimelineDrop_Locate(view, x, y, snap->cItems ? snap->items[0].ntLength : 0, &target, &client);
            if (target.pane == TLDROP_PANE_VIDEORULER)
                TimelineDrop_ShowRulerFeedback(view, snap, target.time);
            else if (target.pane == TLDROP_PANE_DATA)
                TimelineDrop_ShowFeedback(view, snap, client.y, target.time, s->dropMode);
        }
        return 1;
    }
    case TLDROP_PHASE_LEAVE:
        TimelineDrop_HideFeedback(view, TRUE);
        return 1;
    case TLDROP_PHASE_RDROP:
    case TLDROP_PHASE_DROP:
        // Only the right-button drop asks for the menu; the plain drop takes the command of the
        // current mode.
        return drop(view, s, requests, x, y, phase == TLDROP_PHASE_RDROP);
    default:
        return 0;
    }
}

LONG TimelineDrop_OnDrop(tDOCPANE* pane, HYQLIST requests, int x, int y, int phase)
{
    tTRACKVIEW* view = viewOf(pane);
    if (!view)
        return phase == TLDROP_PHASE_OVER ? TLDROP_CURSOR_NO : 0;
    return TimelineDrop_OnViewDrop(view, requests, x, y, phase);
}
