// motionselection.cpp - the pan/crop window's editing surface: the source
// frame with its grid, guides and rulers, and the crop box of the bound
// record at its current time with eight handles.  Drags edit the keyframe
// at the current time (made first when there is none), pan and zoom the
// view, and create and move guides.  UI thread; every drag step under the
// document's exclusive lock, painting and cursor hit-tests under the shared
// lock.
#include <windows.h>
#include <commctrl.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <new>
#include "talun/project.h"
#include "talunk.h"
#include "motioninternal.h"
#include "videointernal.h"

namespace {

// The cast to short keeps the sign: while the mouse is captured it can be left of or above the
// window, and 0xFFFB must read as -5, not 65531.
int xOf(LPARAM lp) { return (int)(short)LOWORD(lp); }
int yOf(LPARAM lp) { return (int)(short)HIWORD(lp); }

const int kRuler = MOTION_RULER_SIZE;
const DWORD kDragging = 1;

// One ruler's range and placement. low and high are in frame units, while origin and scale turn
// them into pixels; paint refreshes these from the record each time before drawRuler reads them.
struct Ruler {
    DWORD flags;  // bit 0 made, bit 1 vertical
    LONG low, high;
    RECT rect;
    float origin, scale;
    LONG constant;
};

// The state of one selection window. WM_CREATE allocates it, the window's extra bytes hold the
// pointer, and WM_DESTROY frees it. host is only borrowed, so it must outlive the window.
struct Area {
    MotionHost* host = nullptr;
    HWND window = nullptr;
    BOOL doubleBuffer = TRUE;
    DWORD drag = 0;  // bit 0 dragging, bits 1-16 the hit code
    // Where the current movement is measured from. Box, corner and guide drags leave it at the
    // press point; pans move it along with each step.
    POINT downPoint{};
    // The keyframe's shape at the press. Each step is computed from this and the total movement,
    // so rounding does not build up from step to step.
    tMOTIONSHAPE downShape{};
    // A keyframe index for box edits or a guide index for guide drags, depending on the hit code;
    // -1 for neither.
    LONG item = -1;
    tMOTIONPOINT guidePoint{};
    Ruler vertical{}, horizontal{};
    RECT cornerBox{0, 0, kRuler, kRuler};
    DWORD tipShown = 0;
    HWND tooltip = nullptr;
    // The last client point that was hit-tested for the tooltip, so a repeated WM_NCHITTEST at the
    // same point does no work.
    POINT lastHit{-1, -1};
    char tipText[260] = "";
    // Set when the running drag has changed something to be saved. It is reported once when the
    // drag ends, not at each step, and then cleared.
    bool edited = false;
    // The corner of the zoom rectangle that follows the mouse; downPoint is the opposite one.
    POINT zoomTo{};
};

// Null until WM_CREATE has stored the pointer and again after WM_DESTROY has cleared it, which is
// why areaProc tests it before use.
Area* areaOf(HWND w) { return reinterpret_cast<Area*>(GetWindowLongPtrA(w, 0)); }

// The guides of the bound record (it keeps them for the editor).
tMOTIONGUIDES guideView(const Area* a) { return VideoMotion_GetGuides(MotionHost_Record(a->host)); }

// Undoes the packing done in beginDrag: corner 2 is stored as 1 | (2 << 1) = 5, and 5 >> 1 gives 2
// again. The code stays readable after the dragging bit is cleared.
DWORD dragCode(const Area* a) { return (a->drag >> 1) & 0xFFFF; }

// The document lock for a scope (none without a record or document).
class DocLock {
public:
    // The document and the mode are remembered, so that the destructor releases exactly the lock
    // taken here, even if the record's owner could no longer be looked up the same way.
    DocLock(const tVIDEOMOTION* m, BOOL exclusive) : doc_(VideoMotion_ProjectOf(m)), exclusive_(exclusive)
    {
        if (doc_)
            Project_Lock(doc_, exclusive_);
    }
    ~DocLock()
    {
        if (doc_)
            Project_Unlock(doc_, exclusive_);
    }
    DocLock(const DocLock&) = delete;
    DocLock& operator=(const DocLock&) = delete;

private:
    YQPROJECT* doc_;
    BOOL exclusive_;
};

LONG clientWidth(HWND w)
{
    RECT r;
    GetClientRect(w, &r);
    return r.right;
}

LONG clientHeight(HWND w)
{
    RECT r;
    GetClientRect(w, &r);
    return r.bottom;
}

// Starts from the frame's own shape and lets the keyframes set the shape for the current time. The
// result is a copy, so callers can keep it while the record changes.
tMOTIONSHAPE shapeNow(const tVIDEOMOTION* m)
{
    tMOTIONSHAPE s = m->frameShape;
    VideoMotion_ShapeAt(&s, m->keyframes, m->currentTime);
    return s;
}

// Takes no lock itself, so beginDrag can call it inside its exclusive scope. Without a valid
// record everything is MOTIONHIT_NOTHING. guide may be null when the caller needs only the code.
DWORD hitTest(Area* a, LONG x, LONG y, LONG* guide)
{
    tVIDEOMOTION* m = MotionHost_Record(a->host);
    if (!m || !(m->flags & MOTION_VALID))
        return MOTIONHIT_NOTHING;
    const tMOTIONSHAPE s = shapeNow(m);
    const tMOTIONGUIDES g = guideView(a);
    return MotionEdit_HitTest(m, &s, &g, clientWidth(a->window), clientHeight(a->window), x, y, guide);
}

// ---- Tooltip ------------------------------------------------------------------

void destroyTooltip(Area* a)
{
    if (a->tooltip)
        DestroyWindow(a->tooltip);
    a->tooltip = nullptr;
    a->tipShown = 0;
}

// Can be called again at any time, since the previous tooltip is destroyed first. On failure
// tooltip stays null, and the other functions here check for that.
BOOL createTooltip(Area* a)
{
    destroyTooltip(a);
    a->tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, a->window, nullptr,
                                 (HINSTANCE)GetWindowLongPtrA(a->window, GWLP_HINSTANCE), nullptr);
    if (!a->tooltip)
        return FALSE;
    // Keeps the tip up for as long as a minute, because it shows coordinates that the user may
    // want to read off.
    SendMessageA(a->tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 60000);
    TOOLINFOA ti{};
    ti.cbSize = sizeof(ti);
    // TTF_IDISHWND makes uId a window handle, so the whole area is a single tool. Its text
    // therefore has to be replaced as the mouse moves over different parts, which tipFor does.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = a->window;
    ti.uId = (UINT_PTR)a->window;
    ti.lpszText = a->tipText;
    SendMessageA(a->tooltip, TTM_ADDTOOLA, 0, (LPARAM)&ti);
    if (HFONT f = YqGetUIFont(104))
        SendMessageA(a->tooltip, WM_SETFONT, (WPARAM)f, FALSE);
    return TRUE;
}

// Builds the text for the part under the mouse and hands it to the tooltip. The text is emptied
// first, so a part without a case of its own switches the tooltip off instead of leaving the
// previous text up.
void tipFor(Area* a, DWORD code, LONG guide)
{
    tVIDEOMOTION* m = MotionHost_Record(a->host);
    a->tipText[0] = 0;
    if (m) {
        const tMOTIONSHAPE s = shapeNow(m);
        switch (code) {
        case MOTIONHIT_NEWHGUIDE:
        case MOTIONHIT_NEWVGUIDE:
            lstrcpynA(a->tipText, "Create a new guide", sizeof(a->tipText));
            break;
        case MOTIONHIT_CENTERVIEW:
            lstrcpynA(a->tipText, "Center View", sizeof(a->tipText));
            break;
        // Codes 0 to 3 are the corner numbers themselves and index the shape directly. In an
        // unmirrored box they run clockwise from the top left, so the left edge can be read from
        // corner 0, the right from 1 and the bottom from 3.
        case 0:
        case 1:
        case 2:
        case 3:
            snprintf(a->tipText, sizeof(a->tipText), "x = %0.1f : y = %0.1f", s.corner[code].x, s.corner[code].y);
            break;
        case MOTIONHIT_LEFT:
            snprintf(a->tipText, sizeof(a->tipText), "x = %0.1f", s.corner[0].x);
            break;
        case MOTIONHIT_RIGHT:
            snprintf(a->tipText, sizeof(a->tipText), "x = %0.1f", s.corner[1].x);
            break;
        case MOTIONHIT_TOP:
            snprintf(a->tipText, sizeof(a->tipText), "y = %0.1f", s.corner[0].y);
            break;
        case MOTIONHIT_BOTTOM:
            snprintf(a->tipText, sizeof(a->tipText), "y = %0.1f", s.corner[3].y);
            break;
        case MOTIONHIT_VGUIDE:
        case MOTIONHIT_HGUIDE:
            // guide stays -1 when no guide was hit, so the index is checked against the list
            // before it is used.
            if (guide >= 0 && guide < guideView(a).count)
                snprintf(a->tipText, sizeof(a->tipText), code == MOTIONHIT_VGUIDE ? "x = %0.1f" : "y = %0.1f",
                         guideView(a).items[guide].position);
            break;
        default:
            break;
        }
    }
    if (!a->tooltip)
        return;
    TOOLINFOA ti{};
    ti.cbSize = sizeof(ti);
    // hwnd and uId together identify the tool and must match what createTooltip registered, or the
    // text update finds nothing.
    ti.hwnd = a->window;
    ti.uId = (UINT_PTR)a->window;
    ti.lpszText = a->tipText;
    SendMessageA(a->tooltip, TTM_UPDATETIPTEXTA, 0, (LPARAM)&ti);
    const BOOL on = a->tipText[0] != 0;
    SendMessageA(a->tooltip, TTM_ACTIVATE, on, 0);
    a->tipShown = on ? 1 : 0;
}

// ---- Drags --------------------------------------------------------------------------

void beginDrag(Area* a, LONG x, LONG y)
{
    tVIDEOMOTION* m = MotionHost_Record(a->host);
    if (!m)
        return;
    DocLock lock(m, TRUE);
    LONG guide = -1;
    DWORD code = hitTest(a, x, y, &guide);
    a->item = -1;
    // Codes up to MOTIONHIT_BOX edit the crop box, and that needs a keyframe at the current time
    // to write to; one is made if none is there.
    if (code <= MOTIONHIT_BOX) {
        LONG index = MotionHost_FindCurrentKeyframe(a->host);
        if (index < 0) {
            index = MotionHost_AddKeyframe(a->host);
            MotionHost_Repaint(a->host);
            // The new keyframe is a change in itself, so the document is marked even if the mouse
            // never moves.
            if (index >= 0)
                a->edited = true;
        }
        tMOTIONKEYFRAME* k = VideoMotion_Keyframe(m, index);
        // Without a keyframe there is nothing to edit, so the press is dropped before any drag
        // state is set.
        if (!k)
            return;
        a->item = index;
        a->downShape = k->shape;
    } else if (code == MOTIONHIT_HGUIDE || code == MOTIONHIT_VGUIDE) {
        a->item = guide;
        const float pos = guideView(a).items[guide].position;
        // Only the coordinate that the guide can move along is filled in; drag adds the movement
        // to it.
        a->guidePoint = tMOTIONPOINT{code == MOTIONHIT_VGUIDE ? pos : 0.0f, code == MOTIONHIT_HGUIDE ? pos : 0.0f, 0, 1};
    }
    a->downPoint = POINT{x, y};
    a->zoomTo = a->downPoint;
    a->drag = kDragging | (code << 1);
    SetCapture(a->window);
}

// The bytes are compared first, so a drag that ends up changing nothing, such as one held by
// snapping, does not mark the document as edited. The caller holds the exclusive lock.
void storeShape(Area* a, tVIDEOMOTION* m, const tMOTIONSHAPE& s)
{
    if (tMOTIONKEYFRAME* k = VideoMotion_Keyframe(m, a->item)) {
        if (memcmp(&k->shape, &s, sizeof(s)) != 0)
            a->edited = true;
        k->shape = s;
    }
}

// One step of the running drag. It first handles rulers and guides by hit code, then panning, and
// last the edits of the crop box.
void drag(Area* a, LONG x, LONG y)
{
    tVIDEOMOTION* m = MotionHost_Record(a->host);
    if (!m)
        return;
    DocLock lock(m, TRUE);
    a->zoomTo = POINT{x, y};
    // Both points are converted with the view as it is now, so dx and dy are distances in frame
    // units whatever the zoom.
    const tMOTIONPOINT from = MotionView_ClientToFrame(m, a->downPoint.x, a->downPoint.y);
    const tMOTIONPOINT to = MotionView_ClientToFrame(m, x, y);
    double dx = (double)to.x - from.x, dy = (double)to.y - from.y;
    const LONG mode = MotionEdit_Mode(m);
    DWORD code = dragCode(a);
    // Turns a press on a ruler into a drag of the guide just made. The anchors are reset to the
    // current point, so the next step starts from zero movement. If no guide could be added, item
    // is -1, VideoMotion_MoveGuide refuses it, and the drag goes on without effect.
    auto newGuide = [&](DWORD flags, float position, DWORD continueAs) {
        a->item = VideoMotion_AddGuide(m, flags, position);
        a->guidePoint = to;
        a->downPoint = POINT{x, y};
        a->drag = kDragging | (continueAs << 1);
        a->edited = true;
    };
    switch (code) {
    case MOTIONHIT_HRULER:
        m->offsetX = (float)(m->offsetX + dx);
        // The movement is used up by this step, so the anchor follows the mouse. If it stayed,
        // points 10 and then 20 pixels from the press would pan by 30 instead of 20.
        a->downPoint = POINT{x, y};
        return;
    case MOTIONHIT_VRULER:
        m->offsetY = (float)(m->offsetY + dy);
        a->downPoint = POINT{x, y};
        return;
    // Nothing happens while the button is down; endDrag centres the view on release.
    case MOTIONHIT_CENTERVIEW:
        return;
    case MOTIONHIT_NEWHGUIDE:
        // A guide appears only after the mouse has moved 3 pixels down from the press, so a plain
        // click makes none. Pressed at y = 12, nothing happens at 14 and the guide is made at 15.
        if (y - a->downPoint.y >= 3)
            newGuide(0, to.y, MOTIONHIT_HGUIDE);
        return;
    case MOTIONHIT_NEWVGUIDE:
        if (x - a->downPoint.x >= 3)
            newGuide(MOTIONGUIDE_VERTICAL, to.x, MOTIONHIT_VGUIDE);
        return;
    case MOTIONHIT_HGUIDE:
    case MOTIONHIT_VGUIDE:
        // The position is the one at the press plus the whole movement since, as downPoint stays
        // put during a guide drag.
        VideoMotion_MoveGuide(m, a->item,
                              (float)(code == MOTIONHIT_HGUIDE ? a->guidePoint.y + dy : a->guidePoint.x + dx));
        return;
    default:
        break;
    }
    // In pan mode whatever hit is left moves the view; in edit mode only a drag that began on
    // nothing does.
    if (mode == MOTION_MODE_PAN || (mode == MOTION_MODE_EDIT && code == MOTIONHIT_NOTHING)) {
        m->offsetX = (float)(m->offsetX + dx);
        m->offsetY = (float)(m->offsetY + dy);
        a->downPoint = POINT{x, y};
        return;
    }
    // Zoom mode leaves here: its steps only move zoomTo for the painted rectangle, and the zoom is
    // applied on release.
    if (mode != MOTION_MODE_EDIT || a->item < 0)
        return;
    const tMOTIONKEYFRAME* k = VideoMotion_Keyframe(m, a->item);
    if (!k)
        return;
    // Copied, because storeShape later writes into the same keyframe.
    const tMOTIONSHAPE current = k->shape;
    const tMOTIONGUIDES g = guideView(a);
    tMOTIONSHAPE out;
    int corner = -1;
    switch (code) {
    // An edge is dragged as one of its corners with the movement along the edge removed. A top
    // edge dragged by (15, -8) becomes corner 0 moved by (0, -8).
    case MOTIONHIT_TOP:    corner = 0; dx = 0; break;
    case MOTIONHIT_RIGHT:  corner = 1; dy = 0; break;
    case MOTIONHIT_BOTTOM: corner = 2; dx = 0; break;
    case MOTIONHIT_LEFT:   corner = 0; dy = 0; break;
    case MOTIONHIT_BOX:    corner = -1; break;
    default:               corner = (int)code; break;
    }
    if (code == MOTIONHIT_BOX)
        MotionEdit_MoveBox(m, &a->downShape, &current, dx, dy, &g, &out);
    else
        MotionEdit_DragCorner(m, &a->downShape, &current, corner, dx, dy, &g, &out);
    storeShape(a, m, out);
}

// Expects that areaProc has already run drag for the release point. Applies what waits for the
// release, centring or zooming, and then closes the drag.
void endDrag(Area* a, LONG x, LONG y, DWORD keys)
{
    tVIDEOMOTION* m = MotionHost_Record(a->host);
    if (m) {
        // The lock covers only the changes to the record; it is released before the capture is
        // given up and the change is reported.
        DocLock lock(m, TRUE);
        const LONG w = clientWidth(a->window), h = clientHeight(a->window);
        if (dragCode(a) == MOTIONHIT_CENTERVIEW)
            MotionView_Center(m, w, h, (keys & MK_CONTROL) != 0);
        else if (MotionEdit_Mode(m) == MOTION_MODE_ZOOM)
            MotionView_ZoomTo(m, w, h, a->downPoint.x, a->downPoint.y, x, y, GetKeyState(VK_MENU) < 0);
        // Overwrites the MOTION_MODECOPY bits with the current mode bits, moved up by three.
        m->flags = (m->flags & ~MOTION_MODECOPY) | ((m->flags & MOTION_MODEMASK) << 3);
    }
    // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED at once. With the bit still
    // set, that handler would end the drag a second time, in the middle of this one.
    a->drag &= ~kDragging;
    if (GetCapture() == a->window)
        ReleaseCapture();
    // Box and guide edits are no undo steps, but the document must be saved.
    if (a->edited && m)
        VideoMotion_Changed(VideoMotion_ProjectOf(m));
    a->edited = false;
    InvalidateRect(a->window, nullptr, FALSE);
}

// ---- Painting -----------------------------------------------------------------------

void fillPattern(HDC dc, const RECT& r)
{
    HBRUSH b = YqGetUIBrush(10014);
    const COLORREF text = SetTextColor(dc, RGB(128, 128, 128)), back = SetBkColor(dc, RGB(192, 192, 192));
    FillRect(dc, &r, b ? b : (HBRUSH)GetStockObject(GRAY_BRUSH));
    SetTextColor(dc, text);
    SetBkColor(dc, back);
}

void line(HDC dc, LONG x0, LONG y0, LONG x1, LONG y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// A one pixel wide pen, selected for the life of a scope. The old pen goes back before this one is
// deleted, since a pen must not be deleted while selected.
class Pen {
public:
    Pen(HDC dc, int style, COLORREF c) : dc_(dc), pen_(CreatePen(style, 1, c)), old_(SelectObject(dc, pen_)) {}
    ~Pen()
    {
        SelectObject(dc_, old_);
        DeleteObject(pen_);
    }
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;

private:
    HDC dc_;
    // Has to stay declared before old_: members are initialized in this order, and old_ selects
    // pen_.
    HPEN pen_;
    HGDIOBJ old_;
};

// Halves a grid cell again and again with ever lighter lines. From f = 210 the grey values are 45,
// 181, 229 and 245, then f falls below 8 and it stops, so there are at most four levels. Narrow
// cells stop sooner: 200 pixels are split at widths 200, 100 and 50, but not at 25.
void subdivide(HDC dc, LONG a, LONG b, double f, bool vertical, LONG w, LONG h)
{
    if (b - a <= 32 || f <= 8)
        return;
    const LONG mid = (a + b) / 2;
    const int g = (int)fmax(0.0, fmin(255.0, 255 - f));
    {
        Pen pen(dc, PS_SOLID, RGB(g, g, g));
        if (vertical)
            line(dc, mid, 0, mid, h);
        else
            line(dc, 0, mid, w, mid);
    }
    subdivide(dc, a, mid, f * 0.35, vertical, w, h);
    subdivide(dc, mid, b, f * 0.35, vertical, w, h);
}

// Draws lines one frame size apart over the visible part of the view, and subdivides the cells
// between them.
void drawGrid(Area* a, HDC dc, const tVIDEOMOTION* m, LONG w, LONG h)
{
    const double fw = fabs(MotionEdit_FrameWidth(m)), fh = fabs(MotionEdit_FrameHeight(m));
    // The size is a divisor below, and a tiny one would also ask for a huge number of lines.
    if (fw < 1 || fh < 1)
        return;
    const tMOTIONGUIDES g = guideView(a);
    const tMOTIONPOINT lo = MotionView_ClientToFrame(m, 0, 0), hi = MotionView_ClientToFrame(m, w, h);
    for (int axis = 0; axis < 2; ++axis) {
        const bool vertical = axis == 0;
        const double size = vertical ? fw : fh;
        // The range reaches one cell beyond each side, so that cells only partly in view get their
        // subdivisions too.
        const double rawFirst = (vertical ? lo.x : lo.y) - size, rawLast = (vertical ? hi.x : hi.y) + size;
        const double first = MotionGuide_Snap(rawFirst, MotionGrid_Round(rawFirst, size), &g, vertical);
        const double last = MotionGuide_Snap(rawLast, MotionGrid_Round(rawLast, size), &g, vertical);
        // Adding half a cell rounds to the nearest whole count. With size 640, first -640 and last
        // 1920 this is 2880 / 640 = 4.5, cut to 4, which gives five lines. The cap keeps a far
        // zoomed-out view from drawing without end.
        const LONG count = (LONG)fmin(4096.0, fmax(0.0, trunc((last - first + size / 2) / size)));
        for (LONG i = 0; i <= count; ++i) {
            const double v = first + i * size;
            const POINT p = MotionView_FrameToClient(m, (float)v, (float)v);
            const POINT q = MotionView_FrameToClient(m, (float)(v + size), (float)(v + size));
            const LONG at = vertical ? p.x : p.y, next = vertical ? q.x : q.y;
            if (at >= 0 && at < (vertical ? w : h)) {
                Pen pen(dc, PS_SOLID, RGB(0, 0, 0));
                if (vertical)
                    line(dc, at, 0, at, h);
                else
                    line(dc, 0, at, w, at);
            }
            // The last line has no cell after it, and cells wholly outside the view are skipped.
            if (i < count && next > 0 && at < (vertical ? w : h))
                subdivide(dc, at, next, 210, vertical, w, h);
        }
    }
}

void drawSelection(HDC dc, const tVIDEOMOTION* m, LONG w, LONG h)
{
    const tMOTIONSHAPE s = shapeNow(m);
    POINT c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = MotionView_FrameToClient(m, s.corner[i].x, s.corner[i].y);
    {
        Pen pen(dc, PS_SOLID, RGB(44, 44, 200));
        line(dc, 0, c[0].y, w, c[0].y);
        line(dc, 0, c[2].y, w, c[2].y);
        line(dc, c[0].x, 0, c[0].x, h);
        line(dc, c[1].x, 0, c[1].x, h);
    }
    // Corner 0 is normally left of corner 1 and above corner 3. If not, the box is mirrored on
    // that axis and its two edges there are drawn red. A box of zero width or height counts as
    // mirrored as well.
    const bool mirrorX = !(s.corner[0].x < s.corner[1].x), mirrorY = !(s.corner[0].y < s.corner[3].y);
    const int bk = SetBkMode(dc, TRANSPARENT);
    {
        Pen pen(dc, PS_DOT, mirrorX ? RGB(255, 34, 34) : RGB(34, 34, 90));
        line(dc, c[0].x, c[0].y, c[1].x, c[1].y);
        line(dc, c[3].x, c[3].y, c[2].x, c[2].y);
    }
    {
        Pen pen(dc, PS_DOT, mirrorY ? RGB(255, 34, 34) : RGB(34, 34, 90));
        line(dc, c[1].x, c[1].y, c[2].x, c[2].y);
        line(dc, c[0].x, c[0].y, c[3].x, c[3].y);
    }
    {
        Pen pen(dc, PS_DOT, RGB(34, 34, 90));
        line(dc, c[0].x, c[0].y, c[2].x, c[2].y);
        line(dc, c[1].x, c[1].y, c[3].x, c[3].y);
    }
    SetBkMode(dc, bk);
    // Each handle is 8 by 8 pixels around its corner and inverts what lies beneath, so it needs no
    // colour of its own.
    for (const POINT& p : c)
        PatBlt(dc, p.x - 4, p.y - 4, 8, 8, DSTINVERT);
}

// Draws a ruler from its rect, range, origin and scale alone. The dc's font, text alignment,
// background mode and clipping are reset at the end.
void drawRuler(HDC dc, const Ruler& r)
{
    RECT rect = r.rect;
    FillRect(dc, &rect, GetSysColorBrush(COLOR_3DFACE));
    const bool vertical = (r.flags & 2) != 0;
    DrawEdge(dc, &rect, BDR_RAISEDINNER, vertical ? BF_RIGHT : BF_BOTTOM);
    LOGFONTA lf{};
    HFONT base = YqGetUIFont(110);
    if (!base || !GetObjectA(base, sizeof(lf), &lf))
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    // Tenths of a degree: the labels of the vertical ruler are turned to read downwards.
    if (vertical)
        lf.lfEscapement = lf.lfOrientation = -900;
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ oldFont = SelectObject(dc, font);
    const int bk = SetBkMode(dc, TRANSPARENT);
    const UINT align = SetTextAlign(dc, TA_BOTTOM | TA_RIGHT);
    LONG divisions = 10;
    const double major = MotionRuler_Step(r.scale, &divisions);
    const double minor = major / divisions;
    const LONG start = vertical ? r.rect.top : r.rect.left;
    const LONG end = vertical ? r.rect.bottom : r.rect.right;
    const LONG inner = vertical ? r.rect.right - 1 : r.rect.bottom - 1;
    HRGN clip = CreateRectRgnIndirect(&r.rect);
    // Keeps labels from running out of the ruler. The dc takes a copy of the region, so the handle
    // still has to be deleted below.
    SelectClipRgn(dc, clip);
    HPEN frame = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT));
    // Short minor ticks go first, then the long major ones with their labels on top.
    for (int pass = 0; pass < 2; ++pass) {
        const double step = pass == 0 ? minor : major;
        const LONG length = pass == 0 ? 3 : 8;
        // Starts on a multiple of the major step just below the range, so that both passes line
        // up. With low = -320 and major = 100 this is floor(-4.2) * 100 = -500.
        double v = floor((r.low - major) / major) * major;
        for (int n = 0; v <= r.high && n < 20000; ++n, v += step) {
            // With origin 10, scale 2 and v = 50 the tick falls (10 + 50) * 2 = 120 pixels from
            // the ruler's start. Ticks before the start are skipped.
            const LONG at = start + (LONG)trunc((r.origin + v) * r.scale + 0.5);
            if (at < start || at >= end)
                continue;
            HGDIOBJ old = SelectObject(dc, frame);
            if (vertical)
                line(dc, inner - length, at, inner, at);
            else
                line(dc, at, inner - length, at, inner);
            SelectObject(dc, light);
            if (vertical)
                line(dc, inner - length, at + 1, inner, at + 1);
            else
                line(dc, at + 1, inner - length, at + 1, inner);
            // Both pens must be out of the dc before they are deleted after the loop.
            SelectObject(dc, old);
            if (pass == 1) {
                char label[32];
                snprintf(label, sizeof(label), "%0.1f", v);
                SetTextAlign(dc, vertical ? TA_TOP | TA_LEFT : TA_BOTTOM | TA_LEFT);
                if (vertical)
                    TextOutA(dc, inner - 8, at + 2, label, lstrlenA(label));
                else
                    TextOutA(dc, at + 2, inner - 8, label, lstrlenA(label));
            }
        }
    }
    DeleteObject(frame);
    DeleteObject(light);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    SetTextAlign(dc, align);
    SetBkMode(dc, bk);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

// Paints from back to front: surroundings, grid, frame image, crop box, guides, zoom rectangle and
// rulers. The order matters, as each layer covers parts of those before it.
void paint(Area* a, HDC dc, LONG w, LONG h)
{
    const RECT all{0, 0, w, h};
    tVIDEOMOTION* m = MotionHost_Record(a->host);
    if (!m || !(m->flags & MOTION_VALID)) {
        fillPattern(dc, all);
        return;
    }
    DocLock lock(m, FALSE);
    const POINT f0 = MotionView_FrameToClient(m, m->frameShape.corner[0].x, m->frameShape.corner[0].y);
    const POINT f2 = MotionView_FrameToClient(m, m->frameShape.corner[2].x, m->frameShape.corner[2].y);
    const RECT frame{f0.x, f0.y, f2.x, f2.y};
    const int saved = SaveDC(dc);
    // Cuts the frame out of the clipping region so that only its surroundings are filled;
    // RestoreDC brings the full region back for the layers that follow.
    ExcludeClipRect(dc, frame.left, frame.top, frame.right, frame.bottom);
    HBRUSH outside = YqGetUIBrush(10002);
    FillRect(dc, &all, outside ? outside : GetSysColorBrush(COLOR_APPWORKSPACE));
    RestoreDC(dc, saved);
    drawGrid(a, dc, m, w, h);
    if (MotionHost_FrameImage(a->host)) {
        SetStretchBltMode(dc, COLORONCOLOR);
        const RECT inside{frame.left + 1, frame.top + 1, frame.right + 1, frame.bottom + 1};
        MotionHost_DrawFrameImage(a->host, dc, inside);
    } else {
        fillPattern(dc, frame);
    }
    drawSelection(dc, m, w, h);
    {
        Pen pen(dc, PS_SOLID, RGB(255, 44, 44));
        const tMOTIONGUIDES guides = guideView(a);
        for (LONG i = 0; i < guides.count; ++i) {
            const tMOTIONGUIDE& g = guides.items[i];
            const POINT p = MotionView_FrameToClient(m, g.position, g.position);
            if (g.flags & MOTIONGUIDE_VERTICAL)
                line(dc, p.x, kRuler, p.x, h);
            else
                line(dc, kRuler, p.y, w, p.y);
        }
    }
    if ((a->drag & kDragging) && MotionEdit_Mode(m) == MOTION_MODE_ZOOM && dragCode(a) != MOTIONHIT_CENTERVIEW) {
        Pen pen(dc, PS_DOT, RGB(20, 20, 20));
        // An empty brush, so that Rectangle draws just the outline and leaves the picture visible
        // inside.
        HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, a->downPoint.x, a->downPoint.y, a->zoomTo.x, a->zoomTo.y);
        SelectObject(dc, old);
    }
    const double fw = fabs(MotionEdit_FrameWidth(m)), fh = fabs(MotionEdit_FrameHeight(m));
    // The rulers reach two and a half frame sizes to each side of zero: -1600 to 1600 for a frame
    // 640 wide.
    a->horizontal.low = (LONG)floor(-2.5 * fw);
    a->horizontal.high = (LONG)ceil(2.5 * fw);
    a->horizontal.origin = m->offsetX;
    a->horizontal.scale = m->zoom;
    a->vertical.low = (LONG)floor(-2.5 * fh);
    a->vertical.high = (LONG)ceil(2.5 * fh);
    a->vertical.origin = m->offsetY;
    a->vertical.scale = m->zoom;
    // The rulers come after the grid and crop lines, which run across the whole window and would
    // otherwise cross them.
    drawRuler(dc, a->horizontal);
    drawRuler(dc, a->vertical);
    RECT box = a->cornerBox;
    FillRect(dc, &box, GetSysColorBrush(COLOR_3DFACE));
    DrawEdge(dc, &box, BDR_SUNKENINNER, BF_RECT);
    // Two fifths on each side leave a dot one fifth as wide as the box: for 20 pixels the inset is
    // 8 and the dot 4.
    const LONG inset = (box.right - box.left) * 2 / 5;
    RECT dot{box.left + inset, box.top + inset, box.right - inset, box.bottom - inset};
    FillRect(dc, &dot, GetSysColorBrush(COLOR_3DDKSHADOW));
}

// Paints into a bitmap and copies it over in one go, so the layers do not flicker. If the bitmap
// or its dc cannot be made, it paints straight to the target.
void paintTo(Area* a, HDC target)
{
    const LONG w = clientWidth(a->window), h = clientHeight(a->window);
    if (w <= 0 || h <= 0)
        return;
    HDC mem = CreateCompatibleDC(target);
    HBITMAP bmp = CreateCompatibleBitmap(target, w, h);
    if (!mem || !bmp) {
        if (mem)
            DeleteDC(mem);
        if (bmp)
            DeleteObject(bmp);
        paint(a, target, w, h);
        return;
    }
    HGDIOBJ old = SelectObject(mem, bmp);
    paint(a, mem, w, h);
    BitBlt(target, 0, 0, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
}

// Both rulers begin at kRuler, which leaves the square at the top left to the corner box.
void layoutRulers(Area* a, LONG w, LONG h)
{
    a->horizontal.rect = RECT{kRuler, 0, w, kRuler};
    a->vertical.rect = RECT{0, kRuler, kRuler, h};
    a->cornerBox = RECT{0, 0, kRuler, kRuler};
}

// Parts that move sideways share one cursor, parts that move up and down another. 0 means no
// cursor of its own, and WM_SETCURSOR then shows the arrow.
UINT cursorIdOf(DWORD code, LONG mode)
{
    switch (code) {
    case MOTIONHIT_NEWVGUIDE:
    case MOTIONHIT_LEFT:
    case MOTIONHIT_RIGHT:
    case MOTIONHIT_VGUIDE:
        return 108;
    case MOTIONHIT_NEWHGUIDE:
    case MOTIONHIT_TOP:
    case MOTIONHIT_BOTTOM:
    case MOTIONHIT_HGUIDE:
        return 109;
    case MOTIONHIT_PANZOOM:
        return mode == MOTION_MODE_ZOOM ? 103 : 176;
    case MOTIONHIT_BOX:
        return 176;
    case 0:
    case 1:
    case 2:
    case 3:
        return 225;
    default:
        return 0;
    }
}

LRESULT CALLBACK areaProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    Area* a = areaOf(w);
    if (a && a->tooltip && msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
        MSG relay{w, msg, wp, lp, (DWORD)GetMessageTime(), {}};
        SendMessageA(a->tooltip, TTM_RELAYEVENT, 0, (LPARAM)&relay);
    }
    switch (msg) {
    case WM_CREATE: {
        const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
        Area* na = new (std::nothrow) Area();
        if (!na)
            return -1;
        na->host = static_cast<MotionHost*>(cs->lpCreateParams);
        na->window = w;
        na->vertical = Ruler{3, -320, 640, {}, 0, 1.0f, 10};
        na->horizontal = Ruler{1, -320, 640, {}, 0, 1.0f, 10};
        // From here on areaOf finds the state. If the tooltip fails, the slot is cleared before
        // the delete, so that later messages to the dying window meet null and not freed memory.
        // Returning -1 makes the window's creation fail.
        SetWindowLongPtrA(w, 0, (LONG_PTR)na);
        if (!createTooltip(na)) {
            SetWindowLongPtrA(w, 0, 0);
            delete na;
            return -1;
        }
        layoutRulers(na, cs->cx, cs->cy);
        return 0;
    }
    case WM_DESTROY:
        if (a) {
            destroyTooltip(a);
            SetWindowLongPtrA(w, 0, 0);
            delete a;
        }
        return 0;
    case WM_SIZE:
        if (a)
            layoutRulers(a, LOWORD(lp), HIWORD(lp));
        return 0;
    // Claims the background is erased, since painting covers the whole client area and an erase
    // would only flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (a)
            paintTo(a, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (a)
            paintTo(a, (HDC)wp);
        return 0;
    case WM_SETCURSOR:
        if (a && LOWORD(lp) == HTCLIENT && MotionHost_Record(a->host)) {
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(w, &p);
            tVIDEOMOTION* m = MotionHost_Record(a->host);
            DWORD code;
            {
                DocLock lock(m, FALSE);
                code = hitTest(a, p.x, p.y, nullptr);
            }
            const UINT id = cursorIdOf(code, MotionEdit_Mode(m));
            HCURSOR c = id ? YqGetUICursor((int)id) : nullptr;
            SetCursor(c ? c : LoadCursor(nullptr, IDC_ARROW));
            return TRUE;
        }
        break;
    case WM_NCHITTEST: {
        const LRESULT r = DefWindowProcA(w, msg, wp, lp);
        // Moving over the window brings this message, so it also keeps the tooltip current. The
        // point comes in screen coordinates. The tip is left alone while this window has the
        // capture.
        if (a && GetCapture() != w) {
            POINT p{xOf(lp), yOf(lp)};
            ScreenToClient(w, &p);
            if (p.x != a->lastHit.x || p.y != a->lastHit.y) {
                a->lastHit = p;
                LONG guide = -1;
                const DWORD code = hitTest(a, p.x, p.y, &guide);
                tipFor(a, code, guide);
            }
        }
        return r;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
        if (a && !(a->drag & kDragging)) {
            beginDrag(a, xOf(lp), yOf(lp));
            InvalidateRect(w, nullptr, FALSE);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (a && (a->drag & kDragging)) {
            drag(a, xOf(lp), yOf(lp));
            InvalidateRect(w, nullptr, FALSE);
            // Repaints at once instead of waiting for the message queue to run empty, so the
            // picture keeps up with the mouse.
            UpdateWindow(w);
        }
        return 0;
    case WM_LBUTTONUP:
        if (a && (a->drag & kDragging)) {
            // The release point may differ from the last mouse move, so one more step is made
            // before the drag is closed.
            drag(a, xOf(lp), yOf(lp));
            endDrag(a, xOf(lp), yOf(lp), (DWORD)wp);
        }
        return 0;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // The drag is broken off when another window takes the capture; an lp equal to this window
        // only means that it took the capture itself. Edits made so far stay and are reported, but
        // a pending zoom or centring is not carried out.
        if (a && (a->drag & kDragging) && (msg == WM_CANCELMODE || (HWND)lp != w)) {
            a->drag &= ~kDragging;
            if (a->edited)
                VideoMotion_Changed(VideoMotion_ProjectOf(MotionHost_Record(a->host)));
            a->edited = false;
            if (GetCapture() == w)
                ReleaseCapture();
        }
        return 0;
    case MOTIONSEL_RETIP:
        if (a)
            createTooltip(a);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

BOOL MotionSelection_Register(HINSTANCE instance)
{
    WNDCLASSA wc{};
    // A class that is already registered counts as success, so this can be called more than once.
    if (GetClassInfoA(instance, MOTIONSEL_CLASSNAME, &wc))
        return TRUE;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = areaProc;
    // Room for the Area pointer that areaOf reads at offset 0.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_3DFACE + 1);
    wc.lpszClassName = MOTIONSEL_CLASSNAME;
    return RegisterClassA(&wc) != 0;
}

// Windows refuses this while a window of the class still exists, so the areas have to be destroyed
// first.
void MotionSelection_Unregister(HINSTANCE instance) { UnregisterClassA(MOTIONSEL_CLASSNAME, instance); }

// host travels as the creation parameter and is picked up in WM_CREATE. The 10 by 10 size is only
// a start, and WM_SIZE lays out the rulers again. The result is null if the area's state or
// tooltip could not be created.
HWND MotionSelection_Create(HWND parent, MotionHost* host, int id)
{
    return CreateWindowExA(0, MOTIONSEL_CLASSNAME, MOTIONSEL_TEXT, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 10,
                           10, parent, (HMENU)(INT_PTR)id, (HINSTANCE)GetWindowLongPtrA(parent, GWLP_HINSTANCE), host);
}
