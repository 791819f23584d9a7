// videothumbs.h - the thumbnail caches of video events: each event that
// the timeline paints with pictures has a holder, a frame cache and the
// busy word beside it, found here by the event.  The frame path stores the
// media frames it fetched into them.
#ifndef TALUN_VIDEO_VIDEOTHUMBS_H
#define TALUN_VIDEO_VIDEOTHUMBS_H

#include "talun/framecache.h"
#include "talun/records.h"

typedef struct tTHUMBHOLDER {
    tFRAMECACHE*  cache;
    volatile LONG busy;  /* FRAMECACHE_FREE, _CLOSED or _STORING */
    /* What the strip was last painted for (UI thread only). */
    NANOTIME      boundStart, boundLength;
    const void*   boundTake;  /* the active take's media */
    HWND          capture;    /* the window that held the mouse while the event changed */
} tTHUMBHOLDER;

/* One thumbnail of a strip: the time within the event whose frame it shows,
 * its place (cut at the visible right edge) and the width of the picture
 * drawn in it. */
typedef struct tTHUMBSLOT {
    LONG     index;
    NANOTIME time;
    RECT     rect;
    LONG     fullWidth;
    BOOL     last;   /* the strip's last slot */
    NANOTIME span;   /* the time it stands for: until the next slot's, or the event's end */
} tTHUMBSLOT;

/* What a strip is laid out from. */
typedef struct tTHUMBSTRIP {
    RECT     visible;     /* the event's visible rectangle */
    LONG     startX;      /* the x of the event's start */
    NANOTIME length;      /* the event's length */
    double   timePerPixel;
    SIZE     frame;       /* the media's frame size */
    LONGLONG lastFrame;   /* the take frame of the event's last instant; 0 a still */
    double   fps;         /* the media's rate */
    BOOL     endsOnly;    /* the first and last frame only */
} tTHUMBSTRIP;

// The event's holder, made on first use (null without memory).
tTHUMBHOLDER* VideoThumbs_Holder(YQTRACKEVENT* event, BOOL create);
// Closes and destroys the event's cache and forgets its holder.
void VideoThumbs_Forget(YQTRACKEVENT* event);
void VideoThumbs_ForgetAll(void);
// Stores a fetched media frame into the event's cache when thumbnails are
// shown and no render to a file runs; retries a busy store for up to
// retryMs milliseconds.
void VideoThumbs_Store(YQPROJECT* doc, YQTRACKEVENT* event, LONGLONG key, const BITMAPINFOHEADER* header,
                       const void* bits, DWORD retryMs);

// The slots of a strip, from the first visible one to the visible right
// edge (at most max); their count.
LONG VideoThumbStrip_Layout(const tTHUMBSTRIP* strip, tTHUMBSLOT* slots, LONG max);

// The text of a transition's box: "AtoB / name" (or "BtoA") of its first
// effect's plug-in; empty without a transition.
void VideoThumbStrip_TransitionText(YQTRACKEVENT* event, char* out, size_t size);

// The slot of a strip under the cursor (a time within the event; negative:
// none): its index among the slots and the time within the event whose
// frame it shows, or -1 when the cursor is in no slot's time.
LONG VideoThumbStrip_CursorSlot(const tTHUMBSLOT* slots, LONG count, NANOTIME cursor, NANOTIME length,
                                NANOTIME* frameTime);

// The body of a video event in the Tracks window (the table's ThumbDrawEvent):
// with "Animate Video Events" on, the slot under the cursor (a project
// time; negative: none) shows the cursor's frame.
void VideoThumbStrip_Draw(HDC dc, const RECT* clip, YQTRACKEVENT* event, const RECT* visible, LONG startX, LONG endX,
                          double timePerPixel, HWND notify, NANOTIME cursorTime);

#endif
