// previewinternal.h - what the Video Preview pane and the video side's
// table of services share: the engine's output devices by index, and the
// pane's entry points behind the preview services.
#ifndef TALUN_VIDEO_PREVIEWINTERNAL_H
#define TALUN_VIDEO_PREVIEWINTERNAL_H

#include "talun/records.h"

struct IVideoOutputDevice;
struct IVideoInputDevice;
struct IYqAXVideoPreview;

// The output or input device of that index (the list keeps the
// reference), or null.
IVideoOutputDevice* VideoDevices_GetOutput(LONG index);
IVideoInputDevice*  VideoDevices_GetInput(LONG index);
// The name of output (kind 0) or input (kind 1) device index in the ANSI
// code page, at most min(size, 256) - 1 characters and always terminated;
// E_FAIL without that device.
HRESULT VideoDevices_GetName(LONG index, int kind, char* buffer, DWORD size);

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
// Sets the selected output's format from a profile (the table's entry
// min(index, 15) when profile is null; index -1 without one keeps the
// size) and pixel type (28 32-bit, 32 float, 0 unchanged), then reconnects.
// Nothing while the timeline plays.
void   VideoPreviewPane_SetProfile(YQPROJECT* project, LONG index, const struct tPREVIEWPROFILE* profile, LONG ept);
// Sets the player's rate when it differs; the rate read before.
double VideoPreviewPane_SetFrameRate(double rate);
// Shows a position (-1: the current one): while the timeline plays the
// player seeks there and plays, else it cues there.  Nothing without a
// player.
void   VideoPreviewPane_ShowPosition(NANOTIME position);
// The transport strip's toolbar takes the shared toolbar image lists again.
void   VideoPreviewPane_SendSettings(void);
// Hands the entries of the program's palette (Frame_GetPalette) to the
// connected player; nothing without one.
void   VideoPreviewPane_SetPalette(void);

// What makes the pane's players: the program's own player
// (YqDarvix_GetVideoPreviewClass2) unless a test puts a maker of its own
// (null puts the program's back); the maker before.  UI thread.
typedef HRESULT (WINAPI* PREVIEWPLAYERMAKER)(IYqAXVideoPreview** out);
PREVIEWPLAYERMAKER VideoPreviewPane_SetPlayerMaker(PREVIEWPLAYERMAKER maker);

#endif
