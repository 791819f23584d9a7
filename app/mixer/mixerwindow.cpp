// mixerwindow.cpp - the Mixer window: its docking pane's class table, the
// view's creation and destruction, its settings, the top band of buttons,
// the mixer's context menu and its window-level commands, and the entry
// points other subsystems call (talun/mixerwindow.h).
#include <new>
#include <string.h>
#include "mixerview.h"
#include "talun/fxchain.h"
#include "talun/mixerwindow.h"
#include "talun/skin.h"
#include "talun/undo.h"
#include "talun/viewservices.h"

namespace mixer {

namespace {

// Non-null g_view is the test for an existing mixer. paneCreate sets it together with g_block and
// g_pane, and paneDestroy clears it first, so calls that arrive during teardown find no view.
CMixerView* g_view = nullptr;
HGLOBAL g_block = nullptr;
tDOCPANE* g_pane = nullptr;

// The services the playback side calls while the mixer exists; the other
// members stay those of the table registered before the mixer came.
MIXERWINDOWSERVICES g_services{};
// Filled by paneCreate and registered again by paneDestroy. Null means that no table was
// registered before the mixer came.
const MIXERWINDOWSERVICES* g_previousServices = nullptr;

// Reached through g_services. The times go on to the view only while its window exists and is
// visible, so a hidden mixer does no meter work.
void serveUpdateMeters(NANOTIME play, NANOTIME preview)
{
    if (g_view && g_view->hwnd && IsWindowVisible(g_view->hwnd))
        g_view->UpdateMeters(play, preview);
}

// Top band button codes.
constexpr LONG kProperties = 134;
constexpr LONG kMonoStereo = 136;
constexpr LONG kShowFx = 138;
// Paint gives this code and the next one an empty rectangle, so a click on the band never yields
// them. OnCommand still takes both.
constexpr LONG kShowPreview = 139;
constexpr LONG kInsertFx = 140;

// Commands of the mixer's context menu.
constexpr UINT kCmdInsertFx = 40599;
constexpr UINT kCmdRemoveFx = 40598;
constexpr UINT kCmdShowPreview = 42920;
constexpr UINT kCmdShowFx = 42921;
constexpr UINT kCmdProperties = 42936;

// The right and bottom edges are exclusive, so an empty rectangle such as {0, 0, 0, 0} contains no
// point. Buttons that are not shown rely on this to stay out of hit testing.
bool inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

// Returns one popup of a menu resource, chosen by its zero-based position, and destroys the rest.
// The caller owns the popup; null means that the resource or the position was not found.
HMENU LoadSubMenu(UINT id, int position)
{
    HMENU menu = YqLoadMenu(App_GetLanguage(), MAKEINTRESOURCEA(id));
    if (!menu)
        return nullptr;
    HMENU popup = GetSubMenu(menu, position);
    // DestroyMenu also destroys every submenu still attached, so the popup has to be detached
    // before its parent goes. RemoveMenu detaches without destroying.
    if (popup)
        RemoveMenu(menu, (UINT)position, MF_BYPOSITION);
    DestroyMenu(menu);
    return popup;
}

namespace {

void focusForPress(CStripView* v)
{
    if (g_pane && (g_pane->fdwDock & DPF_STATEMASK) == DPS_FLOATING && v->hwnd)
        SetFocus(v->hwnd);
    else if (v->hwnd)
        SetFocus(v->hwnd);
}

}  // namespace

CMixerView* CurrentView() { return g_view; }

// Adds refresh bits to the main frame's pending word. The interlocked OR keeps bits that other
// code sets at the same moment; with no word the request is dropped.
void OrRefresh(DWORD bits)
{
    if (DWORD* word = MainFrame_GetPendingRefreshWord())
        InterlockedOr(reinterpret_cast<LONG volatile*>(word), (LONG)bits);
}

LPCSTR Text(UINT id) { return YqGetString(App_GetLanguage(), id); }

// Fills a rectangle with the skin's tiled bitmap, or with a system colour when there is no skin or
// it has no bitmap for this area. The origin says where the tiling starts, so areas painted
// separately with the same origin join without a seam.
void FillSkin(HDC dc, const RECT& rect, SkinFill which, POINT origin)
{
    const tSKIN* skin = Frame_GetSkin();
    const tSKINIMAGE* image = !skin ? nullptr : which == SkinFill::bus ? &skin->imgBusBackground : &skin->imgBackground;
    if (!image || !image->hbm) {
        FillRect(dc, &rect, GetSysColorBrush(which == SkinFill::bus ? COLOR_BTNFACE : COLOR_APPWORKSPACE));
        return;
    }
    HBRUSH brush = CreatePatternBrush(image->hbm);
    POINT old;
    // The old brush origin is kept and put back below, because the device context belongs to the
    // caller.
    SetBrushOrgEx(dc, origin.x, origin.y, &old);
    FillRect(dc, &rect, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
    SetBrushOrgEx(dc, old.x, old.y, nullptr);
    if (brush)
        DeleteObject(brush);
}

// Picks one of the skin's four image lists. A missing hot list falls back to the normal one, so
// the result is null only without a skin or without a normal list.
static HIMAGELIST glyphList(bool mainButtons, bool hot)
{
    const tSKIN* skin = Frame_GetSkin();
    if (!skin)
        return nullptr;
    HIMAGELIST normal = mainButtons ? skin->himlMainButtons[0] : skin->himlTrackButtons[0];
    HIMAGELIST hotList = mainButtons ? skin->himlMainButtons[1] : skin->himlTrackButtons[1];
    return hot && hotList ? hotList : normal;
}

// Measures the normal list, never the hot one. On failure the caller's size is left untouched.
BOOL SkinGlyphSize(bool mainButtons, SIZE* size)
{
    HIMAGELIST list = glyphList(mainButtons, false);
    int cx = 0, cy = 0;
    if (!list || !size || !ImageList_GetIconSize(list, &cx, &cy))
        return FALSE;
    size->cx = cx;
    size->cy = cy;
    return TRUE;
}

// FALSE tells the caller to draw something else instead. With a list of 80 images, index 77 can be
// drawn, but index 85 returns FALSE and the band's insert button shows its "+" text.
BOOL DrawSkinGlyph(HDC dc, bool mainButtons, bool hot, int index, int x, int y)
{
    HIMAGELIST list = glyphList(mainButtons, hot);
    if (!list || index >= ImageList_GetImageCount(list))
        return FALSE;
    return ImageList_Draw(list, index, dc, x, y, ILD_TRANSPARENT);
}

// ---- The view ------------------------------------------------------------------

CMixerView::CMixerView()
{
    scrollPane.state = kScrollNoZoom | kScrollNoGrips | kScrollHideWhenAllFits;
    // The band's hover codes carry this same value in their high part: properties, code 134,
    // becomes 0x30000 | 134 = 0x30086.
    toolbar.prefix = 0x30000;
    // This points into the object itself, so the view must not move in memory. paneCreate keeps
    // its block locked until the view is destroyed.
    topBand = &toolbar;
    focusHit = 0;
}

CMixerView::~CMixerView() { ReleaseAll(); }

// Teardown can come here several times, through Create, Destroy and the destructor. Each pointer
// is set to null once released, so a repeated call does nothing.
void CMixerView::ReleaseAll()
{
    if (strips) {
        // The strips are cleared while the list that holds them still exists.
        ClearStrips();
        YqList_Destroy(strips);
        strips = nullptr;
    }
    if (mixerNode) {
        mixerNode->Release();
        mixerNode = nullptr;
    }
}

// Flag 0 builds the view's contents and any other flag releases them. FALSE is returned only when
// the strip list cannot be made.
BOOL CMixerView::Create(CStripView*, int flag)
{
    if (flag == 0) {
        if (FAILED(YqList_CreateExZ(&strips, sizeof(void*), 4, 4, 0, nullptr, nullptr, nullptr)) || !strips)
            return FALSE;
        showFx = Prefs_Long(kSetShowFx, TRUE) != 0;
        showPreview = Prefs_Long(kSetShowPreview, TRUE) != 0;
        rebuildPending = FALSE;
        tipAnchor = RECT{0, 0, 0, 0};
        meterFloor = Prefs_Long(kSetMeterFloor, 1024);
        fitViewPending = FALSE;
        // The glyph and thumb sizes are set before the strips are built from them.
        ReloadLook();
        Rebuild();
        return TRUE;
    }
    ReleaseAll();
    return TRUE;
}

void CMixerView::Layout(CStripView*, RECT*) {}
LONG CMixerView::GetCursor(CStripView*, LONG) { return 0x7F00; }
void CMixerView::OnTimer(CStripView*, UINT_PTR) {}
// Only x picks the strip, since strips stand side by side. Beside all strips the kind and index
// are both -1, the same request that a drop on the top band makes.
LONG CMixerView::Drop(CStripView*, void* items, int x, int, int phase)
{
    const LONG at = StripIndexAt(x);
    const tMIXERSTRIP* s = at >= 0 ? StripAt(at) : nullptr;
    return MixerDrop_OnDrop(project, s ? s->kind : -1, s ? s->index : -1, static_cast<HYQLIST>(items), phase);
}

// The preview choice is written here, and the next Create reads it back. The base class part goes
// last.
void CMixerView::Destroy(int flags)
{
    ReleaseAll();
    Prefs_WriteLong(kSetShowPreview, showPreview);
    CStripView::Destroy(flags);
}

void CMixerView::SetProject(YQPROJECT* p) { project = p; }

// Changed audio settings need new strips; a changed mixer state only refreshes the marks and
// states of the present ones. When both bits are set the rebuild comes first, so the refresh works
// on the new strips.
void CMixerView::OnProjectChanged(DWORD bits)
{
    if (bits & YQPR_AUDIOSETTINGS) {
        rebuildPending = TRUE;
        Rebuild();
        if (hwnd)
            InvalidateRect(hwnd, nullptr, TRUE);
    }
    if (bits & YQPR_MIXERSTATE) {
        RefreshFxMarks();
        RefreshStripStates(nullptr, FALSE);
        if (hwnd)
            InvalidateRect(hwnd, nullptr, TRUE);
    }
}

// Each fader and meter keeps its own owner window, so all of them must be told when the view's
// window changes. A strip may lack any of the four parts.
LRESULT CMixerView::OnWindowChanged(HWND, HWND newWindow)
{
    for (LONG i = 0; i < StripCount(); ++i) {
        tMIXERSTRIP* s = StripAt(i);
        if (s->fader)
            FaderInst_SetOwnerHwnd(s->fader, newWindow);
        if (s->inputFader)
            FaderInst_SetOwnerHwnd(s->inputFader, newWindow);
        if (s->meter)
            MeterInst_SetOwnerHwnd(s->meter, newWindow);
        if (s->inputMeter)
            MeterInst_SetOwnerHwnd(s->inputMeter, newWindow);
    }
    return 0;
}

// Sets the sizes that depend on the skin and asks for a repaint. Create calls it before there are
// strips or, possibly, a window, so both may be missing.
void CMixerView::ReloadLook()
{
    glyphWidth = 16;
    glyphHeight = 16;
    SIZE glyph;
    if (SkinGlyphSize(false, &glyph) && glyph.cx > 0 && glyph.cy > 0) {
        glyphWidth = glyph.cx;
        glyphHeight = glyph.cy;
    } else if (const SIZE* s = YqGetUIFontSize(110)) {
        // Without skin glyphs the size follows the UI font and never falls below 16. A font height
        // of 15 gives 15 + 4 = 19 for both height and width; a height of 10 gives 14, so 16 stays.
        if (s->cy + 4 > glyphHeight)
            glyphHeight = s->cy + 4;
        if (glyphWidth < glyphHeight)
            glyphWidth = glyphHeight;
    }
    monoThumb[0] = 19;
    monoThumb[1] = 25;
    stereoThumb[0] = 23;
    stereoThumb[1] = 25;
    monoSilk[0] = monoSilk[1] = stereoSilk[0] = stereoSilk[1] = 4;
    // The strips are only marked here; the thumbs themselves are not exchanged in this method.
    for (LONG i = 0; i < StripCount(); ++i)
        StripAt(i)->state |= kNewThumbs;
    if (hwnd)
        InvalidateRect(hwnd, nullptr, FALSE);
}

// Shows the context menu at the place kept in contextRequest and runs the choice. Menu ids and
// band codes are separate numbers, so the switch translates, for example, 42920 into 139 before
// calling OnCommand.
void CMixerView::ShowMixerMenu()
{
    HMENU menu = LoadSubMenu(127, 0);
    if (!menu)
        return;
    CheckMenuItem(menu, kCmdShowPreview, MF_BYCOMMAND | (showPreview ? MF_CHECKED : MF_UNCHECKED));
    FxChainWindow_UpdateMenu(menu);
    DeleteMenu(menu, kCmdShowFx, MF_BYCOMMAND);
    // The choice comes back as the return value. Zero, when the user picks nothing, falls into the
    // default case.
    const UINT chosen = Menu_TrackPopupAndDestroy(hwnd, menu, &contextRequest.screen, TPM_RIGHTBUTTON);
    switch (chosen) {
    case kCmdShowPreview: OnCommand(kShowPreview, nullptr); break;
    case kCmdShowFx: OnCommand(kShowFx, nullptr); break;
    case kCmdProperties: OnCommand(kProperties, nullptr); break;
    case kCmdInsertFx: AssignableFx_InsertCommand(TRUE); break;
    case kCmdRemoveFx: AssignableFx_RemoveCommand(hwnd); break;
    default: break;
    }
}

// A non-null object is taken as a strip and the command goes to StripCommand, so window-level
// commands must pass null. Returns 1 for a command handled here and 0 otherwise.
LRESULT CMixerView::OnCommand(LONG command, void* object)
{
    if (object)
        return StripCommand(command, static_cast<tMIXERSTRIP*>(object));
    switch (command) {
    case kProperties:
        // The button shows pressed while the modal sheet runs.
        propertiesOpen = TRUE;
        // RDW_UPDATENOW paints the button before the call below, which does not return until the
        // sheet closes. A plain invalidate would leave the painting for later.
        if (hwnd)
            RedrawWindow(hwnd, &toolbar.rcProperties, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        Engine_ShowProjectProperties(MainFrame_GetWindow(), 0);
        propertiesOpen = FALSE;
        if (hwnd)
            InvalidateRect(hwnd, &toolbar.rcProperties, FALSE);
        return 1;
    case kMonoStereo: {
        YQPROJECT* p = project ? project : App_GetCurrentProject();
        // A preference that was never written counts as FALSE, so the first press switches to
        // mono.
        const BOOL mono = !Prefs_Long(kSetShowMono, FALSE);
        if (p)
            Undo_BeginAction(p, 574);
        Prefs_WriteLong(kSetShowMono, mono);
        // Counts bus strips only, because the undo call takes a bus number and not a strip
        // position. With an assignable strip at position 0 and buses at 1 and 2, the numbers used
        // are 0 and 1.
        LONG number = 0;
        for (LONG i = 0; i < StripCount(); ++i) {
            tMIXERSTRIP* s = StripAt(i);
            if (s->kind != kBus)
                continue;
            // The state is saved before SetMono changes it, so that undo can bring back the old
            // one.
            if (p)
                Undo_SaveBusState(p, nullptr, YQ_NODES_BUS, number, 20, FALSE);
            if (s->node)
                s->node->SetMono(mono);
            // A bus without a node is counted too, which keeps the numbers of the buses after it
            // right.
            ++number;
        }
        if (p) {
            Undo_MarkChanged(p);
            Undo_EndAction(p, FALSE);
        }
        if (hwnd)
            InvalidateRect(hwnd, nullptr, FALSE);
        return 1;
    }
    case kShowFx:
    case kShowPreview: {
        // The next paint rebuilds the strips.
        BOOL& shown = command == kShowFx ? showFx : showPreview;
        // The name is a reference, so this flips the view's own showFx or showPreview field.
        shown = !shown;
        rebuildPending = TRUE;
        if (hwnd)
            InvalidateRect(hwnd, nullptr, FALSE);
        return 1;
    }
    default:
        return 0;
    }
}

// ---- The top band ----------------------------------------------------------------

void CMixerToolbarPane::Layout(CStripView*, RECT* free)
{
    // The band is 22 pixels high and gives way when the area is lower than three bands. A free
    // height of 66 leaves 44 below the band; at 65 the band height is 0.
    const LONG a = 16 + 6;
    bandHeight = free->bottom - free->top < 3 * a ? 0 : a;
    rc = RECT{free->left, free->top, free->right, free->top + bandHeight};
    cx = rc.right - rc.left;
    cy = bandHeight;
    // What is laid out after the band starts below it.
    free->top += bandHeight;
}

// Besides drawing, this works out the button rectangles that HitTest and OnMessage use, so the
// mouse is tested against what the last paint placed.
void CMixerToolbarPane::Paint(CStripView* view, HDC dc, const RECT*)
{
    CMixerView* v = static_cast<CMixerView*>(view);
    if (bandHeight <= 0)
        return;
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = rc;
    DrawEdge(dc, &edge, EDGE_ETCHED, BF_BOTTOM);
    // The larger of 22 and the band's bottom less 4. With a bottom of 22, s is 22: the first
    // button spans 2 to 20, x moves on by 20, and the next button spans 22 to 40.
    const LONG s = 16 + 6 > rc.bottom - 4 ? 16 + 6 : rc.bottom - 4;
    LONG x = 2;
    // An absent button gets an empty rectangle and leaves x alone, so the next button closes the
    // gap.
    auto place = [&](RECT* r, bool present) {
        if (!present) {
            *r = RECT{0, 0, 0, 0};
            return;
        }
        *r = RECT{x, 2, x + s - 4, rc.bottom - 2};
        x += s - 2;
    };
    place(&rcProperties, true);
    place(&rcMono, v->layoutKey == 1);
    place(&rcInsert, true);
    rcShowFx = rcShowPreview = RECT{0, 0, 0, 0};
    auto draw = [&](const RECT& r, LONG code, LPCSTR glyph, int image) {
        if (r.right <= r.left)
            return;
        RECT b = r;
        // Capture mode 3 is a mouse press that began on a button. The second test keeps the
        // properties button down while its sheet runs, when the capture mode is already back to 0.
        const bool isPressed = (v->captureMode == 3 && pressed == code) || (code == 134 && v->propertiesOpen);
        DrawEdge(dc, &b, isPressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        // The content moves one pixel right and down together with the sunken edge.
        if (isPressed)
            OffsetRect(&b, 1, 1);
        const bool hot = (v->hit & 0xFFFF) == code && v->hover.code == (0x30000 | code);
        SIZE g;
        // The skin's glyph is centred in the button. When it has no size or cannot be drawn, the
        // code goes on to the short text below.
        if (SkinGlyphSize(true, &g) &&
            DrawSkinGlyph(dc, true, hot || isPressed, image, b.left + (b.right - b.left - g.cx) / 2,
                          b.top + (b.bottom - b.top - g.cy) / 2))
            return;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(hot ? COLOR_HOTLIGHT : COLOR_BTNTEXT));
        HGDIOBJ old = SelectObject(dc, YqGetUIFont(110));
        DrawTextA(dc, glyph, -1, &b, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
    };
    // Read at each paint, so the button follows the preference once OnCommand has changed it and
    // invalidated the window.
    const BOOL mono = Prefs_Long(kSetShowMono, FALSE);
    draw(rcProperties, kProperties, "P", 7);
    draw(rcMono, kMonoStereo, mono ? "1" : "2", mono ? 77 : 76);
    draw(rcInsert, kInsertFx, "+", 85);
    char text[560];
    if (v->layoutKey == 1)
        lstrcpynA(text, formatText, sizeof(text));
    else
        wsprintfA(text, "%s, %s", mixerName, formatText);
    HGDIOBJ old = SelectObject(dc, YqGetUIFont(100));
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
    // Placed after the last button and centred in the band. With three buttons x is 62; a text of
    // 100 by 14 in a band 22 high at the top of the window gives left 64, top 4, right 169 and
    // bottom 18.
    rcText = RECT{x + 2, rc.top + (bandHeight - size.cy) / 2, x + 2 + size.cx + 5, rc.top + (bandHeight + size.cy) / 2};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT t = rcText;
    t.left += 2;
    DrawTextA(dc, text, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}

// Returns the plain button code, without the 0x30000 prefix, or 0 between buttons. It also sets
// the tip's text and anchor, so a call has effects beyond its result.
LONG CMixerToolbarPane::HitTest(CStripView* view, int x, int y)
{
    CMixerView* v = static_cast<CMixerView*>(view);
    // The pointer is over the band, so no strip counts as the last one under it.
    v->lastStrip = -1;
    struct Button {
        const RECT* r;
        LONG code;
        UINT tip;
    } buttons[] = {{&rcProperties, kProperties, 20295}, {&rcMono, kMonoStereo, 20296},
                   {&rcShowFx, kShowFx, 20297},         {&rcShowPreview, kShowPreview, 20298},
                   {&rcInsert, kInsertFx, 20341}};
    for (const Button& b : buttons)
        if (inside(*b.r, x, y)) {
            tipAnchor = *b.r;
            v->supplyTip(Text(b.tip));
            return b.code;
        }
    return 0;
}

LONG CMixerToolbarPane::Drop(CStripView* view, void* items, int, int, int phase)
{
    // The top band always makes a new assignable FX.
    return MixerDrop_OnDrop(static_cast<CMixerView*>(view)->project, -1, -1, static_cast<HYQLIST>(items), phase);
}

// Runs the band's mouse states through the view's captureMode: 0 is idle, 1 a press beside the
// buttons, 3 a press on a button, and 4 a press beside them that has moved past the drag distance.
LRESULT CMixerToolbarPane::OnMessage(CStripView* view, UINT message, WPARAM wParam, LPARAM lParam)
{
    CMixerView* v = static_cast<CMixerView*>(view);
    // During capture the pointer can be left of or above the window. The casts to short keep the
    // sign, so 0xFFFF reads as -1 and not as 65535.
    const int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    auto buttonAt = [&](int px, int py) -> LONG {
        const RECT* rects[] = {&rcProperties, &rcMono, &rcInsert};
        const LONG codes[] = {kProperties, kMonoStereo, kInsertFx};
        for (int i = 0; i < 3; ++i)
            if (inside(*rects[i], px, py))
                return codes[i];
        return 0;
    };
    // Any code other than the first two gives the insert button's rectangle, so this is to be
    // called only with a code that buttonAt returned.
    auto rectOf = [&](LONG code) -> const RECT* {
        return code == kProperties ? &rcProperties : code == kMonoStereo ? &rcMono : &rcInsert;
    };
    switch (message) {
    // Ends a press without running its command.
    case WM_CANCELMODE:
        pressed = 0;
        v->captureMode = 0;
        if (GetCapture() == v->hwnd)
            ReleaseCapture();
        if (v->hwnd)
            InvalidateRect(v->hwnd, nullptr, TRUE);
        return 0;
    case kContextRequest:
        v->ShowMixerMenu();
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() != v->hwnd) {
            const LONG b = buttonAt(x, y);
            if (b)
                v->SetHover(rectOf(b), 0x30000 | b);
            else
                v->SetHover(nullptr, 0);
        } else if (v->captureMode == 1) {
            // The distance has to be exceeded: with dragCx at 4, a move of 4 pixels stays a press
            // and a move of 5 becomes mode 4.
            if (abs(x - v->pressPoint.x) > v->dragCx || abs(y - v->pressPoint.y) > v->dragCy)
                v->captureMode = 4;
        } else if (v->captureMode == 3 && pressed) {
            InvalidateRect(v->hwnd, rectOf(pressed), FALSE);
        }
        return 0;
    // A double click is handled as a press, so the second of two quick clicks on a button counts
    // as well.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        focusForPress(v);
        // A press is already under way. The focus has been taken, but the running state is left
        // alone.
        if (v->captureMode)
            return 0;
        v->pressPoint = POINT{x, y};
        const LONG b = buttonAt(x, y);
        if (b) {
            v->captureMode = 3;
            pressed = b;
            InvalidateRect(v->hwnd, rectOf(b), FALSE);
        } else {
            v->captureMode = 1;
        }
        v->SetHover(nullptr, 0);
        // With the capture, the button-up message arrives here even when the pointer has left the
        // window.
        SetCapture(v->hwnd);
        return 0;
    }
    case WM_LBUTTONUP: {
        const LONG mode = v->captureMode;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; anything that runs
        // from that message finds the idle state.
        v->captureMode = 0;
        if (GetCapture() == v->hwnd)
            ReleaseCapture();
        if (mode == 3 && pressed) {
            const LONG b = pressed;
            // The command runs only when the button is released over the one pressed, so sliding
            // off before letting go cancels it.
            if (buttonAt(x, y) == b) {
                v->SetHover(rectOf(b), 0x30000 | b);
                v->OnCommand(b, nullptr);
            }
            pressed = 0;
            InvalidateRect(v->hwnd, nullptr, FALSE);
        }
        return 0;
    }
    case WM_RBUTTONDOWN:
        // A right press during a left press takes no capture of its own.
        if (!(wParam & MK_LBUTTON))
            SetCapture(v->hwnd);
        return 0;
    case WM_RBUTTONUP:
        if (GetCapture() == v->hwnd) {
            ReleaseCapture();
            v->OpenContextMenu(POINT{x, y}, v->hit, TRUE);
        }
        return 0;
    default:
        return 0;
    }
}

// Over a button, the table turns its code into a help topic, for example 136 into 40550; the pair
// of zeros ends the table. Elsewhere the mixer's general topic opens.
BOOL CMixerToolbarPane::OnHelp(CStripView* view, int x, int y)
{
    const LONG code = HitTest(view, x, y);
    static const YQHELPMAP kHelp[] = {{134, 1400}, {136, 40550}, {140, 3650}, {0, 0}};
    if (code)
        return YqHelp_ContextPopupHelp(0, view->hwnd, 40000, (int)code, kHelp, nullptr) != 0;
    return YqHelp_ContextHelp(0, view->hwnd, 40000, 8, nullptr) != 0;
}

// ---- The pane class ----------------------------------------------------------------

namespace {

// Messages of the mixer's pane go to the view. Before g_view is set and after paneDestroy clears
// it, they get the default handling.
LRESULT paneHandler(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_view && pane == g_pane) {
        // A message can come before paneAttach, so the view is given its window here if it has
        // none yet.
        if (!g_view->hwnd && pane->hwnd)
            g_view->SetWindow(pane->hwnd);
        return g_view->WndProc(message, wParam, lParam);
    }
    return DefWindowProcA(pane->hwnd, message, wParam, lParam);
}

LRESULT paneAttach(tDOCPANE* pane, HWND window)
{
    if (g_view && pane == g_pane)
        g_view->SetWindow(window);
    return 0;
}

// Builds the view in a global memory block and returns 0, or -1 when a mixer exists already or a
// step fails. Every failure leaves the three globals null, so a later attempt can succeed.
LONG paneCreate(tDOCPANE* pane, WINDOWPLACEMENT*, LPARAM)
{
    if (g_view)
        return -1;  // one mixer at a time
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(CMixerView));
    void* memory = block ? GlobalLock(block) : nullptr;
    if (!memory) {
        if (block)
            GlobalFree(block);
        return -1;
    }
    // The view is constructed in place, so it must be ended by an explicit destructor call
    // followed by freeing the block, never by delete.
    CMixerView* view = new (memory) CMixerView();
    // Set before CreatePanes, so that a message arriving while the panes are made already finds
    // its view.
    g_view = view;
    g_block = block;
    g_pane = pane;
    if (view->CreatePanes(0) != 0) {
        view->CreatePanes(1);
        view->~CMixerView();
        GlobalUnlock(block);
        GlobalFree(block);
        g_view = nullptr;
        g_block = nullptr;
        g_pane = nullptr;
        return -1;
    }
    view->SetProject(App_GetCurrentProject());
    // The services are exchanged only once the view stands, so the failure path above has no
    // registration to take back.
    g_previousServices = MixerWindow_RegisterServices(nullptr);
    // A copy of the old table keeps its other services working while UpdateMeters is replaced.
    g_services = g_previousServices ? *g_previousServices : MIXERWINDOWSERVICES{};
    g_services.UpdateMeters = serveUpdateMeters;
    MixerWindow_RegisterServices(&g_services);
    return 0;
}

void paneDestroy(tDOCPANE* pane)
{
    if (!g_view || pane != g_pane)
        return;
    // The old table returns before anything is taken down, so meter calls stop going through
    // g_services.
    MixerWindow_RegisterServices(g_previousServices);
    g_previousServices = nullptr;
    CMixerView* view = g_view;
    // Entry points that test g_view now act as if no mixer existed, while the local pointer
    // carries the teardown to its end.
    g_view = nullptr;
    view->CreatePanes(1);
    view->Destroy(1);
    // Destructor, unlock and free follow in this order, the reverse of paneCreate.
    view->~CMixerView();
    GlobalUnlock(g_block);
    GlobalFree(g_block);
    g_block = nullptr;
    g_pane = nullptr;
    // The chain windows opened from its strips lose them.
    FxChainWindow_OnMixerChanged();
}

void paneHover(tDOCPANE* pane, int x, int y)
{
    if (g_view && pane == g_pane)
        g_view->TrackMouse(x, y);
}

// The drop point comes in screen coordinates and the view expects client ones. Returns 0 when the
// pane is not the mixer's or has no window yet.
LONG paneDrop(tDOCPANE* pane, HYQLIST requests, int x, int y, int code)
{
    if (!g_view || pane != g_pane || !g_view->hwnd)
        return 0;
    POINT p{x, y};
    ScreenToClient(g_view->hwnd, &p);
    return g_view->DropAt(requests, p.x, p.y, code);
}

// The functions are matched to the members of tDOCPANECLASS by position, so their order here
// matters.
const tDOCPANECLASS kMixerPane = {paneHandler, paneAttach, paneCreate, paneDestroy, paneHover, paneDrop};

}  // namespace

}  // namespace mixer

using namespace mixer;

const tDOCPANECLASS* MixerWindow_PaneClass(void) { return &kMixerPane; }
BOOL MixerWindow_Exists(void) { return g_view != nullptr; }
// Null has two meanings: there is no mixer, or its view has no window yet.
HWND MixerWindow_GetWindow(void) { return g_view ? g_view->hwnd : nullptr; }

void MixerWindow_Rebuild(DWORD bits)
{
    if (!g_view)
        return;
    // The project is set first, so a rebuild started by the bits reads the current one.
    g_view->SetProject(App_GetCurrentProject());
    g_view->OnProjectChanged(bits);
}

void MixerWindow_ClearMeters(void)
{
    if (g_view)
        g_view->ClearMeters();
}

void MixerWindow_ReloadLook(LONG) { if (g_view) g_view->ReloadLook(); }

// Looks the strip up, scrolls to it and sends it the same command as a hit on its chain part. If
// the strip is still missing after a rebuild, nothing happens.
void MixerWindow_OpenAssignableFxChain(LONG index)
{
    if (!g_view)
        return;
    LONG at = g_view->FindStrip(kAssignable, index);
    if (at < 0) {
        // A new effect's strip comes with the rebuild its refresh asks for.
        g_view->Rebuild();
        // The rebuild may have changed the positions, so the strip is searched for again.
        at = g_view->FindStrip(kAssignable, index);
    }
    if (at < 0)
        return;
    g_view->ScrollStripIntoView(at);
    g_view->OnCommand(kHitChain, g_view->StripAt(at));
}

// Compares addresses only and never reads through the pointer given, so callers may pass one whose
// strip is already gone. The MixerStrip_ calls below use this before they touch a strip.
BOOL MixerWindow_HasStripFor(const void* strip)
{
    if (!g_view || !strip)
        return FALSE;
    for (LONG i = 0; i < g_view->StripCount(); ++i)
        if (g_view->StripAt(i) == strip)
            return TRUE;
    return FALSE;
}

// Gives the strip's own text and not a copy, or an empty string for an unknown strip, never null.
LPCSTR MixerStrip_GetName(const void* strip)
{
    return MixerWindow_HasStripFor(strip) ? static_cast<const tMIXERSTRIP*>(strip)->name : "";
}
LONG MixerStrip_GetIndex(const void* strip)
{
    return MixerWindow_HasStripFor(strip) ? static_cast<const tMIXERSTRIP*>(strip)->index : -1;
}
// The conditional covers the whole && expression, so the masked bit comes out as exactly TRUE or
// FALSE. An unknown strip gives FALSE.
static BOOL stripBit(const void* strip, DWORD bit)
{
    return MixerWindow_HasStripFor(strip) && (static_cast<const tMIXERSTRIP*>(strip)->state & bit) ? TRUE : FALSE;
}
BOOL MixerStrip_IsSilent(const void*, const void* strip) { return stripBit(strip, kSilent); }
BOOL MixerStrip_IsMuted(const void*, const void* strip) { return stripBit(strip, kMuted); }
BOOL MixerStrip_IsSoloed(const void*, const void* strip) { return stripBit(strip, kSoloed); }
void MixerWindow_ToggleStripMute(void*, void* strip)
{
    if (MixerWindow_HasStripFor(strip))
        g_view->ToggleMute(static_cast<tMIXERSTRIP*>(strip));
}
void MixerWindow_ToggleStripSolo(void*, void* strip)
{
    // The high bit of GetKeyState is set while the key is down, so ToggleSolo is told whether Ctrl
    // is held.
    if (MixerWindow_HasStripFor(strip))
        g_view->ToggleSolo(static_cast<tMIXERSTRIP*>(strip), (GetKeyState(VK_CONTROL) & 0x8000) != 0);
}
void MixerWindow_DrawStripNamePlate(HDC dc, const RECT* rect, void*, void* strip)
{
    if (MixerWindow_HasStripFor(strip) && dc && rect)
        g_view->DrawNamePlate(dc, rect, static_cast<tMIXERSTRIP*>(strip));
}

LONG MixerWindow_StripCount(void) { return g_view ? g_view->StripCount() : 0; }
LONG MixerWindow_StripKind(LONG position)
{
    const tMIXERSTRIP* s = g_view ? g_view->StripAt(position) : nullptr;
    return s ? s->kind : -1;
}
LONG MixerWindow_StripIndex(LONG position)
{
    const tMIXERSTRIP* s = g_view ? g_view->StripAt(position) : nullptr;
    return s ? s->index : -1;
}
// 0 can mean a strip with no bits set or no strip at all; MixerWindow_StripKind tells them apart
// with -1.
DWORD MixerWindow_StripState(LONG position)
{
    const tMIXERSTRIP* s = g_view ? g_view->StripAt(position) : nullptr;
    return s ? s->state : 0;
}

// An unknown part leaves the caller's rectangle untouched. A known part is copied even when it is
// empty, but then the result is FALSE.
BOOL MixerWindow_StripPartRect(LONG position, LONG part, RECT* rect)
{
    const tMIXERSTRIP* s = g_view ? g_view->StripAt(position) : nullptr;
    if (!s || !rect)
        return FALSE;
    switch (part) {
    case kHitFader: *rect = s->rcFader; break;
    case kHitMeter: *rect = s->rcMeter; break;
    case kHitInputFader: *rect = s->rcInputFader; break;
    case kHitInputMeter: *rect = s->rcInputMeter; break;
    case kHitMute: *rect = s->rcMute; break;
    case kHitSolo: *rect = s->rcSolo; break;
    case kHitChain: *rect = s->rcChain; break;
    case kHitDevice: *rect = s->rcDevice; break;
    case kHitBusPan: *rect = s->rcBusPan; break;
    case kHitNamePad: *rect = s->rcPad; break;
    default: return FALSE;
    }
    return rect->right > rect->left && rect->bottom > rect->top;
}

LONG MixerWindow_MeterFloor(void) { return g_view ? g_view->meterFloor : 0; }
void MixerWindow_ApplyMeterFloor(LONG floor)
{
    if (g_view)
        g_view->ApplyMeterFloor(floor);
}

// Each output is optional, and all that are given receive 0 when there is no mixer.
void MixerWindow_GetView(LONG* offset, LONG* visible, LONG* content)
{
    if (offset)
        *offset = g_view ? g_view->offset : 0;
    if (visible)
        *visible = g_view ? g_view->visibleWidth : 0;
    if (content)
        *content = g_view ? g_view->contentWidth : 0;
}

LONG Mixer_GainToValue(double gain) { return GainToValue(gain); }
double Mixer_ValueToGain(LONG value) { return ValueToGain(value); }
