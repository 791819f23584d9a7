/* talun/framerender.h - the picture of the video ruler track at a frame:
 * events found at a time, the media frame an event shows at a project
 * frame (takes loop over their length, reversed takes run backwards), the
 * media frame placed in the output frame (pixel aspect, bars or crop, zoom,
 * interlaced copy), the background where no event plays; and the three
 * frame callbacks a video output device and the render to a file call.
 *
 * The callbacks take the document lock shared for their whole run; the
 * other operations rely on their caller holding it.  Frame numbers are
 * signed 64-bit, rates frames per second.  Results are HRESULT-style.
 */
#ifndef TALUN_FRAMERENDER_H
#define TALUN_FRAMERENDER_H

#include "talun/records.h"

/* Output flags of a slot (YQVIDEOOUTFORMAT.fdwFlags). */
#define YQVO_PROGRESSIVE 0x01 /* never build interlaced output */

/* Settings. */
#define YQPREF_ANIMATEVIDEO   10082 /* "Animate Video Events", on */
#define YQPREF_VIDEORULERSHOW 10093
#define YQPREF_VIDEOBURNIN    10184
#define YQPREF_ISOLATEFIELD   10185 /* 0 none, 1, 2 */

LONGLONG Video_FramesFromTime(NANOTIME time, double rate);
NANOTIME Video_TimeFromFrames(LONGLONG frames, double rate);

LONGLONG VideoEvent_MediaFrameAt(LONGLONG frame, double rate, YQTRACKEVENT* event);
HRESULT  VideoTrack_FindEventsAt(YQPROJECT* doc, YQTRACK* track, NANOTIME time, NANOTIME tolerance,
                                 YQTRACKEVENT** base, YQTRACKEVENT** overlay, YQTRACKEVENT** carrier);
HRESULT  VideoRender_PlaceMediaFrame(YQPROJECT* doc, YQTRACKEVENT* event, const BITMAPINFOHEADER* dst, void* dstBits,
                                     const tYQDIBINFOEXT* dstExt, const YQVIDEOEXTENSION* outFormat,
                                     const BITMAPINFOHEADER* src, const void* srcBits, const RECT* srcRect,
                                     const YQVIDEOEXTENSION* mediaFormat, int fieldMode, DWORD copyFlags);
HRESULT  VideoRender_GetEventFrame(YQPROJECT* doc, YQTRACKEVENT* event, LONGLONG frame, double rate,
                                   const BITMAPINFOHEADER* dst, void* dstBits, const tYQDIBINFOEXT* dstExt,
                                   const RECT* srcRect, const YQVIDEOEXTENSION* outFormat, int fieldMode,
                                   DWORD copyFlags, BOOL place);
/* The track's picture with a given background (the render to a file). */
HRESULT  VideoRender_RenderProjectFrameAt(YQPROJECT* doc, const YQRGBAFLOAT* background, double rate,
                                          LONGLONG frame, const BITMAPINFOHEADER* dst, void* dstBits,
                                          const tYQDIBINFOEXT* dstExt, const YQVIDEOEXTENSION* outFormat,
                                          DWORD copyFlags);
HRESULT  VideoRender_RenderFrameAt(YQVIDEOOUTPUT* slot, double rate, LONGLONG frame, const BITMAPINFOHEADER* dst,
                                   void* dstBits, const tYQDIBINFOEXT* dstExt, const YQVIDEOEXTENSION* outFormat,
                                   DWORD copyFlags);

/* Effects in the frame path.  The event's chain (or the given one, or
 * with neither the project's output effects) runs over the picture in
 * place, each effect from the picture into the scratch bitmap or back,
 * at time snapped to its owner's frame grid and the progress through the
 * owner.  A null scratch uses one kept per thread.  A failing effect
 * leaves the picture as the effects before it made it and is returned. */
HRESULT  VideoRender_ApplyEventEffects(YQPROJECT* doc, LONG output, YQTRACKEVENT* event, HYQLIST chain,
                                       NANOTIME time, const BITMAPINFOHEADER* dst, void* dstBits,
                                       const tYQDIBINFOEXT* dstExt, DWORD user, const BITMAPINFOHEADER* scratch,
                                       void* scratchBits, const tYQDIBINFOEXT* scratchExt, DWORD copyFlags);
/* The carrier's transition from frame A to frame B into the destination;
 * without a transition, frame B is copied. */
HRESULT  VideoRender_ApplyTransition(YQTRACKEVENT* carrier, NANOTIME time, const BITMAPINFOHEADER* dst,
                                     void* dstBits, const tYQDIBINFOEXT* dstExt, const BITMAPINFOHEADER* a,
                                     void* aBits, const tYQDIBINFOEXT* aExt, const BITMAPINFOHEADER* b, void* bBits,
                                     const tYQDIBINFOEXT* bExt, DWORD copyFlags);
/* The source over the destination in the rectangle (null: the whole
 * frame; in 1/16384 pixels when the copy flags ask for sub-pixels) through
 * the track's compositor at the track's Composite envelope's amount; copied
 * into the rectangle when the track has none.  A null scratch uses one kept
 * per thread. */
HRESULT  VideoRender_ApplyTrackCompositor(YQTRACK* track, NANOTIME time, const BITMAPINFOHEADER* dst, void* dstBits,
                                          const tYQDIBINFOEXT* dstExt, const RECT* rect, const BITMAPINFOHEADER* src,
                                          void* srcBits, const tYQDIBINFOEXT* srcExt,
                                          const BITMAPINFOHEADER* scratch, void* scratchBits,
                                          const tYQDIBINFOEXT* scratchExt, DWORD copyFlags);
/* The effects over a rendered picture of the track at a time: the base
 * event's chain, the carrier's transition to the overlay event (its own
 * chain run first) or, without a carrier, the overlay event's picture
 * through the track's compositor where the overlay is placed, the track's
 * chain, then the project's output effects. */
HRESULT  VideoRender_ApplyFrameEffects(YQPROJECT* doc, YQTRACK* track, YQTRACKEVENT* base, YQTRACKEVENT* overlay,
                                       YQTRACKEVENT* carrier, LONGLONG frame, double rate,
                                       const BITMAPINFOHEADER* dst, void* dstBits, const tYQDIBINFOEXT* dstExt,
                                       const YQVIDEOEXTENSION* outFormat, DWORD copyFlags);

/* One output frame: progressive, or the two fields of an interlaced
 * output rendered at twice the rate and merged (*second keeps the buffer
 * of the second field between calls; YqDibFree frees it). */
HRESULT  VideoRender_RenderOutputFrame(YQPROJECT* doc, const YQRGBAFLOAT* background, const YQVIDEOEXTENSION* out,
                                       BOOL progressiveOnly, LONGLONG frame, const BITMAPINFOHEADER* dst,
                                       void* dstBits, const tYQDIBINFOEXT* dstExt, BITMAPINFOHEADER** second,
                                       DWORD copyFlags);

/* The callbacks of a video output.  The sequence value is the caller's copy
 * of the slot's sequence number (-1 none): the same frame under the same
 * number answers 1 without drawing. */
HRESULT  VideoPreview_RenderFrame(LONGLONG frame, YQVIDEOOUTPUT* slot, const BITMAPINFOHEADER* dst, void* dstBits,
                                  const YQVIDEOEXTENSION* outFormat, const tYQDIBINFOEXT* dstExt, LONG* sequence,
                                  DWORD copyFlags);
HRESULT  VideoPreview_FetchFrame(LONGLONG frame, YQVIDEOOUTPUT* slot, const BITMAPINFOHEADER** header,
                                 const YQVIDEOEXTENSION* outFormat, const void** bits, LONG* sequence,
                                 IUnknown** reader, YQRGBAFLOAT* color);
HRESULT  VideoPreview_ReleaseFrame(const BITMAPINFOHEADER* header, const void* bits, IUnknown* reader);

/* The slot's state as the callbacks keep it. */
LONG     VideoSlot_GetSequence(const YQVIDEOOUTPUT* slot);
LONGLONG VideoSlot_GetLastFrame(const YQVIDEOOUTPUT* slot);

#endif
