// timefieldbar.cpp - the time-field bar of a track view (its pane 8): a
// row of transport buttons on the left and the position box on the right,
// three time boxes that show the cursor or selection start (or the play
// position), the selection end and its length.  A double-click on a box
// edits it in place; the boxes' context menu switches the time format.
#include <ctype.h>
#include <string.h>
#include "talunk/help.h"
#include "talunk/language.h"
#include "talunk/uiresources.h"
#include "talun/skin.h"
#include "trackviewinternal.h"

using namespace trackview;

namespace {

// The view's dragMode takes these values while this bar holds the mouse, and 0 stands for no
// press. A box press turns into kBoxDragged once the pointer passes the drag threshold, and from
// then on its release no longer opens the editor.
enum : LONG { kBoxPressed = 1, kButtonPressed = 3, kBoxDragged = 4 };
// The format ids 40550 to 40566 are the range that TimeRuler_FormatCommand accepts, so both files
// must change together. The edit ids run on from kEditStart, one for each box: 40580, 40581 and
// 40582.
enum : UINT {
    kSkipBackward = 40304, kSkipForward = 40307, kLoopButton = 40314,
    kEditStart = 40580, kFormatFirst = 40550, kFormatLast = 40566,
};
enum : LONG { kSetMoveSelectionOnEdit = 10204 };

SIZE fontSize(int id)
{
    const SIZE* s = YqGetUIFontSize(id);
    return s ? *s : SIZE{7, 13};
}

// TrackView_ApplyTimeFieldColors stores 0 when there are no skin images; the layout and the plain
// marks then work with 16 by 15 pixels.
LONG glyphWidth(const tTRACKVIEW* v) { return v->timeBar.glyphWidth > 0 ? v->timeBar.glyphWidth : 16; }
LONG glyphHeight(const tTRACKVIEW* v) { return v->timeBar.glyphHeight > 0 ? v->timeBar.glyphHeight : 15; }

bool isBox(DWORD part) { return part >= TVBAR_BOX1 && part <= TVBAR_BOX3; }
bool isButton(DWORD part) { return part >= TVBAR_BUTTON && part < TVBAR_BUTTON + 16; }

// Takes a bare part or a full hit code, since the high word is masked off. An index outside the
// filled buttons gives null, so callers test the result before using it.
tTVBARBUTTON* buttonOf(tTRACKVIEW* v, DWORD part)
{
    const LONG i = (LONG)(part & 0xFFFF) - TVBAR_BUTTON;
    return i >= 0 && i < v->timeBar.buttonCount ? &v->timeBar.buttons[i] : nullptr;
}

// The box values: start (or play position), end, length; the format of a
// box (the length's without the offset).
void boxValues(tTRACKVIEW* v, NANOTIME* start, NANOTIME* length)
{
    TrackView_GetSelectionRange(v, start, length);
}

// A length is a duration and must not be shifted by the ruler's offset. TimeBar_EditTime and
// TimeBar_ApplyText both use this format, so the text is read back by the same rules that wrote
// it.
_yqposfmt boxFormat(const tTRACKVIEW* v, int box)
{
    _yqposfmt f = v->timeFormat;
    if (box == 3)
        f.offset = 0;
    return f;
}

// YqNanoTimeToText is given no buffer size, so it writes to a roomy local buffer first; the copy
// then cuts the text to the caller's size and ends it with a zero.
void formatTime(const _yqposfmt& f, NANOTIME t, LPSTR text, int size)
{
    char buffer[96] = "";
    YqNanoTimeToText(buffer, &f, t, FALSE);
    lstrcpynA(text, buffer, size);
}

void invalidateBar(tTRACKVIEW* v, tTVPANE* p)
{
    if (v->hwnd && !IsRectEmpty(&p->paneRect))
        InvalidateRect(v->hwnd, &p->paneRect, FALSE);
}

// The call returns after the command has been handled. The code in the high word tells the stages
// of a click apart: 2 for the press of a repeating button, 0x2A for each timer repeat and 3 for
// the release.
void sendCommand(tTRACKVIEW* v, LONG command, WORD code)
{
    if (v->hwnd)
        SendMessageA(v->hwnd, WM_COMMAND, MAKEWPARAM((WORD)command, code), 0);
}

// Timer callback for a held button. While the pointer is off the button barMessage keeps
// pressedPart at 0, so nothing is sent, but the timer runs on and the repeats resume when the
// pointer comes back.
void repeat(tTRACKVIEW* v)
{
    if (!v->hwnd || GetCapture() != v->hwnd || v->dragMode != kButtonPressed)
        return;
    if (tTVBARBUTTON* b = buttonOf(v, v->timeBar.pressedPart))
        if (b->style & TVBTNS_REPEAT)
            sendCommand(v, b->command, 0x2A);
}

// The view keeps one timer callback, which may belong to another task such as scrolling, so the
// timer is killed only when it is the one set here.
void stopRepeat(tTRACKVIEW* v)
{
    if (v->timerCallback == repeat)
        TrackView_KillTimer(v);
}

// The hot button is redrawn by invalidating it (mode 1 also repaints at once).
void hotRedraw(tTRACKVIEW* v, HDC, const RECT* r, int mode)
{
    if (!v->hwnd)
        return;
    InvalidateRect(v->hwnd, r, FALSE);
    if (mode)
        UpdateWindow(v->hwnd);
}

// ---- the pane class --------------------------------------------------------

BOOL barCreate(tTRACKVIEW* v, tTVPANE* p, int mode)
{
    // Mode 1 keeps the buttons and images as they are.
    if (mode == 1)
        return TRUE;
    TBBUTTON buttons[16] = {};
    const int n = Frame_BuildToolbarButtons(v->timeBar.barKind, buttons, 16);
    // With no layout the button table stays as it was. The count is held to 16, the size of the
    // local array.
    if (n > 0) {
        v->timeBar.buttonCount = n < 16 ? n : 16;
        for (LONG i = 0; i < v->timeBar.buttonCount; ++i) {
            tTVBARBUTTON& b = v->timeBar.buttons[i];
            b.image = buttons[i].iBitmap;
            b.command = buttons[i].idCommand;
            b.state = buttons[i].fsState;
            b.style = buttons[i].fsStyle;
        }
    }
    for (LONG i = 0; i < v->timeBar.buttonCount; ++i) {
        tTVBARBUTTON& b = v->timeBar.buttons[i];
        // The repeat style comes from here, not from a separate list at press time: barMessage and
        // repeat test it to decide whether a held button sends commands before its release.
        if (b.command == kSkipBackward || b.command == kSkipForward)
            b.style |= TVBTNS_REPEAT;
    }
    TrackView_ApplyTimeFieldColors(v, p);
    return TRUE;
}

// Cuts the bar off the bottom of the remaining area and leaves the rest to the other panes. With
// the fallback font, 13 pixels high, the bar takes 25 pixels; if just 10 are left it takes 10, and
// with none left its height is 0.
void barLayout(tTRACKVIEW* v, tTVPANE* p, RECT* remaining)
{
    LONG h = fontSize(100).cy + 12;
    const LONG room = remaining->bottom - remaining->top;
    if (h > room)
        h = room > 0 ? room : 0;
    p->paneWidth = remaining->right - remaining->left;
    p->paneHeight = h;
    // The rectangle is built from the old bottom edge, so this has to come before
    // remaining->bottom moves up. The fields are placed last because they read paneRect.
    p->paneRect = RECT{remaining->left, remaining->bottom - h, remaining->right, remaining->bottom};
    remaining->bottom -= h;
    TrackView_LayoutTimeFields(v, p);
}

// More than a lookup: a hit also asks for the tip of the part and, for a button, records its
// rectangle in hotButtonRect. Boxes are tried before buttons, and empty rectangles contain no
// point, so fields that were not placed cannot be hit.
DWORD barHitTest(tTRACKVIEW* v, tTVPANE*, int x, int y)
{
    const POINT pt{x, y};
    static const UINT kBoxTips[] = {0, 20549, 20550};
    for (int box = 0; box < 3; ++box) {
        if (!PtInRect(&v->timeBar.boxes[box], pt))
            continue;
        UINT tip = kBoxTips[box];
        if (box == 0) {
            NANOTIME start, length;
            boxValues(v, &start, &length);
            // Box 1 has three meanings and a tip for each: the play position while the view
            // follows playback, the selection start when there is a length, and otherwise the
            // cursor.
            tip = inPlayFollow(v) ? 20548 : (length != 0 ? 20546 : 20547);
        }
        TrackView_WantTipString(v, tip);
        return TVBAR_BOX1 + box;
    }
    for (LONG i = 0; i < v->timeBar.buttonCount; ++i) {
        const tTVBARBUTTON& b = v->timeBar.buttons[i];
        if (!PtInRect(&b.rect, pt))
            continue;
        v->timeBar.hotButtonRect = b.rect;
        if (b.style & TVBTNS_SEPARATOR)
            return TVBAR_SEPARATOR;
        char tip[sizeof v->tipText] = "";
        lstrcpynA(tip, Frame_GetCommandTip((UINT)b.command), sizeof tip);
        if (tip[0])
            TrackView_WantTip(v, tip);
        // A disabled button has already offered its tip by now, but it is reported as a separator
        // instead of a button.
        return (b.state & TVBTN_ENABLED) ? TVBAR_BUTTON + (DWORD)i : TVBAR_SEPARATOR;
    }
    return 0;
}

void drawButton(tTRACKVIEW* v, HDC dc, LONG index)
{
    tTVBARBUTTON& b = v->timeBar.buttons[index];
    // An empty rectangle marks a button that is hidden or found no room in the layout.
    if (IsRectEmpty(&b.rect) || (b.style & TVBTNS_SEPARATOR))
        return;
    // The loop button's check mark is taken from the view's flag at each paint, so a change of
    // TVF_LOOPON needs no more than a redraw of the bar.
    if (b.command == kLoopButton)
        b.state = (BYTE)((b.state & ~TVBTN_CHECKED) | ((v->flags & TVF_LOOPON) ? TVBTN_CHECKED : 0));
    const DWORD part = TVBAR_BUTTON + (DWORD)index;
    const bool enabled = (b.state & TVBTN_ENABLED) != 0;
    const bool pressed = enabled && (v->timeBar.pressedPart & 0xFFFF) == part;
    const bool hot = enabled && (v->hotHitCode & 0xFFFF) == part && (v->hotHitCode & 0xF0000) == 0x80000;
    const bool checked = (b.state & TVBTN_CHECKED) != 0;
    RECT r = b.rect;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // The normal pictures are the fallback when the disabled or hot list is missing. A pressed
    // button uses the normal list even under the pointer.
    HIMAGELIST list = v->timeBar.images[0];
    if (!enabled && v->timeBar.images[2])
        list = v->timeBar.images[2];
    else if (hot && !pressed && v->timeBar.images[1])
        list = v->timeBar.images[1];
    // A pressed or checked picture moves one pixel right and down, which with the sunken edge
    // makes the button look pushed in. The checked picture is the one that follows the normal
    // picture in the list.
    const int shift = pressed || checked ? 3 : 2;
    if (list)
        ImageList_Draw(list, b.image + (checked ? 1 : 0), dc, r.left + shift, r.top + shift, ILD_TRANSPARENT);
    else
        // Without the skin's images: a plain mark of the button's state.
        PatBlt(dc, r.left + shift + 2, r.top + shift + 2, glyphWidth(v) - 4, glyphHeight(v) - 4,
               enabled ? BLACKNESS : PATCOPY);
    if (pressed || checked)
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    else if (hot && v->timeBar.hotEdge)
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
}

void barPaint(tTRACKVIEW* v, tTVPANE* p, HDC dc, const RECT*)
{
    if (IsRectEmpty(&p->paneRect))
        return;
    RECT r = p->paneRect;
    // The whole pane is filled first, whatever the clip, and the rest is drawn over it. This is
    // why the bar can be invalidated without erasing the background.
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_TOP | BF_MIDDLE);
    for (RECT box : v->timeBar.boxes)
        if (!IsRectEmpty(&box))
            DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT);
    TrackView_DrawPositionBox(v, dc);
    for (LONG i = 0; i < v->timeBar.buttonCount; ++i)
        drawButton(v, dc, i);
}

HMENU boxMenu(tTRACKVIEW* v, int box)
{
    HMENU menu = formatMenu(v);
    if (!menu)
        return nullptr;
    char text[80] = "";
    YqLoadString(App_GetLanguage(), 20551 + (UINT)box - 1, text, sizeof text);
    if (char* tab = strchr(text, '\t'))
        *tab = '\b';
    // Both inserts go to position 0, so the separator must go in first to end up below the edit
    // item. For box 2 the text is string 20552 and the command 40581. The caller owns the menu
    // returned.
    InsertMenuA(menu, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING, kEditStart + (UINT)box - 1, text);
    SetMenuDefaultItem(menu, kEditStart + (UINT)box - 1, FALSE);
    return menu;
}

LRESULT barMessage(tTRACKVIEW* v, tTVPANE* p, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    const bool captured = v->hwnd && GetCapture() == v->hwnd;
    const DWORD part = v->hitCode & 0xFFFF;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A press that arrives while another is still held is ignored, so the first drag keeps its
        // start point and its capture.
        if (v->dragMode != 0)
            return 0;
        v->dragStartX = v->lastMouseX = x;
        v->dragStartY = v->lastMouseY = y;
        // The double click is just noted here; the box editor opens on the release, after the
        // capture has been given up.
        v->flags = (v->flags & ~TVF_DOUBLECLICK) | (message == WM_LBUTTONDBLCLK ? TVF_DOUBLECLICK : 0);
        if (isBox(part)) {
            v->dragMode = kBoxPressed;
        } else if (tTVBARBUTTON* b = isButton(part) ? buttonOf(v, part) : nullptr) {
            v->timeBar.pressedPart = v->hitCode;
            v->dragMode = kButtonPressed;
            invalidateBar(v, p);
            // The first command goes out at once and the timer then adds repeats. A button without
            // this style sends nothing until it is released.
            if (b->style & TVBTNS_REPEAT) {
                TrackView_SetTimer(v, repeat);
                sendCommand(v, b->command, 2);
            }
        } else {
            return 0;
        }
        if (v->hwnd)
            SetCapture(v->hwnd);
        return 0;
    case WM_MOUSEMOVE:
        if (captured) {
            // Moving past the threshold on either axis is enough, and the mode does not go back
            // when the pointer returns.
            if (v->dragMode == kBoxPressed &&
                (labs(x - v->dragStartX) > v->dragThresholdX || labs(y - v->dragStartY) > v->dragThresholdY))
                v->dragMode = kBoxDragged;
            if (v->dragMode == kButtonPressed) {
                const DWORD held = v->hitCode;
                const tTVBARBUTTON* b = buttonOf(v, held);
                const POINT pt{x, y};
                // Sliding off the button sets pressedPart to 0 and sliding back restores it. The
                // bar is redrawn just when this changes, not on each mouse move.
                const DWORD now = b && PtInRect(&b->rect, pt) ? held : 0;
                if (now != v->timeBar.pressedPart) {
                    v->timeBar.pressedPart = now;
                    invalidateBar(v, p);
                }
            }
            return 0;
        }
        if (const tTVBARBUTTON* b = isButton(part) ? buttonOf(v, part) : nullptr)
            TrackView_SetHotRect(v, &b->rect, v->hitCode, hotRedraw, &p->paneRect);
        else
            TrackView_SetHotRect(v, nullptr, 0, nullptr, nullptr);
        return 0;
    case WM_LBUTTONUP: {
        // Mode and double-click flag are copied now because the code below ends the drag before it
        // acts on them.
        const LONG mode = v->dragMode;
        const bool twice = (v->flags & TVF_DOUBLECLICK) != 0;
        LONG command = 0;
        if (mode == kButtonPressed) {
            stopRepeat(v);
            // pressedPart is read before it is cleared. If the pointer had left the button it is 0
            // already, no command is found, and the click counts as withdrawn.
            if (const tTVBARBUTTON* b = buttonOf(v, v->timeBar.pressedPart))
                command = b->command;
            v->timeBar.pressedPart = 0;
            invalidateBar(v, p);
        }
        if (mode != 0) {
            // The mode goes back to 0 before the capture is released, so messages sent by
            // ReleaseCapture already find the bar idle.
            v->dragMode = 0;
            if (captured)
                ReleaseCapture();
        }
        // The part codes of the boxes double as the box numbers 1 to 3 that TimeBar_EditTime
        // expects.
        if (mode == kBoxPressed && twice && isBox(part))
            TimeBar_EditTime(v, (int)part);
        // Sent last, when capture, timer and drag mode are all cleared, so a command that opens a
        // window or changes the view does not run in the middle of a drag.
        if (command)
            sendCommand(v, command, 3);
        return 0;
    }
    case WM_RBUTTONDOWN:
        // Capture brings the release here even if it happens outside the window. It is not taken
        // while the left button is down or a drag is running.
        if (v->dragMode == 0 && !(wParam & MK_LBUTTON) && v->hwnd)
            SetCapture(v->hwnd);
        return 0;
    case WM_RBUTTONUP:
        if (!(wParam & MK_LBUTTON)) {
            if (captured)
                ReleaseCapture();
            TrackView_ShowContextMenu(v, x, y, v->hitCode, TRUE);
        }
        return 0;
    case TVPM_CONTEXTMENU: {
        // The menu works from menuHitCode, the part stored for the menu, not from hitCode, which
        // follows the mouse.
        const DWORD boxPart = v->menuHitCode & 0xFFFF;
        if (!(v->menuFlags & 1) || !isBox(boxPart))
            return 0;
        HMENU menu = boxMenu(v, (int)boxPart);
        const POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        const UINT chosen = Menu_TrackPopupAndDestroy(v->hwnd, menu, &pt, TPM_LEFTALIGN | TPM_RIGHTBUTTON);
        if (chosen)
            TimeBar_Command(v, p, chosen);
        return 0;
    }
    case WM_CANCELMODE:
        // A cancelled press is dropped without sending a command. pressedPart is cleared before
        // the repaint, so the button is drawn released.
        v->dragMode = 0;
        v->timeBar.pressedPart = 0;
        TrackView_Invalidate(v, TVI_ALL);
        stopRepeat(v);
        if (captured)
            ReleaseCapture();
        if (v->hwnd)
            UpdateWindow(v->hwnd);
        return 0;
    default:
        return v->hwnd ? DefWindowProcA(v->hwnd, message, wParam, lParam) : 0;
    }
}

// The part must be 1 to 3, as it indexes the table directly; both callers check isBox first.
void boxHelp(tTRACKVIEW* v, DWORD part)
{
    static const DWORD kIds[] = {37700, 37750, 37800};
    HWND frame = v->owner ? *static_cast<HWND*>(v->owner) : nullptr;
    YqHelp_ContextPopupHelp(0, frame, kIds[part - 1], 0, nullptr, nullptr);
}

// For a button, the frame window gets a WM_HELP that carries the button's command as its control
// id, and the frame picks the help to show. Without a frame nothing happens.
void barHelp(tTRACKVIEW* v, tTVPANE* p, int x, int y)
{
    const DWORD part = barHitTest(v, p, x, y);
    if (isBox(part)) {
        boxHelp(v, part);
        return;
    }
    const tTVBARBUTTON* b = isButton(part) ? buttonOf(v, part) : nullptr;
    HWND frame = v->owner ? *static_cast<HWND*>(v->owner) : nullptr;
    if (!b || !frame)
        return;
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = b->command;
    info.hItemHandle = v->hwnd;
    info.MousePos = POINT{x, y};
    SendMessageA(frame, WM_HELP, 0, (LPARAM)&info);
}

// The trimmer's bar differs from the track view's in this: it opens the popup help for the
// button's command itself and sends no WM_HELP to the frame.
void barHelpTrimmer(tTRACKVIEW* v, tTVPANE* p, int x, int y)
{
    const DWORD part = barHitTest(v, p, x, y);
    if (isBox(part)) {
        boxHelp(v, part);
    } else if (const tTVBARBUTTON* b = isButton(part) ? buttonOf(v, part) : nullptr) {
        HWND frame = v->owner ? *static_cast<HWND*>(v->owner) : nullptr;
        YqHelp_ContextPopupHelp(0, frame, (DWORD)b->command, 0, nullptr, nullptr);
    }
}

}  // namespace

const tTVPANECLASS TimeBar_PaneClass = {
    barCreate, barLayout, barHitTest, barMessage, barPaint, nullptr, nullptr, nullptr, barHelp,
};
const tTVPANECLASS TimeBar_TrimmerPaneClass = {
    barCreate, barLayout, barHitTest, barMessage, barPaint, nullptr, nullptr, nullptr, barHelpTrimmer,
};

// Clears all rectangles before placing any, so whatever finds no room stays empty, and painting,
// hit testing and editing pass it over. Boxes are placed first, from the right; the buttons share
// what is left of them.
void TrackView_LayoutTimeFields(tTRACKVIEW* view, tTVPANE* pane)
{
    tTVTIMEBAR& bar = view->timeBar;
    const RECT r = pane->paneRect;
    const LONG height = r.bottom - r.top;
    for (RECT& box : bar.boxes)
        SetRectEmpty(&box);
    for (LONG i = 0; i < bar.buttonCount; ++i)
        SetRectEmpty(&bar.buttons[i].rect);
    if (height < 1)
        return;
    const SIZE font = fontSize(100);
    // The boxes are as wide as ten characters, or as twice the project's
    // length in the view's format when that is wider.
    LONG w = 10 * font.cx;
    char text[96];
    // Doubling a length above 2^62 - 1 would overflow 64 bits, so such lengths use the largest
    // time instead.
    const NANOTIME twice = view->projectLength > ((NANOTIME)1 << 62) - 1 ? (NANOTIME)0x7FFFFFFFFFFFFFFF
                                                                        : view->projectLength * 2;
    formatTime(view->timeFormat, twice, text, sizeof text);
    // The text is measured on a screen DC, so the layout also works before the view has a window.
    if (HDC dc = GetDC(nullptr)) {
        HGDIOBJ old = SelectObject(dc, YqGetUIFont(100));
        SIZE extent{0, 0};
        GetTextExtentPoint32A(dc, text, (int)strlen(text), &extent);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        if (extent.cx > w)
            w = extent.cx;
    }
    w += 6;
    // Centres the boxes in the bar. With a height of 25 and a font height of 13 the bottom lies 3
    // pixels above the bar's, and a box 17 pixels high starts 5 pixels below its top.
    const LONG bottom = r.bottom - (height - font.cy - 6) / 2;
    LONG right = r.right - font.cx / 2;
    LONG leftmost = r.right;
    // Placed from right to left: length, end, start. A narrow bar therefore loses the start box
    // first. With a font width of 7 and boxes 76 wide in a bar ending at 1000, the length box
    // spans 921 to 997 and the end box 842 to 918.
    for (int box = 2; box >= 0; --box) {
        if (right - w < r.left + font.cx / 2)
            break;
        bar.boxes[box] = RECT{right - w, bottom - (font.cy + 4), right, bottom};
        leftmost = right - w;
        right -= w + font.cx / 2;
    }
    LONG x = r.left + font.cx / 2;
    const LONG bw = glyphWidth(view) + 8, bh = glyphHeight(view) + 6;
    const LONG top = r.top + (height - bh) / 2;
    for (LONG i = 0; i < bar.buttonCount; ++i) {
        tTVBARBUTTON& b = bar.buttons[i];
        if (b.state & TVBTN_HIDDEN)
            continue;
        const LONG width = (b.style & TVBTNS_SEPARATOR) ? 6 : bw;
        // Stops at the first item that leaves less than a full button's width before the boxes,
        // separators included, so the buttons keep their order without gaps.
        if (leftmost - x < bw)
            break;
        b.rect = RECT{x, top, x + width, top + bh};
        x += width;
    }
}

// The end and length boxes are blank when there is no selection. A blank text is still drawn,
// which wipes the old value.
void TrackView_GetPositionBoxText(tTRACKVIEW* view, int box, LPSTR text, int size)
{
    if (size <= 0)
        return;
    text[0] = 0;
    NANOTIME start, length;
    boxValues(view, &start, &length);
    switch (box) {
    case 1:
        formatTime(view->timeFormat, inPlayFollow(view) ? view->playPosition : start, text, size);
        break;
    case 2:
        if (length != 0)
            formatTime(view->timeFormat, start + length, text, size);
        break;
    case 3:
        if (length != 0)
            formatTime(boxFormat(view, 3), length, text, size);
        break;
    default:
        break;
    }
}

void TrackView_DrawPositionBox(tTRACKVIEW* view, HDC dc)
{
    tTVPANE* bar = pane(view, TVPANE_TIMEBAR);
    if (IsRectEmpty(&bar->paneRect) || IsRectEmpty(&view->timeBar.boxes[0]))
        return;
    // With a null dc the boxes are drawn straight to the window, so a changing position can be
    // shown without repainting the bar. A DC fetched here is also released here.
    HDC use = dc;
    if (!use && !(use = view->hwnd ? GetDC(view->hwnd) : nullptr))
        return;
    HGDIOBJ old = SelectObject(use, YqGetUIFont(100));
    const COLORREF oldText = SetTextColor(use, GetSysColor(COLOR_BTNTEXT));
    const COLORREF oldBack = SetBkColor(use, GetSysColor(COLOR_BTNFACE));
    const UINT oldAlign = SetTextAlign(use, TA_RIGHT | TA_TOP);
    for (int box = 1; box <= 3; ++box) {
        const RECT& b = view->timeBar.boxes[box - 1];
        if (IsRectEmpty(&b))
            continue;
        // One pixel is left on each side for the sunken edge that barPaint drew.
        RECT inner{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
        char text[96];
        TrackView_GetPositionBoxText(view, box, text, sizeof text);
        // Filling the background and drawing the text in one call replaces old digits without
        // flicker. The alignment is TA_RIGHT, so the x given is the right end of the text.
        ExtTextOutA(use, inner.right - 2, inner.top + 1, ETO_CLIPPED | ETO_OPAQUE, &inner, text, (UINT)strlen(text),
                    nullptr);
    }
    SetTextAlign(use, oldAlign);
    SetBkColor(use, oldBack);
    SetTextColor(use, oldText);
    SelectObject(use, old);
    if (!dc)
        ReleaseDC(view->hwnd, use);
}

// The buttons draw the pictures of the program's toolbars: the skin's
// normal, hot and disabled lists, whose indices the toolbar layouts give.
void TrackView_ApplyTimeFieldColors(tTRACKVIEW* view, tTVPANE* pane)
{
    tTVTIMEBAR& bar = view->timeBar;
    const tSKIN* skin = Frame_GetSkin();
    for (int i = 0; i < 3; ++i)
        bar.images[i] = skin ? skin->himlMainButtons[i] : nullptr;
    bar.glyphWidth = skin && bar.images[0] ? skin->cxMainButton : 0;
    bar.glyphHeight = skin && bar.images[0] ? skin->cyMainButton : 0;
    bar.hotEdge = skin ? skin->fFrameHotButtons : FALSE;
    invalidateBar(view, pane);
}

LRESULT TimeBar_Command(tTRACKVIEW* view, tTVPANE*, UINT command)
{
    // The pane parameter has no name on purpose of lookup: a parameter called pane would hide the
    // function pane() that finds the ruler here.
    if (command >= kFormatFirst && command <= kFormatLast)
        return TimeRuler_FormatCommand(view, pane(view, TVPANE_RULER), command);
    if (command >= kEditStart && command <= kEditStart + 2)
        return TimeBar_EditTime(view, (int)(command - kEditStart + 1));
    return 0;
}

BOOL TimeBar_EditTime(tTRACKVIEW* view, int box)
{
    if (box < 1 || box > 3 || !view->hwnd)
        return FALSE;
    const RECT rect = view->timeBar.boxes[box - 1];
    if (IsRectEmpty(&rect))
        return FALSE;
    NANOTIME start, length;
    boxValues(view, &start, &length);
    // Box 1 edits the selection start even while it shows the play position.
    const NANOTIME value = box == 1 ? start : (box == 2 ? start + length : length);
    char text[81];
    formatTime(boxFormat(view, box), value, text, sizeof text);
    // A result other than S_OK leaves the selection untouched. The edit controls of the three
    // boxes get the ids 1001 to 1003.
    if (Frame_InplaceEdit(view->hwnd, 1000 + (UINT)box, &rect, 100, text, sizeof text) != S_OK)
        return FALSE;
    return TimeBar_ApplyText(view, box, text);
}

BOOL TimeBar_ApplyText(tTRACKVIEW* view, int box, LPCSTR text)
{
    if (box < 1 || box > 3 || !text)
        return FALSE;
    const _yqposfmt f = boxFormat(view, box);
    const NANOTIME typed = YqTextToNanoTimeToken(text, &f, FALSE, nullptr);
    // A result of 0 is ambiguous, so the first character decides: "abc" is refused, while "0:00",
    // a leading blank or an empty text count as time zero.
    if (typed == 0 && text[0] != 0 && text[0] != '0' && text[0] != ' ')
        return FALSE;  // not a time
    NANOTIME start, length;
    boxValues(view, &start, &length);
    const NANOTIME current = box == 1 ? start : (box == 2 ? start + length : length);
    if (typed == current)
        return FALSE;
    const bool move = Prefs_Long(kSetMoveSelectionOnEdit, 0) != 0;
    switch (box) {
    case 1:
        // With a selection from 10 to 15 and 12 typed, the end stays at 15 and the length becomes
        // 3; with the move preference set the selection becomes 12 to 17. The length is worked out
        // first because it needs the old start.
        if (!move)
            length = start + length - typed;
        start = typed;
        break;
    case 2:
        if (!move || length == 0) {
            length = typed - start;
        } else if (typed == start) {
            length = 0;
        } else if (typed >= length) {
            // From 10 to 15 with 18 typed, the start becomes 13 and the length stays 5. As typed
            // is at least the length here, the new start cannot fall below 0.
            start = typed - length;  // the selection moves to end there
        } else {
            // An end before the length cannot keep it: the start stays.
            length = typed - start > 0 ? typed - start : 0;
        }
        break;
    default:
        length = typed;
        break;
    }
    TrackView_SetSelection(view, start, length, TVSEL_MOVESPLAY | TVSEL_NORECUE);
    // A start outside the view is brought in a tenth of the span from the left edge: with a span
    // of 100 and a start of 500 the view begins at 490. The left edge is kept from going below 0.
    if (view->viewSpan > 0 && (start < view->leftTime || start >= view->leftTime + view->viewSpan)) {
        const NANOTIME left = start - view->viewSpan / 10;
        TrackView_ScrollTo(view, left > 0 ? left : 0, view->viewSpan, 1);
    }
    return TRUE;
}
