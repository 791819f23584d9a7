// trimmerwave.cpp - the Trimmer's waveform pane: the data pane of its
// track view.  It draws the shown file's audio from the stream's peak
// object (a minimum and a maximum per pixel column and channel, fetched
// once per changed view into one reusable buffer), the selection with the
// two colours swapped, the markers and regions as lines, and a pattern
// right of the file's end; it turns the mouse into cursor moves and
// selections (a drag from anywhere, edges grabbed near the selection's
// ends, a triple click for the whole file) and answers the Trimmer's keys.
// UI thread only.
#include <windows.h>
#include <math.h>
#include <string.h>
#include <algorithm>
#include <new>
#include "talun/trimmer.h"
#include "talun/docpane.h"
#include "talun/fileopen.h"
#include "talun/mediapool.h"
#include "talun/viewservices.h"
#include "talunk/language.h"
#include "talunk/peakfile.h"
#include "talunk/uiresources.h"
#include "yqfileio/markers.h"

namespace {

// Draws the waveform of a media file and turns mouse and keys into cursor, selection, marker and
// drag actions. Painting goes from the view's time range to a buffer of peaks, from there to a
// two-colour bitmap, and then to the screen in up to three runs around the selection; if the
// bitmap cannot be had, the runs are drawn directly. The buffer and the bitmap each remember the
// view they were made for and are redone only when it changes. Mouse gestures are a state machine
// held in dragMode, where 0 means that none is running.
enum : LONG { kPressedOutside = 16, kSelecting = 17, kPressedInside = 1, kDraggingOut = 4, kRightPressed = 5 };
const UINT kContextMenu = 132;
// These codes sit in the low byte of a hit code, above which the pane's id is kept. The id must
// have that byte clear, or the comparisons after masking with 0xFF would fail.
enum : DWORD { kNearStart = 253, kNearEnd = 254, kInside = 255 };
const UINT kBuildingPeaks = 20555;
const UINT kNoData = 20556;
const LONG kMaxChannels = 64;
// The two limits bound the size of the peak buffer: 65536 columns times 64 channels times 2 values
// is 8388608, which still fits a LONG.
const LONG kMaxColumns = 1 << 16;

tTRIMMER* trimmerOf(tTRACKVIEW* v)
{
    tTRIMMER* t = v ? static_cast<tTRIMMER*>(v->ownerData) : nullptr;
    return t && t->signature == TRIMMER_SIGNATURE ? t : nullptr;
}

void freeDrag(tTRIMMER* t);

struct DoubleClick {
    DWORD time;
    POINT point;
};
// The last double-click, kept to recognise a third click. It is shared by all views of this pane
// class, and a time of 0 means that no double-click is waiting.
DoubleClick g_lastDouble = {0, {0, 0}};

NANOTIME fileLength(const tTRIMMER* t)
{
    if (!t->trimSampleCount || !t->trimFormat.nSamplesPerSec)
        return 0;
    return (NANOTIME)llround((double)t->trimSampleCount * 1e7 / t->trimFormat.nSamplesPerSec);
}

// Maps a client x to a time in proportion to the scale: with a span of 10 s over 1000 pixels, 250
// pixels from the left edge lie 2.5 s after leftTime. The result is not limited to the file, so an
// x left of the data area gives an earlier time and callers clamp where it matters.
NANOTIME timeAt(tTRACKVIEW* v, int x)
{
    return v->leftTime + (NANOTIME)llround((double)(x - v->dataRect.left) * v->viewSpan / v->scaleWidth);
}

// Gives the selection as start and end with s0 <= s1. An anchor of 5 s with length -3 s becomes 2
// s and 5 s; with nothing selected both are the cursor.
void normalised(const tTRACKVIEW* v, NANOTIME* s0, NANOTIME* s1)
{
    *s0 = v->selLength < 0 ? v->selAnchor + v->selLength : v->selAnchor;
    *s1 = *s0 + (v->selLength < 0 ? -v->selLength : v->selLength);
}

// Mode 0 sets the pane up; any other mode releases what it allocated. Pointers, sizes and
// fetchedColumns go back to zero, so a later paint allocates and fetches anew. trimPeaks is left
// alone, since it only points at the stream's own peak object.
BOOL waveCreate(tTRACKVIEW* v, tTVPANE*, int mode)
{
    tTRIMMER* t = trimmerOf(v);
    if (mode == 0) {
        v->font = YqGetUIFont(100);
        v->hotEvent = nullptr;
        return TRUE;
    }
    if (t) {
        freeDrag(t);
        delete[] t->sampleBuffer;
        t->sampleBuffer = nullptr;
        t->sampleCapacity = 0;
        t->fetchedColumns = 0;
        if (t->cacheBitmap)
            DeleteObject(t->cacheBitmap);
        t->cacheBitmap = nullptr;
        t->cacheWidth = t->cacheHeight = 0;
    }
    return TRUE;
}

// Takes all the space that is left, and reserves a tenth of the width as the view's right margin.
void waveLayout(tTRACKVIEW* v, tTVPANE* p, RECT* remaining)
{
    p->paneRect = *remaining;
    p->paneWidth = remaining->right - remaining->left;
    p->paneHeight = remaining->bottom - remaining->top;
    v->rightMargin = p->paneWidth / 10;
    v->layoutRect = *remaining;
}

// Sorts a point into outside, start grip, inside or end grip. Only x counts, so the full height of
// the pane can be grabbed.
DWORD waveHitTest(tTRACKVIEW* v, tTVPANE* p, int x, int)
{
    if (v->selLength == 0)
        return p->paneId;
    const NANOTIME t = timeAt(v, x);
    const NANOTIME w = (NANOTIME)llround(4.0 * v->viewSpan / v->scaleWidth);
    NANOTIME s0, s1;
    normalised(v, &s0, &s1);
    // A grip reaches 4 pixels outward, but inward at most a third of the selection, so a short one
    // keeps a middle part. A selection 6 pixels wide has grips reaching 2 pixels in from each end
    // and 2 pixels in between that count as inside.
    const NANOTIME d = std::min(w, (s1 - s0) / 3);
    if (t < s0 - w)
        return p->paneId;
    if (t < s0 + d && t <= s1)
        return p->paneId | kNearStart;
    if (t < s1 - d)
        return p->paneId | kInside;
    if (t < s1 + w)
        return p->paneId | kNearEnd;
    return p->paneId;
}

UINT waveCursor(tTRACKVIEW*, tTVPANE*, DWORD hit)
{
    const DWORD part = hit & 0xFF;
    return part == kNearStart || part == kNearEnd ? 112 : 0x7F00;
}

// ---- A drag of the selection onto the Tracks window ----
// The drop phases of the Tracks window's pane: over, leave, dropped.
const int kDropOver = 0, kDropLeave = 1, kDropDone = 3;
const LONG kNoCursor = 32648;

// Ends a drag's data: the list owns its items, so destroying it frees the request as well. It may
// be called with no drag running, and clearing both pointers makes a second call harmless.
void freeDrag(tTRIMMER* t)
{
    if (t->trimDragList)
        YqList_Destroy(t->trimDragList);
    t->trimDragList = nullptr;
    t->dragOver = nullptr;
}

// One open request for the shown file's audio over the selection.
bool beginDragOut(tTRIMMER* t, tTRACKVIEW* v)
{
    // An earlier list is freed first, since the pointer to it is about to be overwritten.
    freeDrag(t);
    if (!t->trimMedia || !t->trimSampleCount)
        return false;
    tOPENREQUEST r;
    memset(&r, 0, sizeof(r));
    lstrcpynA(r.szPath, t->trimMedia->szFilePath, sizeof(r.szPath));
    r.eKind = YQOPEN_AUDIO;
    r.lCallerValue = -1;
    NANOTIME s0, s1;
    normalised(v, &s0, &s1);
    // An empty selection asks for start 0 and length -1 instead of a range of no length.
    r.llStart = s1 > s0 ? s0 : 0;
    r.llLength = s1 > s0 ? s1 - s0 : -1;
    r.fdwFlags = YQOPENF_RANGE;
    r.fdwStreamKinds = 0x1;
    LONG at = -1;
    if (FAILED(YqList_CreateExZ(&t->trimDragList, (LONG)sizeof(void*), 0, 0, YQLIST_OPT_OWNSITEMS, nullptr, nullptr,
                                nullptr)) ||
        FAILED(YqList_AllocAndInsertItem(t->trimDragList, &r, (LONG)sizeof(r), -1, &at))) {
        freeDrag(t);
        return false;
    }
    return true;
}

// The Tracks window's pane when the screen point lies over it.
tDOCPANE* dropTargetAt(POINT screen)
{
    tDOCPANE* tracks = Panes_Find(DPID_TRACKS);
    // Panes without a Drop function are turned away here, which lets the drag functions call it
    // without a test of their own.
    if (!tracks || !tracks->hwnd || !tracks->pClass || !tracks->pClass->Drop)
        return nullptr;
    HWND under = WindowFromPoint(screen);
    // The pane's child windows count as part of it, because WindowFromPoint returns the innermost
    // window. Another window lying on top hides the target.
    return under && (under == tracks->hwnd || IsChild(tracks->hwnd, under)) ? tracks : nullptr;
}

void setDragCursor(LONG id)
{
    // Whatever the target answers, only two cursors are shown: the forbidden sign for kNoCursor
    // and the drag cursor for any other value. If neither loads, the arrow is used.
    HCURSOR c = id == kNoCursor ? LoadCursor(nullptr, IDC_NO) : YqGetUICursor(200);
    SetCursor(c ? c : LoadCursor(nullptr, IDC_ARROW));
}

void moveDragOut(tTRIMMER* t, tTRACKVIEW* v, int x, int y)
{
    if (!t->trimDragList)
        return;
    POINT screen{x, y};
    ClientToScreen(v->hwnd, &screen);
    tDOCPANE* over = dropTargetAt(screen);
    // The pane being left hears of it before the new one is told that the drag is over it, so two
    // panes never show a drop position at once.
    if (t->dragOver && t->dragOver != over)
        t->dragOver->pClass->Drop(t->dragOver, t->trimDragList, screen.x, screen.y, kDropLeave);
    t->dragOver = over;
    setDragCursor(over ? over->pClass->Drop(over, t->trimDragList, screen.x, screen.y, kDropOver) : kNoCursor);
}

void endDragOut(tTRIMMER* t, tTRACKVIEW* v, int x, int y, bool cancel)
{
    if (t->trimDragList && t->dragOver) {
        POINT screen{x, y};
        ClientToScreen(v->hwnd, &screen);
        tDOCPANE* over = cancel ? nullptr : dropTargetAt(screen);
        // The drop goes only to the pane that was last told the drag is over it. If the pointer
        // has moved elsewhere, or the drag is cancelled, that pane gets the leave phase and can
        // remove its feedback.
        if (over == t->dragOver)
            over->pClass->Drop(over, t->trimDragList, screen.x, screen.y, kDropDone);
        else
            t->dragOver->pClass->Drop(t->dragOver, t->trimDragList, screen.x, screen.y, kDropLeave);
    }
    // The list is destroyed as soon as Drop has returned, so a target must take what it needs
    // during the call.
    freeDrag(t);
}

void releaseCapture(tTRACKVIEW* v)
{
    // Capture held by some other window is not touched.
    if (v->hwnd && GetCapture() == v->hwnd)
        ReleaseCapture();
}

// A left press sets kPressedInside or kPressedOutside, a move beyond the threshold turns that into
// a drag of the selection or the making of a new one, and the release finishes it. A press that
// never passed the threshold counts as a click. The hit code used is the one stored in the view,
// not one computed for this message.
LRESULT waveMessage(tTRACKVIEW* v, tTVPANE* p, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The halves are read as signed, because with the mouse captured the pointer can be left of or
    // above the window.
    const int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    const DWORD part = v->hitCode & 0xFF;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // A press during a running gesture is ignored, so that its start point and mode are not
        // overwritten.
        if (v->dragMode != 0)
            return 0;
        TrackView_EnableCaret(v);
        v->flags &= ~(TVF_DOUBLECLICK | TVF_TRIPLECLICK);
        const DWORD now = (DWORD)GetMessageTime();
        if (message == WM_LBUTTONDBLCLK) {
            v->flags |= TVF_DOUBLECLICK;
            g_lastDouble.time = now;
            // Windows reports a third click as a plain press, so it is told by time and distance
            // from the last double-click. With a double-click at 1000 ms and a limit of 500 ms, a
            // press at 1300 ms counts. The unsigned difference stays right when the message clock
            // wraps.
            g_lastDouble.point = POINT{x, y};
        } else if (g_lastDouble.time && now - g_lastDouble.time <= GetDoubleClickTime() &&
                   abs(x - g_lastDouble.point.x) <= GetSystemMetrics(SM_CXDOUBLECLK)) {
            v->flags |= TVF_TRIPLECLICK;
            // Used up, so a fourth click starts over as a single one.
            g_lastDouble.time = 0;
        }
        if (v->hwnd)
            SetCapture(v->hwnd);
        v->dragStartX = x;
        v->dragStartY = y;
        v->dragAnchorTime = timeAt(v, x);
        if ((v->flags & TVF_TRIPLECLICK) || ((v->flags & TVF_DOUBLECLICK) && (wParam & MK_CONTROL))) {
            TrackView_SelectRange(v, 0, v->projectLength);
            v->dragMode = 2;  // the release keeps that selection
            return 0;
        }
        if (v->flags & TVF_DOUBLECLICK) {
            TimeRuler_BeginSelect(v, (DWORD)wParam, x, y, v->hitCode);
            return 0;
        }
        v->dragLimits[0] = v->dragLimits[1] = v->dragLimits[2] = v->dragLimits[3] = 0;
        // Nothing is moved yet on a press: the release decides between a click and a finished
        // drag.
        v->dragMode = part == kInside ? kPressedInside : kPressedOutside;
        return 0;
    }
    case WM_MOUSEMOVE:
        // Moves count only while this window holds the capture, that is, between a press and its
        // release.
        if (!v->hwnd || GetCapture() != v->hwnd)
            return 0;
        if (v->dragMode == kPressedInside) {
            // Out of the drag square: the selection is dragged out.
            const LONG square = (wParam & MK_RBUTTON) ? 2 * v->dragThresholdX : v->dragThresholdX;
            tTRIMMER* t = trimmerOf(v);
            // Either axis may leave the square, since a drag to another window is often vertical.
            // If no drag list can be made, the mode stays as it is and the next move tries again.
            if ((abs(x - v->dragStartX) > square || abs(y - v->dragStartY) > square) && t && beginDragOut(t, v)) {
                v->dragMode = kDraggingOut;
                setDragCursor(200);
                moveDragOut(t, v, x, y);
            }
        } else if (v->dragMode == kDraggingOut) {
            if (tTRIMMER* t = trimmerOf(v))
                moveDragOut(t, v, x, y);
        } else if (v->dragMode == kPressedOutside) {
            // Only sideways movement starts a selection, and it needs twice the threshold: with a
            // threshold of 4 the drag begins at 9 pixels. The selection then starts from the point
            // of the press, so the pixels moved before that are not lost.
            if (abs(x - v->dragStartX) > 2 * v->dragThresholdX) {
                TimeRuler_BeginSelect(v, (DWORD)wParam, v->dragStartX, v->dragStartY, v->hitCode);
                TimeRuler_DragSelect(v, p, (DWORD)wParam, x, y);
            }
        } else if (v->dragMode == kSelecting) {
            TimeRuler_DragSelect(v, p, (DWORD)wParam, x, y);
        }
        return 0;
    case WM_LBUTTONUP: {
        const NANOTIME t = timeAt(v, x);
        if (v->dragMode == kPressedOutside || v->dragMode == kPressedInside) {
            NANOTIME s0, s1;
            normalised(v, &s0, &s1);
            // A click near an end of the selection puts the cursor exactly on that end, not a few
            // pixels beside it. Elsewhere the cursor goes to the clicked time, limited to 0
            // through the project's length, and the selection is dropped.
            NANOTIME at = part == kNearStart ? s0 : part == kNearEnd ? s1 : t;
            if (at < 0)
                at = 0;
            if (at > v->projectLength)
                at = v->projectLength;
            TrackView_SetSelection(v, at, 0, 0);
        } else if (v->dragMode == kSelecting) {
            TimeRuler_EndSelect(v, p, x, y, FALSE);
        } else if (v->dragMode == kDraggingOut) {
            if (tTRIMMER* t = trimmerOf(v))
                endDragOut(t, v, x, y, false);
        }
        // Every gesture ends here, also the whole-file selection that matched no branch above. The
        // mode is cleared before the capture is given up, so a message caused by the release finds
        // no gesture running.
        v->dragMode = 0;
        releaseCapture(v);
        TrackView_StopAutoScroll(v);
        return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        if (v->dragMode != 0 || (wParam & MK_LBUTTON))
            return 0;
        if (v->hwnd)
            SetCapture(v->hwnd);
        TrackView_EnableCaret(v);
        v->dragStartX = x;
        v->dragStartY = y;
        v->dragMode = kRightPressed;
        return 0;
    case WM_RBUTTONUP:
        // The menu opens only if the press began here and the capture is still held. Mode and
        // capture are given back first, because the menu runs its own message loop.
        if (v->dragMode == kRightPressed && v->hwnd && GetCapture() == v->hwnd) {
            v->dragMode = 0;
            releaseCapture(v);
            TrackView_ShowContextMenu(v, x, y, v->hitCode, TRUE);
        }
        return 0;
    case TVPM_CONTEXTMENU: {
        tTRIMMER* t = trimmerOf(v);
        HMENU menu = t ? Trimmer_BuildContextMenu(t) : nullptr;
        if (!menu)
            return 0;
        POINT at{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        const UINT command = Menu_TrackPopupAndDestroy(v->hwnd, menu, &at, 0);
        // A result of 0 means that nothing was chosen. t cannot be null at this point, as there
        // would have been no menu without it.
        if (command)
            Trimmer_OnCommand(t, command, 0);
        TrackView_Invalidate(v, TVI_ALL);
        return 1;
    }
    // Windows takes the mouse away, for instance for a dialog. A selection or drag in progress is
    // ended as cancelled; a press without movement is just forgotten and moves no cursor.
    case WM_CANCELMODE:
        if (v->dragMode == kSelecting)
            TimeRuler_EndSelect(v, p, x, y, TRUE);
        if (v->dragMode == kDraggingOut) {
            if (tTRIMMER* t = trimmerOf(v))
                endDragOut(t, v, x, y, true);
            TrackView_Invalidate(v, TVI_ALL);
        }
        v->dragMode = 0;
        releaseCapture(v);
        TrackView_StopAutoScroll(v);
        return 0;
    case TVPM_AUTOSCROLL:
        if (v->dragMode == kSelecting && v->hwnd && GetCapture() == v->hwnd) {
            // Holds x within the pane, so the selection grows to the visible edge while the view
            // scrolls under it. In a pane from 100 to 500 a pointer at 620 counts as 499.
            const int cx = std::max<int>(p->paneRect.left, std::min<int>(x, p->paneRect.right - 1));
            TrackView_DragSelectTo(v, cx, y, FALSE);
        }
        return 0;
    default:
        return 0;
    }
}

// The ten commands are consecutive, so a digit key is turned into one by adding: key 3 gives
// 41312, and key 0 gives the tenth, 41319.
constexpr UINT kGoToMarker1 = 41310, kGoToMarker10 = 41319;

LRESULT waveKey(tTRACKVIEW* v, tTVPANE*, UINT message, WPARAM wParam, LPARAM)
{
    tTRIMMER* t = trimmerOf(v);
    if (message != WM_KEYDOWN || !t)
        return 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    switch (wParam) {
    case 'E':
        if (ctrl && !shift && v->hwnd)
            SendMessageA(v->hwnd, WM_COMMAND, TRIMMER_CMD_EDITOR, 0);
        return 0;
    case 'M':
        // The letter keys act only without Ctrl and Shift, which leaves those combinations to
        // other handlers.
        if (!ctrl && !shift) {
            Trimmer_AddMarker(t, FALSE);
            return 1;
        }
        return 0;
    case 'R':
        if (!ctrl && !shift) {
            Trimmer_AddMarker(t, TRUE);
            return 1;
        }
        return 0;
    case 'L':
        if (!ctrl && !shift) {
            TrackView_ToggleLoop(v);
            return 1;
        }
        return 0;
    case '0':
        // The numbered markers of the markers bar: 0 is the tenth.
        MarkerBar_RunCommand(v, kGoToMarker10);
        return 1;
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        MarkerBar_RunCommand(v, kGoToMarker1 + (UINT)(wParam - '1'));
        return 0;
    case VK_LEFT:
    case VK_RIGHT:
        if (ctrl && t->markerList) {
            // The nearest marker or region edge before or after the cursor.
            const NANOTIME cursor = v->selAnchor;
            const bool forward = wParam == VK_RIGHT;
            // The search starts from the file's end or from 0, so a cursor with no edge on that
            // side goes there. The comparisons are strict, which keeps an edge under the cursor
            // from holding it in place. With the cursor at 5 s, markers at 2 s and 8 s and a
            // region from 4 s to 6 s, right goes to 6 s and left to 4 s.
            NANOTIME best = forward ? v->projectLength : 0;
            for (LONG i = 0; i < t->markerList->count; ++i) {
                const _yqmarker* m = reinterpret_cast<_yqmarker**>(t->markerList->storage)[i];
                const NANOTIME edges[2] = {m->position, m->position + ((m->flags & YQMARKER_REGION) ? m->length : 0)};
                for (NANOTIME e : edges)
                    if (forward ? (e > cursor && e < best) : (e < cursor && e > best))
                        best = e;
            }
            // With Shift the far end of the selection stays put: anchor 5 s and length 3 s end at
            // 8 s, so moving the anchor to 6 s leaves a length of 2 s.
            if (shift)
                TrackView_SetSelection(v, best, v->selAnchor + v->selLength - best, TVSEL_EXTEND);
            else
                TrackView_SetSelection(v, best, 0, 0);
            TrackView_ScrollToCursor(v, 15);
        }
        return 0;
    default:
        return 0;
    }
}

void drawCentredText(HDC dc, const RECT& r, UINT id, COLORREF back)
{
    char text[80] = "";
    YqLoadString(App_GetLanguage(), id, text, sizeof text);
    const int length = lstrlenA(text);
    SIZE size{0, 0};
    if (!length || !GetTextExtentPoint32A(dc, text, length, &size))
        return;
    // Text that does not fit is left out altogether, not cut off.
    if (size.cx > r.right - r.left || size.cy > r.bottom - r.top)
        return;
    const COLORREF oldText = SetTextColor(dc, 0), oldBack = SetBkColor(dc, back);
    const int x = r.left + (r.right - r.left - size.cx) / 2, y = r.top + (r.bottom - r.top - size.cy) / 2;
    ExtTextOutA(dc, x, y, ETO_CLIPPED, &r, text, (UINT)length, nullptr);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
}

// The peaks of columns [0, columns) from the view's left edge, when the
// view changed since the last fetch.
bool fetch(tTRIMMER* t, tTRACKVIEW* v, LONG columns)
{
    const LONG channels = t->trimFormat.nChannels;
    // False means that there is nothing to draw from. The limits also keep the size computed below
    // within range.
    if (!t->trimPeaks || channels <= 0 || channels > kMaxChannels || columns <= 0 || columns > kMaxColumns)
        return false;
    const double rate = t->trimFormat.nSamplesPerSec;
    // Time per pixel becomes sample frames per pixel: 100000 units (10 ms) at 44100 per second are
    // 441 frames.
    const double framesPerColumn = v->timePerPixel * rate / 1e7;
    const LONGLONG start = (LONGLONG)floor((double)v->leftTime * rate / 1e7);
    // The buffer is reused only if width, channels, zoom and first frame all match. Scrolling by
    // less than a frame changes nothing and causes no new fetch.
    if (t->fetchedColumns == columns && t->fetchedChannels == channels && t->framesPerColumn == framesPerColumn &&
        t->fetchedStart == start)
        return true;
    const LONG need = columns * channels * 2;
    if (need > t->sampleCapacity) {
        short* grown = new (std::nothrow) short[(size_t)need];
        if (!grown)
            return false;
        // The old buffer goes only once the new one exists; if the allocation fails, the earlier
        // peaks and the values describing them still belong together.
        delete[] t->sampleBuffer;
        t->sampleBuffer = grown;
        t->sampleCapacity = need;
    }
    // Columns for which no peaks are delivered stay at zero and appear as a flat line, not as
    // remains of an earlier view.
    memset(t->sampleBuffer, 0, (size_t)need * sizeof(short));
    LONGLONG span = (LONGLONG)llround(framesPerColumn * columns);
    if (start + span > t->trimSampleCount)
        span = t->trimSampleCount - start;
    LONG want = columns;
    if (span < columns)
        want = (LONG)std::max<LONGLONG>(span, 0);
    int got = 0;
    if (span > 0 && want > 0 && start >= 0)
        t->trimPeaks->GetPeaks16(start, span, t->sampleBuffer, want, &got);
    t->fetchedColumns = columns;
    t->fetchedChannels = channels;
    t->framesPerColumn = framesPerColumn;
    t->fetchedStart = start;
    // Tells updateCache that the bitmap was drawn from peaks that have now been replaced.
    t->cacheStale = 1;
    return true;
}

// A fetched column's minimum-to-maximum bar of a channel at x, at least a
// pixel tall, inside its band.
void columnBar(HDC dc, const tTRIMMER* t, LONG column, LONG channel, LONG x, LONG top, LONG bandHeight, double scale)
{
    const LONG centre = top + bandHeight / 2;
    // The buffer holds, column by column, a minimum and a maximum for each channel. Column 10,
    // channel 1 of two channels begins at index (10 * 2 + 1) * 2 = 42, with the minimum at 42 and
    // the maximum at 43.
    const short* pair = t->sampleBuffer + ((size_t)column * t->fetchedChannels + (size_t)channel) * 2;
    // scale is the number of sample units per pixel, and y grows downward, so the maximum gives
    // the smaller y. In a band 100 rows high at a full scale of 32768, a sample of 16384 lies 25
    // rows above the centre.
    LONG yMax = centre - (LONG)llround(pair[1] / scale), yMin = centre - (LONG)llround(pair[0] / scale);
    yMax = std::max(yMax, top);
    yMin = std::min(yMin, top + bandHeight - 1);
    // LineTo leaves out its end point, so a bar with equal ends would draw nothing; one row
    // further makes silence visible.
    if (yMin <= yMax)
        yMin = yMax + 1;
    MoveToEx(dc, x, yMax, nullptr);
    LineTo(dc, x, yMin);
}

// The channel bands of a data area of the height: one band for one channel,
// else two bands of (height - 1) / 2 rows with a row between them.
LONG bandCount(const tTRIMMER* t) { return std::min<LONG>(t->fetchedChannels, 2); }
// 201 rows give two bands of 100: rows 0 to 99 and 101 to 200, with the separator on row 100.
// Further channels are fetched but not drawn.
LONG bandHeightOf(const tTRIMMER* t, LONG height) { return bandCount(t) == 1 ? height : (height - 1) / 2; }

// Draws columns [x0, x1) of the waveform in black on white into the cache
// bitmap (selected into dc, column 0 the data area's left edge).
void drawIntoCache(tTRIMMER* t, tTRACKVIEW* v, HDC dc, LONG x0, LONG x1)
{
    RECT white{x0, 0, x1, t->cacheHeight};
    FillRect(dc, &white, (HBRUSH)GetStockObject(WHITE_BRUSH));
    const LONG channels = bandCount(t);
    const LONG bandHeight = bandHeightOf(t, t->cacheHeight);
    // Too low for a readable waveform, so the columns stay white.
    if (t->cacheHeight < 5 || channels <= 0)
        return;
    const LONG full = TrimmerWave_FullScale(v->vZoomLevel);
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    for (LONG c = 0; c < channels; ++c) {
        const LONG top = c * (bandHeight + 1);
        // The divisor is at least 1, so a very low band causes no division by zero.
        const double scale = (double)full / std::max<LONG>(bandHeight / 2, 1);
        for (LONG column = x0; column < x1 && column < t->fetchedColumns; ++column)
            columnBar(dc, t, column, c, column, top, bandHeight, scale);
    }
    SelectObject(dc, old);
    t->cacheColumnsDrawn += std::max<LONG>(x1 - x0, 0);
}

// Makes columns [from, to) of the cache bitmap current (data-area columns),
// drawing only those outside the valid range.  False when no bitmap can be
// had.
bool updateCache(tTRIMMER* t, tTRACKVIEW* v, HDC screen, LONG width, LONG height, LONG from, LONG to)
{
    if (!t->cacheBitmap || t->cacheWidth != width || t->cacheHeight != height) {
        if (t->cacheBitmap)
            DeleteObject(t->cacheBitmap);
        // One bit per pixel is enough for background and waveform, and it lets copyRun choose the
        // colours at copying time. A changed selection or colour therefore needs no redraw of the
        // bitmap.
        t->cacheBitmap = CreateBitmap(width, height, 1, 1, nullptr);
        t->cacheWidth = t->cacheBitmap ? width : 0;
        t->cacheHeight = t->cacheBitmap ? height : 0;
        // From above to means an empty valid range, so that no column counts as drawn.
        t->cacheValidFrom = 32767;
        t->cacheValidTo = 0;
    }
    if (!t->cacheBitmap)
        return false;
    // Everything the drawing depends on is compared here. Anything new that changes how the
    // columns look must be added to this test and to the values stored below it, or old columns
    // will stay on screen.
    if (t->cacheStale || t->cacheLeftTime != v->leftTime || t->cacheTimePerPixel != v->timePerPixel ||
        t->cacheChannels != t->fetchedChannels || t->cacheVZoom != v->vZoomLevel) {
        t->cacheValidFrom = 32767;
        t->cacheValidTo = 0;
        t->cacheStale = 0;
        t->cacheLeftTime = v->leftTime;
        t->cacheTimePerPixel = v->timePerPixel;
        t->cacheChannels = t->fetchedChannels;
        t->cacheVZoom = v->vZoomLevel;
    }
    if (from >= t->cacheValidFrom && to <= t->cacheValidTo)
        return true;
    HDC dc = CreateCompatibleDC(screen);
    if (!dc)
        return false;
    HGDIOBJ old = SelectObject(dc, t->cacheBitmap);
    // The valid columns are kept as one unbroken range. If [100, 200) is valid, a request for
    // [250, 300) replaces it, since the gap would otherwise pass as drawn; a request for [150,
    // 300) draws only [200, 300) and extends the range to [100, 300).
    if (t->cacheValidFrom >= t->cacheValidTo || to < t->cacheValidFrom || from > t->cacheValidTo) {
        // Nothing current next to the request: it alone becomes current.
        drawIntoCache(t, v, dc, from, to);
        t->cacheValidFrom = from;
        t->cacheValidTo = to;
    } else {
        if (from < t->cacheValidFrom)
            drawIntoCache(t, v, dc, from, t->cacheValidFrom);
        if (to > t->cacheValidTo)
            drawIntoCache(t, v, dc, t->cacheValidTo, to);
        t->cacheValidFrom = std::min(from, t->cacheValidFrom);
        t->cacheValidTo = std::max(to, t->cacheValidTo);
    }
    // A bitmap can be selected into only one device context at a time, and drawCached selects this
    // one into its own right afterwards.
    SelectObject(dc, old);
    DeleteDC(dc);
    return true;
}

// One run of columns [x0, x1) copied from the cache with its two colours
// (white in the bitmap is the background, black the waveform), with the
// centre lines and the band separator over it.
void copyRun(tTRIMMER* t, HDC dc, HDC cache, LONG x0, LONG x1, const RECT& area, COLORREF back,
             COLORREF wave)
{
    if (x1 <= x0)
        return;
    // When a monochrome bitmap is copied to a colour device, GDI paints its black bits in the text
    // colour and its white bits in the background colour. Setting these two is what colours the
    // waveform.
    const COLORREF oldText = SetTextColor(dc, wave), oldBack = SetBkColor(dc, back);
    // Column 0 of the bitmap is the left edge of the data area, hence the subtraction for the
    // source x.
    BitBlt(dc, x0, area.top, x1 - x0, t->cacheHeight, cache, x0 - area.left, 0, SRCCOPY);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    const LONG channels = bandCount(t);
    const LONG bandHeight = bandHeightOf(t, area.bottom - area.top);
    if (area.bottom - area.top < 5 || channels <= 0)
        return;
    // The centre lines are drawn on the screen after the copy, because the bitmap has no third
    // colour for them.
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ old = SelectObject(dc, grey);
    for (LONG c = 0; c < channels; ++c) {
        const LONG top = area.top + c * (bandHeight + 1);
        MoveToEx(dc, x0, top + bandHeight / 2, nullptr);
        LineTo(dc, x1, top + bandHeight / 2);
        if (channels > 1 && c == 0) {
            SelectObject(dc, GetStockObject(BLACK_PEN));
            MoveToEx(dc, x0, top + bandHeight, nullptr);
            LineTo(dc, x1, top + bandHeight);
            SelectObject(dc, grey);
        }
    }
    SelectObject(dc, old);
    DeleteObject(grey);
}

// The cached drawing of the three runs (before, inside and after the
// selection); false when the cache cannot be had (the caller draws directly).
bool drawCached(tTRIMMER* t, tTRACKVIEW* v, HDC dc, const RECT& area, LONG from, LONG to, LONG a, LONG b)
{
    const LONG width = area.right - area.left, height = area.bottom - area.top;
    // An area without size counts as done, so the caller does not go on to the direct drawing.
    if (width <= 0 || height <= 0)
        return true;
    if (!updateCache(t, v, dc, width, height, from - area.left, to - area.left))
        return false;
    HDC cache = CreateCompatibleDC(dc);
    if (!cache)
        return false;
    HGDIOBJ old = SelectObject(cache, t->cacheBitmap);
    // With columns 100 to 400 to paint and a selection from 200 to 300, the runs are 100 to 200,
    // 200 to 300 with swapped colours, and 300 to 400. If the selection lies outside the painted
    // part, some runs come out with x1 <= x0 and copyRun skips them.
    copyRun(t, dc, cache, from, std::min(a, to), area, t->trimBackColor, t->trimWaveColor);
    copyRun(t, dc, cache, std::max(a, from), std::min(b, to), area, t->trimWaveColor, t->trimBackColor);
    copyRun(t, dc, cache, std::max(b, from), to, area, t->trimBackColor, t->trimWaveColor);
    SelectObject(cache, old);
    DeleteDC(cache);
    return true;
}

// One run of columns [x0, x1) drawn with its two colours.
void drawRun(tTRIMMER* t, tTRACKVIEW* v, HDC dc, LONG x0, LONG x1, const RECT& band, COLORREF back, COLORREF wave)
{
    if (x1 <= x0)
        return;
    RECT r{x0, band.top, x1, band.bottom};
    HBRUSH b = CreateSolidBrush(back);
    FillRect(dc, &r, b);
    DeleteObject(b);
    const LONG channels = std::min<LONG>(t->fetchedChannels, 2);
    const LONG height = band.bottom - band.top;
    if (height < 5 || channels <= 0)
        return;
    const LONG bandHeight = channels == 1 ? height : (height - 1) / 2;
    const LONG full = TrimmerWave_FullScale(v->vZoomLevel);
    HPEN pen = CreatePen(PS_SOLID, 1, wave);
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ old = SelectObject(dc, grey);
    for (LONG c = 0; c < channels; ++c) {
        const LONG top = band.top + c * (bandHeight + 1);
        const LONG centre = top + bandHeight / 2;
        const double scale = (double)full / std::max<LONG>(bandHeight / 2, 1);
        SelectObject(dc, grey);
        MoveToEx(dc, x0, centre, nullptr);
        LineTo(dc, x1, centre);
        SelectObject(dc, pen);
        for (LONG x = x0; x < x1; ++x) {
            // The fetched columns are numbered from the data area's left edge, while x is a window
            // coordinate.
            const LONG column = x - v->dataRect.left;
            if (column < 0 || column >= t->fetchedColumns)
                continue;
            columnBar(dc, t, column, c, x, top, bandHeight, scale);
        }
        if (channels > 1 && c == 0) {
            SelectObject(dc, GetStockObject(BLACK_PEN));
            MoveToEx(dc, x0, top + bandHeight, nullptr);
            LineTo(dc, x1, top + bandHeight);
        }
    }
    // The pens must be out of the device context before they are deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
    DeleteObject(grey);
}

void drawMarkers(tTRIMMER* t, tTRACKVIEW* v, HDC dc, const RECT& area)
{
    if (!t->markerList || !Prefs_Long(TRIMMER_PREF_MARKERLINES, 1))
        return;
    HPEN marker = CreatePen(PS_SOLID, 1, RGB(255, 128, 0)), region = CreatePen(PS_SOLID, 1, RGB(0, 160, 0));
    HGDIOBJ old = SelectObject(dc, marker);
    for (LONG i = 0; i < t->markerList->count; ++i) {
        const _yqmarker* m = reinterpret_cast<_yqmarker**>(t->markerList->storage)[i];
        const bool isRegion = (m->flags & YQMARKER_REGION) != 0;
        SelectObject(dc, isRegion ? region : marker);
        const NANOTIME edges[2] = {m->position, m->position + m->length};
        // A marker has one line, a region one at each end. An end outside the painted rectangle is
        // skipped on its own, so a region with one end in view still shows that line.
        for (int e = 0; e < (isRegion ? 2 : 1); ++e) {
            const LONG x = TrackView_TimeToX(v, edges[e]);
            if (x >= area.left && x < area.right) {
                MoveToEx(dc, x, area.top, nullptr);
                LineTo(dc, x, area.bottom);
            }
        }
    }
    SelectObject(dc, old);
    DeleteObject(marker);
    DeleteObject(region);
}

void wavePaint(tTRACKVIEW* v, tTVPANE* p, HDC dc, const RECT* clip)
{
    tTRIMMER* t = trimmerOf(v);
    RECT area = p->paneRect;
    RECT paint;
    if (!IntersectRect(&paint, &area, clip))
        return;
    LONG endX = area.left;
    if (t && t->trimSampleCount > 0) {
        // The first column behind the file, held within the pane. Without a loaded file it stays
        // at the left edge, and the pattern below fills the whole pane.
        endX = std::min<LONG>(TrackView_TimeToX(v, fileLength(t)), area.right);
        endX = std::max<LONG>(endX, area.left);
        // Peaks are asked for at the first paint that lacks them, and again at each later one
        // until they exist. Success without a peak object means they are still being built;
        // failure means there is no data, and the text says which. The pointer is borrowed from
        // the stream.
        if (!t->trimPeaks) {
            YQMEDIASTREAM* s = t->trimMedia ? Media_FindStream(t->trimMedia, 2) : nullptr;
            const HRESULT hr = s ? MediaStream_CreatePeaks(s) : E_FAIL;
            t->trimPeaks = s ? s->Audio.pPeaks : nullptr;
            if (!t->trimPeaks) {
                RECT r{area.left, area.top, endX, area.bottom};
                HBRUSH b = CreateSolidBrush(t->trimBackColor);
                FillRect(dc, &r, b);
                DeleteObject(b);
                drawCentredText(dc, r, SUCCEEDED(hr) ? kBuildingPeaks : kNoData, t->trimBackColor);
            }
        }
        // Peaks are fetched for the full width of the pane, not just the painted part, so small
        // repaints of an unchanged view reuse the same buffer.
        if (t->trimPeaks && fetch(t, v, area.right - area.left)) {
            NANOTIME s0, s1;
            normalised(v, &s0, &s1);
            // Without a selection both limits stand at the file's end, which leaves a single run
            // in the normal colours.
            LONG a = endX, b = endX;
            if (v->selLength != 0) {
                a = std::max<LONG>(area.left, std::min<LONG>(TrackView_TimeToX(v, s0), endX));
                b = std::max<LONG>(area.left, std::min<LONG>(TrackView_TimeToX(v, s1), endX));
            }
            const LONG from = std::max<LONG>(paint.left, area.left), to = std::min<LONG>(paint.right, endX);
            // The direct drawing below also runs when there are no columns to paint; its runs are
            // then empty and do nothing.
            const bool cached =
                from < to && Prefs_Long(TRIMMER_PREF_CACHEDDRAW, 1) && drawCached(t, v, dc, area, from, to, a, b);
            if (!cached) {
                drawRun(t, v, dc, from, std::min(a, to), area, t->trimBackColor, t->trimWaveColor);
                drawRun(t, v, dc, std::max(a, from), std::min(b, to), area, t->trimWaveColor, t->trimBackColor);
                drawRun(t, v, dc, std::max(b, from), to, area, t->trimBackColor, t->trimWaveColor);
            }
        }
    }
    if (endX < paint.right) {
        RECT rest{std::max(endX, paint.left), paint.top, paint.right, paint.bottom};
        HBRUSH pattern = CreateHatchBrush(HS_DIAGCROSS, RGB(128, 128, 128));
        // The gaps of a hatch brush are filled with the background colour, so it is set for the
        // fill and put back after it.
        const COLORREF oldBack = SetBkColor(dc, RGB(192, 192, 192));
        FillRect(dc, &rest, pattern);
        SetBkColor(dc, oldBack);
        DeleteObject(pattern);
    }
    // Markers come last, so their lines lie over both the waveform and the pattern.
    if (t)
        drawMarkers(t, v, dc, paint);
}

void waveHelp(tTRACKVIEW* v, tTVPANE* p, int x, int y) { TrackView_PaneHelp(v, p, x, y); }

}  // namespace

// Builds the popup menu with its items enabled to suit the current state. The caller owns the
// returned menu and must see that it is destroyed; null means that it could not be loaded.
HMENU Trimmer_BuildContextMenu(tTRIMMER* t)
{
    HMENU bar = YqLoadMenu(App_GetLanguage(), MAKEINTRESOURCEA(kContextMenu));
    HMENU menu = bar ? GetSubMenu(bar, 0) : nullptr;
    if (!menu) {
        if (bar)
            DestroyMenu(bar);
        return nullptr;
    }
    // Destroying a menu destroys its submenus too, so the popup is detached from the bar before
    // the bar is freed.
    RemoveMenu(bar, 0, MF_BYPOSITION);
    DestroyMenu(bar);
    const bool shown = t->trimMedia != nullptr;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        const UINT id = GetMenuItemID(menu, i);
        // Items need a shown file; saving also needs at least one marker in the list, and zooming
        // to the selection needs a selection.
        bool enabled = shown;
        if (id == TRIMMER_CMD_SAVEMARKERS)
            enabled = shown && t->markerList && t->markerList->count > 0;
        else if (id == TRIMMER_CMD_ZOOMSEL)
            enabled = shown && t->view.selLength != 0;
        // GetMenuItemID gives 0 for a separator and -1 for an item that opens a submenu; both are
        // left as they are.
        if (id != 0 && id != (UINT)-1)
            EnableMenuItem(menu, (UINT)i, MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
    }
    return menu;
}

// The sample value that reaches the edge of a band at a zoom level; smaller values draw the wave
// taller. Two levels halve it, and an odd level lies between: 0 gives 32768, 1 gives 16384 + 8192
// = 24576, 2 gives 16384. Levels are held to 0 through 28, where the result is still 2, so the
// scales derived from it are never zero.
LONG TrimmerWave_FullScale(LONG level)
{
    if (level < 0)
        level = 0;
    if (level > 28)
        level = 28;
    const LONG base = 0x8000 >> ((level + 1) / 2);
    return (level & 1) ? base + base / 2 : base;
}

const tTVPANECLASS TrimmerWave_PaneClass = {
    waveCreate, waveLayout, waveHitTest, waveMessage, wavePaint, waveCursor, nullptr, waveKey, waveHelp,
};
