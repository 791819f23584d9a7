// trackviewpaint.cpp - what a track view repaints after a change, its
// paint pass, the frozen display and the display of playback: the play
// cursor line and the view following the play position.
#include <math.h>
#include "trackviewinternal.h"

using namespace trackview;

namespace {

void invalidatePane(tTRACKVIEW* v, int index)
{
    tTVPANE* p = pane(v, index);
    if (p && !IsRectEmpty(&p->paneRect))
        InvalidateRect(v->hwnd, &p->paneRect, FALSE);
}

// Inverting twice restores the pixels, so the same call draws and removes the line. It must
// therefore run in pairs at one playCursorX; a position outside the data area draws nothing.
void invertPlayCursor(tTRACKVIEW* v, HDC dc)
{
    if (v->playCursorX >= v->dataRect.left && v->playCursorX < v->dataRect.right)
        PatBlt(dc, v->playCursorX, v->dataRect.top, 1, v->dataHeight, DSTINVERT);
}

// The line is inverted over freshly painted content, so after each pass the screen agrees with
// playCursorX and a later inversion removes it cleanly.
void paintDataPane(tTRACKVIEW* v, HDC dc, const RECT* rect)
{
    HGDIOBJ oldFont = SelectObject(dc, v->font ? (HGDIOBJ)v->font : GetStockObject(DEFAULT_GUI_FONT));
    if (!(v->flags & TVF_FROZEN) && v->dataPane.paneClass && v->dataPane.paneClass->Paint)
        v->dataPane.paneClass->Paint(v, &v->dataPane, dc, rect);
    if (v->flags & TVF_PLAYMODE)
        invertPlayCursor(v, dc);
    SelectObject(dc, oldFont);
}

void paintPanes(tTRACKVIEW* v, HDC dc)
{
    for (int i = 1; i < TV_PANES; ++i) {
        tTVPANE* p = v->panes[i];
        if (!p || p->paneHeight <= 0 || !p->paneClass || !p->paneClass->Paint || !RectVisible(dc, &p->paneRect))
            continue;
        // The saved state undoes the pane's clipping, and anything its Paint left selected, before
        // the next pane is drawn.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, p->paneRect.left, p->paneRect.top, p->paneRect.right, p->paneRect.bottom);
        RECT clip;
        GetClipBox(dc, &clip);
        p->paneClass->Paint(v, p, dc, &clip);
        RestoreDC(dc, saved);
    }
}

void paintAll(tTRACKVIEW* v, HDC dc)
{
    if (RectVisible(dc, &v->dataRect)) {
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, v->dataRect.left, v->dataRect.top, v->dataRect.right, v->dataRect.bottom);
        paintDataPane(v, dc, &v->dataRect);
        RestoreDC(dc, saved);
    }
    paintPanes(v, dc);
}

}  // namespace

// Marks areas for repainting, without erasing, so old pixels stay until the new ones arrive. The
// data area is included unless TVI_NODATA is given. Returns FALSE when there is no window.
BOOL TrackView_Invalidate(tTRACKVIEW* view, DWORD flags)
{
    if (!view->hwnd)
        return FALSE;
    BOOL result = TRUE;
    // Every bit of TVI_ALL must be present; a partial set goes through the panes one by one.
    if ((flags & TVI_ALL) == TVI_ALL) {
        result = InvalidateRect(view->hwnd, nullptr, FALSE);
    } else {
        if (!(flags & TVI_NODATA))
            result = InvalidateRect(view->hwnd, &view->dataRect, FALSE);
        if (flags & TVI_MARKERS) {
            invalidatePane(view, 4);
            for (int i = 10; i < TV_PANES; ++i)
                if (view->panes[i]->paneHeight > 0)
                    invalidatePane(view, i);
        }
        // Pairs each flag bit with the pane slot it repaints; empty slots and empty rectangles are
        // skipped.
        static const struct { DWORD bit; int pane; } kPanes[] = {
            {TVI_PANE5, 5}, {TVI_RULER, 6}, {TVI_PANE7, 7}, {TVI_TIMEBOXES, 8}, {TVI_PANE9, 9},
            {TVI_HEADERS, 1}, {TVI_VBAR, 3}, {TVI_HBAR, 2},
        };
        for (const auto& p : kPanes)
            if (flags & p.bit)
                invalidatePane(view, p.pane);
    }
    // This pane can have a window of its own, which invalidating the view's window does not reach.
    if ((flags & TVI_HEADERS) && view->pane1Window)
        InvalidateRect(view->pane1Window, nullptr, FALSE);
    if (flags & TVI_UPDATENOW) {
        UpdateWindow(view->hwnd);
        if (view->pane1Window)
            UpdateWindow(view->pane1Window);
    }
    return result;
}

void TrackView_InvalidateRelayout(tTRACKVIEW* view, BOOL now)
{
    TrackView_Invalidate(view, now ? 0x107FFF : 0x7FFF);
    TrackView_InvalidateHitTest(view);
}

// Turns the time selection into a pixel column and width clipped to the data area. An empty
// selection keeps the anchor's column with width 0.
void TrackView_ComputeSelectionPixels(tTRACKVIEW* view)
{
    view->selPixelX = TrackView_TimeToX(view, view->selAnchor);
    view->selPixelWidth = 0;
    if (view->selLength == 0)
        return;
    NANOTIME lo = view->selAnchor, hi = view->selAnchor + view->selLength;
    if (hi < lo) {
        const NANOTIME t = lo;
        lo = hi;
        hi = t;
    }
    LONG left = TrackView_TimeToX(view, lo), right = TrackView_TimeToXAfter(view, hi);
    if (left < view->dataRect.left)
        left = view->dataRect.left;
    if (right > view->dataRect.right)
        right = view->dataRect.right;
    view->selPixelX = left;
    // With a data area from 40 to 840, a selection from -100 to 300 becomes column 40, width 260.
    // One from 900 to 1000 ends up with right below left and gets width 0.
    view->selPixelWidth = right > left ? right - left : 0;
}

// Takes the first route that applies: copy the frozen picture, paint through the back buffer,
// paint through the temporary buffer, or paint straight to the device context.
void TrackView_Paint(tTRACKVIEW* view, HDC dc, const RECT* clipRect, BOOL useTempBuffer)
{
    RECT clip;
    // A null or empty rectangle means whatever the device context itself wants painted.
    if (!clipRect || IsRectEmpty(clipRect))
        GetClipBox(dc, &clip);
    else
        clip = *clipRect;
    TrackView_ComputeSelectionPixels(view);
    view->scrolledSincePaint = 0;
    // The frozen picture is only copied, and no pane is asked to paint; without a buffer nothing
    // is drawn.
    if (view->flags & TVF_FROZEN) {
        if (view->backBuffer) {
            BitBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, view->backBuffer,
                   clip.left, clip.top, SRCCOPY);
        }
        return;
    }
    // The pass forced by TrackView_Freeze comes through here before the frozen flag is set, and so
    // fills the buffer that is later copied.
    if (view->backBufferMode == 5 && view->backBuffer) {
        paintAll(view, view->backBuffer);
        BitBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, view->backBuffer, clip.left,
               clip.top, SRCCOPY);
        return;
    }
    if (useTempBuffer) {
        // The buffer covers the client area at the same coordinates (so
        // patterns line up with the screen) and lives until the size
        // changes; each pass paints its clip rectangle into it.
        const LONG needWidth = view->clientWidth > clip.right ? view->clientWidth : clip.right;
        const LONG needHeight = view->clientHeight > clip.bottom ? view->clientHeight : clip.bottom;
        if (view->tempDC && (view->tempWidth < needWidth || view->tempHeight < needHeight))
            TrackView_FreeTempBuffer(view);
        if (!view->tempDC) {
            view->tempDC = CreateCompatibleDC(dc);
            // Made from the target, not the new memory context, whose initial bitmap is monochrome
            // and would give a monochrome buffer.
            view->tempBitmap = view->tempDC ? CreateCompatibleBitmap(dc, needWidth, needHeight) : nullptr;
            if (view->tempBitmap) {
                view->tempOldBitmap = (HBITMAP)SelectObject(view->tempDC, view->tempBitmap);
                view->tempWidth = needWidth;
                view->tempHeight = needHeight;
            } else {
                // Clears tempDC too, so the test below fails and painting falls through to the
                // direct route.
                TrackView_FreeTempBuffer(view);
            }
        }
        if (view->tempDC) {
            HDC mem = view->tempDC;
            SetWindowOrgEx(mem, 0, 0, nullptr);
            const int saved = SaveDC(mem);
            IntersectClipRect(mem, clip.left, clip.top, clip.right, clip.bottom);
            paintAll(view, mem);
            RestoreDC(mem, saved);
            BitBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, mem, clip.left, clip.top,
                   SRCCOPY);
            return;
        }
    }
    paintAll(view, dc);
}

// Copes with a half-built buffer and may be called again, since it clears the handles. The
// original bitmap goes back in first, because a bitmap still selected into a context cannot be
// deleted.
void TrackView_FreeTempBuffer(tTRACKVIEW* view)
{
    if (view->tempDC) {
        if (view->tempOldBitmap)
            SelectObject(view->tempDC, view->tempOldBitmap);
        DeleteDC(view->tempDC);
    }
    if (view->tempBitmap)
        DeleteObject(view->tempBitmap);
    view->tempDC = nullptr;
    view->tempBitmap = view->tempOldBitmap = nullptr;
    view->tempWidth = view->tempHeight = 0;
}

// Captures the view's picture and shows it until TrackView_Unfreeze. Setting TVF_EDITCURSOR also
// stops the view from following playback.
void TrackView_Freeze(tTRACKVIEW* view)
{
    view->flags |= TVF_EDITCURSOR;
    // A buffer that already exists is kept, so a repeated call does not leak one.
    if (view->hwnd && !view->backBuffer) {
        HDC windowDC = GetDC(view->hwnd);
        view->backBuffer = CreateCompatibleDC(windowDC);
        view->backBufferBitmap = CreateCompatibleBitmap(windowDC, view->clientWidth, view->clientHeight);
        ReleaseDC(view->hwnd, windowDC);
        if (!view->backBufferBitmap) {
            DeleteDC(view->backBuffer);
            view->backBuffer = nullptr;
        } else {
            view->backBufferOldBitmap = (HBITMAP)SelectObject(view->backBuffer, view->backBufferBitmap);
            view->backBufferWidth = view->clientWidth;
            view->backBufferHeight = view->clientHeight;
            view->backBufferMode = 5;
        }
    }
    // The redraw has to finish before TVF_FROZEN is set; with the flag on, the pass would copy a
    // buffer that nothing had filled.
    if (view->hwnd)
        RedrawWindow(view->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    view->flags |= TVF_FROZEN;
}

// Drops the picture and its buffer but asks for no repaint itself.
void TrackView_Unfreeze(tTRACKVIEW* view)
{
    view->flags &= ~TVF_FROZEN;
    view->backBufferMode = 0;
    if (view->backBuffer) {
        SelectObject(view->backBuffer, view->backBufferOldBitmap);
        DeleteObject(view->backBufferBitmap);
        DeleteDC(view->backBuffer);
        view->backBuffer = nullptr;
        view->backBufferBitmap = view->backBufferOldBitmap = nullptr;
    }
}

// Remembers the left edge and the cursor, which TrackView_PlayStopped compares to decide whether
// to scroll back.
void TrackView_PlayStarted(tTRACKVIEW* view, NANOTIME startTime)
{
    TrackView_HideCaret(view);
    view->savedLeftTime = view->leftTime;
    view->savedCursor = view->selAnchor;
    view->pageFollowOffset = 0;
    const DWORD keep = view->flags & (TVF_CARETSHOWN | TVF_OWNERBIT | TVF_CENTREFOLLOW);
    // Clears the low eight flag bits except those kept above, then sets the playback state.
    // Following starts as pending.
    view->flags = (view->flags & ~0xFFu) | keep | TVF_PLAYMODE | TVF_RESTOREORIGIN | TVF_FOLLOWPENDING;
    if (view->host && view->host->PlayStateChanged)
        view->host->PlayStateChanged(view, 1);
    // A negative start time scrolls nothing. With the left edge at 1000 and a span of 8000, a
    // start at 500 scrolls and one at 9000 does not.
    if (startTime >= 0 && (startTime < view->leftTime || startTime > view->leftTime + view->viewSpan))
        TrackView_ScrollTo(view, startTime, view->viewSpan, 3);
}

// Moves the play cursor line and, while following, scrolls the view. It returns early when the
// time, or the pixel it falls on, has not changed.
void TrackView_ShowPlayPosition(tTRACKVIEW* view, NANOTIME time)
{
    if (!view || time == view->playPosition)
        return;
    view->playPosition = time;
    if (!(view->flags & TVF_PLAYMODE)) {
        view->playCursorX = TV_NOPLAYCURSOR;
        return;
    }
    LONG x = TrackView_TimeToX(view, time);
    if (x == view->playCursorX)
        return;
    bool scrolled = false;
    if (view->followPlayback && !(view->flags & TVF_EDITCURSOR) && view->scaleWidth > 0) {
        // The data area's last pixel column is its right edge.
        const LONG left = view->dataRect.left, right = view->dataRect.right - 1;
        const LONG margin = view->dataWidth - view->scaleWidth, half = view->dataWidth / 2;
        // Where the play position should land, in pixels from the left edge; -1 means no
        // scrolling.
        LONG place = -1;
        if (view->flags & TVF_CENTREFOLLOW) {
            // Centred following waits until the position leaves the visible part, then notes how
            // far from the centre it stands.
            if (view->flags & TVF_FOLLOWPENDING) {
                if (x < left || x > right - margin) {
                    view->flags &= ~TVF_FOLLOWPENDING;
                    view->pageFollowOffset = x - half - left;
                    if (labs(view->pageFollowOffset) > half)
                        view->pageFollowOffset = 0;
                }
            }
            // The offset shrinks by one pixel per update, so the view glides to the centre instead
            // of jumping. At width 800 and an offset of 370, the first update uses 369 and places
            // the position at 769; at offset 0 it stays at 400.
            if (!(view->flags & TVF_FOLLOWPENDING)) {
                if (view->pageFollowOffset > 0)
                    --view->pageFollowOffset;
                else if (view->pageFollowOffset < 0)
                    ++view->pageFollowOffset;
                const LONG band = half - view->pageFollowOffset;
                if (x < left + view->dataWidth - band || x > right - band)
                    place = half + view->pageFollowOffset;
            }
        } else if (x < left || x > right - margin / 2) {
            // Page following: a position off the left lands a full scale width in, one off the
            // right lands at rightMargin.
            place = x < left ? view->scaleWidth : view->rightMargin;
        }
        if (place >= 0) {
            // For time 10000, a span of 8000 over 800 pixels and place 400, the new left edge is
            // 6000.
            const NANOTIME newLeft = time - (NANOTIME)((double)view->viewSpan * place / view->scaleWidth);
            TrackView_ScrollTo(view, newLeft, view->viewSpan, 1);
            // Read back, since the scroll changed which pixel the time falls on.
            x = TrackView_TimeToX(view, time);
            scrolled = true;
        }
    }
    if (view->hwnd) {
        HDC dc = GetDC(view->hwnd);
        // The old line is inverted away before playCursorX changes and the new one drawn after.
        // When the view scrolled, the paint pass draws the line instead.
        if (!scrolled)
            invertPlayCursor(view, dc);
        view->playCursorX = x;
        if (!scrolled)
            invertPlayCursor(view, dc);
        ReleaseDC(view->hwnd, dc);
        MSG msg;
        // Repaints at once only when no message is waiting, so that scrolling playback does not
        // hold up input.
        if (scrolled && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            UpdateWindow(view->hwnd);
    } else {
        view->playCursorX = x;
    }
}

// The line is inverted away first, while playCursorX still says where it is.
void TrackView_PlayStopped(tTRACKVIEW* view)
{
    if (view->hwnd) {
        HDC dc = GetDC(view->hwnd);
        invertPlayCursor(view, dc);
        ReleaseDC(view->hwnd, dc);
    }
    const DWORD was = view->flags;
    view->flags &= ~(TVF_PLAYMODE | TVF_SCRUBKEY);
    view->playCursorX = TV_NOPLAYCURSOR;
    // Scrolls back to the starting view only if the view has moved, the cursor has not, and the
    // user did not take over with the edit cursor. Otherwise the cursor is brought into view.
    if (view->leftTime == view->savedLeftTime || view->selAnchor != view->savedCursor ||
        !(was & TVF_RESTOREORIGIN) || (was & TVF_EDITCURSOR))
        TrackView_ScrollToCursor(view, 15);
    else
        TrackView_ScrollTo(view, view->savedLeftTime, view->viewSpan, 3);
    if (view->host && view->host->PlayStateChanged)
        view->host->PlayStateChanged(view, 0);
    TrackView_Invalidate(view, TVI_TIMEBOXES | TVI_NODATA);
    // Runs after TVF_PLAYMODE is cleared, as the caret is not shown while the view follows
    // playback.
    TrackView_UpdateCaret(view);
}

BOOL TrackView_IsPlaying(tTRACKVIEW* view) { return (view->flags & TVF_PLAYMODE) ? 1 : 0; }

// The counterpart of TrackView_EnableCaret. The caret is hidden here because TrackView_UpdateCaret
// leaves early while following and would not remove it.
void TrackView_FollowPlayCursor(tTRACKVIEW* view)
{
    view->flags = (view->flags & ~TVF_EDITCURSOR) | TVF_FOLLOWPENDING;
    TrackView_HideCaret(view);
    TrackView_ScrollToCursor(view, 0);
}

void TrackView_HostPlay(tTRACKVIEW* view, int fromStart)
{
    if (view && view->host && view->host->Play)
        view->host->Play(view, fromStart);
}

// FALSE also when there is no host or it has no Stop.
BOOL TrackView_HostStop(tTRACKVIEW* view, int park)
{
    if (view && view->host && view->host->Stop)
        return view->host->Stop(view, park);
    return FALSE;
}

// Needs both callbacks. A FALSE from Stop is taken to mean that nothing was playing, and only then
// does playback start.
void TrackView_HostTogglePlay(tTRACKVIEW* view, int fromStart)
{
    if (!view || !view->host || !view->host->Stop || !view->host->Play)
        return;
    if (!view->host->Stop(view, 0))
        view->host->Play(view, fromStart);
}

void TrackView_HostRecord(tTRACKVIEW* view, int argument)
{
    if (view && view->host && view->host->Record)
        view->host->Record(view, argument);
}
