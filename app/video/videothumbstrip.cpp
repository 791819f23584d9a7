// videothumbstrip.cpp - the body of a video event in the Tracks window: a
// strip of thumbnails side by side across the event, each the media frame
// of its place, from the event's frame cache (the worker renders the ones
// missing; a missing one shows the nearest picture, dimmed); a transition
// is a labelled box.  UI thread, but for the cache's callbacks (worker).
#include <windows.h>
#include <stdio.h>
#include <vector>
#include "talun/framecache.h"
#include "talun/framerender.h"
#include "talun/project.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "videofxinternal.h"
#include "previewinternal.h"
#include "videointernal.h"
#include "videothumbs.h"

namespace {

constexpr LONG kDefaultThumbnails = 10080;  // "Default Cached Thumbnails Per Event", 6
constexpr LONG kDrawFrames = 10049;         // "Draw Video Frames", on
constexpr LONG kDrawFrameNumbers = 10076;   // "Draw Video Frame Nums", on
constexpr LONG kEndFramesOnly = 10050;      // "Draw End Frames Only", off
constexpr LONG kMinSlot = 13;
constexpr UINT IDS_BTOA = 20013;            // "BtoA"
constexpr UINT IDS_ATOB = 20014;            // "AtoB"               // smaller slots are plain blocks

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

// The frame's number at the slot's bottom left, and the event's last
// frame at its bottom right when given and there is room.
void frameNumber(HDC dc, const RECT& r, LONGLONG frame, bool dimmed, LONGLONG lastFrame)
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
    if (lastFrame < 0)
        return;
    char end[32];
    snprintf(end, sizeof(end), "%lld", (long long)lastFrame);
    SIZE endSize{};
    GetTextExtentPoint32A(dc, end, lstrlenA(end), &endSize);
    RECT right{r.right - endSize.cx - 2, box.top, r.right - 1, box.bottom};
    if (right.left <= box.right)
        return;  // it would cover the first number
    ExtTextOutA(dc, right.left + 1, r.bottom - size.cy, ETO_CLIPPED | ETO_OPAQUE, &right, end, lstrlenA(end),
                nullptr);
}

}  // namespace

void VideoThumbStrip_TransitionText(YQTRACKEVENT* e, char* out, size_t size)
{
    if (!out || size == 0)
        return;
    out[0] = 0;
    if (!e || !e->Video.hEffects || e->Video.hEffects->count == 0)
        return;
    const tYQVIDEOFILTERCACHE* fx = reinterpret_cast<tYQVIDEOFILTERCACHE**>(e->Video.hEffects->storage)[0];
    char way[32] = {};
    if (HYQLANG lang = App_GetLanguage())
        YqLoadString(lang, (e->Video.fdwVideo & YQVF_REVERSE) ? IDS_BTOA : IDS_ATOB, way, sizeof way);
    // The names of the installed plug-ins, read once: boxes are painted often.
    static const video::InstalledPlugins installed;
    char name[260] = {};
    if (fx)
        installed.nameOf(fx->clsid, name, sizeof name);
    snprintf(out, size, "%s / %s", way, name);
}

namespace {

// The box of a transition: its direction and its plug-in's name.
void drawTransition(HDC dc, YQTRACKEVENT* e, const RECT& visible)
{
    RECT r = visible;
    const bool selected = (e->fdwState & YQES_SELECTED) != 0;
    const COLORREF back = GetSysColor(COLOR_BTNFACE);
    DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT | BF_ADJUST);
    r.bottom -= (e->pTrack && (e->pTrack->fdwState & YQTS_EXPANDED)) ? 4 : 1;
    if (r.bottom < r.top)
        r.bottom = r.top;
    fillRect(dc, r, selected ? GetSysColor(COLOR_HIGHLIGHT) : back);
    char text[300];
    VideoThumbStrip_TransitionText(e, text, sizeof text);
    SetBkColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHT) : back);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
    if (text[0])
        ExtTextOutA(dc, r.left, r.top, ETO_CLIPPED | ETO_OPAQUE, &r, text, lstrlenA(text), nullptr);
}

}  // namespace

LONG VideoThumbStrip_Layout(const tTHUMBSTRIP* s, tTHUMBSLOT* slots, LONG max)
{
    if (!s || !slots || max <= 0 || s->frame.cx <= 0 || s->frame.cy <= 0 || s->timePerPixel <= 0 || s->length <= 0)
        return 0;
    const double tp = s->timePerPixel;
    const LONG w = s->frame.cx, h = s->frame.cy;
    const LONG visibleHeight = s->visible.bottom - s->visible.top;
    LONG th = visibleHeight >= 7 ? visibleHeight - 6 : 1;
    LONG tw = mulDivRound(h, w, th);
    const NANOTIME len = s->length;
    const bool still = s->lastFrame <= 0;
    const LONG ew = (LONG)((double)len / tp + 0.5);
    // Narrow events: a still shrinks to the event's width; two pictures of
    // others must fit, side by side and smaller or standing diagonally.
    LONG lower = 0;  // how much lower each following slot stands
    if (ew < 2 * tw + 2) {
        if (still) {
            if (ew < tw) {
                tw = ew > 0 ? ew : 1;
                th = mulDivRound(w, h, tw);
            }
        } else {
            tw = (ew - 2) / 2 > 0 ? (ew - 2) / 2 : 1;
            LONG u = th - mulDivRound(w, h, tw);
            if (u >= th / 2 + 2) {
                tw = mulDivRound(h, w, th / 2 - 1);
                if (ew < tw) {
                    tw = ew > 0 ? ew : 1;
                    u = th - mulDivRound(w, h, tw);
                } else {
                    u = th - th / 2 + 1;
                }
                lower = u;
            }
            th -= u > 0 ? u : 0;
            if (th < 1)
                th = 1;
        }
    }
    LONG n = (LONG)((double)(len - 2 * tp) / ((tw + 2) * tp));
    if (n < 2)
        n = still ? 1 : 2;
    LONG step = 0;  // 1 or 2: slots per frame, in frames
    if (!still && !s->endsOnly && lower == 0 && s->fps > 0) {
        if (n > s->lastFrame) {
            n = (LONG)s->lastFrame + 1;
            step = 1;
        } else if (2 * (LONGLONG)n > s->lastFrame) {
            n = (LONG)s->lastFrame + 1;
            step = 2;
        }
    }
    if (s->endsOnly && !still)
        n = 2;
    if (still)
        n = 1;
    const double visibleStart = (double)(s->visible.left - s->startX) * tp;
    LONG k = visibleStart > 0 ? (LONG)(visibleStart * n / (double)len) : 0;
    if (step == 2)
        k -= k % 2;
    if (k >= n)
        k = n - 1;
    const NANOTIME thumbTime = (NANOTIME)(tw * tp + 0.5) > 0 ? (NANOTIME)(tw * tp + 0.5) : 1;
    const LONG top = s->visible.top + 3;
    const LONG advance = step == 2 ? 2 : 1;
    auto timeOf = [&](LONG slot) -> NANOTIME {
        if (slot >= n)
            return len;
        NANOTIME t = 0;
        if (step > 0)
            t = (NANOTIME)((double)slot / s->fps * 1e7 + 0.5);
        else if (n > 1)
            t = (NANOTIME)((double)slot * (double)(len - thumbTime) / (double)(n - 1) + 0.5);
        return t > len - 1 ? len - 1 : t;
    };
    LONG count = 0;
    for (; k < n && count < max; k += advance) {
        NANOTIME t = timeOf(k);
        // Each slot stands for the time until the next one's (the last,
        // until the event's end).
        const NANOTIME next = timeOf(k + advance);
        const NANOTIME span = next > t ? next - t : 1;
        const LONG x = s->startX + (LONG)((double)t / tp + 0.5);
        // The last of the end frames stands where the strip ends and shows
        // the event's last instant.
        if (s->endsOnly && k > 0)
            t = len - 1;
        if (x > s->visible.right)
            break;
        tTHUMBSLOT& slot = slots[count++];
        slot.index = k;
        slot.time = t;
        const LONG y = top + (lower ? (k % 2) * lower : 0);
        slot.rect = RECT{x, y, x + tw, y + th};
        slot.fullWidth = tw;
        if (slot.rect.right > s->visible.right)
            slot.rect.right = s->visible.right;
        slot.last = k + advance >= n;
        slot.span = span;
    }
    return count;
}

LONG VideoThumbStrip_CursorSlot(const tTHUMBSLOT* slots, LONG count, NANOTIME cursor, NANOTIME length,
                                NANOTIME* frameTime)
{
    if (!slots || cursor < 0 || cursor >= length)
        return -1;
    for (LONG i = 0; i < count; ++i)
        if (cursor >= slots[i].time && cursor < slots[i].time + slots[i].span) {
            if (frameTime)
                *frameTime = cursor < length - 1 ? cursor : length - 1;
            return i;
        }
    return -1;
}

void VideoThumbStrip_Draw(HDC dc, const RECT* clip, YQTRACKEVENT* e, const RECT* visible, LONG startX, LONG endX,
                          double tp, HWND notify, NANOTIME cursorTime)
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
    tTHUMBSTRIP strip{};
    YQVIDEOEXTENSION vex{};
    strip.fps = Event_GetVideoFrameFormat(doc, e, nullptr, &vex, &strip.frame);
    if (strip.fps <= 0)
        strip.fps = vex.dFPS;
    if (strip.frame.cx <= 0 || strip.frame.cy <= 0 || !e->hVideoStream || tp <= 0) {
        // A video that cannot be read (no codec for it) plays as black
        // frames: the lane shows them so.
        fillRect(dc, back, RGB(0, 0, 0));
        return;
    }
    tTHUMBHOLDER* holder = VideoThumbs_Holder(e, TRUE);
    if (!holder)
        return;
    tFRAMECACHE* cache = holder->cache;
    // A new take empties the cache; a move or trim under the mouse shows the
    // end frames only while the same window keeps the mouse.
    const void* take = e->pActiveTake ? (const void*)e->pActiveTake->pMedia : nullptr;
    if (take != holder->boundTake) {
        FrameCache_Invalidate(cache);
        holder->boundTake = take;
    }
    HWND capture = GetCapture();
    if (e->ntStart != holder->boundStart || e->ntLength != holder->boundLength) {
        holder->boundStart = e->ntStart;
        holder->boundLength = e->ntLength;
        holder->capture = capture;
    } else if (holder->capture && holder->capture != capture) {
        holder->capture = nullptr;
    }
    strip.visible = *visible;
    strip.startX = startX;
    strip.length = e->ntLength;
    strip.timePerPixel = tp;
    strip.lastFrame = Event_TimeToTakeFrame(doc, e, e->ntLength - 1);
    strip.endsOnly = Prefs_Long(kEndFramesOnly, 0) || (holder->capture && holder->capture == capture);
    const bool still = strip.lastFrame <= 0;
    std::vector<tTHUMBSLOT> slots;
    try {
        slots.resize((size_t)((visible->right - visible->left) / 3 + 4));
    } catch (...) {
        return;
    }
    const LONG count = VideoThumbStrip_Layout(&strip, slots.data(), (LONG)slots.size());
    const bool numbers = Prefs_Long(kDrawFrameNumbers, 1) && !still;
    const LONG ew = endX - startX;
    SIZE size{count > 0 ? slots[0].fullWidth : 1, count > 0 ? slots[0].rect.bottom - slots[0].rect.top : 1};
    FrameCache_SetCallbacks(cache, renderThumb, e, thumbReady, notify, 200);
    FrameCache_SetFrameSize(cache, size);
    // The slot under the cursor shows the cursor's frame; the preview's
    // frames, when it has an output, come into the cache as they are shown.
    NANOTIME cursorFrameTime = 0;
    const LONG cursorSlot = Prefs_Long(YQPREF_ANIMATEVIDEO, 1) && !strip.endsOnly && !still
                                ? VideoThumbStrip_CursorSlot(slots.data(), count, cursorTime - e->ntStart,
                                                             e->ntLength, &cursorFrameTime)
                                : -1;
    for (LONG i = 0; i < count; ++i) {
        const tTHUMBSLOT& s = slots[(size_t)i];
        const RECT& slot = s.rect;
        if (slot.right <= visible->left)
            continue;
        const bool atCursor = i == cursorSlot;
        const LONGLONG f = Event_TimeToTakeFrame(doc, e, atCursor ? cursorFrameTime : s.time);
        if (slot.right - slot.left < kMinSlot || slot.bottom - slot.top < kMinSlot || ew < kMinSlot) {
            fillRect(dc, slot, RGB(64, 64, 64));
            continue;
        }
        tFRAMEREQUEST r{};
        r.key = f;
        if (!atCursor || !VideoPreviewPane_HasOutput())
            FrameCache_AddWanted(cache, &r);
        tFRAMESLOT* picture = nullptr;
        bool dimmed = false;
        if (FrameCache_GetFrame(cache, &r, &picture, FALSE) != S_OK) {
            r.mode = FRAMECACHE_NEAREST;
            if (FrameCache_GetFrame(cache, &r, &picture, FALSE) != S_OK)
                picture = nullptr;
            // The cursor's slot follows the cursor with the nearest picture.
            dimmed = !picture || !atCursor;
        }
        RECT meet{};
        if (picture) {
            if (!clip || IntersectRect(&meet, &slot, clip)) {
                // A slot cut at the right edge shows the left part of its picture.
                RECT whole = slot;
                whole.right = slot.left + s.fullWidth;
                const int saved = SaveDC(dc);
                IntersectClipRect(dc, slot.left, slot.top, slot.right, slot.bottom);
                drawSlot(dc, whole, picture);
                RestoreDC(dc, saved);
            }
            FrameCache_ReleaseFrame(cache, picture);
        }
        if (dimmed)
            dim(dc, slot);
        if (numbers && (!clip || IntersectRect(&meet, &slot, clip)))
            frameNumber(dc, slot, f, dimmed, s.last ? strip.lastFrame : -1);
    }
    // Room for the strip's pictures, then the worker renders what is missing.
    const LONG wanted = count + Prefs_Long(kDefaultThumbnails, 6);
    tFRAMECACHESTATS st{};
    FrameCache_GetStats(cache, &st);
    if (st.capacity < wanted)
        FrameCache_SetCapacity(cache, wanted);
    FrameCache_CommitWanted(cache);
}
