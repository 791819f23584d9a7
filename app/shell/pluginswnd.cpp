// pluginswnd.cpp - the Plug-Ins window: standard pane 5, the kernel's
// explorer control on the plug-in tree (the installed audio plug-ins and
// the saved effect packages in their folders, as the plug-in chooser
// arranges them).  The user browses, makes folders, files plug-ins into
// them by dragging, renames and deletes, and drags plug-ins and packages
// out onto the Tracks window, the Mixer and the effect chain window, which
// receive them as open requests with the chooser's drag records.  The tree
// is written back to the settings when the pane closes with changes.
#include <windows.h>
#include <commctrl.h>
#include "talun/docpane.h"
#include "talun/droptarget.h"
#include "talun/fileopen.h"
#include "talun/mainframe.h"
#include "talun/pluginchooser.h"
#include "talun/plugintree.h"
#include "talun/plugintreeview.h"
#include "talun/pluginswnd.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "talunk/controls.h"
#include "talunk/explorer.h"
#include "paneimpl.h"

namespace {

constexpr UINT kControlId = 212;
constexpr LONG kMode = PLUGINCHOOSER_MODE_BROWSER;  // whose saved view the window has

struct PluginsTail {
    tPLUGINTREEVIEW view;
    IExpStorage* storage;
    BOOL closing;
    HYQLIST drag;  // the open requests of a drag out of the pane
};

tDOCPANE* g_pane = nullptr;

PluginsTail* tailOf(tDOCPANE* pane) { return static_cast<PluginsTail*>(DocPane_GetExtra(pane)); }

// ---- the tree's life ----

void saveTree(PluginsTail* t)
{
    if (t->view.tree && t->view.treeChanged) {
        PlugInTree_Save(t->view.tree);
        t->view.treeChanged = FALSE;
    }
}

void hookSave()
{
    if (g_pane)
        saveTree(tailOf(g_pane));
}

void hookRefresh()
{
    if (!g_pane)
        return;
    PluginsTail* t = tailOf(g_pane);
    if (!t->closing && t->view.control)
        PlugInTreeView_Rebuild(&t->view, t->storage, nullptr);
}

BOOL hookRemovePackage(REFGUID id)
{
    if (!g_pane)
        return FALSE;
    PluginsTail* t = tailOf(g_pane);
    if (!t->view.tree)
        return FALSE;
    PlugInTreeView_RemovePackage(&t->view, id);
    return TRUE;
}

const tPLUGINBROWSERHOOKS kHooks = {hookSave, hookRefresh, hookRemovePackage};

// ---- drags out of the pane ----

void endDrag(PluginsTail* t)
{
    if (t->drag) {
        PlugInChooser_FreeDragList(t->drag);
        t->drag = nullptr;
    }
}

LRESULT onNotify(tDOCPANE* pane, const EXPNOTIFY* n)
{
    PluginsTail* t = tailOf(pane);
    tMAINFRAME* frame = pane->pFrame;
    switch (n->hdr.code) {
    case EXN_BEGINDRAG:
    case EXN_BEGINRDRAG: {
        endDrag(t);
        t->drag = PlugInTreeView_DragRequests(&t->view, reinterpret_cast<HYQLIST>(n->data));
        if (!t->drag)
            return 0;
        if (!DropTarget_CheckFiles(frame, t->drag, DPID_PLUGINS)) {
            endDrag(t);
            return 0;
        }
        const LONG cursor = DocPane_DispatchDragOver(frame, t->drag, n->x, n->y);
        return cursor ? cursor : 32648;
    }
    case EXN_DRAGOVER:
    case EXN_RDRAGOVER: return t->drag ? DocPane_DispatchDragOver(frame, t->drag, n->x, n->y) : 32648;
    case EXN_DROP:
    case EXN_RDROP:
        if (t->drag) {
            HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
            DocPane_DispatchDrop(frame, t->drag, n->x, n->y, n->hdr.code == EXN_RDROP);
            SetCursor(old);
        }
        endDrag(t);
        return 0;  // the explorer frees its own list
    case EXN_DRAGCANCEL:
    case EXN_RDRAGCANCEL:
        endDrag(t);
        DropTarget_Leave(frame);
        return 0;
    case EXN_SETFOCUS: ModalLoop_SetModelessDialog(t->view.control); return 0;
    case EXN_KILLFOCUS: ModalLoop_SetModelessDialog(nullptr); return 0;
    default: return 0;
    }
}

// Notices of the pane's children that are about the pane, not the tree:
// Return, Escape and Space a child has no use for act on the main view
// while the pane is docked, and a floating pane's tooltip shows on top.
bool onPaneNotice(tDOCPANE* pane, const NMHDR* hdr)
{
    const bool docked = (pane->fdwDock & DPF_CHILD) != 0;
    if ((int)hdr->code == YQCN_KEY) {
        const YQCTLKEYNOTIFY* key = reinterpret_cast<const YQCTLKEYNOTIFY*>(hdr);
        if (docked && (key->virtualKey == VK_RETURN || key->virtualKey == VK_ESCAPE || key->virtualKey == VK_SPACE)) {
            HWND view = pane->pFrame ? pane->pFrame->hwndMainView : nullptr;
            if (view)
                SendMessageA(view, WM_KEYDOWN, (WPARAM)key->virtualKey,
                             MAKELPARAM((WORD)key->repeatCount, (WORD)key->keyFlags));
        }
        return true;
    }
    if (hdr->code == TTN_SHOW) {
        if (!docked && hdr->hwndFrom)
            SetWindowPos(hdr->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return true;
    }
    return false;
}

LRESULT onCreate(tDOCPANE* pane)
{
    PluginsTail* t = tailOf(pane);
    // Shift and Control held while the window opens discard the user's
    // arrangement: the tree is built fresh.
    t->view.tree = PlugInTree_Build(TRUE);
    t->view.top = t->view.tree;
    t->view.treeChanged = FALSE;
    t->view.notify = pane->hwnd;
    if (!t->view.tree)
        return -1;
    t->storage = PlugInTreeView_CreateStorage(&t->view);
    if (!t->storage)
        return -1;
    t->storage->AddRef();
    PlugInTreeView_CreateControl(&t->view, t->storage, pane->hwnd, kControlId, kMode, nullptr);
    g_pane = pane;
    PlugInChooser_SetBrowserHooks(&kHooks);
    return 0;
}

void onDestroy(tDOCPANE* pane)
{
    PluginsTail* t = tailOf(pane);
    t->closing = TRUE;
    endDrag(t);
    PlugInTreeView_SaveState(&t->view, kMode);
    if (t->view.control)
        DestroyWindow(t->view.control);
    t->view.control = nullptr;
    if (g_pane == pane) {
        g_pane = nullptr;
        PlugInChooser_SetBrowserHooks(nullptr);
    }
    if (t->storage) {
        PlugInTreeView_DetachStorage(t->storage);
        t->storage->Release();
        t->storage = nullptr;
    }
    const BOOL changed = t->view.treeChanged;
    if (changed)
        PlugInTree_Save(t->view.tree);
    PlugInTree_Free(t->view.tree);
    t->view.tree = t->view.top = nullptr;
    if (changed)
        PlugInCatalog_Rescan();
}

LRESULT handler(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    PluginsTail* t = tailOf(pane);
    switch (message) {
    case WM_CREATE: return onCreate(pane);
    case WM_DESTROY: onDestroy(pane); return 0;
    case WM_SIZE:
        if (t->view.control)
            MoveWindow(t->view.control, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        if (t->view.control)
            SetFocus(t->view.control);
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_COMMAND:
        if (LOWORD(wParam) == PTV_CMD_SHOWAGAIN) {
            PlugInTreeView_ShowAgain(&t->view);
            return 0;
        }
        if (shell::explorerCommand(t->view.control, wParam))
            return 0;
        return DefWindowProcA(pane->hwnd, message, wParam, lParam);
    case WM_NOTIFY: {
        const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr && onPaneNotice(pane, hdr))
            return 0;
        if (hdr && hdr->idFrom == kControlId)
            return onNotify(pane, reinterpret_cast<const EXPNOTIFY*>(lParam));
        return 0;
    }
    default: return DefWindowProcA(pane->hwnd, message, wParam, lParam);
    }
}

LRESULT attach(tDOCPANE* pane, HWND window)
{
    PluginsTail* t = tailOf(pane);
    t->view.notify = window;
    shell::attachExplorer(t->view.control, window);
    return 0;
}

// Plug-ins, folders and packages are taken over a folder of the window
// that may hold the first of them; the explorer then files its own rows
// there (its move request, done on the tree by the tree's rules).  The
// window shows no chain, so nothing else is taken, and the drop itself
// has nothing more to do.
LONG drop(tDOCPANE* pane, HYQLIST requests, int x, int y, int code)
{
    if (code != DPDROP_OVER)
        return code == DPDROP_DROP || code == DPDROP_SHELL ? 1 : 0;
    DWORD kinds = 0;
    if (requests)
        FileOpen_ClassifyList(requests, TRUE, &kinds);
    if (!(kinds & (YQOPENSET_PLUGINS | YQOPENSET_PACKAGES)))
        return 32648;
    return PlugInTreeView_DropFolder(&tailOf(pane)->view, requests, POINT{x, y}) ? 201 : 32648;
}

const tDOCPANECLASS kClass = {handler, attach, nullptr, nullptr, nullptr, drop};

}  // namespace

const tDOCPANECLASS* PluginsWnd_Class(void) { return &kClass; }

LONG PluginsWnd_TailSize(void) { return (LONG)sizeof(PluginsTail); }

HWND PluginsWnd_Control(void) { return g_pane ? tailOf(g_pane)->view.control : nullptr; }

tPLUGINTREENODE* PluginsWnd_Tree(void) { return g_pane ? tailOf(g_pane)->view.tree : nullptr; }

BOOL PluginsWnd_TreeChanged(void) { return g_pane ? tailOf(g_pane)->view.treeChanged : FALSE; }
