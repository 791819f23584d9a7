// motioninternal.h - what the pan/crop window and its selection area share.
//
// Threads: UI thread only.  Every change of the bound record (a drag step,
// a keyframe command, the current time) runs under the document's
// exclusive lock; painting reads the record under the shared lock.
#ifndef TALUN_VIDEO_MOTIONINTERNAL_H
#define TALUN_VIDEO_MOTIONINTERNAL_H

#include <windows.h>
#include "talun/motionedit.h"

#define MOTIONSEL_CLASSNAME "Talun.Class.VideoMotion.Selection"
#define MOTIONSEL_TEXT      "Video Selection Window"
// Re-creates the selection area's tooltip (after a change of parent).
#define MOTIONSEL_RETIP     1793

struct MotionHost;

// The bound record (null while none is), the rendered frame of its owner
// event (null: none), and the keyframe edits the area asks of its host.
tVIDEOMOTION* MotionHost_Record(MotionHost* host);
const BITMAPINFOHEADER* MotionHost_FrameImage(MotionHost* host);
LONG MotionHost_FindCurrentKeyframe(MotionHost* host);
// Draws the rendered frame scaled into dest with the window's DrawDib,
// which has the program's palette (GDI stretches a frame DrawDib
// refuses); the stretch mode is the dc's.  FALSE without a frame.
BOOL MotionHost_DrawFrameImage(MotionHost* host, HDC dc, const RECT& dest);
// The window's DrawDib handle, opened at its creation with the program's
// palette; null without a host.
HANDLE MotionHost_DrawDib(MotionHost* host);
// Inserts a keyframe at the record's current time unless one is there;
// its index, -1 without a keyframe list.  The caller holds the lock.
LONG MotionHost_AddKeyframe(MotionHost* host);
// Repaints the window, the selection area and the strip.
void MotionHost_Repaint(MotionHost* host);
// The bound target (source 401) and the record's current time as the strip
// moves its cursor: stored under the lock, the frame rendered again.
const tKEYFRAMETARGET* MotionHost_Target(MotionHost* host);
void MotionHost_SetCurrentTime(MotionHost* host, LONGLONG time);

// The selection area's class and window.
BOOL MotionSelection_Register(HINSTANCE instance);
void MotionSelection_Unregister(HINSTANCE instance);
HWND MotionSelection_Create(HWND parent, MotionHost* host, int id);

// The document of a record's owner, or null.
YQPROJECT* VideoMotion_ProjectOf(const tVIDEOMOTION* m);

#endif
