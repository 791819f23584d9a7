// trackheaderpopups.cpp - the windows a track header's buttons open: the
// track's effect chain as a popup at the FX button, the surround pan
// window at the pan button, and the colour chooser on a video track's
// colours.  All of them belong to other parts of the program and are
// reached through the frame's services (talun/viewservices.h): without a
// frame nothing opens and the track stays as it is.
//
// Each of these runs a popup loop of its own, and the program goes on
// meanwhile: a track, its row and its controls may be gone when the loop
// returns, so nothing held before the loop is used after it without
// finding it again.
#include <stdio.h>
#include "trackheaderinternal.h"
#include "talun/colorchooser.h"
#include "talun/panwnd.h"
#include "talun/trackchain.h"
#include "talun/fxchain.h"

using namespace timeline;

namespace {

// The FX button's menu and its commands.
constexpr UINT kMenuChain = 814;
constexpr UINT kCmdBypassAll = 42931, kCmdEnableAll = 42932, kCmdDeleteAll = 42933, kCmdChooser = 42938;

// A control's rectangle of the view's client area on the screen.
RECT onScreen(tTRACKVIEW* v, const RECT& r)
{
    RECT s = r;
    if (v->hwnd)
        MapWindowPoints(v->hwnd, nullptr, reinterpret_cast<POINT*>(&s), 2);
    return s;
}

// Whether the track is still one of the view's tracks.
bool stillShown(tTRACKVIEW* v, YQTRACK* t) { return v->project && t && Project_GetTrackIndex(v->project, t) >= 0; }

// Sets or clears an open-state flag of a track's header and repaints it.
void markOpen(tTRACKVIEW* v, YQTRACK* t, DWORD flag, bool open)
{
    if (!stillShown(v, t))
        return;
    if (tHEADERCONTROLS* c = TrackHeader_GetControls(v, t)) {
        c->flags = open ? (c->flags | flag) : (c->flags & ~flag);
        invalidateHeaders(v);
    }
}

// ---- The surround pan window's operations on a track ----------------------------------

YQTRACK* panTrack(const tPANTARGET* target)
{
    return target && target->kind == PANTARGET_TRACK ? static_cast<YQTRACK*>(target->object) : nullptr;
}
tTRACKVIEW* panView(const tPANTARGET* target) { return target ? static_cast<tTRACKVIEW*>(target->owner) : nullptr; }

void panApply(const tPANTARGET* target, const tPANWNDSTATE* state)
{
    YQTRACK* t = panTrack(target);
    tTRACKVIEW* v = panView(target);
    if (!t || !v || !stillShown(v, t) || !state)
        return;
    Track_SetMixSettings(t, reinterpret_cast<const DWORD*>(state));
}

void panRead(const tPANTARGET* target, tPANWNDSTATE* state)
{
    YQTRACK* t = panTrack(target);
    tTRACKVIEW* v = panView(target);
    if (!state)
        return;
    *state = tPANWNDSTATE{};
    if (t && v && stillShown(v, t))
        Track_GetMixSettings(t, reinterpret_cast<DWORD*>(state));
}

void panReopen(const tPANTARGET* target)
{
    YQTRACK* t = panTrack(target);
    tTRACKVIEW* v = panView(target);
    if (t && v && stillShown(v, t) && TrackHeader_IsTrackVisible(v, t))
        TrackHeader_OnChainEvent(v, t, 2);
}

void panErase(const RECT* header, const tPANTARGET* target, HDC dc)
{
    YQTRACK* t = panTrack(target);
    tTRACKVIEW* v = panView(target);
    if (t && v && stillShown(v, t))
        TrackHeader_DrawTrackLabel(v, t, dc, header);
}

const tPANOPS kTrackPanOps = {panApply, panRead, panReopen, panErase, nullptr};

// ---- The colour chooser's preview on a video track's colour ---------------------------

struct ColorTarget {
    YQPROJECT* doc;
    YQTRACK* track;
    int kind;
};

YQRGBAFLOAT toPixel(const tCHOOSERCOLOR& c) { return YQRGBAFLOAT{c.blue, c.green, c.red, c.alpha}; }

void storeColor(const ColorTarget& target, const tCHOOSERCOLOR& color)
{
    const YQRGBAFLOAT pixel = toPixel(color);
    if (Track_SetVideoColor(target.doc, target.track, target.kind, &pixel) == S_OK)
        VideoPreview_Invalidate(2, 0);
}

void previewColor(const tCHOOSERCOLOR* color, void* user)
{
    const ColorTarget* target = static_cast<const ColorTarget*>(user);
    if (color && target && Project_GetTrackIndex(target->doc, target->track) >= 0)
        storeColor(*target, *color);
}

}  // namespace

// ---- The header's popups ---------------------------------------------------------------

void TrackHeader_RunChainPopup(tTRACKVIEW* view, YQTRACK* track, LONG flag)
{
    if (!view || !isAudio(track))
        return;
    tHEADERCONTROLS* c = TrackHeader_GetControls(view, track);
    if (!c || (c->flags & THC_FXPRESSED))
        return;
    // From the chooser item of the menu the button's own rectangle still
    // anchors the popup; a row too short for the button anchors it at the
    // number box.
    const RECT anchor = onScreen(view, !isEmpty(c->fx) ? c->fx : c->number);
    markOpen(view, track, THC_FXPRESSED, true);
    if (view->hwnd)
        UpdateWindow(view->hwnd);
    TrackPopup_Run(view, track, &anchor, SIZE{0, 0}, flag);
    markOpen(view, track, THC_FXPRESSED, false);
}

HRESULT TrackHeader_RunSurroundPan(tTRACKVIEW* view, YQTRACK* track)
{
    if (!view || !isAudio(track))
        return S_FALSE;
    tHEADERCONTROLS* c = TrackHeader_GetControls(view, track);
    if (!c || (c->flags & THC_PANOPEN))
        return S_FALSE;
    char title[80] = "";
    if (track->pszName && *track->pszName) {
        lstrcpynA(title, track->pszName, sizeof title);
    } else {
        char text[2048];
        YqPrintF(text, headerText(kTxtUnnamedTrack), (int)track->nNumber);
        lstrcpynA(title, text, sizeof title);
    }
    const RECT anchor = onScreen(view, !isEmpty(c->surround) ? c->surround : c->number);
    const tPANTARGET target{PANTARGET_TRACK, track, view};
    markOpen(view, track, THC_PANOPEN, true);
    if (view->hwnd)
        UpdateWindow(view->hwnd);
    const HRESULT hr = PanWnd_Open(&target, &kTrackPanOps, title, 0, &anchor, view->hwnd);
    markOpen(view, track, THC_PANOPEN, false);
    return hr;
}

HRESULT TrackHeader_ChooseVideoColor(tTRACKVIEW* view, YQTRACK* track, int kind)
{
    if (!view || !view->project || !isVideo(track) || kind < 1 || kind > 5)
        return E_INVALIDARG;
    const YQRGBAFLOAT& now = track->Video.aColors[kind - 1];
    const tCHOOSERCOLOR before{now.b, now.g, now.r, now.a};
    tCHOOSERCOLOR color = before;
    ColorTarget target{view->project, track, kind};
    const HRESULT hr = ColorChooser_Run(view->hwnd ? view->hwnd : MainFrame_GetWindow(), &color, &target,
                                        previewColor);
    if (FAILED(hr) || Project_GetTrackIndex(view->project, track) < 0)
        return hr;
    // On OK the record holds the chosen colour; on Cancel the colour the
    // track had, which puts back what the previews stored.
    storeColor(target, color);
    TrackView_Invalidate(view, TVI_ALL);
    return memcmp(&color, &before, sizeof color) ? S_OK : S_FALSE;
}

// ---- The FX button's menu --------------------------------------------------------------

HRESULT TrackHeader_RunChainCommand(tTRACKVIEW* view, YQTRACK* track, UINT id)
{
    if (!view || !view->project || !isAudio(track))
        return E_INVALIDARG;
    YQPROJECT* doc = view->project;
    const LONG plugins = TrackChain_GetCount(track);
    HRESULT hr = S_FALSE;
    switch (id) {
    case kCmdBypassAll:
    case kCmdEnableAll: {
        if (plugins <= 0)
            return S_FALSE;
        // A change waiting in the chain window is its own action first.
        FxChainWindow_RecordUndo();
        hr = Undo_BeginEventAction(doc, FXUNDO_TRACK_BYPASS);
        if (FAILED(hr))
            return hr;
        bool changed = false;
        for (LONG i = 0; i < plugins; ++i) {
            Undo_SaveEventValue(doc, track, i, 28);
            changed = TrackChain_SetBypass(track, i, id == kCmdBypassAll) == S_OK || changed;
        }
        if (changed)
            Undo_MarkEventActionChanged(doc);
        Undo_EndEventAction(doc, FALSE, FALSE);
        FxChainWindow_RefreshSnapshot();
        hr = changed ? S_OK : S_FALSE;
        break;
    }
    case kCmdDeleteAll: {
        if (plugins <= 0)
            return S_FALSE;
        TransportCtl_SuspendAll();
        FxChainWindow_RecordUndo();
        hr = Undo_BeginAction(doc, FXUNDO_TRACK_CHAIN);
        if (SUCCEEDED(hr)) {
            Undo_SaveTrack(doc, nullptr, track, 27, FALSE);
            hr = TrackChain_FreeChain(track);
            if (SUCCEEDED(hr))
                Undo_MarkChanged(doc);
            Undo_EndAction(doc, FALSE);
        }
        TransportCtl_ResumeAll(FALSE);
        break;
    }
    case kCmdChooser:
        TrackHeader_RunChainPopup(view, track, TRACKPOPUP_CHOOSER);
        return S_OK;
    default: return S_FALSE;
    }
    projectChanged(view, YQPR_TRACKSTATE);
    invalidateHeaders(view);
    return hr;
}

void TrackHeader_RunChainMenu(tTRACKVIEW* view, YQTRACK* track, POINT screen)
{
    if (!view || !isAudio(track))
        return;
    HMENU root = YqLoadMenu(App_GetLanguage(), MAKEINTRESOURCEA(kMenuChain));
    HMENU menu = root ? GetSubMenu(root, 0) : nullptr;
    if (!menu) {
        if (root)
            DestroyMenu(root);
        return;
    }
    const bool empty = TrackChain_GetCount(track) <= 0;
    for (UINT id : {kCmdBypassAll, kCmdEnableAll, kCmdDeleteAll})
        EnableMenuItem(menu, id, MF_BYCOMMAND | (empty ? MF_GRAYED : MF_ENABLED));
    RemoveMenu(root, 0, MF_BYPOSITION);
    DestroyMenu(root);
    const UINT chosen = Menu_TrackPopupAndDestroy(view->hwnd ? view->hwnd : MainFrame_GetWindow(), menu, &screen,
                                                  TPM_RIGHTBUTTON);
    if (chosen && stillShown(view, track))
        showFailure(TrackHeader_RunChainCommand(view, track, chosen), 8);
}

void TrackHeader_OnChainEvent(tTRACKVIEW* view, YQTRACK* track, int event)
{
    if (!view || !stillShown(view, track))
        return;
    if (event == 1)
        TrackHeader_OnCommand(view, view->panes[TVPANE_HEADERS], THHIT_FX, track->fdwState, track);
    else if (event == 2)
        TrackHeader_OnCommand(view, view->panes[TVPANE_HEADERS], THHIT_SURROUND, track->fdwState, track);
}

BOOL TrackHeader_IsTrackVisible(tTRACKVIEW* view, YQTRACK* track)
{
    if (!view || !stillShown(view, track))
        return FALSE;
    LONG top = 0, height = 0;
    if (!Timeline_RowExtent(view, Project_GetTrackIndex(view->project, track), &top, &height))
        return FALSE;
    return top >= view->vScroll && top + height <= view->vScroll + view->vSpan;
}
