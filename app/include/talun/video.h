/* talun/video.h - what the project document uses of video preview and
 * motion editing. */
#ifndef TALUN_VIDEO_H
#define TALUN_VIDEO_H

#include "talun/records.h"

/* Opens the video stream of a video event's media; negative on failure. */
HRESULT VideoEvent_OpenStream(YQTRACKEVENT* event);
/* Closes a video event's open video stream and clears the handle. */
void    VideoEvent_CloseStream(YQTRACKEVENT* event);
/* Frees an event's or a track's pan/crop record and its keyframe lists. */
void    VideoMotion_FreeData(YQPANCROP* block, DWORD flags);
/* The number of video output (0) or input (1) devices. */
LONG    VideoDevices_GetCount(int kind);
/* The project's frame rate, pixel type, extension and preview size. */
double  VideoPreview_GetFrameFormat(struct YQPROJECT* doc, LONG index, LONG* ept, YQVIDEOEXTENSION* vex,
                                    SIZE* size, DWORD flags);
/* Destroys a list of video effect records. */
void    VideoFx_DestroyList(HYQLIST list);

/* Lists the engine's video output and input devices; frees the lists. */
HRESULT VideoDevices_Enumerate(void);
void    VideoDevices_Free(void);
/* Attaches the video preview window to the project. */
void    VideoPreview_AttachProject(struct YQPROJECT* project);
/* Redraws an area of the video preview. */
void    VideoPreview_Invalidate(int area, DWORD flags);


/* A track's or event's pan/crop block (tag 66) with its keyframes, written
 * to and read from a stream; YQ_E_READ (0x8004E008) on a short read. */
HRESULT VideoMotion_Write(YQPANCROP* block, IStream* stream, BOOL fDeep);
HRESULT VideoMotion_Read(IStream* stream, BOOL fDeep, YQPANCROP* block, void* owner);
/* Whether the pan/crop block holds keyframes. */
BOOL    VideoMotion_HasKeyframes(const YQPANCROP* block);
/* One video effect record of a list (an item of the list) written to a
 * stream, and one read from a stream and appended to the list, which is
 * created when null: the new effect is the list's last item. */
HRESULT VideoFx_Persist(void* effect, IStream* stream, BOOL fDeep);
HRESULT VideoFx_Create(IStream* stream, BOOL fDeep, HYQLIST* list);
/* Rebuilds the keyframe lane of a loaded video effect in the owner's
 * envelope set: lane kind 1 an event's effect, 2 a track's first list, 3 its
 * second list; the lane length is the event's length or the largest time. */
HRESULT VideoFx_RestoreKeyframeLane(tENVELOPESET* set, void* effect, void* owner, int laneKind,
                                    NANOTIME laneLength);

/* The keyframes of a video effect, which its effect-parameter envelope
 * mirrors point for point.  Insert (or with findOnly only find) the keyframe
 * at a time: its index or a failure; addPoint also puts a point into the
 * effect's envelope of the set.  Delete the keyframe at a time (never the
 * first); removeLane removes the envelope when there is none.  Changed: one
 * keyframe (index -1: all) copied into the envelope's points.  notify posts
 * the effect window's keyframe notice; redraw repaints the lane. */
LONG    VideoFx_InsertKeyframe(NANOTIME time, void* effect, tENVELOPESET* set, BOOL addPoint, BOOL notify,
                               BOOL redraw, BOOL findOnly);
void    VideoFx_DeleteKeyframe(NANOTIME time, void* effect, tENVELOPESET* set, BOOL removeLane, BOOL notify,
                               BOOL redraw);
void    VideoFx_KeyframeChanged(LONG index, void* effect, tENVELOPESET* set, BOOL notify, BOOL redraw);
/* The number of an effect's keyframes, and the time of one of them. */
LONG    VideoFx_GetKeyframeCount(void* effect);
void    VideoFx_SetKeyframeTime(void* effect, LONG index, NANOTIME time);

#endif
