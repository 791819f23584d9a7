// popupfocus.h - the activation of the video side's floating pop-up panes
// (the pan/crop window and the effect-chain pane).  UI thread.
#ifndef TALUN_VIDEO_POPUPFOCUS_H
#define TALUN_VIDEO_POPUPFOCUS_H

#include <windows.h>

// For a WM_ACTIVATE of a floating pane filled by body: takes the focus to
// the body (when it is not inside the pane already) and answers TRUE, the
// message handled.  The default answer would focus the pane window, which
// hands a filled pane's focus on to the frame: the frame would come to the
// front and the popup loop, seeing the focus outside, would end the popup
// at once.  FALSE for other messages, a deactivation or a minimised pane.
BOOL VideoPopup_TakeActivation(HWND pane, HWND body, UINT message, WPARAM wParam);

#endif
