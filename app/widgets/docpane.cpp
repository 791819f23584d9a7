// docpane.cpp - the pane records: allocation with the saved state of the
// standard panes, creation of their windows (child, docked, floating or
// dialog), binding to a window, destruction, the placement settings, and
// the reopening of the panes that were open at the last shut-down.
#include <windows.h>
#include <string.h>
#include <algorithm>
#include <vector>
#include "talunk.h"
#include "talun/docpane.h"
#include "talun/framerecord.h"
#include "talun/viewservices.h"
#include "talun/prefs.h"
#include "docpaneimpl.h"

namespace {

// Indexed by the standard pane's id. DocPane_Alloc starts a pane from its entry, DocPane_Destroy
// writes the last state back, and DocPane_SaveSavedPanes stores the table in the settings, so a
// pane closed and reopened in one run returns to its place.
tDOCPANESAVED g_saved[DPID_STANDARDCOUNT];

// One row serves both the creation of a window and the size of its frame in DocPane_AdjustRect, so
// the two agree as long as both read this table.
struct StyleRow {
    DWORD style, exStyle;
};
// Styles and extended styles by the three low dock-flag bits.
const StyleRow kStyles[8] = {
    {0x82CF0000, 0x40300}, {0x82CC0000, 0x180}, {0x46800000, 0x200}, {0x46800000, 0x108},
    {0x82CC0000, 0x40300}, {0x82CC0000, 0x180}, {0x86800000, 0x200}, {0x46800000, 0x100},
};

// Guards each use of an id as an index into g_saved; panes with other ids have no saved entry.
bool isStandard(LONG id) { return id >= 0 && id < DPID_STANDARDCOUNT; }

// The high bit of GetKeyState is the key being down; the low bit is only the toggle state and is
// masked off.
bool ctrlHeld() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// Merges saved dock bits into requested ones: the state bits, and the bar
// bit for a pane that may become a bar.
DWORD mergeDock(DWORD requested, DWORD saved)
{
    // Bits outside the mask come from the request alone, so a stored value cannot change what the
    // caller decided, such as DPF_DOCKABLE or the scroll bars. Without DPF_MAYBEBAR the saved bar
    // bit is ignored as well.
    const DWORD mask = (requested & DPF_MAYBEBAR) ? (DPF_DOCKED | DPF_BAR) : DPF_DOCKED;
    return (requested & ~mask) | (saved & mask);
}

// The handle lives inside the block it names, so it is copied out before the block is unlocked and
// freed. The pane pointer is dead afterwards.
void freeRecord(tDOCPANE* pane)
{
    HGLOBAL block = pane->hBlock;
    GlobalUnlock(block);
    GlobalFree(block);
}

// A saved entry that a run of this program can have written: a known
// command, a placement of the right length with a rectangle on a plausible
// screen, and sizes in range.
bool entryIsSound(const tDOCPANESAVED& e, LONG id)
{
    if (e.idCommand != 0 && e.idCommand != (DWORD)(TALUN_CMD_VIEWTRACKS + id))
        return false;
    // An entry without a placement passes only if it is not marked open; its other fields are then
    // not looked at.
    if (e.placement.length == 0)
        return e.idCommand == 0;
    if (e.placement.length != sizeof(WINDOWPLACEMENT))
        return false;
    const RECT& r = e.placement.rcNormalPosition;
    const LONG limit = 0x7FFF;
    if (r.left < -limit || r.top < -limit || r.right > limit || r.bottom > limit || r.right < r.left ||
        r.bottom < r.top)
        return false;
    if (e.cxFloat < 0 || e.cyFloat < 0 || e.cxFloat > limit || e.cyFloat > limit)
        return false;
    if (e.placement.showCmd > SW_MAX)
        return false;
    // A dock word with a bit outside this set makes the entry unsound, and DocPane_ReadSavedPanes
    // then drops the whole table.
    const DWORD known = 0xFFF | DPF_KEEPRECORD | DPF_MAXIMISED | DPF_KEYSTOTRACKS;
    return (e.fdwDock & ~known) == 0;
}

// The layout of a first start: the Explorer and the Trimmer share the
// docker's first slot, the Mixer has a slot of its own 200 pixels wide at
// the right.
void defaultEntries(LONG width, LONG height)
{
    // Panes without a row below keep idCommand 0, so DocPane_RestoreSavedPanes does not open them,
    // and placement length 0, so DocPane_Alloc uses the caller's or the default placement.
    memset(g_saved, 0, sizeof(g_saved));
    struct Row {
        LONG id;
        DWORD position;
        LONG cx, cy, left;
    };
    const Row rows[] = {
        {DPID_EXPLORER, 0x1D, 500, 300, 0},
        {DPID_TRIMMER, 0x100D, 500, 300, 0},
        {DPID_MIXER, DPP_MAKE(0x0D, 0, 0, width - 200), 240, 320, width - 200},
    };
    // For a width of 1000 the Mixer's rectangle runs from 800 to 1000, while the other two span 0
    // to 1000.
    for (const Row& row : rows) {
        tDOCPANESAVED& e = g_saved[row.id];
        e.idCommand = (DWORD)(TALUN_CMD_VIEWTRACKS + row.id);
        e.fdwDock = DPF_DOCKED;
        e.dwPosition = row.position;
        e.cxFloat = row.cx;
        e.cyFloat = row.cy;
        e.placement.length = sizeof(WINDOWPLACEMENT);
        e.placement.showCmd = SW_SHOWNORMAL;
        e.placement.rcNormalPosition = RECT{row.left, 0, width, height};
    }
}

}  // namespace

// ---- Shared with the pane code of the shell ---------------------------------------

DWORD widgets::styleOf(DWORD dock) { return kStyles[dock & DPF_STATEMASK].style; }
// Masking keeps the index within the eight rows, so callers may pass the whole dock word.
DWORD widgets::exStyleOf(DWORD dock) { return kStyles[dock & DPF_STATEMASK].exStyle; }

// A pane that has no placement of its own opens 400 by 300 over the middle
// of the main frame (at the screen's top-left corner without a frame).
void widgets::defaultPlacement(WINDOWPLACEMENT* placement)
{
    // The fallback rectangle is already 400 by 300. A frame spanning 100 to 1100 across and 50 to
    // 850 down has its middle at (600, 450), which puts the pane at (400, 300) to (800, 600). A
    // hidden frame counts as no frame.
    memset(placement, 0, sizeof(*placement));
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->showCmd = SW_SHOWNORMAL;
    placement->rcNormalPosition = RECT{40, 20, 440, 320};
    const tMAINFRAME* frame = Dock_GetFrame();
    RECT outer;
    if (frame && frame->hwnd && IsWindowVisible(frame->hwnd) && GetWindowRect(frame->hwnd, &outer)) {
        const LONG x = (outer.left + outer.right) / 2 - 200, y = (outer.top + outer.bottom) / 2 - 150;
        placement->rcNormalPosition = RECT{x, y, x + 400, y + 300};
    }
}

// Fits a docked pane into the frame and may change the caller's placement. A pane that is not a
// bar goes to the docker first, and the band is laid out after that. A bar, or a null pane, goes
// straight to the band layout.
void widgets::relayoutDocked(tMAINFRAME* frame, tDOCPANE* pane, WINDOWPLACEMENT* placement)
{
    if (!frame)
        return;
    RECT proposed = placement ? placement->rcNormalPosition : RECT{0, 0, 0, 0};
    if (pane && !isBar(pane)) {
        if (tDOCPANE* dock = docker(frame))
            Dock_UpdatePane(dock, pane, placement);
        Dock_LayoutBand(frame, nullptr, nullptr);
        return;
    }
    // The band layout receives the bar's rectangle by pointer, and whatever it leaves there
    // becomes the caller's placement. Callers that go on to SetWindowPlacement therefore use the
    // rectangle that was laid out.
    Dock_LayoutBand(frame, pane, pane ? &proposed : nullptr);
    if (placement)
        placement->rcNormalPosition = proposed;
}

// ---- The saved entries ---------------------------------------------------------------

tDOCPANESAVED* DocPane_GetSavedEntries(void) { return g_saved; }

// Takes the frame's current outer width, or 640 without a usable frame window. The width matters
// only when the default layout has to be built.
BOOL DocPane_LoadSavedPanes(void)
{
    LONG width = 640;
    if (tMAINFRAME* frame = Dock_GetFrame()) {
        RECT r;
        if (frame->hwnd && GetWindowRect(frame->hwnd, &r))
            width = r.right - r.left;
    }
    return DocPane_ReadSavedPanes(width, g_Prefs.DockerHeight);
}

// Returns TRUE when the stored table was taken and FALSE when the defaults were. The table is
// accepted whole or not at all: it is checked in a local copy, and one unsound entry leaves
// g_saved to the default layout.
BOOL DocPane_ReadSavedPanes(LONG frameWidth, LONG height)
{
    // The default layout spans the frame's client width and the docker's height.
    const LONG width = frameWidth - 2 * GetSystemMetrics(SM_CXFRAME);
    // One byte more than the table: a longer value does not fit and is refused.
    BYTE data[DOCPANE_SAVEDSIZE + 1];
    const DWORD got = YqGetMetricBinary(Settings_GetStore(), YQSET_PANEPLACEMENT, data, sizeof(data));
    if (got == DOCPANE_SAVEDSIZE) {
        tDOCPANESAVED read[DPID_STANDARDCOUNT];
        memcpy(read, data, sizeof(read));
        bool sound = true;
        for (LONG id = 0; id < DPID_STANDARDCOUNT && sound; ++id)
            sound = entryIsSound(read[id], id);
        if (sound) {
            memcpy(g_saved, read, sizeof(g_saved));
            return TRUE;
        }
    }
    // The lower limit of 240 keeps the Mixer's left edge, width minus 200, at 40 or more in a very
    // narrow frame.
    defaultEntries(std::max<LONG>(width, 240), height);
    return FALSE;
}

// Refreshes the entries from the panes in the frame's slots and then writes the table. Entry 0 is
// written as it stands, because the loop starts at 1. Without a frame the table goes out
// unchanged.
HRESULT DocPane_SaveSavedPanes(tMAINFRAME* frame)
{
    if (frame)
        for (LONG id = 1; id < DPID_STANDARDCOUNT; ++id) {
            tDOCPANE* pane = static_cast<tDOCPANE*>(frame->apStandardPanes[id]);
            // A closed pane only loses its command, so it is not reopened at the next start; its
            // position and sizes stay for the next time it is opened. The window is tested too,
            // because a DPF_KEEPRECORD pane keeps its slot after its window is gone.
            g_saved[id].idCommand = pane && pane->hwnd ? (DWORD)(TALUN_CMD_VIEWTRACKS + id) : 0;
            if (pane && pane->hwnd) {
                g_saved[id].fdwDock = pane->fdwDock;
                g_saved[id].dwPosition = pane->dwPosition;
                g_saved[id].cxFloat = pane->cxFloat;
                g_saved[id].cyFloat = pane->cyFloat;
                WINDOWPLACEMENT wp = {};
                wp.length = sizeof(wp);
                if (GetWindowPlacement(pane->hwnd, &wp))
                    g_saved[id].placement = wp;
            }
        }
    return YqSetMetricBinary(Settings_GetStore(), YQSET_PANEPLACEMENT, g_saved, sizeof(g_saved));
}

// ---- Records ---------------------------------------------------------------------------

tDOCPANE* DocPane_FromWindow(HWND window)
{
    return window ? reinterpret_cast<tDOCPANE*>(GetWindowLongPtrA(window, GWLP_USERDATA)) : nullptr;
}

// Builds a record without a window. The caller's placement is in and out: on return it holds the
// rectangle to create the window with. Null means that nothing is left to free. On success the
// record belongs to the caller until a window is bound to it.
tDOCPANE* DocPane_Alloc(DWORD dock, LPARAM ownerData, const tDOCPANECLASS* cls, WINDOWPLACEMENT* placement,
                        LONG id, LONG extra, LPARAM createParam)
{
    if (extra < 0 || !placement)
        return nullptr;
    // The class's extra bytes follow the record in one zeroed block, which stays locked for the
    // record's whole life so that the pointer remains valid.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(tDOCPANE) + (SIZE_T)extra);
    tDOCPANE* pane = block ? static_cast<tDOCPANE*>(GlobalLock(block)) : nullptr;
    if (!pane) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    pane->hBlock = block;
    pane->pClass = cls;
    pane->pFrame = Dock_GetFrame();
    pane->lOwnerData = ownerData;
    pane->idPane = id;
    pane->dwPosition = (dock & DPF_BAR) ? DPP_BAND : (DPP_BAND | DPP_NOTBAND);
    if (isStandard(id)) {
        tDOCPANESAVED& e = g_saved[id];
        // Saved state wins over the request unless Ctrl is held, which opens the pane with the
        // requested dock state. A placement given by the caller then replaces the saved one;
        // without one the saved rectangle is still used.
        if (e.placement.length != 0 && !ctrlHeld()) {
            dock = mergeDock(dock, e.fdwDock);
            e.fdwDock = dock;
            pane->cxFloat = e.cxFloat;
            pane->cyFloat = e.cyFloat;
            pane->dwPosition = e.dwPosition;
        } else {
            e.fdwDock = dock;
            if (placement->length != 0)
                e.placement = *placement;
        }
        *placement = e.placement;
    }
    if (placement->length == 0)
        widgets::defaultPlacement(placement);
    // Set before Create runs, so that the class sees the merged dock word. The code after the call
    // reads the word and the placement afresh and so takes in what Create changed. If Create
    // fails, Destroy is not called.
    pane->fdwDock = dock;
    if (cls && cls->Create && cls->Create(pane, placement, createParam) < 0) {
        freeRecord(pane);
        return nullptr;
    }
    // A pane with no state bit at all becomes a child; the state is read again below to include
    // this.
    if (widgets::stateOf(pane->fdwDock) == 0)
        pane->fdwDock |= DPF_CHILD;
    const DWORD state = widgets::stateOf(pane->fdwDock);
    if (state == DPS_FLOATING)
        YqFixWindowPlacement(placement);
    RECT nc = {0, 0, 0, 0};
    // Starting from an empty rectangle, the result is how far the frame reaches beyond the client
    // area on each side. For a docked pane that is not a bar, left becomes -DP_GRIPPER and the
    // rest stay 0.
    DocPane_AdjustRect(&nc, widgets::isBar(pane), state);
    pane->rcNonClient = nc;
    const RECT& r = placement->rcNormalPosition;
    pane->x = r.left;
    pane->y = r.top;
    pane->cx = r.right - r.left;
    pane->cy = r.bottom - r.top;
    // A child keeps the floating size copied from its saved entry, since its present rectangle
    // says nothing about its size when floating.
    if (!(pane->fdwDock & DPF_CHILD)) {
        pane->cxFloat = pane->cx;
        pane->cyFloat = pane->cy;
    }
    pane->cbExtra = extra;
    return pane;
}

HWND DocPane_CreateWindow(tDOCPANE* pane, LPCSTR title, const WINDOWPLACEMENT* initial)
{
    tMAINFRAME* frame = pane->pFrame;
    // A working copy, because relayoutDocked may write to it while the caller's placement is
    // const.
    WINDOWPLACEMENT placement = *initial;
    const DWORD state = widgets::stateOf(pane->fdwDock);
    HWND parent = frame ? frame->hwnd : nullptr;
    // Dockable panes that are not bars live inside the docker's window once it exists; bars and
    // the remaining panes belong to the frame.
    if (state >= 2 && (pane->fdwDock & DPF_DOCKABLE) && !widgets::isBar(pane) && frame && frame->hwndDocker)
        parent = frame->hwndDocker;
    DWORD style = widgets::styleOf(pane->fdwDock);
    if (pane->fdwDock & DPF_HSCROLL)
        style |= WS_HSCROLL;
    if (pane->fdwDock & DPF_VSCROLL)
        style |= WS_VSCROLL;
    const RECT& r = placement.rcNormalPosition;
    HWND window = CreateWindowExA(widgets::exStyleOf(pane->fdwDock), TALUN_DOC_CLASS, title ? title : "", style, r.left,
                                  r.top, r.right - r.left, r.bottom - r.top, parent, nullptr, widgets::classInstance(), pane);
    if (!window)
        return nullptr;
    // Laid out before SetWindowPlacement, which would otherwise put the window back at the
    // rectangle from before docking.
    if (widgets::isDocked(pane))
        widgets::relayoutDocked(frame, pane, &placement);
    // With showCmd 111 the window stays as it was created and laid out.
    if (placement.showCmd != 111) {
        placement.length = sizeof(placement);
        SetWindowPlacement(window, &placement);
    }
    return window;
}

namespace {

// The placement a new pane starts from: the one given, or all zero.
WINDOWPLACEMENT startPlacement(const WINDOWPLACEMENT* initial)
{
    // Length 0 is how DocPane_Alloc recognises that no placement was given.
    WINDOWPLACEMENT placement;
    if (initial)
        placement = *initial;
    else
        memset(&placement, 0, sizeof(placement));
    return placement;
}

}  // namespace

// Allocates the record, then creates its window. The title may be null. On failure the result is
// null and the caller has nothing to release.
tDOCPANE* DocPane_Create(DWORD dock, LPARAM ownerData, const tDOCPANECLASS* cls, LPCSTR title,
                         const WINDOWPLACEMENT* initial, LONG id, LPARAM, LONG extra, LPARAM createParam)
{
    WINDOWPLACEMENT placement = startPlacement(initial);
    tDOCPANE* pane = DocPane_Alloc(dock, ownerData, cls, &placement, id, extra, createParam);
    if (!pane)
        return nullptr;
    if (!DocPane_CreateWindow(pane, title, &placement)) {
        // A window that was bound and then failed has torn the record down
        // in its WM_NCDESTROY; one that never came leaves it here.
        if (!pane->hwnd && (!pane->pFrame || widgets::find(pane->pFrame->hPanes, pane) < 0)) {
            // The class's Create has succeeded by this point, so its Destroy must run, and before
            // the memory goes, as it receives the record.
            if (cls && cls->Destroy)
                cls->Destroy(pane);
            freeRecord(pane);
        }
        return nullptr;
    }
    return pane;
}

// Differs from DocPane_Create in choosing the dock bits itself and giving the window popup styles
// of its own. DPF_HSCROLL and DPF_VSCROLL are not consulted here.
tDOCPANE* DocPane_CreateFloating(const tDOCPANECLASS* cls, LONG id, LPCSTR title, const WINDOWPLACEMENT* initial,
                                 LONG extra, BOOL toolWindow, LPARAM createParam)
{
    WINDOWPLACEMENT placement = startPlacement(initial);
    tDOCPANE* pane =
        DocPane_Alloc(toolWindow ? (DPF_DOCKABLE | DPF_VARIANT) : (DPF_DOCKABLE | DPF_POPUP), 0, cls, &placement, id,
                      extra, createParam);
    if (!pane)
        return nullptr;
    tMAINFRAME* frame = pane->pFrame;
    DWORD style, exStyle;
    // A standard pane asked for as floating can come back docked, because DocPane_Alloc merges in
    // its saved state. It then needs the table's docked styles instead of the popup ones.
    if (widgets::isDocked(pane)) {
        style = widgets::styleOf(pane->fdwDock);
        exStyle = widgets::exStyleOf(pane->fdwDock);
    } else {
        style = toolWindow ? (WS_POPUPWINDOW | WS_CLIPCHILDREN | WS_DLGFRAME | WS_THICKFRAME)
                           : (WS_POPUP | WS_CLIPCHILDREN | WS_BORDER);
        exStyle = (pane->fdwDock & DPF_DOCKABLE) ? (WS_EX_TOOLWINDOW | WS_EX_NOPARENTNOTIFY | WS_EX_DLGMODALFRAME)
                                                  : widgets::exStyleOf(pane->fdwDock);
    }
    // For a popup style this window is the owner; for a child style it is the parent.
    HWND owner = frame ? frame->hwnd : nullptr;
    if ((pane->fdwDock & DPF_DOCKABLE) && !widgets::isBar(pane) && widgets::stateOf(pane->fdwDock) >= 2 && frame &&
        frame->hwndDocker)
        owner = frame->hwndDocker;
    const RECT& r = placement.rcNormalPosition;
    HWND window = CreateWindowExA(exStyle, TALUN_DOC_CLASS, title ? title : "", style, r.left, r.top,
                                  r.right - r.left, r.bottom - r.top, owner, nullptr, widgets::classInstance(), pane);
    if (!window) {
        if (!pane->hwnd && (!frame || widgets::find(frame->hPanes, pane) < 0)) {
            if (cls && cls->Destroy)
                cls->Destroy(pane);
            freeRecord(pane);
        }
        return nullptr;
    }
    if (widgets::isDocked(pane))
        widgets::relayoutDocked(frame, pane, &placement);
    if (placement.showCmd != 111)
        SetWindowPlacement(window, &placement);
    return pane;
}

// Binds record and window and brings the frame's lists into line with the dock word. A repeated
// call is harmless to the lists: the pane is added only if absent, and one that has gone from
// docked to floating leaves hDockedPanes. WindowAttach runs only for the first window.
void DocPane_Attach(tDOCPANE* pane, HWND window)
{
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pane));
    if (!pane->hwnd) {
        // The class is told while pane->hwnd is still null, so it must use the window it is
        // handed.
        if (pane->pClass && pane->pClass->WindowAttach)
            pane->pClass->WindowAttach(pane, window);
        pane->hwnd = window;
    }
    tMAINFRAME* frame = pane->pFrame;
    if (!frame)
        return;
    if (widgets::find(frame->hPanes, pane) < 0)
        widgets::insert(frame->hPanes, -1, pane);
    const LONG docked = widgets::find(frame->hDockedPanes, pane);
    if (widgets::isDocked(pane)) {
        if (docked < 0)
            widgets::insert(frame->hDockedPanes, -1, pane);
    } else if (docked >= 0) {
        widgets::removeAt(frame->hDockedPanes, docked);
    }
}

// Unbinds the pane from its window, the frame and the docker, then frees the record unless
// DPF_KEEPRECORD is set. The window itself is not destroyed here. The class hears of the
// detachment first, while the record still has its window and its place in the lists.
void DocPane_Destroy(tDOCPANE* pane)
{
    if (!pane)
        return;
    tMAINFRAME* frame = pane->pFrame;
    if (pane->pClass && pane->pClass->WindowAttach)
        pane->pClass->WindowAttach(pane, nullptr);
    if (frame && frame->pActivePane == pane)
        frame->pActivePane = nullptr;
    // Must come before the window handle is cleared. Only the table in memory is updated;
    // DocPane_SaveSavedPanes writes it to the settings.
    if (isStandard(pane->idPane) && pane->hwnd) {
        tDOCPANESAVED& e = g_saved[pane->idPane];
        e.fdwDock = pane->fdwDock;
        e.dwPosition = pane->dwPosition;
        e.cxFloat = pane->cxFloat;
        e.cyFloat = pane->cyFloat;
        WINDOWPLACEMENT wp = {};
        wp.length = sizeof(wp);
        // Fails when the window no longer exists, as after a dialog pane has ended; the entry then
        // keeps its older placement.
        if (GetWindowPlacement(pane->hwnd, &wp))
            e.placement = wp;
        if (frame && !(pane->fdwDock & DPF_KEEPRECORD) && frame->apStandardPanes[pane->idPane] == pane)
            frame->apStandardPanes[pane->idPane] = nullptr;
    }
    // The window is unbound only if it still points to this record, so a window since bound to
    // another pane is left alone.
    if (pane->hwnd && DocPane_FromWindow(pane->hwnd) == pane)
        SetWindowLongPtrA(pane->hwnd, GWLP_USERDATA, 0);
    bool wasDocked = false;
    if (frame) {
        widgets::remove(frame->hPanes, pane);
        wasDocked = widgets::find(frame->hDockedPanes, pane) >= 0;
        widgets::remove(frame->hDockedPanes, pane);
        // The docker lets go of the pane before the record can go.
        if (wasDocked && !(frame->dwState & MFS_CLOSING) && widgets::docker(frame) && widgets::docker(frame) != pane)
            Dock_RemovePane(widgets::docker(frame), pane);
        // When the pane being destroyed is the docker itself, both references go, and new panes
        // are parented to the frame again.
        if (frame->pDockerPane == pane) {
            frame->pDockerPane = nullptr;
            frame->hwndDocker = nullptr;
        }
    }
    // A kept record stays allocated with a null window, and DocPane_Attach can give it a new one.
    if (pane->fdwDock & DPF_KEEPRECORD) {
        pane->hwnd = nullptr;
    } else {
        if (pane->pClass && pane->pClass->Destroy)
            pane->pClass->Destroy(pane);
        freeRecord(pane);
    }
    // Closes the gap the pane leaves. The record may be freed by now, so this relies on locals
    // only. A closing frame is not laid out again.
    if (wasDocked && frame && !(frame->dwState & MFS_CLOSING))
        Dock_LayoutBand(frame, nullptr, nullptr);
}

// ---- Dialog panes ----------------------------------------------------------------------

namespace {

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive earlier, such as WM_SETFONT, find DWLP_USER still zero and get the
    // default handling below.
    if (message == WM_INITDIALOG) {
        tDOCPANE* pane = reinterpret_cast<tDOCPANE*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        YqSetEditCtrlFont(dialog, nullptr);
        DocPane_Attach(pane, dialog);
        // The class sees WM_CREATE in place of WM_INITDIALOG, so one handler serves windows and
        // dialogs. An answer of -1 refuses the dialog, which then ends with -1.
        if (pane->pClass && pane->pClass->Handler &&
            pane->pClass->Handler(pane, WM_CREATE, 0, 0) == -1) {
            EndDialog(dialog, -1);
            return TRUE;
        }
        // The template's numbers count as dialog units, so the real position and size are set here
        // in pixels.
        SetWindowPos(dialog, nullptr, pane->x, pane->y, pane->cx, pane->cy, SWP_NOZORDER | SWP_SHOWWINDOW);
        return TRUE;
    }
    tDOCPANE* pane = reinterpret_cast<tDOCPANE*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (!pane || !pane->pClass || !pane->pClass->Handler)
        return FALSE;
    const LRESULT result = pane->pClass->Handler(pane, message, wParam, lParam);
    // A dialog procedure passes its result through DWLP_MSGRESULT and returns only whether it
    // handled the message. A handler result of 0 therefore means default processing.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, result);
    return result != 0;
}

}  // namespace

// Modal: returns when the dialog has ended, with its result, or -1 on failure. By then the record
// has been released, unless DPF_KEEPRECORD holds it.
INT_PTR DocPane_CreateDialogPane(HWND owner, DWORD dock, LPARAM ownerData, const tDOCPANECLASS* cls, LPCSTR title,
                                 const WINDOWPLACEMENT* initial, LONG id, LPARAM, LONG extra, LPARAM createParam)
{
    WINDOWPLACEMENT placement = startPlacement(initial);
    tDOCPANE* pane = DocPane_Alloc(dock, ownerData, cls, &placement, id, extra, createParam);
    if (!pane)
        return -1;
    // The template: a header, no menu, the default class, the title (cut to
    // what the block holds), no controls.
    const SIZE_T kBlock = 1024;
    // With the terminating zero the title takes at most 1000 bytes; with the 18-byte header and
    // the two words for menu and class that makes 1022 of the block's 1024.
    const int kTitleUnits = 500;
    WORD* block = static_cast<WORD*>(calloc(kBlock / sizeof(WORD), sizeof(WORD)));
    if (!block) {
        if (cls && cls->Destroy)
            cls->Destroy(pane);
        freeRecord(pane);
        return -1;
    }
    DLGTEMPLATE* dt = reinterpret_cast<DLGTEMPLATE*>(block);
    dt->style = 0x80CC2081;
    const RECT& r = placement.rcNormalPosition;
    dt->x = (short)r.left;
    dt->y = (short)r.top;
    dt->cx = (short)(r.right - r.left);
    dt->cy = (short)(r.bottom - r.top);
    WORD* p = reinterpret_cast<WORD*>(dt + 1);
    *p++ = 0;  // no menu
    *p++ = 0;  // the default class
    const char* text = title ? title : "";
    // The length includes the terminating zero. If the conversion fails the count is 0, and the
    // one zeroed element gives an empty title.
    const int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::vector<WCHAR> wide((size_t)std::max(needed, 1), 0);
    if (needed > 0)
        MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), needed);
    const size_t units = std::min(wcslen(wide.data()), (size_t)kTitleUnits - 1);
    memcpy(p, wide.data(), units * sizeof(WCHAR));
    p[units] = 0;
    HWND focus = GetFocus();
    tMAINFRAME* frame = pane->pFrame;
    // The panes are disabled as well as the owner, because DialogBoxIndirectParam disables only
    // the owner window.
    DocPane_EnableAll(frame, FALSE);
    // Cleared so that, after a result of -1, a nonzero error can point to a dialog that was never
    // created.
    SetLastError(0);
    const INT_PTR result =
        DialogBoxIndirectParamA(widgets::classInstance(), dt, owner, dialogProc, reinterpret_cast<LPARAM>(pane));
    // Read at once, because enabling windows and moving the focus can overwrite the error.
    const DWORD error = GetLastError();
    // Comes before the focus is restored, since a disabled window cannot take it.
    DocPane_EnableAll(frame, TRUE);
    if (focus && IsWindow(focus))
        SetFocus(focus);
    free(block);
    if (result != -1) {
        DocPane_Destroy(pane);
        return result;
    }
    // Without a window DocPane_Attach never ran, so the record is in no list and is released
    // directly. When the handler refused WM_CREATE, the pane was already attached and needs the
    // full DocPane_Destroy.
    if (error != 0 && !pane->hwnd) {
        if (cls && cls->Destroy)
            cls->Destroy(pane);
        freeRecord(pane);
    } else {
        DocPane_Destroy(pane);
    }
    return -1;
}

// ---- Placement settings ----------------------------------------------------------------

HRESULT DocPane_SavePlacement(tDOCPANE* pane, LONG setting)
{
    // Uses the layout of one g_saved entry, with idCommand left 0. Without a window the placement
    // carries only its length and zeros.
    tDOCPANESAVED e = {};
    e.fdwDock = pane->fdwDock;
    e.dwPosition = pane->dwPosition;
    e.cxFloat = pane->cxFloat;
    e.cyFloat = pane->cyFloat;
    e.placement.length = sizeof(WINDOWPLACEMENT);
    if (pane->hwnd)
        GetWindowPlacement(pane->hwnd, &e.placement);
    return YqSetMetricBinary(Settings_GetStore(), setting, &e, sizeof(e));
}

// Returns 0 when loaded and 1 when the setting is missing or has another size; pane and placement
// are then untouched. The extra byte in the buffer exposes a value that is too long.
LONG DocPane_LoadPlacement(tDOCPANE* pane, LONG setting, WINDOWPLACEMENT* placement)
{
    BYTE data[sizeof(tDOCPANESAVED) + 1];
    if (YqGetMetricBinary(Settings_GetStore(), setting, data, sizeof(data)) != sizeof(tDOCPANESAVED))
        return 1;
    tDOCPANESAVED e;
    memcpy(&e, data, sizeof(e));
    pane->fdwDock = mergeDock(pane->fdwDock, e.fdwDock);
    pane->cxFloat = e.cxFloat;
    pane->cyFloat = e.cyFloat;
    pane->dwPosition = e.dwPosition;
    if (placement)
        *placement = e.placement;
    return 0;
}

// ---- Start-up and modal states ---------------------------------------------------------

void DocPane_RestoreSavedPanes(tMAINFRAME* frame)
{
    if (!frame || !frame->hwnd)
        return;
    SendMessageA(frame->hwnd, WM_COMMAND, 40430, 0);
    struct Entry {
        LONG id;
        DWORD position;
    };
    // Kept as copies, so the order is settled before the first pane opens and changes its entry in
    // g_saved.
    std::vector<Entry> floating, docked;
    for (LONG id = 0; id < DPID_STANDARDCOUNT; ++id) {
        const tDOCPANESAVED& e = g_saved[id];
        if (e.idCommand == 0)
            continue;
        ((e.fdwDock & DPF_DOCKED) == DPF_DOCKED ? docked : floating).push_back({id, e.dwPosition & ~(DWORD)DPP_FRONT});
    }
    // The docked ones slot by slot, the highest tab of a slot first: each
    // newly stacked pane takes the front of its stack.
    std::stable_sort(docked.begin(), docked.end(), [](const Entry& a, const Entry& b) {
        // Slots ascend and tabs descend: slot 0 with tabs 0 and 1 followed by slot 1 opens as tab
        // 1, tab 0, then slot 1.
        if (DPP_SLOT(a.position) != DPP_SLOT(b.position))
            return DPP_SLOT(a.position) < DPP_SLOT(b.position);
        return DPP_TAB(a.position) > DPP_TAB(b.position);
    });
    std::vector<Entry> order = floating;
    order.insert(order.end(), docked.begin(), docked.end());
    // SendMessage returns only after the command has been handled, so each pane is processed
    // before the next one stacks on it.
    for (const Entry& entry : order)
        SendMessageA(frame->hwnd, WM_COMMAND, g_saved[entry.id].idCommand, 0);
    // Done after all panes are open, because a pane stacked later would take the front again. The
    // docker is looked up on each pass, as it may not exist.
    for (const Entry& entry : docked)
        if ((g_saved[entry.id].dwPosition & DPP_FRONT) && widgets::docker(frame))
            Dock_ActivatePane(widgets::docker(frame), entry.id);
}

// Switches the frame, its panes and the program's flag together. Calls are not counted: one call
// with TRUE enables everything again, however many calls with FALSE came before.
void DocPane_EnableAll(tMAINFRAME* frame, BOOL enable)
{
    if (!frame)
        return;
    for (LONG i = 0; i < widgets::count(frame->hPanes); ++i) {
        tDOCPANE* pane = static_cast<tDOCPANE*>(widgets::at(frame->hPanes, i));
        if (pane->hwnd)
            EnableWindow(pane->hwnd, enable);
    }
    if (frame->hwnd)
        EnableWindow(frame->hwnd, enable);
    App_ChangeFlags(APPF_FRAMEDISABLED, enable ? 0 : APPF_FRAMEDISABLED);
}

// Grows a client rectangle to the outer one, for use with any rectangle including an empty one.
// Docked panes use the program's own edge widths; the other states use the system's frame for
// their styles.
void DocPane_AdjustRect(RECT* rect, BOOL bar, DWORD state)
{
    // Allows a whole dock word to be passed and keeps the index into kStyles in range.
    state &= DPF_STATEMASK;
    if (state == DPS_DOCKED) {
        if (bar) {
            rect->left -= DP_BARLEFT;
            rect->right += DP_BAREDGE;
            rect->top -= DP_BAREDGE;
            rect->bottom += DP_BAREDGE;
        } else {
            rect->left -= DP_GRIPPER;
        }
        return;
    }
    AdjustWindowRectEx(rect, kStyles[state].style, FALSE, kStyles[state].exStyle);
}
