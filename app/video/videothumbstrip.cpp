// videothumbstrip.cpp - the body of a video event in the Tracks window: a
// strip of thumbnails side by side across the event, each the media frame
// of its place, from the event's frame cache (the worker renders the ones
// missing; a missing one shows the nearest picture, dimmed); a transition
// is a labelled box.  UI thread, but for the cache's callbacks (worker).
#include <windows.h>
#include <stdio.h>
#include "talun/framecache.h"
#include "talun/framerender.h"
#include "talun/project.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "videointernal.h"
#include "videothumbs.h"

namespace {

constexpr LONG kDefaultThumbnails = 10080;  // "Default Cached Thumbnails Per Event", 6
constexpr LONG kDrawFrames = 10049;         // "Draw Video Frames", on
constexpr LONG kDrawFrameNumbers = 10076;   // "Draw Video Frame Nums", on
constexpr LONG kMinSlot = 13;               // smaller slots are plain blocks

LONG mulDivRound(LONG a, LONG b, LONG c)
{
    if (c <= 0 || a <= 0)
        return 1;
    return (LONG)(((ULONGLONG)b * (ULONGLONG)c + (ULONGLONG)a / 2) / (ULONGLONG)a);
}

void fillRect(HDC dc, const RECT& r, COLORREF c)
{
    HBRUSH brush = CreateSolidBrush(c);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Renders an event's media frame (the key) into a cache slot, whole and
// scaled; on the worker thread.
BOOL renderThumb(void* user, LONGLONG key, BITMAPINFOHEADER* dib, void* bits, DWORD)
{
    YQTRACKEVENT* e = static_cast<YQTRACKEVENT*>(user);
    YQPROJECT* doc = e && e->pTrack ? e->pTrack->pProject : nullptr;
    return doc && SUCCEEDED(VideoRender_GetEventFrame(doc, e, key, 0, dib, bits, nullptr, nullptr, nullptr, 0, 3,
                                                      FALSE));
}

void thumbReady(void* user)
{
    if (HWND w = static_cast<HWND>(user))
        InvalidateRect(w, nullptr, FALSE);
}

void drawSlot(HDC dc, const RECT& r, const tFRAMESLOT* slot)
{
    const BITMAPINFOHEADER* h = slot->dib;
    SetStretchBltMode(dc, HALFTONE);
    StretchDIBits(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, h->biWidth, abs(h->biHeight),
                  slot->bits, reinterpret_cast<const BITMAPINFO*>(h), DIB_RGB_COLORS, SRCCOPY);
}

void dim(HDC dc, const RECT& r)
{
    HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, RGB(128, 128, 128));
    const int mode = SetBkMode(dc, TRANSPARENT);
    FillRect(dc, &r, brush);
    SetBkMode(dc, mode);
    DeleteObject(brush);
}

void frameNumber(HDC dc, const RECT& r, LONGLONG frame, bool dimmed)
{
    char text[32];
    snprintf(text, sizeof(text), "%lld", (long long)frame);
    SIZE size{};
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
    if (r.bottom - r.top < size.cy * 3 / 2)
        return;
    RECT box{r.left + 1, r.bottom - size.cy + 1, r.left + size.cx + 3, r.bottom - 1};
    if (box.right > r.right)
        box.right = r.right;
    SetBkColor(dc, dimmed ? RGB(128, 128, 128) : RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
    ExtTextOutA(dc, r.left + 1, r.bottom - size.cy, ETO_CLIPPED | ETO_OPAQUE, &box, text, lstrlenA(text), nullptr);
}

void drawTransition(HDC dc, YQTRACKEVENT* e, const RECT& visible)
{
    RECT r = visible;
    DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT | BF_ADJUST);
    fillRect(dc, r, GetSysColor(COLOR_BTNFACE));
    if (!e->Video.hEffects || e->Video.hEffects->count == 0)
        return;
    const char* way = (e->Video.fdwVideo & YQVF_REVERSE) ? "BtoA" : "AtoB";
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    ExtTextOutA(dc, r.left, r.top, ETO_CLIPPED | ETO_OPAQUE, &r, way, lstrlenA(way), nullptr);
}

}  // namespace

void VideoThumbStrip_Draw(HDC dc, const RECT* clip, YQTRACKEVENT* e, const RECT* visible, LONG startX, LONG endX,
                          double tp, HWND notify)
{
    if (!dc || !e || !visible)
        return;
    if (e->eMediaType == YQMT_VIDEO && e->ixLayer < 0) {
        drawTransition(dc, e, *visible);
        return;
    }
    if (e->eMediaType != YQMT_VIDEO) {
        RECT r = *visible;
        InflateRect(&r, 0, -5);
        fillRect(dc, r, RGB(128, 0, 128));
        return;
    }
    if (!Prefs_Long(kDrawFrames, 1))
        return;
    RECT back{visible->left, visible->top + 1, visible->right + (visible->left == visible->right ? 1 : 0),
              visible->bottom - 1};
    fillRect(dc, back, RGB(255, 255, 255));
    YQPROJECT* doc = e->pTrack ? e->pTrack->pProject : nullptr;
    SIZE frame{};
    Event_GetVideoFrameFormat(doc, e, nullptr, nullptr, &frame);
    const LONG visibleHeight = visible->bottom - visible->top;
    if (frame.cx <= 0 || frame.cy <= 0 || !e->hVideoStream || visibleHeight < 7 || tp <= 0)
        return;
    const LONG th = visibleHeight - 6;
    LONG tw = mulDivRound(frame.cy, frame.cx, th);
    tTHUMBHOLDER* holder = VideoThumbs_Holder(e, TRUE);
    if (!holder)
        return;
    tFRAMECACHE* cache = holder->cache;
    FrameCache_SetCallbacks(cache, renderThumb, e, thumbReady, notify, 200);
    FrameCache_SetFrameSize(cache, SIZE{tw, th});
    const NANOTIME len = e->ntLength;
    const LONGLONG last = Event_TimeToTakeFrame(doc, e, len - 1);
    const bool still = last <= 0;
    const LONG ew = endX - startX;
    LONG n = (LONG)((double)(len - 2 * tp) / ((tw + 2) * tp));
    if (n < 2)
        n = still ? 1 : 2;
    if (still)
        n = 1;
    const NANOTIME thumbTime = (NANOTIME)(tw * tp + 0.5) > 0 ? (NANOTIME)(tw * tp + 0.5) : 1;
    const bool numbers = Prefs_Long(kDrawFrameNumbers, 1) && !still;
    for (LONG k = 0; k < n; ++k) {
        const NANOTIME t = n > 1 ? (NANOTIME)((double)k * (double)(len - thumbTime) / (double)(n - 1) + 0.5) : 0;
        LONGLONG f = Event_TimeToTakeFrame(doc, e, t < len ? t : len - 1);
        const LONG x = startX + (LONG)((double)t / tp + 0.5);
        if (x > visible->right)
            break;
        RECT slot{x, visible->top + 3, x + tw, visible->top + 3 + th};
        if (slot.right > visible->right)
            slot.right = visible->right;
        if (slot.right <= visible->left)
            continue;
        if (slot.right - slot.left < kMinSlot || slot.bottom - slot.top < kMinSlot || ew < kMinSlot) {
            fillRect(dc, slot, RGB(64, 64, 64));
            continue;
        }
        tFRAMEREQUEST r{};
        r.key = f;
        FrameCache_AddWanted(cache, &r);
        tFRAMESLOT* picture = nullptr;
        bool dimmed = false;
        if (FrameCache_GetFrame(cache, &r, &picture, FALSE) != S_OK) {
            r.mode = FRAMECACHE_NEAREST;
            dimmed = true;
            if (FrameCache_GetFrame(cache, &r, &picture, FALSE) != S_OK)
                picture = nullptr;
        }
        RECT meet{};
        if (picture) {
            if (!clip || IntersectRect(&meet, &slot, clip))
                drawSlot(dc, slot, picture);
            FrameCache_ReleaseFrame(cache, picture);
        }
        if (dimmed)
            dim(dc, slot);
        if (numbers && (!clip || IntersectRect(&meet, &slot, clip)))
            frameNumber(dc, slot, f, dimmed);
    }
    // Room for the strip's pictures, then the worker renders what is missing.
    const LONG wanted = n + Prefs_Long(kDefaultThumbnails, 6);
    tFRAMECACHESTATS st{};
    FrameCache_GetStats(cache, &st);
    if (st.capacity < wanted)
        FrameCache_SetCapacity(cache, wanted);
    FrameCache_CommitWanted(cache);
}
