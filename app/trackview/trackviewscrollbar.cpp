// trackviewscrollbar.cpp - the scroll-bar panes of a track view: the
// horizontal bar along the bottom with its thumb over the project length,
// and the vertical bar at the right.
#include <math.h>
#include "trackviewinternal.h"

using namespace talun::trackview;

namespace {

enum : DWORD { kLeftArrow = 1, kPageLeft, kPageRight, kRightArrow, kThumb = 0xA };

void hLayout(tTRACKVIEW* v, tTVPANE* p, RECT* remaining)
{
    (void)v;
    LONG h = GetSystemMetrics(SM_CYHSCROLL);
    if (h < 14)
        h = 14;
    if (remaining->bottom - remaining->top < h)
        h = 0;
    p->paneRect.left = remaining->left;
    p->paneRect.top = remaining->bottom - h;
    p->paneWidth = remaining->right - remaining->left;
    p->paneHeight = h;
    remaining->bottom -= h;
}

void vLayout(tTRACKVIEW* v, tTVPANE* p, RECT* remaining)
{
    (void)v;
    LONG w = GetSystemMetrics(SM_CXVSCROLL);
    if (w < 16)
        w = 16;
    if (remaining->right - remaining->left < w + 1)
        w = -1;
    p->paneRect.left = remaining->right - (w + 1);
    p->paneRect.top = remaining->top;
    p->paneWidth = w + 1;
    p->paneHeight = w >= 0 ? remaining->bottom - remaining->top : 0;
    if (w >= 0)
        remaining->right -= w + 1;
}

// The track between the arrows, and the thumb on it.
void hGeometry(tTRACKVIEW* v, tTVPANE* p, RECT* track, RECT* thumb)
{
    const LONG a = GetSystemMetrics(SM_CXHSCROLL);
    *track = p->paneRect;
    track->left += a;
    track->right -= a;
    *thumb = *track;
    const LONG length = track->right - track->left - 12 > 1 ? track->right - track->left - 12 : 1;
    if (v->projectLength <= 0) {
        SetRectEmpty(thumb);
        return;
    }
    const double scale = (double)length / (double)v->projectLength;
    thumb->left = track->left + (LONG)floor(v->leftTime * scale + 0.5);
    thumb->right = track->left + 12 + (LONG)floor((v->leftTime + v->viewSpan) * scale + 0.5);
    if (thumb->right > track->right)
        thumb->right = track->right;
    if (thumb->right - thumb->left < 8)
        thumb->left = thumb->right - 8;
}

DWORD hHitTest(tTRACKVIEW* v, tTVPANE* p, int x, int y)
{
    (void)y;
    RECT track, thumb;
    hGeometry(v, p, &track, &thumb);
    if (x < track.left)
        return kLeftArrow;
    if (x >= track.right)
        return kRightArrow;
    if (x < thumb.left)
        return kPageLeft;
    if (x >= thumb.right)
        return kPageRight;
    return kThumb;
}

LRESULT hMessage(tTRACKVIEW* v, tTVPANE* p, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        switch (v->hitCode & 0xFFFF) {
        case kLeftArrow: TrackView_EnsureTimeVisible(v, -v->viewSpan / 20, 0); break;
        case kRightArrow: TrackView_EnsureTimeVisible(v, v->viewSpan / 20, 0); break;
        case kPageLeft: TrackView_EnsureTimeVisible(v, -v->viewSpan / 2, 0); break;
        case kPageRight: TrackView_EnsureTimeVisible(v, v->viewSpan / 2, 0); break;
        default:
            if (message == WM_LBUTTONDBLCLK)
                TrackView_ZoomStep(v, (LONG)0x80000001, 0);
            break;
        }
        return 0;
    }
    (void)p;
    return DefWindowProcA(v->hwnd, message, wParam, lParam);
}

void hPaint(tTRACKVIEW* v, tTVPANE* p, HDC dc, const RECT* clip)
{
    (void)clip;
    RECT track, thumb;
    hGeometry(v, p, &track, &thumb);
    RECT left{p->paneRect.left, p->paneRect.top, track.left, p->paneRect.top + p->paneHeight};
    RECT right{track.right, p->paneRect.top, p->paneRect.left + p->paneWidth, p->paneRect.top + p->paneHeight};
    track.bottom = p->paneRect.top + p->paneHeight;
    FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
    DrawFrameControl(dc, &left, DFC_SCROLL, DFCS_SCROLLLEFT);
    DrawFrameControl(dc, &right, DFC_SCROLL, DFCS_SCROLLRIGHT);
    if (!IsRectEmpty(&thumb)) {
        thumb.bottom = track.bottom;
        FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    }
}

void vPaint(tTRACKVIEW* v, tTVPANE* p, HDC dc, const RECT* clip)
{
    (void)v;
    (void)clip;
    RECT r{p->paneRect.left, p->paneRect.top, p->paneRect.left + p->paneWidth, p->paneRect.top + p->paneHeight};
    FillRect(dc, &r, GetSysColorBrush(COLOR_SCROLLBAR));
}

LRESULT vMessage(tTRACKVIEW* v, tTVPANE* p, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)p;
    return DefWindowProcA(v->hwnd, message, wParam, lParam);
}

}  // namespace

const tTVPANECLASS HScrollBar_PaneClass = {
    nullptr, hLayout, hHitTest, hMessage, hPaint, nullptr, nullptr, nullptr, nullptr,
};
const tTVPANECLASS VScrollBar_PaneClass = {
    nullptr, vLayout, nullptr, vMessage, vPaint, nullptr, nullptr, nullptr, nullptr,
};
