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

#endif
