/* talun/shellextras.h - the small pieces of the shell that show the program
 * to the user or hand work to the outside: the splash window at start-up,
 * the About box, the tip of the day, and the main
 * frame's context help mode (What's This?). */
#ifndef TALUN_SHELLEXTRAS_H
#define TALUN_SHELLEXTRAS_H

#include "talun/shellheader.h"

#include <windows.h>
#include "talun/mainframe.h"
#include "talun/viewservices.h"
#include "talun/palette.h"
#include "talun/skin.h"

/* Bitmaps of the language resources. */
#define RESBMP_SPLASH_HIGHCOLOR 236
#define RESBMP_SPLASH_256       235
#define RESBMP_ABOUT_HIGHCOLOR  816
#define RESBMP_ABOUT_256        817

/* The bitmaps are locked with Res_LockBitmap (talun/skin.h). */

/* The splash window, "Talun.Splash": shown at start-up when the command
 * line or the preferences ask for it and its minimum time is not 0, on the
 * frame's placement (or none); it goes on its timer, on a click, or when
 * Splash_Close takes it down before a message. */
#define SPLASH_CLASS    "Talun.Splash"
#define SPLASH_TIMER_ID 100
void    Splash_Show(const WINDOWPLACEMENT* placement);
/* Registers the splash's close (Splash_Close of talun/viewservices.h). */
void    Splash_RegisterOwnServices(void);

/* The program's About box, owned by the window. */
#define TALUN_VERSION_TEXT "Version 1.0b (Build 208)"
void    AboutBox_Show(HWND owner);

/* The tip of the day over the program's tip texts 10025 to 10045, from
 * the current tip (setting 10239); with force 0 only when the show flag
 * (setting 10240) is on.  The next tip and the flag are stored back. */
#define YQPREF_CURRENTTIP   10239 /* the tip of the day shown next */
#define YQPREF_TIPATSTARTUP 10240 /* a tip of the day at start-up */
#define TIP_FIRST 10025
#define TIP_LAST  10045
void    TipOfDay_Show(HWND owner, BOOL force);

/* Context help mode of the main frame (command 40901): the mouse is the
 * frame's and the cursor the help cursor until a click names a window (it
 * gets WM_HELP), Escape, or a click elsewhere ends it. */
#define CONTEXTHELP_CURSOR 32651
void    ContextHelp_Enter(tMAINFRAME* frame);
void    ContextHelp_Leave(tMAINFRAME* frame);
/* Seen by the frame first while the mode is on: 1 when it consumed the
 * message. */
LRESULT ContextHelp_HandleMessage(tMAINFRAME* frame, UINT message, WPARAM wParam, LPARAM lParam);

#endif
