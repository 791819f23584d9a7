// standardpanes.cpp - the standard panes of the View menu (Explorer,
// Trimmer, Mixer, Edit Details, Plug-Ins, Video Preview): each opens with
// its kind's dock flags, pane id, title and placement, takes the saved
// state of its id, and closes again from the menu.  The Explorer holds the
// kernel's explorer control (explorerwnd.cpp), and so does the Plug-Ins
// window on the plug-in tree (pluginswnd.cpp).  A kind whose window
// the program does not hold yet opens as an empty pane of that kind that
// shows its title: it docks, floats, stacks and keeps its layout as the
// finished window will.
#include <windows.h>
#include <string.h>
#include "talunk.h"
#include "talun/docpane.h"
#include "talun/editdetails.h"
#include "talun/explorerwnd.h"
#include "talun/mainframe.h"
#include "talun/mixerwindow.h"
#include "talun/pluginswnd.h"
#include "talun/trimmer.h"
#include "talun/videopreview.h"
#include "paneimpl.h"

namespace {

struct Kind {
    LONG id;
    DWORD dock;
    UINT title;
    RECT normal;  // empty: the default placement
};

// By pane id, from 1 (the Tracks window, id 0, is the frame's main view).
const Kind kKinds[] = {
    {DPID_EXPLORER, DPF_DOCKABLE, 20284, {140, 120, 740, 520}},
    {DPID_TRIMMER, DPF_DOCKABLE | DPF_HREDRAW | DPF_VREDRAW, 22016, {0, 0, 0, 0}},
    {DPID_MIXER, DPF_DOCKABLE | DPF_HREDRAW | DPF_VREDRAW | DPF_KEYSTOTRACKS, 20327, {0, 0, 0, 0}},
    {DPID_EDITDETAILS, DPF_DOCKABLE | DPF_HREDRAW | DPF_VREDRAW, 21141, {0, 0, 0, 0}},
    {DPID_PLUGINS, DPF_DOCKABLE, 20364, {40, 20, 440, 320}},
    {DPID_VIDEOPREVIEW, DPF_DOCKABLE | DPF_HREDRAW | DPF_VREDRAW, 20664, {0, 0, 0, 0}},
};

const Kind* kindOf(LONG id)
{
    for (const Kind& k : kKinds)
        if (k.id == id)
            return &k;
    return nullptr;
}

// The empty pane: its title in the middle of the window's background.
void paintEmpty(tDOCPANE* pane, HDC dc)
{
    RECT r;
    GetClientRect(pane->hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    char title[64] = "";
    GetWindowTextA(pane->hwnd, title, sizeof(title));
    const int saved = SaveDC(dc);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextA(dc, title, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    RestoreDC(dc, saved);
}

LRESULT emptyHandler(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(pane->hwnd, &ps);
        paintEmpty(pane, dc);
        EndPaint(pane->hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        paintEmpty(pane, (HDC)wParam);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        InvalidateRect(pane->hwnd, nullptr, FALSE);
        return 0;
    default:
        return DefWindowProcA(pane->hwnd, message, wParam, lParam);
    }
}

const tDOCPANECLASS kEmptyPane = {emptyHandler, nullptr, nullptr, nullptr, nullptr, nullptr};

tDOCPANE* standardPane(tMAINFRAME* frame, LONG id)
{
    return frame && id > 0 && id < DPID_STANDARDCOUNT ? static_cast<tDOCPANE*>(frame->apStandardPanes[id]) : nullptr;
}

void bringForward(tDOCPANE* pane)
{
    if (widgets::isDocked(pane) && !widgets::isBar(pane) && widgets::docker(pane->pFrame))
        Docker_ActivatePane(widgets::docker(pane->pFrame), pane->idPane);
    else if (pane->hwnd)
        BringWindowToTop(pane->hwnd);
}

}  // namespace

const tDOCPANECLASS* shell::emptyPaneClass(void) { return &kEmptyPane; }

UINT DocPane_CommandForId(LONG id)
{
    return id >= 0 && id < DPID_STANDARDCOUNT ? (UINT)(TALUN_CMD_VIEWTRACKS + id) : 0;
}

tDOCPANE* DocPane_OpenStandard(tMAINFRAME* frame, UINT command)
{
    const LONG id = (LONG)command - TALUN_CMD_VIEWTRACKS;
    const Kind* kind = kindOf(id);
    if (!frame || !frame->hwnd || !kind)
        return nullptr;
    if (tDOCPANE* open = standardPane(frame, id)) {
        bringForward(open);
        frame->pActivePane = open;
        return open;
    }
    char title[64] = "";
    YqLoadString(App_GetLanguage(), kind->title, title, sizeof(title));
    WINDOWPLACEMENT placement;
    memset(&placement, 0, sizeof(placement));
    if (!IsRectEmpty(&kind->normal)) {
        widgets::defaultPlacement(&placement);
        placement.rcNormalPosition = kind->normal;
    }
    // The Explorer, the Mixer, Edit Details, the Trimmer, the Plug-Ins window
    // and the Video Preview have their windows; the kinds not held yet open
    // empty.
    const bool explorer = id == DPID_EXPLORER;
    const tDOCPANECLASS* cls = explorer                  ? ExplorerWnd_Class()
                               : id == DPID_MIXER        ? MixerWindow_PaneClass()
                               : id == DPID_EDITDETAILS  ? EditDetails_PaneClass()
                               : id == DPID_TRIMMER      ? Trimmer_PaneClass()
                               : id == DPID_PLUGINS      ? PluginsWnd_Class()
                               : id == DPID_VIDEOPREVIEW ? VideoPreview_PaneClass()
                                                         : &kEmptyPane;
    const LONG tail = explorer                ? ExplorerWnd_TailSize()
                      : id == DPID_TRIMMER    ? Trimmer_TailSize()
                      : id == DPID_PLUGINS    ? PluginsWnd_TailSize()
                                              : 0;
    tDOCPANE* pane = DocPane_Create(kind->dock, 0, cls, title, &placement, id, 0, tail, 0);
    if (!pane)
        return nullptr;
    frame->apStandardPanes[id] = pane;
    frame->pActivePane = pane;
    return pane;
}

BOOL DocPane_IsStandardOpen(tMAINFRAME* frame, UINT command)
{
    const LONG id = (LONG)command - TALUN_CMD_VIEWTRACKS;
    const tDOCPANE* pane = kindOf(id) ? standardPane(frame, id) : nullptr;
    return pane && pane->hwnd ? TRUE : FALSE;
}

LONG DocPane_ToggleStandard(tMAINFRAME* frame, UINT command, BOOL fromControl)
{
    const LONG id = (LONG)command - TALUN_CMD_VIEWTRACKS;
    if (!kindOf(id) || !frame)
        return 0;
    tDOCPANE* open = standardPane(frame, id);
    if (open && !fromControl) {
        if (open->hwnd)
            DestroyWindow(open->hwnd);
        return 1;
    }
    return DocPane_OpenStandard(frame, command) ? 1 : 0;
}
