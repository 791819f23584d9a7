// panwndreach.h - what the tests ask of the surround pan window (defined in
// app/widgets; nothing in the program calls them)
#pragma once
#include "talun/panwnd.h"

/* The pinned window, or null. */
HWND    PanWnd_GetPinned(void);

/* For a pinned window whose target is of that kind: closes it when the
 * target is gone (a track no longer in the current project) or there is no
 * reopen operation, else asks the opener to refresh it. */
void    PanWnd_RefreshTarget(LONG kind);
