// motionstrip.h - the keyframe strip along the bottom of the pan/crop
// window: the record's keyframes over its owner's length, the cursor at
// the current time.  A click moves the cursor (the editor's current time),
// a double-click adds a keyframe or jumps to one, a drag moves a keyframe
// (never the first) and the context menu deletes one.  UI thread; the
// keyframe operations take the document lock themselves.
#ifndef TALUN_VIDEO_MOTIONSTRIP_H
#define TALUN_VIDEO_MOTIONSTRIP_H

#include <windows.h>
#include "talun/videomotion.h"

#define MOTIONSTRIP_CLASSNAME "Talun.Class.VideoMotion.Keyframes"
#define MOTIONSTRIP_MARGIN    16   // the data area's right margin
#define MOTIONSTRIP_DELETE    1218 // "Delete" of the context menu

struct MotionHost;

BOOL MotionStrip_Register(HINSTANCE instance);
void MotionStrip_Unregister(HINSTANCE instance);
HWND MotionStrip_Create(HWND parent, MotionHost* host, int id);
void MotionStrip_SetTarget(HWND strip, const tKEYFRAMETARGET* target);
// The owner's length (0: nothing bound); repaints.
void MotionStrip_SetLength(HWND strip, LONGLONG length);

#endif
