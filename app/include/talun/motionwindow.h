/* talun/motionwindow.h - the pan/crop window: it edits the pan/crop record
 * of one video event or video track at a time, with a header row (the
 * owner's track, the frame thumbnail and a preset box), the mode and edit
 * buttons, the selection area and the keyframe strip along the bottom.
 *
 * The body is a window of its own class, so that it can live in the
 * frame's pop-up pane (VideoMotion_OpenWindow) or, for a test, on its own.
 * UI thread only; binding, keyframe commands and current-time changes take
 * the document's exclusive lock.
 */
#ifndef TALUN_MOTIONWINDOW_H
#define TALUN_MOTIONWINDOW_H

#include <windows.h>
#include "talun/videomotion.h"

#define MOTIONWND_CLASSNAME "Talun.Class.VideoMotion"

/* Messages of the window. */
#define MOTIONWND_BIND      1793 /* lParam: the record; 1 bound, 0 refused */
#define MOTIONWND_UNBIND    1794
#define MOTIONWND_OWNERGONE 1795 /* lParam: an event or track being destroyed */
#define MOTIONWND_REFRESH   1796 /* the document's video changed: repaint */

/* Commands. */
#define MOTIONCMD_EDITMODE   1220
#define MOTIONCMD_PANMODE    1221
#define MOTIONCMD_ZOOMMODE   1222
#define MOTIONCMD_LOCKASPECT 1223
#define MOTIONCMD_MIRROR     1224
#define MOTIONCMD_SNAP       1225
#define MOTIONCMD_XAXIS      1226
#define MOTIONCMD_YAXIS      1227
#define MOTIONCMD_FREE       1228
#define MOTIONCMD_PREVKEY    1250
#define MOTIONCMD_NEXTKEY    1251
#define MOTIONCMD_ADDKEY     1252
#define MOTIONCMD_DELETEKEY  1253
#define MOTIONCMD_PIN        1254
#define MOTIONCMD_SAVEPRESET 1255
#define MOTIONCMD_DELPRESET  1256

/* Child ids. */
#define MOTIONID_AREA        1000
#define MOTIONID_EDITBAR     1002
#define MOTIONID_MODEBAR     1003
#define MOTIONID_PRESETBOX   1004
#define MOTIONID_PRESETBAR   1005
#define MOTIONID_PRESETLABEL 1006
#define MOTIONID_STRIP       1007

/* The pop-up pane's id in the frame. */
#define MOTION_PANE_ID       401

/* Registers and unregisters the body's classes (the selection area and the
 * strip with it). */
BOOL    MotionWindow_Register(HINSTANCE instance);
void    MotionWindow_Unregister(HINSTANCE instance);
/* A body window (child or top-level by style). */
HWND    MotionWindow_Create(HWND parent, DWORD style, const RECT* rect);
/* Binds the target's record (made first when it has none): the target's
 * source becomes 401.  FALSE for a target that is neither an event nor a
 * track. */
BOOL    MotionWindow_SetTarget(HWND window, const tKEYFRAMETARGET* target);
/* The record's current time, as the strip sets it: stored under the lock,
 * the frame image rendered again and the selection area repainted. */
void    MotionWindow_SetCurrentTime(HWND window, LONGLONG time);
/* Opens the frame's pan/crop pop-up for a target (or re-targets the open
 * one): 1 when shown or re-targeted, 0 when it could not be. */
int     VideoMotion_OpenWindow(const tKEYFRAMETARGET* target);
/* The open pan/crop body window, or null. */
HWND    VideoMotion_GetWindow(void);

#endif
