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
} tTHUMBHOLDER;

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

// The body of a video event in the Tracks window (the table's ThumbDrawEvent).
void VideoThumbStrip_Draw(HDC dc, const RECT* clip, YQTRACKEVENT* event, const RECT* visible, LONG startX, LONG endX,
                          double timePerPixel, HWND notify);

#endif
