// popupfocus.cpp - the activation of the video side's floating pop-up
// panes (popupfocus.h).  UI thread.
#include "popupfocus.h"

BOOL VideoPopup_TakeActivation(HWND pane, HWND body, UINT message, WPARAM wParam)
{
    if (message != WM_ACTIVATE || LOWORD(wParam) == WA_INACTIVE || HIWORD(wParam) || !body || !IsWindow(body))
        return FALSE;
    if (!IsChild(pane, GetFocus()))
        SetFocus(body);
    return TRUE;
}
