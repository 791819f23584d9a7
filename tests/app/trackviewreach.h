// trackviewreach.h - what the tests ask of the track view control (defined
// in app/trackview; nothing in the program calls them)
#pragma once
#include "talun/trackview.h"

BOOL     LabelRuler_GetDbMode(void);
DWORD    TrackView_EmbeddedHitTest(tTVEMBEDOWNER* owner, int x, int y);
LRESULT  TrackView_EmbeddedMessage(tTVEMBEDOWNER* owner, UINT message, WPARAM wParam, LPARAM lParam);
LONG     TrackView_GetFocusPane(tTRACKVIEW* view);
HWND     TrackView_GetHotWindow(void);
