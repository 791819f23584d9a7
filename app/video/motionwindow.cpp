// motionwindow.cpp - the pan/crop window's body: binding a record, the
// header row, the mode and edit buttons, the layout of its children, the
// keyframe commands and the owner event's frame image; and the frame's
// pop-up pane that holds it.  UI thread.
#include <windows.h>
#include <commctrl.h>
#include <vfw.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <initializer_list>
#include <new>
#include "talun/docpane.h"
#include "talun/framerender.h"
#include "talun/motionwindow.h"
#include "talun/project.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "motioninternal.h"
#include "motionstrip.h"
#include "videointernal.h"
#include "videopane.h"

// Runs the body of the pan/crop window. The state of each window is a MotionHost stored in its
// extra bytes, and the selection area and the strip call back into it through the MotionHost_
// functions. MotionWindow_SetTarget makes sure the target has motion data and sends
// MOTIONWND_BIND, which stores the record, sets the controls, renders the event's frame and gives
// the strip its length. Keyframe commands and cursor moves run under an exclusive project lock,
// then repaint. VideoMotion_OpenWindow reuses the open pane or creates a floating one around a new
// body.
struct MotionHost {
    HWND window;
    // Creation requires only area; the other children may be null, and the code that uses them
    // allows for it.
    HWND area, editBar, modeBar, presetLabel, presetBox, presetBar, strip;
    // Not owned: unbind drops the pointer without freeing. MOTIONWND_OWNERGONE must arrive when
    // the owner goes away, or this would dangle.
    tVIDEOMOTION* record;
    tKEYFRAMETARGET target;
    DWORD flags;  // bit 0 bound, bit 3 pinned
    // Owned; null whenever there is no picture to show.
    BITMAPINFOHEADER* frameImage;
    HDRAWDIB drawDib;  // draws the frame image with the program's palette
    // The track label and the thumbnail are not windows: layout computes their rectangles and
    // paint draws into them.
    RECT thumbRect, labelRect;
    BOOL thumbShown, labelShown;
};

namespace {

const DWORD kBound = 0x1;
// WM_DESTROY clears it only when it names the window being destroyed, so a body outside the pane
// leaves it alone.
HWND g_window = nullptr;  // the pane's body, while a pane is open

MotionHost* hostOf(HWND w) { return reinterpret_cast<MotionHost*>(GetWindowLongPtrA(w, 0)); }

// Holds the project lock for a scope and releases it in the mode it was taken. A null project
// takes no lock.
class DocLock {
public:
    DocLock(YQPROJECT* doc, BOOL exclusive) : doc_(doc), exclusive_(exclusive)
    {
        if (doc_)
            Project_Lock(doc_, exclusive_);
    }
    ~DocLock()
    {
        if (doc_)
            Project_Unlock(doc_, exclusive_);
    }
    // A copy would unlock the project a second time.
    DocLock(const DocLock&) = delete;
    DocLock& operator=(const DocLock&) = delete;

private:
    YQPROJECT* doc_;
    BOOL exclusive_;
};

// Command 0 marks a separator, which has no picture and no tooltip.
struct ButtonDef {
    int command;
    const char* text;
    BYTE style;
};

// The buttons of the three bars (their names are the tooltips').
const ButtonDef kEditButtons[] = {
    {MOTIONCMD_LOCKASPECT, "4:3", BTNS_CHECK}, {MOTIONCMD_MIRROR, "Mir", BTNS_CHECK},
    {MOTIONCMD_SNAP, "Snap", BTNS_CHECK},      {0, nullptr, BTNS_SEP},
    {MOTIONCMD_XAXIS, "X", BTNS_CHECKGROUP},   {MOTIONCMD_YAXIS, "Y", BTNS_CHECKGROUP},
    {MOTIONCMD_FREE, "XY", BTNS_CHECKGROUP},
};
const ButtonDef kModeButtons[] = {
    {0, nullptr, BTNS_SEP},
    {MOTIONCMD_EDITMODE, "Edit", BTNS_CHECKGROUP},
    {MOTIONCMD_PANMODE, "Pan", BTNS_CHECKGROUP},
    {MOTIONCMD_ZOOMMODE, "Zoom", BTNS_CHECKGROUP},
};
const ButtonDef kPresetButtons[] = {
    {MOTIONCMD_SAVEPRESET, "Save", BTNS_BUTTON},
    {MOTIONCMD_DELPRESET, "Del", BTNS_BUTTON},
    {0, nullptr, BTNS_SEP},
    {MOTIONCMD_PIN, "Pin", BTNS_BUTTON},
};

// Returns null for a command without a tip; the tooltip handler then leaves its text as it was.
const char* tipOf(int command)
{
    switch (command) {
    case MOTIONCMD_EDITMODE:   return "Edit Mode";
    case MOTIONCMD_PANMODE:    return "Pan Mode";
    case MOTIONCMD_ZOOMMODE:   return "Zoom Mode";
    case MOTIONCMD_LOCKASPECT: return "Lock Aspect Ratio";
    case MOTIONCMD_MIRROR:     return "Mirror Edit";
    case MOTIONCMD_SNAP:       return "Toggle Snap";
    case MOTIONCMD_XAXIS:      return "X - Axis Edit";
    case MOTIONCMD_YAXIS:      return "Y - Axis Edit";
    case MOTIONCMD_FREE:       return "Free Edit";
    case MOTIONCMD_PIN:        return "Push Pin";
    case MOTIONCMD_SAVEPRESET: return "Save Preset";
    case MOTIONCMD_DELPRESET:  return "Delete Preset";
    default:                   return nullptr;
    }
}

// The pictures of the buttons, drawn once per bar: simple line glyphs on
// the face colour.
void drawGlyph(HDC dc, int command)
{
    // LineTo leaves out the end pixel, so a stroke to 16 stops at 15.
    auto seg = [dc](int x0, int y0, int x1, int y1) {
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
    };
    // With the null brush, Rectangle and Ellipse draw outlines only and the face colour shows
    // through.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    switch (command) {
    case MOTIONCMD_LOCKASPECT: Rectangle(dc, 2, 4, 16, 14); seg(2, 14, 16, 4); break;
    case MOTIONCMD_MIRROR: seg(9, 2, 9, 16); seg(7, 5, 2, 9); seg(2, 9, 7, 13); seg(11, 5, 16, 9); seg(16, 9, 11, 13); break;
    case MOTIONCMD_SNAP:
        // A grid of nine dots centred on 3, 9 and 15. Rectangle excludes its right and bottom
        // edge, so x - 1 to x + 2 is three pixels wide.
        for (int y = 3; y <= 15; y += 6)
            for (int x = 3; x <= 15; x += 6)
                Rectangle(dc, x - 1, y - 1, x + 2, y + 2);
        break;
    case MOTIONCMD_XAXIS: seg(2, 9, 16, 9); seg(2, 9, 5, 6); seg(2, 9, 5, 12); seg(16, 9, 13, 6); seg(16, 9, 13, 12); break;
    case MOTIONCMD_YAXIS: seg(9, 2, 9, 16); seg(9, 2, 6, 5); seg(9, 2, 12, 5); seg(9, 16, 6, 13); seg(9, 16, 12, 13); break;
    case MOTIONCMD_FREE: seg(2, 9, 16, 9); seg(9, 2, 9, 16); Rectangle(dc, 6, 6, 13, 13); break;
    case MOTIONCMD_EDITMODE:
        Rectangle(dc, 4, 4, 15, 15);
        // The frame runs from 4 to 15 with the far edge excluded, so its far corner pixels are at
        // 14, where the handles are centred.
        for (POINT c : {POINT{4, 4}, POINT{14, 4}, POINT{14, 14}, POINT{4, 14}})
            PatBlt(dc, c.x - 2, c.y - 2, 4, 4, BLACKNESS);
        break;
    case MOTIONCMD_PANMODE: seg(9, 2, 9, 16); seg(2, 9, 16, 9); Ellipse(dc, 5, 5, 14, 14); break;
    case MOTIONCMD_ZOOMMODE: Ellipse(dc, 2, 2, 12, 12); seg(10, 10, 16, 16); seg(4, 7, 10, 7); seg(7, 4, 7, 10); break;
    case MOTIONCMD_SAVEPRESET: Rectangle(dc, 3, 3, 15, 15); Rectangle(dc, 6, 3, 12, 8); break;
    case MOTIONCMD_DELPRESET: seg(4, 4, 14, 14); seg(14, 4, 4, 14); break;
    case MOTIONCMD_PIN: Ellipse(dc, 6, 2, 13, 9); seg(9, 9, 9, 16); seg(4, 9, 15, 9); break;
    default: break;
    }
    SelectObject(dc, oldBrush);
}

HIMAGELIST glyphList(const ButtonDef* defs, int count)
{
    const int size = 18;
    HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR24, count, 0);
    if (!list)
        return nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(20, 30, 110));
    for (int i = 0; i < count; ++i) {
        // Separators add no picture, so the list is packed; makeBar counts its image index in the
        // same way.
        if (!defs[i].command)
            continue;
        // Made compatible with the screen and not with dc: a new memory DC holds a monochrome
        // bitmap and would give a monochrome one.
        HBITMAP bmp = CreateCompatibleBitmap(screen, size, size);
        HGDIOBJ oldBmp = SelectObject(dc, bmp);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        RECT all{0, 0, size, size};
        FillRect(dc, &all, GetSysColorBrush(COLOR_3DFACE));
        drawGlyph(dc, defs[i].command);
        SelectObject(dc, oldPen);
        // The bitmap must be out of the DC before ImageList_Add reads it. The list keeps its own
        // copy, so the bitmap can be deleted afterwards.
        SelectObject(dc, oldBmp);
        ImageList_Add(list, bmp, nullptr);
        DeleteObject(bmp);
    }
    DeleteObject(pen);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return list;
}

// The CCS_ styles stop the toolbar from sizing and placing itself, which leaves that to layout.
// Returns null if the control cannot be created.
HWND makeBar(HWND parent, int id, const ButtonDef* defs, int count)
{
    HWND bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr,
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS |
                                   CCS_NORESIZE | CCS_NODIVIDER | CCS_NOPARENTALIGN,
                               0, 0, 10, 26, parent, (HMENU)(INT_PTR)id,
                               (HINSTANCE)GetWindowLongPtrA(parent, GWLP_HINSTANCE), nullptr);
    if (!bar)
        return nullptr;
    // The toolbar must know the structure size before any button is added.
    SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(bar, TB_SETBITMAPSIZE, 0, MAKELONG(18, 18));
    // The toolbar does not own this list; freeBar has to take it back and destroy it.
    SendMessageA(bar, TB_SETIMAGELIST, 0, (LPARAM)glyphList(defs, count));
    int image = 0;
    for (int i = 0; i < count; ++i) {
        TBBUTTON b{};
        // For a separator iBitmap is its width in pixels, here 6. In the mode bar the separator
        // gets 6 and Edit, Pan and Zoom get pictures 0, 1 and 2.
        b.iBitmap = defs[i].command ? image++ : 6;
        b.idCommand = defs[i].command;
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = defs[i].style;
        SendMessageA(bar, TB_ADDBUTTONSA, 1, (LPARAM)&b);
    }
    return bar;
}

void freeBar(HWND bar)
{
    if (!bar)
        return;
    // Setting a null list returns the previous one, which is then destroyed.
    if (HIMAGELIST list = (HIMAGELIST)SendMessageA(bar, TB_SETIMAGELIST, 0, 0))
        ImageList_Destroy(list);
}

// TB_SETSTATE replaces the whole state, so any flag not passed here is cleared.
void setButton(HWND bar, int command, bool checked, bool enabled, bool indeterminate)
{
    if (!bar)
        return;
    BYTE state = 0;
    if (checked)
        state |= TBSTATE_CHECKED;
    if (enabled)
        state |= TBSTATE_ENABLED;
    if (indeterminate)
        state |= TBSTATE_INDETERMINATE;
    SendMessageA(bar, TB_SETSTATE, command, MAKELONG(state, 0));
}

void fillPresets(MotionHost* h)
{
    if (!h->presetBox)
        return;
    // Emptied first because enableControls calls this on each change of binding or mode, and the
    // entry would pile up otherwise.
    SendMessageA(h->presetBox, CB_RESETCONTENT, 0, 0);
    const LRESULT i = SendMessageA(h->presetBox, CB_ADDSTRING, 0, (LPARAM) "(Default)");
    SendMessageA(h->presetBox, CB_SETITEMDATA, i, 0);
    SendMessageA(h->presetBox, CB_SETCURSEL, i, 0);
}

// Brings the controls in line with the record, and must run again after a change of binding or
// mode.
void enableControls(MotionHost* h)
{
    const bool bound = (h->flags & kBound) && h->record;
    for (HWND c : {h->area, h->editBar, h->presetLabel, h->presetBox, h->presetBar, h->strip})
        if (c)
            EnableWindow(c, bound);
    fillPresets(h);
    if (!bound) {
        // Relies on the command ids running from the three modes straight into the edit commands:
        // ids up to MOTIONCMD_ZOOMMODE belong to the mode bar, the rest to the edit bar.
        for (int c = MOTIONCMD_EDITMODE; c <= MOTIONCMD_FREE; ++c)
            setButton(c <= MOTIONCMD_ZOOMMODE ? h->modeBar : h->editBar, c, false, false, true);
        return;
    }
    const DWORD f = h->record->flags;
    const LONG mode = MotionEdit_Mode(h->record);
    setButton(h->modeBar, MOTIONCMD_EDITMODE, mode == 0, true, false);
    setButton(h->modeBar, MOTIONCMD_PANMODE, mode == 1, true, false);
    setButton(h->modeBar, MOTIONCMD_ZOOMMODE, mode == 2, true, false);
    // The edit bar works only in mode 0; in pan and zoom mode its buttons are disabled and shown
    // indeterminate.
    const bool edit = mode == 0;
    setButton(h->editBar, MOTIONCMD_LOCKASPECT, (f & MOTION_LOCKASPECT) != 0, edit, !edit);
    setButton(h->editBar, MOTIONCMD_MIRROR, (f & MOTION_MIRROREDIT) != 0, edit, !edit);
    setButton(h->editBar, MOTIONCMD_SNAP, (h->record->options & 1) != 0, edit, !edit);
    setButton(h->editBar, MOTIONCMD_XAXIS, (f & MOTION_XAXIS) != 0, edit, !edit);
    setButton(h->editBar, MOTIONCMD_YAXIS, (f & MOTION_YAXIS) != 0, edit, !edit);
    // Free has no flag of its own: it is checked when neither axis flag is set.
    setButton(h->editBar, MOTIONCMD_FREE, !(f & (MOTION_XAXIS | MOTION_YAXIS)), edit, !edit);
}

// Clears the pointer as well, so calling it again does nothing.
void freeImage(MotionHost* h)
{
    if (h->frameImage)
        YqDibFree(h->frameImage, 0);
    h->frameImage = nullptr;
}

// The owner event's frame at the record's current time.
void renderFrame(MotionHost* h)
{
    tVIDEOMOTION* m = h->record;
    // A track-level record has no event to take a frame from, so any old picture is dropped.
    if (!m || (m->flags & MOTION_TRACKLEVEL) || !m->owner) {
        freeImage(h);
        return;
    }
    // The sizes can be negative, so the magnitude is used; anything that truncates to 0 yields no
    // picture.
    const LONG w = (LONG)fabs(MotionEdit_FrameWidth(m)), hgt = (LONG)fabs(MotionEdit_FrameHeight(m));
    if (w <= 0 || hgt <= 0) {
        freeImage(h);
        return;
    }
    // The buffer is kept while the size stays the same. biHeight is negative for a top-down image,
    // hence abs.
    if (h->frameImage && (h->frameImage->biWidth != w || abs(h->frameImage->biHeight) != hgt))
        freeImage(h);
    if (!h->frameImage && FAILED(YqDibAlloc(&h->frameImage, YQPIXEL_RGB32, w, hgt, nullptr, 0, 1)))
        h->frameImage = nullptr;
    if (!h->frameImage)
        return;
    // Valid only because track-level records returned above; for those, owner is a track.
    YQTRACKEVENT* e = static_cast<YQTRACKEVENT*>(m->owner);
    YQPROJECT* doc = VideoMotion_ProjectOf(m);
    const double rate = doc ? Project_GetFrameRate(doc) : 0;
    // Times are in 100 ns units. An event at 20000000 with currentTime 10000000 is at 3 s, or
    // frame 75 at 25 frames per second. The small addend keeps a product such as 74.9999999 from
    // truncating to 74.
    const LONGLONG frame = (LONGLONG)trunc((double)(e->ntStart + m->currentTime) * 1e-7 * rate + 0.00001);
    HRESULT hr;
    {
        // Shared, since rendering only reads the project. bind and the keyframe commands get here
        // already holding the exclusive lock, so the project lock must let one thread take it
        // again.
        DocLock lock(doc, FALSE);
        hr = VideoRender_GetEventFrame(doc, e, frame, rate, h->frameImage, Video_DibBits(h->frameImage), nullptr,
                                       nullptr, nullptr, 0, 3, FALSE);
    }
    // A failed render must not leave the previous frame on show as if it were current.
    if (FAILED(hr))
        freeImage(h);
}

// The children are invalidated one by one because the body clips them out of its own painting.
void repaintAll(MotionHost* h)
{
    InvalidateRect(h->window, nullptr, FALSE);
    if (h->area)
        InvalidateRect(h->area, nullptr, FALSE);
    if (h->strip)
        InvalidateRect(h->strip, nullptr, FALSE);
}

NANOTIME durationOf(MotionHost* h) { return h->record ? VideoMotion_GetDuration(h->record) : 0; }

// Leaves the current time alone when there is no such keyframe or it lies past the duration. It
// renders the frame but does not repaint; command does that afterwards.
void goToKeyframe(MotionHost* h, LONG index)
{
    tMOTIONKEYFRAME* k = VideoMotion_Keyframe(h->record, index);
    if (!k || k->time > durationOf(h))
        return;
    h->record->currentTime = k->time;
    renderFrame(h);
}

// Matches the time exactly and returns the first match, or -1.
LONG findAt(const tVIDEOMOTION* m, NANOTIME t)
{
    for (LONG i = 0; i < VideoMotion_KeyframeCount(m); ++i)
        if (VideoMotion_Keyframe(m, i)->time == t)
            return i;
    return -1;
}

// The record is stored first because enableControls reads it, and the view is sized to the area
// before the frame is rendered. The MOTIONWND_BIND handler calls this under the exclusive lock.
void bind(MotionHost* h, tVIDEOMOTION* m)
{
    h->record = m;
    h->flags |= kBound;
    enableControls(h);
    if (h->area) {
        RECT r;
        GetClientRect(h->area, &r);
        MotionView_Resize(m, r.right, r.bottom);
    }
    renderFrame(h);
    MotionStrip_SetLength(h->strip, durationOf(h));
    repaintAll(h);
}

void unbind(MotionHost* h)
{
    const bool was = h->record != nullptr;
    h->flags &= ~kBound;
    h->record = nullptr;
    // Length 0 makes the strip paint plain and ignore the left button from now on.
    MotionStrip_SetLength(h->strip, 0);
    // Controls and windows are refreshed only if a record was bound, so repeated calls cause no
    // flicker. Neither the record nor its owner is read here, so the owner may already be gone.
    if (was) {
        enableControls(h);
        repaintAll(h);
    }
    freeImage(h);
}

// rect is the wanted place, limit the region it is clipped to; a window left smaller than minW by
// minH is hidden.
struct Slot {
    HWND window;
    RECT rect, limit;
    LONG minW, minH;
};

// Also sizes the motion view, so it must run on each size change of the body.
void layout(MotionHost* h, LONG W, LONG H)
{
    const RECT client{0, 0, W, H};
    // At 480 by 410 the preset box spans x 115 to 396, the area y 54 to 324 and the strip y 326 to
    // 410. The first two entries have no window: they are the label and the thumbnail, and the
    // loop below picks them out by index.
    Slot slots[] = {
        {nullptr, {0, 0, 32, 26}, {0, 0, W - 84, H}, 1, 1},
        {nullptr, {33, 0, 65, 17}, {0, 0, W - 84, H}, 1, 1},
        {h->presetLabel, {70, 0, 115, 26}, {0, 0, W - 84, H}, 1, 1},
        {h->presetBox, {115, 0, W - 84, 26}, {0, 0, W - 84, H}, 25, 1},
        {h->presetBar, {W - 84, 0, W, 26}, {W - 84, 0, W, 26}, 1, 1},
        {h->editBar, {0, 26, 202, 52}, {0, 26, W, H}, 1, 26},
        {h->modeBar, {202, 26, W, 52}, {202, 26, W, H}, 1, 26},
        {h->area, {2, 54, W - 2, H - 86}, {0, 26, W, H}, 1, 16},
        {h->strip, {0, H - 84, W, H}, {0, 26, W, H}, 1, 16},
    };
    HDWP batch = BeginDeferWindowPos(9);
    for (size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i) {
        Slot& s = slots[i];
        RECT r;
        // IntersectRect empties r when nothing overlaps, so a hidden window is given an empty
        // rectangle.
        const BOOL any = IntersectRect(&r, &s.rect, &client) && IntersectRect(&r, &r, &s.limit);
        // At a width of 200 the preset box runs from 115 to 116; that is 1 pixel against a minimum
        // of 25, so it is hidden.
        const bool visible = any && r.right - r.left >= s.minW && r.bottom - r.top >= s.minH;
        if (i == 0) {
            h->labelRect = r;
            h->labelShown = visible;
        } else if (i == 1) {
            h->thumbRect = r;
            h->thumbShown = visible;
        }
        if (!s.window)
            continue;
        const UINT show = visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
        // DeferWindowPos returns null on failure; the windows after that are placed directly, and
        // EndDeferWindowPos is not called.
        if (batch)
            batch = DeferWindowPos(batch, s.window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                   SWP_NOZORDER | SWP_NOACTIVATE | show);
        else
            SetWindowPos(s.window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE | show);
    }
    if (batch)
        EndDeferWindowPos(batch);
    // Done after the batch has ended, because only then does the area have its new client size.
    if (h->record && h->area) {
        RECT r;
        GetClientRect(h->area, &r);
        MotionView_Resize(h->record, r.right, r.bottom);
    }
}

void paint(MotionHost* h, HDC dc)
{
    RECT r;
    GetClientRect(h->window, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
    if (!h->record)
        return;
    // owner is a track or an event depending on MOTION_TRACKLEVEL, so the flag has to be tested
    // before the cast.
    YQTRACK* track = (h->record->flags & MOTION_TRACKLEVEL) ? static_cast<YQTRACK*>(h->record->owner)
                                                             : static_cast<YQTRACKEVENT*>(h->record->owner)->pTrack;
    if (h->labelShown && track) {
        // The Video Ruler's track has no number of its own.
        char text[16] = "V";
        // nNumber counts from zero: 2 is shown as 3. Numbers outside the range keep the letter.
        if (track->nNumber >= 0 && track->nNumber < 100000 && track != Project_GetVideoRulerTrack(track->pProject))
            snprintf(text, sizeof(text), "%d", (int)track->nNumber + 1);
        RECT box = h->labelRect;
        DrawEdge(dc, &box, EDGE_ETCHED, BF_RECT);
        const int bk = SetBkMode(dc, TRANSPARENT);
        HGDIOBJ old = SelectObject(dc, YqGetUIFont(100) ? (HGDIOBJ)YqGetUIFont(100) : GetStockObject(DEFAULT_GUI_FONT));
        DrawTextA(dc, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
        SetBkMode(dc, bk);
    }
    if (h->thumbShown && h->frameImage) {
        // HALFTONE averages pixels when the frame is shrunk to the small thumbnail instead of
        // dropping rows and columns.
        SetStretchBltMode(dc, HALFTONE);
        MotionHost_DrawFrameImage(h, dc, h->thumbRect);
    }
}

// Handles the view and edit toggles, then the keyframe commands, then the pin; an id outside these
// is ignored.
void command(MotionHost* h, int id)
{
    tVIDEOMOTION* m = h->record;
    if (id >= MOTIONCMD_EDITMODE && id <= MOTIONCMD_FREE) {
        if (!m)
            return;
        switch (id) {
        case MOTIONCMD_EDITMODE:
        case MOTIONCMD_PANMODE:
        case MOTIONCMD_ZOOMMODE: {
            const DWORD mode = (DWORD)(id - MOTIONCMD_EDITMODE);
            // The mode is written to two bit fields, starting at bits 7 and 10, and both are
            // cleared first. Pan is mode 1, which sets 0x80 and 0x400.
            m->flags = (m->flags & ~(MOTION_MODEMASK | MOTION_MODECOPY)) | (mode << 7) | (mode << 10);
            // Only a mode change needs this, as it enables or disables the edit bar. The other
            // buttons have check styles, so the toolbar updates their look itself.
            enableControls(h);
            break;
        }
        case MOTIONCMD_LOCKASPECT: m->flags ^= MOTION_LOCKASPECT; break;
        case MOTIONCMD_MIRROR:     m->flags ^= MOTION_MIRROREDIT; break;
        case MOTIONCMD_SNAP:       m->options ^= 1; break;
        // The two axis flags exclude each other: setting one clears the other, and Free clears
        // both.
        case MOTIONCMD_XAXIS:      m->flags = (m->flags & ~MOTION_YAXIS) | MOTION_XAXIS; break;
        case MOTIONCMD_YAXIS:      m->flags = (m->flags & ~MOTION_XAXIS) | MOTION_YAXIS; break;
        case MOTIONCMD_FREE:       m->flags &= ~(MOTION_XAXIS | MOTION_YAXIS); break;
        default: break;
        }
        return;
    }
    if (id >= MOTIONCMD_PREVKEY && id <= MOTIONCMD_DELETEKEY) {
        if (!m || !m->keyframes)
            return;
        YQPROJECT* doc = VideoMotion_ProjectOf(m);
        {
            // Held over both the search and the change, so the index found still fits when it is
            // used. The scope ends before repaintAll.
            DocLock lock(doc, TRUE);
            switch (id) {
            case MOTIONCMD_PREVKEY:
                goToKeyframe(h, VideoMotion_FindPrevKeyframe(m->keyframes, m->currentTime));
                break;
            case MOTIONCMD_NEXTKEY: {
                const LONG next = VideoMotion_FindNextKeyframe(m->keyframes, m->currentTime);
                // A negative index means there is no later keyframe, and the current time stays.
                if (next >= 0)
                    goToKeyframe(h, next);
                break;
            }
            case MOTIONCMD_ADDKEY:
                MotionHost_AddKeyframe(h);
                break;
            case MOTIONCMD_DELETEKEY: {
                const LONG at = findAt(m, m->currentTime);
                // Deletes only a keyframe exactly at the current time, and never index 0, so at
                // least one always remains.
                if (VideoMotion_KeyframeCount(m) >= 2 && at >= 1)
                    VideoMotion_DeleteKeyframe(&h->target, at);
                break;
            }
            default:
                break;
            }
        }
        repaintAll(h);
        return;
    }
    // Only the body that sits in the pane can be pinned; a body created elsewhere ignores the
    // command.
    if (id == MOTIONCMD_PIN && g_window == h->window) {
        if (tDOCPANE* pane = Panes_Find(MOTION_PANE_ID)) {
            if (h->flags & 0x8) {
                // Copied because destroying the pane also destroys this body and frees h. Nothing
                // may touch h after DestroyWindow.
                const tKEYFRAMETARGET target = h->target;
                DestroyWindow(pane->hwnd);
                VideoMotion_OpenWindow(&target);
            } else {
                Panes_SetDockState(pane, 0, 4, FALSE);
                pane->fdwDock &= ~DPF_POPUP;
                // Remembers the pinned state, so the next press takes the other branch and reopens
                // the pane as a pop-up.
                h->flags |= 0x8;
            }
        }
    }
}

LRESULT CALLBACK bodyProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    MotionHost* h = hostOf(w);
    switch (msg) {
    case WM_CREATE: {
        MotionHost* nh = new (std::nothrow) MotionHost();
        if (!nh)
            return -1;
        memset(nh, 0, sizeof(*nh));
        nh->window = w;
        // Stored before the children are created, so their messages find the host, and so that
        // WM_DESTROY frees it if a later step returns -1.
        SetWindowLongPtrA(w, 0, (LONG_PTR)nh);
        nh->drawDib = DrawDibOpen();
        if (!nh->drawDib)
            return -1;
        if (HPALETTE palette = Frame_GetPalette())
            DrawDibSetPalette(nh->drawDib, palette);
        const HINSTANCE inst = (HINSTANCE)GetWindowLongPtrA(w, GWLP_HINSTANCE);
        nh->area = MotionSelection_Create(w, nh, MOTIONID_AREA);
        // The selection area is the one child the window cannot do without; a missing bar, label,
        // box or strip is tolerated.
        if (!nh->area)
            return -1;
        // The counts here and below include separators and must match the tables: 7, 4 and 4.
        nh->editBar = makeBar(w, MOTIONID_EDITBAR, kEditButtons, 7);
        nh->modeBar = makeBar(w, MOTIONID_MODEBAR, kModeButtons, 4);
        HFONT font = YqGetUIFont(100) ? YqGetUIFont(100) : (HFONT)GetStockObject(DEFAULT_GUI_FONT);
        nh->presetLabel = CreateWindowExA(0, "STATIC", "&Preset:", WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE, 0, 0, 10,
                                          10, w, (HMENU)MOTIONID_PRESETLABEL, inst, nullptr);
        nh->presetBox = CreateWindowExA(0, "COMBOBOX", nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN,
                                        0, 0, 10, 120, w, (HMENU)MOTIONID_PRESETBOX, inst, nullptr);
        for (HWND c : {nh->presetLabel, nh->presetBox})
            if (c)
                SendMessageA(c, WM_SETFONT, (WPARAM)font, FALSE);
        nh->presetBar = makeBar(w, MOTIONID_PRESETBAR, kPresetButtons, 4);
        nh->strip = MotionStrip_Create(w, nh, MOTIONID_STRIP);
        // No record is bound yet, so this starts all controls disabled.
        enableControls(nh);
        return 0;
    }
    case WM_DESTROY:
        if (h) {
            if (g_window == w)
                g_window = nullptr;
            // WM_DESTROY reaches the parent before its children are destroyed, so the toolbars can
            // still hand back their image lists.
            for (HWND bar : {h->editBar, h->modeBar, h->presetBar})
                freeBar(bar);
            freeImage(h);
            if (h->drawDib)
                DrawDibClose(h->drawDib);
            // Cleared before the delete, so messages that arrive while the children are being
            // destroyed find no host.
            SetWindowLongPtrA(w, 0, 0);
            delete h;
        }
        return 0;
    case WM_SIZE:
        if (h)
            layout(h, LOWORD(lp), HIWORD(lp));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (h)
            paint(h, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (h)
            paint(h, (HDC)wp);
        return 0;
    case WM_COMMAND:
        // Typing or selecting in the preset box sends notifications that are not commands and must
        // not reach command.
        if (h && HIWORD(wp) != CBN_SELCHANGE && HIWORD(wp) != CBN_EDITCHANGE)
            command(h, LOWORD(wp));
        return 0;
    case WM_NOTIFY: {
        NMHDR* n = reinterpret_cast<NMHDR*>(lp);
        if (n && n->code == TTN_GETDISPINFOA) {
            NMTTDISPINFOA* d = reinterpret_cast<NMTTDISPINFOA*>(lp);
            // idFrom is the command id of the button. szText holds 80 characters, and lstrcpynA
            // counts the terminator in that limit.
            if (const char* tip = tipOf((int)n->idFrom))
                lstrcpynA(d->szText, tip, 80);
        }
        return 0;
    }
    case WM_ACTIVATE:
        // Registers the window with the modal loop while it is active and withdraws it when it
        // loses activation.
        ModalLoop_SetModelessDialog(LOWORD(wp) != WA_INACTIVE ? w : nullptr);
        return 0;
    case MOTIONWND_BIND: {
        tVIDEOMOTION* m = reinterpret_cast<tVIDEOMOTION*>(lp);
        if (!h || !m)
            return 0;
        // Exclusive because bind lets MotionView_Resize work on the record. The lock lasts until
        // after the return value is set, which is how MotionWindow_SetTarget learns of success.
        DocLock lock(VideoMotion_ProjectOf(m), TRUE);
        bind(h, m);
        return 1;
    }
    case MOTIONWND_UNBIND:
        if (h)
            unbind(h);
        return 0;
    case MOTIONWND_OWNERGONE:
        // lParam is compared only as an address, so the loss of any other owner leaves the binding
        // alone.
        if (h && h->record && h->record->owner == reinterpret_cast<void*>(lp))
            unbind(h);
        return 0;
    case MOTIONWND_REFRESH:
        if (h) {
            // For changes made elsewhere: the frame is rendered before the repaint so that the new
            // picture is the one painted.
            renderFrame(h);
            repaintAll(h);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_CONTEXTMENU:
        // Clicks on the bare body end here and are not passed on.
        return 0;
    default:
        break;
    }
    return video::passOn(w, msg, wp, lp);
}

// ---- The frame's pane -------------------------------------------------------------

// A re-created pane window: the selection area's tooltips follow it.
void bodyMoved(HWND body)
{
    if (MotionHost* h = hostOf(body))
        if (h->area)
            SendMessageA(h->area, MOTIONSEL_RETIP, 0, 0);
}

constexpr video::BodyKind kBody = {MotionWindow_Register, MotionWindow_Create, &g_window, bodyMoved, nullptr};
constexpr const tDOCPANECLASS& kPaneClass = video::BodyPane<kBody>::cls;

// Where an owner was last drawn on screen, else the cursor.
POINT anchorOf(const tKEYFRAMETARGET*)
{
    // Screen coordinates of the mouse; the point stays at 0, 0 if the call fails.
    POINT p{};
    GetCursorPos(&p);
    return p;
}

}  // namespace

// ---- What the selection area and the strip ask of their host ----------------------

tVIDEOMOTION* MotionHost_Record(MotionHost* host) { return host && (host->flags & kBound) ? host->record : nullptr; }

// The picture still belongs to the host, and the next render may free or replace it, so callers
// must not keep the pointer.
const BITMAPINFOHEADER* MotionHost_FrameImage(MotionHost* host) { return host ? host->frameImage : nullptr; }

// Returns FALSE only when there is no picture, which tells the caller to draw something else.
BOOL MotionHost_DrawFrameImage(MotionHost* host, HDC dc, const RECT& dest)
{
    BITMAPINFOHEADER* image = host ? host->frameImage : nullptr;
    if (!image)
        return FALSE;
    const int w = dest.right - dest.left, h = dest.bottom - dest.top, height = abs(image->biHeight);
    void* bits = Video_DibBits(image);
    // DrawDib with the program's palette is tried first; StretchDIBits is the fallback when it
    // fails.
    if (Video_DrawDib(host->drawDib, dc, dest, image, bits, Frame_GetPalette()))
        return TRUE;
    StretchDIBits(dc, dest.left, dest.top, w, h, 0, 0, image->biWidth, height, bits,
                  reinterpret_cast<const BITMAPINFO*>(image), DIB_RGB_COLORS, SRCCOPY);
    return TRUE;
}

HANDLE MotionHost_DrawDib(MotionHost* host) { return host ? host->drawDib : nullptr; }

// Returns -1 both when nothing is bound and when the current time is not exactly on a keyframe.
LONG MotionHost_FindCurrentKeyframe(MotionHost* host)
{
    tVIDEOMOTION* m = MotionHost_Record(host);
    return m ? findAt(m, m->currentTime) : -1;
}

// Returns the index of the keyframe at the current time, or -1. It takes no lock of its own and
// does not repaint.
LONG MotionHost_AddKeyframe(MotionHost* host)
{
    tVIDEOMOTION* m = MotionHost_Record(host);
    if (!m || !m->keyframes)
        return -1;
    // An existing keyframe at this time is reused, so no duplicate is made. After an add the list
    // is searched again, because the new keyframe's index depends on its place in it.
    LONG at = findAt(m, m->currentTime);
    if (at < 0 && SUCCEEDED(VideoMotion_AddKeyframeAt(&host->target, m->currentTime)))
        at = findAt(m, m->currentTime);
    if (at >= 0)
        goToKeyframe(host, at);
    return at;
}

void MotionHost_Repaint(MotionHost* host)
{
    if (host)
        repaintAll(host);
}

// Points into the host, so it is valid only as long as the window, and its contents change with
// the next MotionWindow_SetTarget.
const tKEYFRAMETARGET* MotionHost_Target(MotionHost* host) { return host ? &host->target : nullptr; }

// Does nothing when unbound. The time is stored as given, so clamping is up to the caller, as the
// strip does.
void MotionHost_SetCurrentTime(MotionHost* host, LONGLONG time)
{
    tVIDEOMOTION* m = MotionHost_Record(host);
    if (!m)
        return;
    {
        // The scope releases the exclusive lock before renderFrame, which takes a shared one for
        // itself.
        DocLock lock(VideoMotion_ProjectOf(m), TRUE);
        m->currentTime = time;
    }
    renderFrame(host);
    // The strip is not invalidated here, because its own setCursor does that after calling the
    // source.
    if (host->area)
        InvalidateRect(host->area, nullptr, FALSE);
}

// ---- Exports ------------------------------------------------------------------------------

BOOL MotionWindow_Register(HINSTANCE instance)
{
    // The child classes must exist first, since WM_CREATE of the body creates windows of both.
    if (!MotionSelection_Register(instance) || !MotionStrip_Register(instance))
        return FALSE;
    WNDCLASSA wc{};
    if (GetClassInfoA(instance, MOTIONWND_CLASSNAME, &wc))
        return TRUE;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = bodyProc;
    // Room for the MotionHost pointer that hostOf reads at offset 0.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = MOTIONWND_CLASSNAME;
    return RegisterClassA(&wc) != 0;
}

void MotionWindow_Unregister(HINSTANCE instance)
{
    // UnregisterClassA fails while a window of the class still exists, so all bodies must be
    // destroyed before this call.
    UnregisterClassA(MOTIONWND_CLASSNAME, instance);
    MotionStrip_Unregister(instance);
    MotionSelection_Unregister(instance);
}

HWND MotionWindow_Create(HWND parent, DWORD style, const RECT* rect)
{
    const HINSTANCE instance = (HINSTANCE)GetModuleHandleA(nullptr);
    // Registers on demand; when the classes already exist this succeeds without doing anything.
    if (!MotionWindow_Register(instance))
        return nullptr;
    const RECT r = rect ? *rect : RECT{0, 0, 480, 410};
    // The menu argument is a control id only for a child window; for any other style it would be
    // taken as a menu handle, so null is passed. WS_CLIPCHILDREN keeps the background fill off the
    // children.
    return CreateWindowExA(0, MOTIONWND_CLASSNAME, "", style | WS_CLIPCHILDREN, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, (style & WS_CHILD) ? (HMENU)(INT_PTR)MOTION_PANE_ID : nullptr,
                           instance, nullptr);
}

BOOL MotionWindow_SetTarget(HWND window, const tKEYFRAMETARGET* target)
{
    MotionHost* h = window ? hostOf(window) : nullptr;
    // Only event and track targets are accepted; any other kind is refused before anything
    // changes.
    if (!h || !target || (target->kind != KEYFRAMETARGET_EVENT && target->kind != KEYFRAMETARGET_TRACK))
        return FALSE;
    // A copy, so the caller's target may go away. The source field is set before the strip
    // receives its own copy, so both agree.
    h->target = *target;
    h->target.source = 401;
    MotionStrip_SetTarget(h->strip, &h->target);
    // Creates the motion data if the target has none, so it has to come before
    // MotionTarget_GetData.
    if (FAILED(VideoMotion_EnsureData(&h->target)))
        return FALSE;
    // Sent as a message so that binding runs under the lock taken in bodyProc; the answer is 0
    // when there is no data to bind.
    return SendMessageA(window, MOTIONWND_BIND, 0, (LPARAM)MotionTarget_GetData(&h->target)) != 0;
}

void MotionWindow_SetCurrentTime(HWND window, LONGLONG time)
{
    // A null window passes a null host, which MotionHost_SetCurrentTime ignores.
    MotionHost_SetCurrentTime(window ? hostOf(window) : nullptr, time);
}

HWND VideoMotion_GetWindow(void) { return g_window; }

int VideoMotion_OpenWindow(const tKEYFRAMETARGET* target)
{
    if (!target)
        return 0;
    // An open pane is retargeted in place, so there is never a second one.
    if (g_window && Panes_Find(MOTION_PANE_ID))
        return MotionWindow_SetTarget(g_window, target) ? 1 : 0;
    const POINT at = anchorOf(target);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    placement.showCmd = SW_SHOWNORMAL;
    // The pane opens with its top left corner at the mouse: a cursor at 100, 50 gives 100, 50 to
    // 580, 460.
    placement.rcNormalPosition = RECT{at.x, at.y, at.x + 480, at.y + 410};
    tDOCPANE* pane = Panes_CreateFloating(&kPaneClass, MOTION_PANE_ID, "", &placement,
                                          video::bodyTailSize(), FALSE, 0);
    if (!pane || !pane->hwnd || !video::bodyOf(pane))
        return 0;
    HWND body = video::bodyOf(pane);
    // Bound before the pane is shown, so it never appears empty; if binding fails the hidden pane
    // is destroyed and 0 is returned.
    if (!MotionWindow_SetTarget(body, target)) {
        DestroyWindow(pane->hwnd);
        return 0;
    }
    ShowWindow(pane->hwnd, SW_SHOW);
    // Focus goes to the body and not to the pane frame around it, so keys reach bodyProc.
    SetFocus(body);
    const RECT none{0, 0, 0, 0};
    Panes_RunPopup(pane->hwnd, TRUE, FALSE, &none, nullptr, nullptr);
    return 1;
}
