/* talun/previewplayer.h - the player a video output device drives to draw
 * the project's video into a window (IYqAXVideoPreview of
 * talunk/video.h): its drawing thread fetches frames through the fetch
 * callback of talun/framerender.h and gives them back through the release
 * callback, on that thread.
 */
#ifndef TALUN_PREVIEWPLAYER_H
#define TALUN_PREVIEWPLAYER_H

#include "talun/records.h"
#include "talunk/video.h"

/* The callbacks of YQVIDEOPLAYEROPEN, as VideoPreview_FetchFrame and
 * VideoPreview_ReleaseFrame take them; the record's outputSlot is the
 * video output slot handed to the fetch callback. */
typedef HRESULT (*VIDEOFETCHPROC)(LONGLONG frame, YQVIDEOOUTPUT* slot, const BITMAPINFOHEADER** header,
                                  const YQVIDEOEXTENSION* format, const void** bits, LONG* sequence,
                                  IUnknown** reader, YQRGBAFLOAT* color);
typedef HRESULT (*VIDEORELEASEPROC)(const BITMAPINFOHEADER* header, const void* bits, IUnknown* reader);

/* A new player with one reference. */
HRESULT VideoPreviewPlayer_Create(IYqAXVideoPreview** out);
/* The frames the player asked the fetch callback for (for the tests). */
LONG    VideoPreviewPlayer_DrawCount(IYqAXVideoPreview* player);

#ifdef __cplusplus
extern "C"
#endif
HRESULT WINAPI YqDarvix_GetVideoPreviewClass2(IYqAXVideoPreview** out);

#endif
