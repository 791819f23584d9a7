// editdetailspane.cpp - the Edit Details pane of the frame: the pane's
// window holds the Edit Details window, filling it, over the current
// project, with the saved views in the program's settings; the frame's
// change bits go to it.  UI thread (talun/editdetails.h).
#include "talun/editdetails.h"
#include "editdetailswindow.h"
#include "talun/docpane.h"
#include "talun/product.h"
#include "talun/viewservices.h"
#include "talunk.h"

namespace {

tDOCPANE* g_pane = nullptr;
HWND g_window = nullptr;
HYQMETRIC g_settings = nullptr;
int g_lastKind = EDKIND_NONE;   // the kind shown when the pane last closed

LRESULT paneHandler(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if (!g_settings)
            YqMetric_Open(&g_settings, TALUN_PRODUCT_NAME, TALUN_VERSION, nullptr);
        g_window = EditDetails_CreateWindow(pane->hwnd, App_GetCurrentProject(), g_settings);
        if (!g_window)
            return -1;
        EditDetails_ShowKind(g_window, g_lastKind);
        return 0;
    case WM_SIZE:
        if (g_window)
            MoveWindow(g_window, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        if (g_window)
            SetFocus(g_window);
        return 0;
    case WM_GETMINMAXINFO:
        // Docked, the pane keeps room for its lists and a few rows.
        if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam); info && (pane->fdwDock & DPF_CHILD)) {
            const LONG w = pane->rcNonClient.right - pane->rcNonClient.left + 60;
            const LONG h = pane->rcNonClient.bottom - pane->rcNonClient.top + 30;
            if (info->ptMinTrackSize.x < w)
                info->ptMinTrackSize.x = w;
            if (info->ptMinTrackSize.y < h)
                info->ptMinTrackSize.y = h;
        }
        return 0;
    case WM_DESTROY:
        // The next pane starts with the kind shown now.  (A window the list
        // has left when it moved keeps nothing of it.)
        if (g_window && GetParent(g_window) == pane->hwnd) {
            g_lastKind = EditDetails_GetKind(g_window);
            g_window = nullptr;
        }
        return 0;
    default: return DefWindowProcA(pane->hwnd, message, wParam, lParam);
    }
}

// The framework re-creates the pane's window when the pane docks, floats
// or moves to another docker: the list moves into the new window before
// the old one (and everything still in it) goes.
LRESULT paneAttach(tDOCPANE* pane, HWND window)
{
    if (pane != g_pane || !g_window || !IsWindow(g_window) || !window || GetParent(g_window) == window)
        return 0;
    SetParent(g_window, window);
    RECT r{};
    GetClientRect(window, &r);
    MoveWindow(g_window, 0, 0, r.right, r.bottom, TRUE);
    return 0;
}

LONG paneCreate(tDOCPANE* pane, WINDOWPLACEMENT*, LPARAM)
{
    if (g_pane)
        return -1;   // one Edit Details pane
    g_pane = pane;
    return 0;
}

void paneDestroy(tDOCPANE* pane)
{
    if (pane != g_pane)
        return;
    g_pane = nullptr;
    g_window = nullptr;
    YqMetric_Close(g_settings);
    g_settings = nullptr;
}

// Files dropped on the list go to the program's file-open path.
LONG paneDrop(tDOCPANE* pane, HYQLIST requests, int x, int y, int code)
{
    RECT r{};
    const POINT at{x, y};
    const bool inside = pane && pane->hwnd && GetWindowRect(pane->hwnd, &r) && PtInRect(&r, at);
    switch (code) {
    case DPDROP_OVER: return inside ? 201 : 32648;
    case DPDROP_QUERY: return inside ? 1 : 0;
    case DPDROP_DROP:
    case DPDROP_SHELL:
        if (inside && requests && requests->count > 0)
            Frame_SubmitFileList(requests, FALSE);
        return 1;
    default: return 0;
    }
}

const tDOCPANECLASS kPane = {paneHandler, paneAttach, paneCreate, paneDestroy, nullptr, paneDrop};

}  // namespace

const tDOCPANECLASS* EditDetails_PaneClass(void) { return &kPane; }

void EditDetails_OnFrameNotify(DWORD bits)
{
    if (g_window)
        EditDetails_OnProjectChange(g_window, bits);
}

void EditDetails_OnSelectionChanged(void)
{
    if (g_window && EditDetails_GetKind(g_window) == EDKIND_SELECTED)
        EditDetails_OnProjectChange(g_window, EDITDETAILS_SELECTION);
}

HWND EditDetails_GetWindow(void) { return g_window; }

void EditDetails_OnSkinReloaded(void)
{
    if (g_window)
        EditDetails_ApplyToolbarImages(g_window);
}
