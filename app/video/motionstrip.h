// motionstrip.h - the keyframe strip along the bottom of the pan/crop
// window and of the video effect pane: one source's keyframes over its
// owner's length, the cursor at the current time.  A click moves the
// cursor (the editor's current time), a double-click adds a keyframe or
// jumps to one, a drag moves a keyframe (never the first) and the context
// menu deletes one or sets its interpolation.  UI thread; the keyframe
// operations take the document lock themselves.
#ifndef TALUN_VIDEO_MOTIONSTRIP_H
#define TALUN_VIDEO_MOTIONSTRIP_H

#include <windows.h>
#include "talun/videomotion.h"

#define MOTIONSTRIP_CLASSNAME "Talun.Class.VideoMotion.Keyframes"
#define MOTIONSTRIP_MARGIN    16   // the data area's right margin
#define MOTIONSTRIP_DELETE    1218 // "Delete" of the context menu
#define MOTIONSTRIP_LINEAR    1214 // "Linear Interpolation" .. 1217 "Fast"

struct MotionHost;

// What a strip shows and edits, called with the host's context.  Edits
// that make one user action (a drag from press to release) are bracketed
// by beginEdit / endEdit.
struct KeyframeSource {
    LONG (*count)(void* host);            // 0 while nothing is bound
    LONGLONG (*time)(void* host, LONG index);
    LONG (*kind)(void* host, LONG index);  // interpolation 0-3
    LONGLONG (*cursor)(void* host);
    void (*setCursor)(void* host, LONGLONG time);
    void (*select)(void* host, LONG index);  // a double-click on a keyframe
    HRESULT (*add)(void* host, LONGLONG time);
    void (*beginEdit)(void* host);
    void (*move)(void* host, LONG index, LONGLONG time);
    void (*endEdit)(void* host);
    void (*deleteAt)(void* host, LONG index);
    void (*setKind)(void* host, LONG index, LONG kind);
    void (*repaint)(void* host);
};

BOOL MotionStrip_Register(HINSTANCE instance);
void MotionStrip_Unregister(HINSTANCE instance);
// The pan/crop window's strip (the bound record's keyframes).
HWND MotionStrip_Create(HWND parent, MotionHost* host, int id);
// A strip over another source.
HWND KeyframeStrip_CreateWindow(HWND parent, const KeyframeSource* source, void* host, int id);
void MotionStrip_SetTarget(HWND strip, const tKEYFRAMETARGET* target);
// The owner's length (0: nothing bound); repaints.
void MotionStrip_SetLength(HWND strip, LONGLONG length);

#endif
