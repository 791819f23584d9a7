// previewinternal.h - what the Video Preview pane and the video side's
// table of services share: the engine's output devices by index, and the
// pane's entry points behind the preview services.
#ifndef TALUN_VIDEO_PREVIEWINTERNAL_H
#define TALUN_VIDEO_PREVIEWINTERNAL_H

#include "talun/records.h"

struct IVideoOutputDevice;

// The output device of that index (the list keeps the reference), or null.
IVideoOutputDevice* VideoDevices_GetOutput(LONG index);

// The preview's frame format of the project's output: the project's video
// format with the frame size under the preview divisors; the frame rate.
double VideoPreviewPane_GetFrameFormat(YQPROJECT* doc, LONG index, LONG* ept, YQVIDEOEXTENSION* vex, SIZE* size,
                                       DWORD flags);
// The project the preview shows (also remembered while no pane exists).
void   VideoPreviewPane_AttachProject(YQPROJECT* project);
// The preview takes the format of an event (the ruler's first), or resets
// the project's format without one.
void   VideoPreviewPane_AdoptEventFormat(YQPROJECT* project, YQTRACKEVENT* event);
// Area 0 all, 1 the overlay box, 2 the information line; flags bit 0 now.
void   VideoPreviewPane_Invalidate(int area, DWORD flags);
BOOL   VideoPreviewPane_HasOutput(void);
// Sets the player's rate when it differs; the rate read before.
double VideoPreviewPane_SetFrameRate(double rate);

#endif
