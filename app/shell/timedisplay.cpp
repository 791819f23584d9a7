// timedisplay.cpp - the time display pane: one time in large digits in
// the program's time format or a MIDI sync time, laid out to fill the
// pane (rotated in a tall narrow one), painted off-screen, with its
// context menu of modes, formats and colours.
#include <windows.h>
#include <commdlg.h>
#include <string.h>
#include <string>
#include "talunk.h"
#include "talun/timedisplay.h"
#include "talun/droptarget.h"
#include "talun/mainframe.h"
#include "talun/engine.h"
#include "talun/prefs.h"
#include "talun/statusbar.h"
#include "talun/timeline.h"
#include "talun/trackheaders.h"
#include "talun/trackview.h"

namespace {

constexpr LONG kPaneId = DPID_TIMEDISPLAY;
constexpr DWORD kDock = DPF_DOCKABLE | DPF_MAYBEBAR | DPF_HREDRAW | DPF_VREDRAW;  // 0x321
constexpr UINT kTitle = 20393;                                                    // "Time Display"
constexpr UINT kMenu = 131;
// The menu command is kFormatFirst plus the format's type code, so this range covers codes 0 to
// 16; type 11, for example, is command 40561.
constexpr UINT kFormatFirst = 40550, kFormatLast = 40566;
constexpr DWORD kWrongFormat = 0x20000;
constexpr DWORD kHelpTopic = 38500;

tDOCPANE* g_pane = nullptr;  // the record, from the frame's creation to its tear-down
// A copy of the main view's format, taken by TimeDisplay_Refresh. These defaults hold until then,
// and the last copy stays in use while there is no main view.
_yqposfmt g_timeFormat = {YQPOSFMT_TIME, 44100, 29.97, 120.0, 0, 4, 4, 960};

// The state lives in the pane's extra bytes, which DocPane_Alloc is asked to reserve with
// sizeof(tTIMEDISPLAY).
tTIMEDISPLAY* stateOf(tDOCPANE* pane) { return static_cast<tTIMEDISPLAY*>(DocPane_GetExtra(pane)); }

// A missing string comes back empty, so callers can use c_str() without a null check.
std::string languageText(UINT id)
{
    LPCSTR text = YqGetString(App_GetLanguage(), id);
    return text ? text : "";
}

// A colour setting is either a plain RGB value or, with the flag set, a GetSysColor index in its
// low 24 bits. An index of 0x12 gives COLOR_BTNTEXT and so follows the user's colour scheme.
COLORREF resolve(DWORD colour)
{
    return (colour & TIMEDISPLAY_SYSCOLOR) ? GetSysColor((int)(colour & 0xFFFFFF)) : (COLORREF)colour;
}

IYQTransport* transport() { return Engine_GetTransport(); }

// The format of a MIDI time code: the transport's SMPTE type of the source.
_yqposfmt smpteFormat(DWORD source, LONGLONG* offset)
{
    _yqposfmt f = g_timeFormat;
    // A MIDI time is shown from zero, without the start offset of the main view's format.
    f.offset = 0;
    DWORD type = 0;
    BOOL active = FALSE;
    LONGLONG syncOffset = 0;
    if (IYQTransport* t = transport())
        if (FAILED(t->GetSyncStatus(source, &type, &active, &syncOffset)))
            type = 0;
    struct Row {
        LONG code;
        double fps;
    };
    static const Row kRows[] = {{6, 30.0}, {7, 30.0}, {8, 29.97}, {9, 25.0}, {10, 24.0}, {6, 29.97}};
    // The type indexes the table directly: type 3 gives 25 fps and type 5 gives code 6 at 29.97.
    // Type 0, an unknown type or a failed query falls back to the first row, code 6 at 30 fps.
    const Row& row = type >= 1 && type <= 5 ? kRows[type] : kRows[0];
    f.type = row.code;
    f.frameRate = row.fps;
    if (offset)
        *offset = syncOffset;
    return f;
}

// Returns -1 when there is no transport or the query fails; callers must treat that value as "no
// position" and not do arithmetic on it.
LONGLONG position(DWORD source)
{
    LONGLONG at = -1;
    IYQTransport* t = transport();
    if (!t || FAILED(t->GetPosition(&at, source)))
        at = -1;
    return at;
}

void computeText(tTIMEDISPLAY* s, LPSTR text, int size)
{
    char buffer[128] = "";
    switch (s->mode) {
    case TDM_MTCIN:
    case TDM_MTCOUT: {
        LONGLONG offset = 0;
        const _yqposfmt f = smpteFormat((DWORD)s->mode, &offset);
        LONGLONG at = position((DWORD)s->mode);
        // The sync offset applies to incoming time code alone. Adding it to -1 would turn "no
        // position" into a time that looks real.
        if (s->mode == TDM_MTCIN && at != -1)
            at += offset;
        YqNanoTimeToText(buffer, &f, at, FALSE);
        break;
    }
    case TDM_CLOCKOUT: {
        _yqposfmt f = g_timeFormat;
        f.type = YQPOSFMT_MEASURES;
        f.offset = 0;
        // MIDI clock runs at 24 ticks per quarter note, so the measures are split to that
        // resolution instead of the main view's.
        f.ticksPerBeat = 24;
        YqNanoTimeToText(buffer, &f, position(8), FALSE);
        break;
    }
    default:
        // The Tracks window's play position or cursor, in its format.
        if (tTRACKVIEW* view = Timeline_GetMainView()) {
            // The view may write the text itself; the time is formatted here just when it leaves
            // the buffer empty.
            const NANOTIME at = TrackView_GetPlayOrCursorTime(view, buffer);
            if (!buffer[0])
                YqNanoTimeToText(buffer, &view->timeFormat, at, FALSE);
        }
        break;
    }
    // lstrcpynA cuts the text to size - 1 characters and terminates it, so a small caller buffer
    // is enough.
    lstrcpynA(text, buffer, size);
}

// Reads the transport's state into the record and sets the status text;
// the query's own result in modes 1 and 3, 1 in the others.
BOOL computeStatus(tTIMEDISPLAY* s)
{
    DWORD state = 0;
    IYQTransport* t = transport();
    const BOOL ok = t && SUCCEEDED(t->GetState(&state));
    s->dwStatus = ok ? state : 0;
    // The order of the tests decides when several bits are set: state 0x30000 picks 20386 for
    // incoming time code but 20389 for the clock. With no state bits set the last id of each chain
    // is used, and other modes have an empty status.
    UINT id = 0;
    if (s->mode == TDM_MTCIN)
        id = (state & 0x10000) ? 20386 : (state & 0x20000) ? 20387 : (state & 0x40000) ? 20388 : 20392;
    else if (s->mode == TDM_CLOCKOUT)
        id = (state & 0x20000) ? 20389 : (state & 0x10000) ? 20386 : (state & 0x40000) ? 20390 : 20391;
    lstrcpynA(s->szStatus, id ? languageText(id).c_str() : "", sizeof(s->szStatus));
    return (s->mode == TDM_MTCIN || s->mode == TDM_CLOCKOUT) ? ok : TRUE;
}

// Status, text and length are renewed together, since TimeDisplay_Paint passes cchText to GDI
// without measuring the string again.
void refreshText(tTIMEDISPLAY* s)
{
    computeStatus(s);
    computeText(s, s->szText, sizeof(s->szText));
    s->cchText = lstrlenA(s->szText);
}

// The handles are cleared after deletion, so this can run repeatedly: at each layout, when the
// window closes and when the record goes. None of the objects may be selected into a DC at that
// time, which is why the painting code restores the old ones first.
void freeDrawing(tTIMEDISPLAY* s)
{
    if (s->hfont)
        DeleteObject(s->hfont);
    if (s->hbmBack)
        DeleteObject(s->hbmBack);
    if (s->hdcMemory)
        DeleteDC(s->hdcMemory);
    s->hfont = nullptr;
    s->hbmBack = nullptr;
    s->hdcMemory = nullptr;
}

// Without a window of its own the display is drawn in the Tracks window's
// header corner, which draws it again at once.
void redraw(tDOCPANE* pane, UINT flags)
{
    if (pane && pane->hwnd)
        RedrawWindow(pane->hwnd, nullptr, nullptr, flags);
    else if (pane)
        if (tTRACKVIEW* view = Timeline_GetMainView())
            TrackHeader_DrawTimeDisplay(view, nullptr);
}

// Values outside 4 to 20 count as 9 characters: 4 and 20 are kept, 3 and 21 both give 9.
LONG widthSetting()
{
    const LONG n = g_Prefs.TimeDisplayWidthChars;
    return n >= 4 && n <= 20 ? n : 9;
}

void paintTo(tDOCPANE* pane, HDC dc, const RECT& client)
{
    TimeDisplay_Paint(pane, dc, &client);
}

void onPaint(tDOCPANE* pane)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(pane->hwnd, &ps);
    RECT client;
    GetClientRect(pane->hwnd, &client);
    tTIMEDISPLAY* s = stateOf(pane);
    if (!IsRectEmpty(&ps.rcPaint) && g_Prefs.TimeDisplayPaintOffscreen) {
        HDC memory = s->hdcMemory;
        HBITMAP back = s->hbmBack;
        HDC ownDc = nullptr;
        HBITMAP ownBitmap = nullptr;
        // TimeDisplay_Layout keeps the memory DC and bitmap as a pair or not at all. Without them
        // a temporary pair serves for this one paint.
        if (!memory || !back) {
            ownDc = memory = CreateCompatibleDC(dc);
            // The bitmap is made from the window's DC because a fresh memory DC holds a monochrome
            // bitmap, and one compatible with that would lose the colours.
            ownBitmap = back = CreateCompatibleBitmap(dc, client.right, client.bottom);
        }
        if (memory && back) {
            HGDIOBJ old = SelectObject(memory, back);
            paintTo(pane, memory, client);
            BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
            // The bitmap has to leave the DC before it is deleted, and before the kept one is
            // freed by a later layout.
            SelectObject(memory, old);
        } else {
            paintTo(pane, dc, client);
        }
        // Just the temporary pair is deleted here; the kept pair still belongs to the record.
        if (ownBitmap)
            DeleteObject(ownBitmap);
        if (ownDc)
            DeleteDC(ownDc);
    } else {
        paintTo(pane, dc, client);
    }
    EndPaint(pane->hwnd, &ps);
}

void chooseColour(tDOCPANE* pane, DWORD* colour)
{
    COLORREF custom[16];
    // The 16 custom colours are stored as one block. A stored block of another size, or none,
    // starts the dialog with all white.
    if (YqGetMetricBinary(Settings_GetStore(), TIMEDISPLAY_COLOURSSETTING, custom, sizeof(custom)) != sizeof(custom))
        for (COLORREF& c : custom)
            c = RGB(255, 255, 255);
    CHOOSECOLORA cc = {};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = MainFrame_GetWindow();
    cc.rgbResult = resolve(*colour);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    // Cancelling the dialog leaves both the setting and the stored custom colours as they were.
    if (ChooseColorA(&cc)) {
        *colour = cc.rgbResult;
        YqSetMetricBinary(Settings_GetStore(), TIMEDISPLAY_COLOURSSETTING, custom, sizeof(custom));
    }
    (void)pane;
}

// Reached from WM_COMMAND and directly from the context menu, so it must work for a pane without a
// window.
void onCommand(tDOCPANE* pane, UINT command)
{
    tTIMEDISPLAY* s = stateOf(pane);
    if (command >= TD_CMD_MODEFIRST && command <= TD_CMD_MODELAST) {
        Prefs_WriteLong(10236, (LONG)(command - TD_CMD_MODEFIRST));
        TimeDisplay_SetMode(pane, (LONG)(command - TD_CMD_MODEFIRST));
        // TimeDisplay_SetMode changes the title and the minimum length but not the font, so the
        // same area is laid out again to fit them.
        TimeDisplay_Layout(pane, &s->rcArea);
    } else if (command >= kFormatFirst && command <= kFormatLast) {
        // The format is the main view's: the frame changes it there.
        SendMessageA(MainFrame_GetWindow(), WM_COMMAND, command, 0);
    } else if (command == TD_CMD_DEFAULTTEXT) {
        g_Prefs.TimeTextColor = 0x04000012;
    } else if (command == TD_CMD_DEFAULTBACK) {
        g_Prefs.TimeBackgroundColor = 0x0400000F;
    } else if (command == TD_CMD_CUSTOMTEXT) {
        chooseColour(pane, &g_Prefs.TimeTextColor);
    } else if (command == TD_CMD_CUSTOMBACK) {
        chooseColour(pane, &g_Prefs.TimeBackgroundColor);
    }
    redraw(pane, RDW_INVALIDATE);
}

LRESULT handler(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        // The record outlives its window, but the font and back buffer were made for the window's
        // size. With the font gone, the next paint in the header corner makes a new layout.
        freeDrawing(stateOf(pane));
        TrackView_InvalidateAndRelayout(0);
        return 0;
    // The paint covers the background itself, so erasing first would add flicker.
    case WM_ERASEBKGND:
        return 0;
    case WM_SIZE: {
        const RECT r = {0, 0, (LONG)LOWORD(lParam), (LONG)HIWORD(lParam)};
        TimeDisplay_Layout(pane, &r);
        return 0;
    }
    case WM_PAINT:
        onPaint(pane);
        return 0;
    // The caller's DC is drawn into directly, without the back buffer.
    case WM_PRINTCLIENT: {
        RECT client;
        GetClientRect(pane->hwnd, &client);
        paintTo(pane, (HDC)wParam, client);
        return 0;
    }
    case WM_HELP: {
        auto* info = reinterpret_cast<HELPINFO*>(lParam);
        if (info && info->iContextType == HELPINFO_WINDOW) {
            YqHelp_ContextHelp(0, pane->hwnd, kHelpTopic, 8, nullptr);
            return 1;
        }
        break;
    }
    case WM_CONTEXTMENU:
        // The casts to SHORT keep the sign, as screen coordinates are negative on a monitor left
        // of or above the primary one.
        TimeDisplay_ShowMenu(pane, (SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam));
        return 0;
    case WM_COMMAND:
        onCommand(pane, LOWORD(wParam));
        return 0;
    default:
        break;
    }
    return DefWindowProcA(pane->hwnd, message, wParam, lParam);
}

LONG onCreateRecord(tDOCPANE* pane, WINDOWPLACEMENT* placement, LPARAM)
{
    tTIMEDISPLAY* s = stateOf(pane);
    const LONG mode = g_Prefs.TimeDisplayMode;
    s->mode = mode ^ 1;  // so that setting the mode runs in full
    // Closing the window must leave the record alive, because the display then moves back to the
    // header corner. TimeDisplay_Toggle clears the flag at the final tear-down.
    pane->fdwDock |= DPF_KEEPRECORD;
    DocPane_LoadPlacement(pane, TIMEDISPLAY_PLACEMENTSETTING, placement);
    TimeDisplay_SetMode(pane, mode);
    return 0;
}

// Covers the objects made for the header corner, for which no WM_DESTROY arrives.
void onDestroyRecord(tDOCPANE* pane) { freeDrawing(stateOf(pane)); }

const tDOCPANECLASS kClass = {handler, nullptr, onCreateRecord, onDestroyRecord, nullptr, nullptr};

WINDOWPLACEMENT defaultPlacement()
{
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    wp.showCmd = SW_SHOWNORMAL;
    // A window of 360 by 180 pixels, used where no stored placement replaces it.
    wp.rcNormalPosition = RECT{140, 120, 500, 300};
    return wp;
}

}  // namespace

tDOCPANE* TimeDisplay_GetPane(void) { return g_pane; }
tTIMEDISPLAY* TimeDisplay_GetState(tDOCPANE* pane) { return pane ? stateOf(pane) : nullptr; }
const _yqposfmt* TimeDisplay_GetTimeFormat(void) { return &g_timeFormat; }

// Both flags together tear the record down. createOnly alone makes sure the record exists, without
// a window. close alone toggles the window: it opens a closed one and destroys an open one. With
// neither flag the window is opened or brought to the front.
BOOL TimeDisplay_Toggle(HWND, BOOL close, BOOL createOnly)
{
    if (close && createOnly) {
        if (g_pane) {
            tDOCPANE* pane = g_pane;
            // Cleared before anything is destroyed, because WM_DESTROY makes the Tracks window lay
            // itself out again and the corner services must then find no pane.
            g_pane = nullptr;
            if (pane->hwnd)
                DestroyWindow(pane->hwnd);
            // The record is still used after DestroyWindow, so the flag that keeps it alive is
            // dropped only now.
            pane->fdwDock &= ~(DWORD)DPF_KEEPRECORD;
            DocPane_Destroy(pane);
        }
        if (tMAINFRAME* frame = MainFrame_GetRecord())
            frame->pTimeDisplay = nullptr;
        return TRUE;
    }
    if (!g_pane) {
        WINDOWPLACEMENT wp = defaultPlacement();
        g_pane = DocPane_Alloc(kDock, 0, &kClass, &wp, kPaneId, (LONG)sizeof(tTIMEDISPLAY), 0);
        if (!g_pane)
            return FALSE;
        // The frame holds a second pointer to the record; it is set here and cleared at tear-down,
        // and the two must stay in step.
        if (tMAINFRAME* frame = MainFrame_GetRecord())
            frame->pTimeDisplay = g_pane;
    }
    if (createOnly)
        return TRUE;
    if (!g_pane->hwnd) {
        WINDOWPLACEMENT wp = defaultPlacement();
        DocPane_LoadPlacement(g_pane, TIMEDISPLAY_PLACEMENTSETTING, &wp);
        DocPane_CreateWindow(g_pane, languageText(kTitle).c_str(), &wp);
        // The display has left the header corner, so the Tracks window is laid out again.
        TrackView_InvalidateAndRelayout(0);
    } else if (close) {
        DestroyWindow(g_pane->hwnd);
    } else {
        DocPane_BringToFront(g_pane);
    }
    return TRUE;
}

// Does nothing but return the existing window when the pane already has one. A null pane, or a
// null rectangle for a pane without a window, gives null.
HWND TimeDisplay_ShowFloating(tDOCPANE* pane, const RECT* screen, BOOL startDrag)
{
    if (!pane || pane->hwnd || !screen)
        return pane ? pane->hwnd : nullptr;
    // Replaces just the docking state; the other flags, DPF_KEEPRECORD among them, stay.
    pane->fdwDock = (pane->fdwDock & ~(DWORD)DPF_STATEMASK) | DPS_FLOATING;
    RECT r = *screen;
    DocPane_AdjustRect(&r, FALSE, DPS_FLOATING);
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = r;
    HWND window = DocPane_CreateWindow(pane, languageText(kTitle).c_str(), &wp);
    if (window && startDrag) {
        POINT at;
        GetCursorPos(&at);
        // A button press on the caption is posted at the cursor, so a drag begun in the header
        // corner goes on with the new window. Posting lets this function return before the
        // system's move loop starts.
        PostMessageA(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.x, at.y));
    }
    return window;
}

void TimeDisplay_SavePlacement(void)
{
    if (g_pane)
        DocPane_SavePlacement(g_pane, TIMEDISPLAY_PLACEMENTSETTING);
}

// Renews title, text and minimum length but not the font; callers that change the mode of a
// visible display must follow with TimeDisplay_Layout. Setting the current mode again does
// nothing.
void TimeDisplay_SetMode(tDOCPANE* pane, LONG mode)
{
    tTIMEDISPLAY* s = stateOf(pane);
    if (s->mode == mode)
        return;
    s->mode = mode;
    static const UINT kTitles[] = {0, 20394, 20395, 20396};
    // Mode 0 and modes out of range get an empty title, and TimeDisplay_Paint then leaves out the
    // title line.
    lstrcpynA(s->szTitle, mode >= 1 && mode <= 3 ? languageText(kTitles[mode]).c_str() : "", sizeof(s->szTitle));
    refreshText(s);
    if (g_Prefs.TimeDisplayWidthChars < 4 || g_Prefs.TimeDisplayWidthChars > 20)
        g_Prefs.TimeDisplayWidthChars = 9;
    // The longer of setting and text wins: a setting of 9 with a text of 11 characters gives 11.
    s->cchMinimum = widthSetting() > s->cchText ? widthSetting() : s->cchText;
}

void TimeDisplay_Refresh(tDOCPANE* pane)
{
    // The format is copied even without a pane, as TimeDisplay_GetTimeFormat hands it out to
    // others.
    if (tTRACKVIEW* view = Timeline_GetMainView())
        g_timeFormat = view->timeFormat;
    if (!pane)
        return;
    tTIMEDISPLAY* s = stateOf(pane);
    refreshText(s);
    s->cchMinimum = widthSetting() > s->cchText ? widthSetting() : s->cchText;
    TimeDisplay_Layout(pane, &s->rcArea);
    redraw(pane, RDW_INVALIDATE);
}

namespace {
constexpr LONG kTallestShape = 2;  // a character at most twice as high as it is wide
}  // namespace

// Rebuilds the font, the text anchor and the back buffer for the given area. Width and height are
// read first because callers may pass the record's own rcArea.
void TimeDisplay_Layout(tDOCPANE* pane, const RECT* rect)
{
    tTIMEDISPLAY* s = stateOf(pane);
    const LONG W = rect->right - rect->left, H = rect->bottom - rect->top;
    LONG n = s->cchMinimum;
    const LONG code = g_timeFormat.type;
    // These three formats get room for at least 13 characters when the display follows the cursor,
    // so a setting of 9 is raised to 13 here.
    if (s->mode == TDM_CURSOR && (code == 0 || code == 11 || code == 12) && n < 13)
        n = 13;
    if (n < s->cchText)
        n = s->cchText;
    if (n < 1)
        n = 1;
    freeDrawing(s);
    // Kept for a new layout after a mode or format change, and for paintInCorner to notice a
    // changed box.
    s->rcArea = *rect;
    LOGFONTA lf = {};
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = ANSI_CHARSET;
    // The portrait layout rotates the font, which raster fonts can't do, so a TrueType font is
    // demanded.
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = FF_MODERN | DEFAULT_PITCH;
    lstrcpynA(lf.lfFaceName, g_Prefs.FontForTimeDisplay, LF_FACESIZE);
    if (W < H) {
        // Portrait: the text runs down the pane.
        lf.lfHeight = W;
        lf.lfWidth = H / (n + 1);
        // The angle is in tenths of a degree: the text turns 90 degrees clockwise and its bottom
        // edge lies along the left side of the pane.
        lf.lfEscapement = lf.lfOrientation = -900;
        s->xAnchor = rect->left;
        s->yAnchor = rect->top + H - lf.lfWidth / 2;
    } else {
        LONG title = 0;
        if (s->mode != TDM_CURSOR) {
            const SIZE* small = YqGetUIFontSize(110);
            title = small ? small->cy - 4 : 9;
        }
        // The title takes at most a third of the height: a title of 12 costs 12 pixels of 180, but
        // 10 pixels of 30.
        const LONG cut = title < H / 3 ? title : H / 3;
        lf.lfHeight = H - cut;
        // One character more than needed is counted, which leaves half a character free at either
        // end. For 360 by 180 pixels, 9 characters and no title, the width is 36, the height is
        // cut from 180 to 72, and the anchor is 342, 126, so the digits stand from 54 to 126.
        lf.lfWidth = W / (n + 1);
        // The characters keep their shape when the box grows taller than
        // its width needs (the headers' corner grows with the video
        // ruler's lane): the text stands in the middle of the rest.
        if (lf.lfHeight > kTallestShape * lf.lfWidth)
            lf.lfHeight = kTallestShape * lf.lfWidth;
        s->xAnchor = rect->left + W - lf.lfWidth / 2;
        s->yAnchor = rect->top + H - (H - cut - lf.lfHeight) / 2;
    }
    s->hfont = CreateFontIndirectA(&lf);
    // The corner has no window of its own and is painted straight into the DC it is given, so it
    // needs no buffer.
    if (pane->hwnd && g_Prefs.TimeDisplayPaintOffscreen && W > 0 && H > 0) {
        HDC dc = GetDC(pane->hwnd);
        s->hdcMemory = CreateCompatibleDC(dc);
        s->hbmBack = CreateCompatibleBitmap(dc, W, H);
        ReleaseDC(pane->hwnd, dc);
        // If either object can't be made, both are dropped, so that onPaint never sees half a
        // pair.
        if (!s->hdcMemory || !s->hbmBack) {
            if (s->hbmBack)
                DeleteObject(s->hbmBack);
            if (s->hdcMemory)
                DeleteDC(s->hdcMemory);
            s->hbmBack = nullptr;
            s->hdcMemory = nullptr;
        }
    }
}

void TimeDisplay_Paint(tDOCPANE* pane, HDC dc, const RECT* rect)
{
    tTIMEDISPLAY* s = stateOf(pane);
    // update() may already have stored the text for this paint. The flag serves once; a later
    // paint, such as one after the window is uncovered, reads the time again.
    if (!s->fTextFresh)
        refreshText(s);
    s->fTextFresh = 0;
    COLORREF back = resolve(g_Prefs.TimeBackgroundColor), ink = resolve(g_Prefs.TimeTextColor);
    // Tested after the refresh, which sets dwStatus. This bit replaces the chosen colours with
    // black on red in whichever mode is shown.
    if (s->dwStatus & kWrongFormat) {
        back = RGB(255, 0, 0);
        ink = RGB(0, 0, 0);
    }
    SetBkColor(dc, back);
    SetTextColor(dc, ink);
    SetBkMode(dc, OPAQUE);
    RECT area = *rect;
    HBRUSH brush = CreateSolidBrush(back);
    if (s->szTitle[0]) {
        HGDIOBJ old = SelectObject(dc, YqGetUIFont(area.bottom - area.top >= 100 ? 100 : 110));
        SIZE title = {0, 0}, status = {0, 0};
        GetTextExtentPoint32A(dc, s->szTitle, lstrlenA(s->szTitle), &title);
        GetTextExtentPoint32A(dc, s->szStatus, lstrlenA(s->szStatus), &status);
        RECT line = {area.left, area.top, area.right, area.top + title.cy};
        ExtTextOutA(dc, area.left + 1, area.top, ETO_CLIPPED | ETO_OPAQUE, &line, s->szTitle,
                    (UINT)lstrlenA(s->szTitle), nullptr);
        // The status starts where the title ends and is clipped at the right edge, so a long one
        // can't leave the line.
        RECT rest = {area.left + 1 + title.cx, area.top, area.right, area.top + title.cy};
        ExtTextOutA(dc, rest.left, area.top, ETO_CLIPPED | ETO_OPAQUE, &rest, s->szStatus,
                    (UINT)lstrlenA(s->szStatus), nullptr);
        RECT column = {area.left, area.top, area.left + 1, area.top + title.cy};
        FillRect(dc, &column, brush);
        SelectObject(dc, old);
        // Moves the top below the title line, so neither the digits nor the background fill can
        // cover it.
        area.top += title.cy;
    }
    HGDIOBJ old = SelectObject(dc, s->hfont ? (HGDIOBJ)s->hfont : GetStockObject(DEFAULT_GUI_FONT));
    // The anchor is the end of the text, so the last digit stays in place when the length changes.
    SetTextAlign(dc, TA_BOTTOM | TA_RIGHT);
    SIZE extent = {0, 0};
    GetTextExtentPoint32A(dc, s->szText, s->cchText, &extent);
    RECT box;
    // The test must match the one in TimeDisplay_Layout, since the anchor means something else
    // when rotated. In portrait, an anchor of 0, 285 and a text of 200 by 60 give a box from 0, 85
    // to 60, 285.
    if (rect->right - rect->left < rect->bottom - rect->top)
        box = RECT{s->xAnchor, s->yAnchor - extent.cx, s->xAnchor + extent.cy, s->yAnchor};
    else
        box = RECT{s->xAnchor - extent.cx, s->yAnchor - extent.cy, s->xAnchor, s->yAnchor};
    if (box.top < area.top)
        box.top = area.top;
    // The text paints its own background, as the mode is OPAQUE, and the fill below leaves its box
    // out. No pixel there is cleared first and drawn again, which avoids flicker when painting
    // directly.
    ExtTextOutA(dc, s->xAnchor, s->yAnchor, ETO_CLIPPED, &area, s->szText, (UINT)s->cchText, nullptr);
    // Everything of the area outside the text box takes the background.
    HRGN outside = CreateRectRgnIndirect(&area);
    HRGN text = CreateRectRgnIndirect(&box);
    CombineRgn(outside, outside, text, RGN_DIFF);
    FillRgn(dc, outside, brush);
    DeleteObject(text);
    DeleteObject(outside);
    // The DC may belong to the header, so alignment and font are put back; the font must also be
    // deselected before freeDrawing can delete it.
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    SelectObject(dc, old);
    DeleteObject(brush);
}

void TimeDisplay_ComputeText(tDOCPANE* pane, LPSTR text, int size) { computeText(stateOf(pane), text, size); }

void TimeDisplay_ShowMenu(tDOCPANE* pane, int x, int y)
{
    HMENU menu = Menu_LoadSubMenu(kMenu, 0);
    if (!menu)
        return;
    tTIMEDISPLAY* s = stateOf(pane);
    // The entry at position 1 is enabled in cursor mode alone, because the MIDI modes don't use
    // the main view's format choice.
    EnableMenuItem(menu, 1, MF_BYPOSITION | (s->mode == TDM_CURSOR ? MF_ENABLED : MF_GRAYED));
    if (s->mode == TDM_CURSOR)
        CheckMenuRadioItem(menu, kFormatFirst, kFormatLast, kFormatFirst + (UINT)g_timeFormat.type, MF_BYCOMMAND);
    CheckMenuItem(menu, TD_CMD_MODEFIRST + (UINT)s->mode, MF_BYCOMMAND | MF_CHECKED);
    CheckMenuRadioItem(menu, TD_CMD_DEFAULTTEXT, TD_CMD_CUSTOMTEXT,
                       (g_Prefs.TimeTextColor & TIMEDISPLAY_SYSCOLOR) ? TD_CMD_DEFAULTTEXT : TD_CMD_CUSTOMTEXT,
                       MF_BYCOMMAND);
    CheckMenuRadioItem(menu, TD_CMD_DEFAULTBACK, TD_CMD_CUSTOMBACK,
                       (g_Prefs.TimeBackgroundColor & TIMEDISPLAY_SYSCOLOR) ? TD_CMD_DEFAULTBACK : TD_CMD_CUSTOMBACK,
                       MF_BYCOMMAND);
    tTRACKVIEW* view = Timeline_GetMainView();
    // A popup needs an owner window; in the header corner the Tracks window takes that part, or
    // the main frame if there is none.
    HWND owner = pane->hwnd ? pane->hwnd : view && view->hwnd ? view->hwnd : MainFrame_GetWindow();
    const POINT at = {x, y};
    // TPM_RETURNCMD returns the command instead of sending WM_COMMAND to the owner, which may be a
    // window that knows nothing of these commands. Zero means nothing was chosen.
    const UINT chosen = Menu_TrackPopupAndDestroy(owner, menu, &at, TPM_RETURNCMD | TPM_RIGHTBUTTON);
    if (chosen)
        onCommand(pane, chosen);
}

// The services the transport and the timeline call.
namespace {
void update(void)
{
    StatusBar_UpdateResourceInfo();
    tDOCPANE* pane = g_pane;
    if (!pane)
        return;
    tTIMEDISPLAY* s = stateOf(pane);
    char text[64];
    const BOOL statusOk = computeStatus(s);
    computeText(s, text, sizeof(text));
    // An unchanged text saves the redraw, unless the state query failed in a mode that depends on
    // it.
    if (strcmp(text, s->szText) == 0 && statusOk)
        return;
    // Painting at once stores the new text and marks it fresh, so the paint doesn't ask the
    // transport again. The lazy way, for a pane with a window, leaves the text alone: the later
    // WM_PAINT computes the time valid by then.
    if (!g_Prefs.TimeDisplayLazyPaint || !pane->hwnd) {
        lstrcpynA(s->szText, text, sizeof(s->szText));
        s->cchText = lstrlenA(s->szText);
        s->fTextFresh = 1;
        redraw(pane, RDW_INVALIDATE | RDW_UPDATENOW);
    } else {
        redraw(pane, RDW_INVALIDATE);
    }
}

// A record without a window means that the display is shown in the header corner.
BOOL isInCorner(void) { return g_pane && !g_pane->hwnd; }

void paintInCorner(HDC dc, const RECT* box)
{
    if (!isInCorner() || !dc || !box)
        return;
    tTIMEDISPLAY* s = stateOf(g_pane);
    // The header may repaint often, so the font is rebuilt just when it is missing or the box has
    // changed.
    if (!s->hfont || !EqualRect(&s->rcArea, box))
        TimeDisplay_Layout(g_pane, box);
    TimeDisplay_Paint(g_pane, dc, box);
}

void showCornerMenu(int x, int y)
{
    if (isInCorner())
        TimeDisplay_ShowMenu(g_pane, x, y);
}

void tearOff(const RECT* screen)
{
    // Starts the drag as well, so the user can pull the display out of the header in one movement.
    if (isInCorner())
        TimeDisplay_ShowFloating(g_pane, screen, TRUE);
}

const TIMEDISPLAYSERVICES kServices = {
    .Update = update,
    .IsInCorner = isInCorner,
    .PaintInCorner = paintInCorner,
    .ShowCornerMenu = showCornerMenu,
    .TearOff = tearOff,
};
}  // namespace

// Turning it off registers a null table, so callers no longer reach this pane through the
// services.
void TimeDisplay_Install(BOOL on) { TimeDisplay_RegisterServices(on ? &kServices : nullptr); }
