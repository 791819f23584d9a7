// chainwindow.cpp - the effect chain window: opening it on a track's chain
// or on a bus's or an assignable FX's graph, binding an open window to
// another chain, the popup and keep-visible modes, the pane's handlers and
// the view's messages and commands.
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <string.h>
#include "chainwindow.h"
#include "talun/mixerwindow.h"
#include "talun/viewservices.h"
#include "talun/product.h"
#include "talun/engine.h"
#include "talun/project.h"
#include "talun/trackchain.h"
#include "talun/tabcontrol.h"
#include "talun/undo.h"
#include "talunk/plugingraph.h"

namespace mixer {
namespace {

constexpr char kViewClass[] = "Talun.FxViewParent";
constexpr char kMetersClass[] = "Ruvo.ClipMeters";
constexpr UINT kIdsNoContext = 20697, kIdsFx = 20687, kIdsFxLabel = 20688, kIdsTrackLabel = 20689,
               kIdsPresetLabel = 137;
// These are the engine's own node kinds, separate from the FXCHAIN_ kinds of a request. nodeKindOf
// and undoTarget translate from one to the other, so the two sets of numbers must not be mixed.
constexpr LONG kNodeBus = 1, kNodeAssignable = 4;
// Pixels the pointer must pass on either axis before a press on the caption strip counts as a
// drag: a move of 6 is still a click, a move of 7 tears the popup off.
constexpr int kDragSlop = 6;

// Module state, never saved.
BOOL g_keepVisible = FALSE;
// One position is kept for a kind of chain, not for a single chain. Going from one track to
// another therefore opens at the same tab number, cut down to the length of the new chain.
LONG g_lastShown[3] = {0, 0, 0};  // track, assignable FX, bus
char g_presetLabel[32] = "";
LONG g_presetLabelCx = 0;
bool g_presetLabelLoaded = false;
bool g_classesRegistered = false;
// One flag for each kind of chain, set while runChainPopup runs a popup loop for that kind. A
// second call for the same kind then ends the popup instead of opening another.
bool g_trackPopupRunning = false;
bool g_busPopupRunning = false;
bool g_fxPopupRunning = false;
HWND g_popupLoopWindow = nullptr;  // the pane window a popup loop of ours runs on
// The request carries its own reference on the graph, taken in toggleKeepVisible and passed on to
// openShared by reopenKept.
OpenRequest g_reopen{};
RECT g_reopenRect{};
bool g_reopenPending = false;

tDOCPANE* openShared(OpenRequest& r, LONG anchorX, LONG anchorY);

// Opens the chain of a popup that was made to stay as a kept window.
VOID CALLBACK reopenKept(HWND, UINT, UINT_PTR timer, DWORD)
{
    // A Windows timer repeats until it is killed, so it is stopped first and the reopening happens
    // once.
    KillTimer(nullptr, timer);
    if (!g_reopenPending)
        return;
    g_reopenPending = false;
    g_keepVisible = TRUE;
    // The global is emptied before the opening, so that the graph reference has one holder, the
    // local copy, which openShared either hands to the window or releases.
    OpenRequest r = g_reopen;
    g_reopen = OpenRequest{};
    openShared(r, g_reopenRect.left, g_reopenRect.top);
    // openShared places a kept window from its saved placement or its defaults, so the window is
    // moved afterwards to where the popup stood. The size it came up with is left alone.
    if (tDOCPANE* pane = Panes_Find(FXCHAIN_PANE))
        if (pane->hwnd)
            SetWindowPos(pane->hwnd, nullptr, g_reopenRect.left, g_reopenRect.top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Maps a kind of chain to its place in g_lastShown. FXCHAIN_NONE has no place and gives -1, which
// callers must test before indexing.
int kindSlot(LONG kind)
{
    switch (kind) {
    case FXCHAIN_TRACK: return 0;
    case FXCHAIN_ASSIGNABLE: return 1;
    case FXCHAIN_BUS: return 2;
    default: return -1;
    }
}

HINSTANCE programInstance() { return GetModuleHandleA(nullptr); }

void addRefresh(YQPROJECT* project, LONG bits)
{
    (void)project;
    // The bits are merged atomically, so a refresh asked for elsewhere at the same moment is not
    // lost. Nothing is redrawn here; the request waits in the main frame's word.
    InterlockedOr(reinterpret_cast<LONG*>(MainFrame_GetPendingRefreshWord()), bits);
}

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK metersProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

void registerClasses()
{
    // The flag spares later views the registration, since a class name can be registered just once
    // in a process.
    if (g_classesRegistered)
        return;
    const HINSTANCE instance = programInstance();
    WNDCLASSA wc{};
    wc.hInstance = instance;
    wc.hCursor = YqGetUICursor(0x7F00);
    wc.lpfnWndProc = viewProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kViewClass;
    RegisterClassA(&wc);
    wc.lpfnWndProc = metersProc;
    wc.hbrBackground = nullptr;
    wc.lpszClassName = kMetersClass;
    RegisterClassA(&wc);
    registerPageSiteClass(instance);
    g_classesRegistered = true;
}

// The graph of an engine node of a kind and index (counted), or null.
IYQGraph* nodeGraph(LONG nodeKind, LONG index)
{
    IUnknown* unknown = nullptr;
    if (FAILED(Engine_GetNodeGraph(&unknown, nodeKind, index)) || !unknown)
        return nullptr;
    IYQGraph* graph = nullptr;
    if (FAILED(unknown->QueryInterface(IID_IYQGraph, reinterpret_cast<void**>(&graph))))
        graph = nullptr;
    // QueryInterface took its own reference, so the first one is dropped whether or not the query
    // succeeded. The caller has to release the graph it gets back.
    unknown->Release();
    return graph;
}

// Counts by walking the enumerator, since the count is not asked of the graph directly. A missing
// graph or enumerator gives -1 and an empty graph gives 0; callers treat both as nothing to show
// by testing for <= 0. The walk stops at 64.
LONG graphCount(IYQGraph* graph)
{
    if (!graph)
        return -1;
    IEnumYQFilterWrapper* e = nullptr;
    if (FAILED(graph->EnumFilters(&e)) || !e)
        return -1;
    LONG n = 0;
    IYQFilterWrapper* w = nullptr;
    ULONG got = 0;
    while (n < 64 && e->Next(1, &w, &got) == S_OK && got == 1) {
        // Next hands out a reference with the wrapper. It is given back at once because the
        // wrapper is merely counted.
        w->Release();
        ++n;
    }
    e->Release();
    return n;
}

// The number of plug-ins a request would show, for whichever kind it is. It can be -1 for a bus or
// assignable FX without a graph, so compare with <= 0 and not with 0.
LONG chainEntries(const OpenRequest& r)
{
    if (r.kind == FXCHAIN_TRACK)
        return r.track ? TrackChain_GetCount(r.track) : 0;
    if (r.kind == FXCHAIN_BUS || r.kind == FXCHAIN_ASSIGNABLE)
        return graphCount(r.graph);
    return 0;
}

void trackLabel(YQTRACK* track, char* label, int size)
{
    char format[64] = "";
    loadText(kIdsTrackLabel, format, sizeof(format));
    // The text is formatted into a large buffer and then cut to the caller's size by lstrcpynA,
    // which also terminates it. A missing string resource falls back to the English format, and a
    // null track is numbered 0.
    char text[2048];
    YqPrintF(text, format[0] ? format : "Track $d", track ? (int)track->nNumber : 0);
    lstrcpynA(label, text, size);
}

// The pane's handlers.
LRESULT paneMessage(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT paneReparent(tDOCPANE* pane, HWND window);
LONG paneInit(tDOCPANE* pane, WINDOWPLACEMENT* placement, LPARAM createParam);
void paneDestroy(tDOCPANE* pane);

LONG paneDrop(tDOCPANE* pane, HYQLIST requests, int x, int y, int code) { return onDrop(of(pane), requests, x, y, code); }

// The address of this table also identifies the panes of this module: sharedWindow and
// FxChainWindow_OnMixerChanged compare pClass with it before they treat a pane as a ChainPane.
const tDOCPANECLASS kPaneClass = {paneMessage, paneReparent, paneInit, paneDestroy, nullptr, paneDrop};

// Finds the one shared window, or null when there is none, when the pane belongs to another class,
// or once its view has begun to be destroyed. Callers outside the window's own messages go through
// here, so they do not work on a half torn down record.
ChainPane* sharedWindow()
{
    tDOCPANE* pane = Panes_Find(FXCHAIN_PANE);
    if (!pane || pane->pClass != &kPaneClass)
        return nullptr;
    ChainPane* w = of(pane);
    return w->closing ? nullptr : w;
}

// Releases what the record holds of its chain (pane handler 3, and before
// a re-binding).
void releaseChain(ChainPane* w)
{
    // The plug-in and its pages are let go before the graph they came from. The graph pointer is
    // cleared, so a second call, as when paneDestroy follows an earlier release, does not release
    // it twice.
    releasePlugin(w);
    freePages(w);
    if (w->graph) {
        w->graph->Release();
        w->graph = nullptr;
    }
}

// Clears the pointer after the release, because this runs from several places for the same record:
// the view's destruction, the pane's destruction, a re-binding and a refresh.
void releaseNode(ChainPane* w)
{
    if (w->node) {
        reinterpret_cast<IUnknown*>(w->node)->Release();
        w->node = nullptr;
    }
}

// Copies the pointers as they are, without AddRef. The graph reference thereby moves to the
// window, and the opener must clear its request's graph once the window has been made or bound, or
// it would be released twice.
void copyRequest(ChainPane* w, const OpenRequest& r)
{
    w->index = r.index;
    w->kind = r.kind;
    w->project = r.project;
    w->graph = r.graph;
    w->headerContext = r.headerContext;
    w->track = r.track;
    w->stripView = r.stripView;
    w->strip = r.strip;
    memcpy(w->label, r.label, sizeof(w->label));
    w->label[sizeof(w->label) - 1] = 0;
    w->labelCx = r.labelCx;
    w->labelCy = r.labelCy;
    w->focusAtOpen = r.focus;
    w->anchor = r.anchor;
}

// Whatever is not a bus comes out as an assignable FX, tracks included, so callers check the kind
// before they ask.
LONG nodeKindOf(LONG kind) { return kind == FXCHAIN_BUS ? kNodeBus : kNodeAssignable; }

// Sets up the record from the request passed as the creation parameter and chooses the placement.
// It gives -1 when the request or the engine node is missing or the chain is empty; a window of
// kind FXCHAIN_NONE is let through without entries.
LONG paneInit(tDOCPANE* pane, WINDOWPLACEMENT* placement, LPARAM createParam)
{
    ChainPane* w = of(pane);
    const OpenRequest* r = reinterpret_cast<const OpenRequest*>(createParam);
    if (!r)
        return -1;
    copyRequest(w, *r);
    // An assignable FX's own window is always a kept one.
    const bool own = pane->idPane != FXCHAIN_PANE;
    // A popup has no system caption, so it draws a strip of its own to be dragged by. Kept windows
    // and an assignable FX's own window do without it.
    w->captionStrip = !g_keepVisible && !own;
    w->current = 0;
    // The undo target is worked out from the kind, index and track, so copyRequest must have run.
    // The snapshot is given -1 in place of the plug-in index, since the one to show is not chosen
    // until the end of this function.
    const UndoTarget t = undoTarget(w);
    if (w->kind != FXCHAIN_NONE)
        Undo_SnapshotPluginState(w->project, t.nodeKind, t.nodeIndex, -1, t.track);
    if (w->kind == FXCHAIN_BUS || w->kind == FXCHAIN_ASSIGNABLE) {
        if (FAILED(Engine_GetNode(&w->node, nodeKindOf(w->kind), w->index)) || !w->node)
            return -1;
    }
    if (g_keepVisible || own) {
        // A kept window returns to its saved placement. Without a usable one it gets the rectangle
        // from (100, 100) to (400, 300), which is 300 wide and 200 high.
        if (Panes_LoadPlacement(pane, FXCHAIN_PLACEMENT_SETTING(pane->idPane), placement) != 0 ||
            placement->length == 0) {
            placement->length = sizeof(*placement);
            placement->showCmd = SW_SHOWNORMAL;
            placement->rcNormalPosition = RECT{100, 100, 400, 300};
        }
    } else {
        placement->showCmd = 111;  // the framework keeps the popup's rectangle
    }
    const LONG entries = chainEntries(*r);
    if (entries <= 0) {
        // The chain has no plug-in to show.
        if (w->kind == FXCHAIN_TRACK)
            addRefresh(w->project, YQPR_TRACKSTATE);
        if (w->kind != FXCHAIN_NONE)
            return -1;
    }
    measurePresetLabel();
    const int slot = kindSlot(w->kind);
    // The last shown position is held within the chain: with 3 entries and a last position of 5 it
    // becomes 2. A window without a chain starts at 0.
    w->current = slot >= 0 ? lmax(0L, lmin(entries - 1, g_lastShown[slot])) : 0;
    return 0;
}

void paneDestroy(tDOCPANE* pane)
{
    ChainPane* w = of(pane);
    releaseChain(w);
    releaseNode(w);
}

// Called when the pane's contents go to another window. The view is moved over whole, then the
// toolbar is built again and the title is set on the new window, as the title depends on whether
// the pane is docked.
LRESULT paneReparent(tDOCPANE* pane, HWND window)
{
    ChainPane* w = of(pane);
    if (!pane->hwnd || !window || !w->view)
        return 0;
    SetParent(w->view, window);
    recreateToolbar(w);
    setTitle(w, window);
    return 0;
}

// The view, on the pane's WM_CREATE.
void createView(ChainPane* w)
{
    registerClasses();
    w->site = createPageSite(w);
    RECT client;
    GetClientRect(w->pane.hwnd, &client);
    // The returned handle is not needed here: WM_CREATE reaches viewProc during this call, and
    // onViewCreate stores the handle in the record. paneMessage then judges success by w->view.
    // The record travels as the creation parameter.
    CreateWindowExA(WS_EX_CONTROLPARENT, kViewClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                    client.right, client.bottom, w->pane.hwnd, reinterpret_cast<HMENU>((INT_PTR)w->index),
                    programInstance(), w);
}

void onViewCreate(ChainPane* w, HWND view)
{
    w->view = view;
    const SIZE* font = YqGetUIFontSize(100);
    // Sizes follow the interface font, with 7 by 14 assumed when none is reported. That gives a
    // least size of 32 * 7 = 224 by 10 * 14 = 140.
    const LONG cx = font ? font->cx : 7, cy = font ? font->cy : 14;
    w->minCx = 32 * cx;
    w->minCy = 10 * cy;
    const SIZE* tabFont = YqGetUIFontSize(104);
    // The tab row is 5 pixels higher than its font, so a font 14 high gives a row of 19.
    w->tabRowCy = (tabFont ? tabFont->cy : cy) + 5;
    HFONT ui = YqGetUIFont(100);
    // The strip holds a tab for every plug-in a chain can have (a track
    // chain's 32; without the record it would keep only 8).
    YQTABBLOCK room{};
    room.cbSize = 12;
    room.cItems = 32;
    w->tabs = CreateWindowExA(0, "YqTabControl", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, view,
                              reinterpret_cast<HMENU>(FXID_PLUGINTABS), programInstance(), &room);
    SendMessageA(w->tabs, WM_SETFONT, (WPARAM)ui, 0);
    w->siteWindow = CreateWindowExA(WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE, "YQ.PropPageSite", "",
                                    WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 0, view,
                                    reinterpret_cast<HMENU>(FXID_PAGESITE), programInstance(), w);
    w->pageTabs = CreateWindowExA(0, "YqTabControl", "", WS_CHILD | WS_GROUP | WS_CLIPSIBLINGS | 0x01, 0, 0, 0, 0,
                                  view, reinterpret_cast<HMENU>(FXID_PAGETABS), programInstance(), nullptr);
    SendMessageA(w->pageTabs, WM_SETFONT, (WPARAM)ui, 0);
    w->slots[0] = TextSlot{0, 0, w->label, TA_LEFT};
    w->slots[1] = TextSlot{0, 0, presetLabel(), TA_LEFT};
    updateMutedOverlay(w);
    createToolbar(w);
    createPresetBox(w);
    // The tabs must be filled before one of them can be selected, and the toolbar and preset box
    // exist by now, so selectPlugin finds the whole window in place.
    fillPluginTabs(w);
    SendMessageA(w->tabs, 0x602, (WPARAM)w->current, 0);
    // The plug-in is selected as a tab click selects it; the window's own
    // opening leaves nothing to record.
    selectPlugin(w, w->current);
    setLastShown(w->kind, w->current);
}

void onViewDestroy(ChainPane* w)
{
    // Set before anything is taken down: from here on sharedWindow reports no window and the pane
    // ignores activation, so calls that arrive during the teardown leave the record alone.
    w->closing = TRUE;
    destroyPresetBox(w);
    destroyToolbar(w);
    if (w->mutedOverlay) {
        DestroyWindow(w->mutedOverlay);
        w->mutedOverlay = nullptr;
    }
    if (w->siteWindow) {
        // The page is closed while the site window still exists, and the page records are freed
        // further down, after the windows are gone.
        closePage(w);
        DestroyWindow(w->siteWindow);
        w->siteWindow = nullptr;
    }
    if (w->pageTabs) {
        DestroyWindow(w->pageTabs);
        w->pageTabs = nullptr;
    }
    freePages(w);
    freePageSite(w->site);
    w->site = nullptr;
    releaseNode(w);
    // Only a window the user kept floats with a placement worth keeping.
    if (!isPopup(w))
        Panes_SavePlacement(&w->pane, FXCHAIN_PLACEMENT_SETTING(w->pane.idPane));
    // Cleared last. The pane can outlive its view for a while, and its size, activation and
    // settings handlers test this pointer before using the view.
    w->view = nullptr;
}

void onCaptionMouse(ChainPane* w, UINT message, LPARAM lParam)
{
    // The coordinates are signed. With the mouse captured the pointer can be left of or above the
    // view, and without the cast to short a position of -5 would be read as 65531.
    const POINT pt = {(int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam)};
    switch (message) {
    case WM_LBUTTONDOWN:
        // Just a press inside the strip of a popup starts a possible drag. Capture keeps the moves
        // coming when the pointer leaves the view.
        if (w->captionStrip && isPopup(w) && PtInRect(&w->captionRect, pt)) {
            SetCapture(w->view);
            w->dragStart = pt;
            w->dragging = TRUE;
        }
        break;
    case WM_MOUSEMOVE:
        if (w->dragging && (abs(pt.x - w->dragStart.x) > kDragSlop || abs(pt.y - w->dragStart.y) > kDragSlop)) {
            // The drag state and the capture are dropped before the window changes its nature, so
            // the moves that follow do not start the change a second time and the system can take
            // the mouse over.
            w->dragging = FALSE;
            ReleaseCapture();
            // The height has to be read now, because toggleKeepVisible empties captionRect.
            const LONG strip = w->captionRect.bottom - w->captionRect.top;
            toggleKeepVisible(w);
            // The point under the pointer stays put while a caption drag
            // carries on as the system's.
            POINT screen = pt;
            ClientToScreen(w->view, &screen);
            RECT r;
            GetWindowRect(w->pane.hwnd, &r);
            // The strip is gone from the client area, so the pressed point lies higher in the new
            // coordinates. With a strip 20 high, a press at (40, 12) becomes (40, -8), which is
            // above the client area, where the system caption is.
            POINT start = {w->dragStart.x, w->dragStart.y - strip};
            ClientToScreen(w->view, &start);
            SetWindowPos(w->pane.hwnd, nullptr, r.left + screen.x - start.x, r.top + screen.y - start.y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            SendMessageA(w->pane.hwnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
        }
        break;
    case WM_LBUTTONUP:
        // The button came up before the pointer had moved far enough, so the press ends without
        // any change to the window.
        if (w->dragging) {
            w->dragging = FALSE;
            ReleaseCapture();
        }
        break;
    }
}

void onCommand(ChainPane* w, WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    switch (id) {
    case IDCANCEL:
        // Cancel works outwards. If the tab control answers 0x610 with a nonzero value, the cancel
        // goes to it and the window stays open. A docked child passes Escape on to the main frame,
        // and any other window is ended through the modal loop.
        if (w->tabs && SendMessageA(w->tabs, 0x610, 0, 0)) {
            SendMessageA(w->tabs, WM_CANCELMODE, 0, 0);
        } else if ((w->pane.fdwDock & DPF_CHILD) && MainFrame_GetWindow()) {
            SendMessageA(MainFrame_GetWindow(), WM_KEYDOWN, VK_ESCAPE, 1);
        } else {
            ModalLoop_EndDialog(w->pane.hwnd, IDCANCEL);
        }
        break;
    case FXID_PAGETABS:
        // Choosing the page already shown does nothing, unless no page is active, in which case
        // the same tab brings it up again.
        if ((LONG)code != w->currentPage || !w->pageActive)
            showPage(w, (LONG)code);
        break;
    case FXCMD_HELP:
    case FXCMD_PLUGINHELP:
        showPluginHelp(w);
        break;
    case FXID_PLUGINTABS:
        // The notification code carries the tab index in 16 bits. The cast to SHORT keeps a
        // negative index negative, so 0xFFFF arrives as -1 and not as 65535.
        onPluginTabClick(w, (LONG)(SHORT)code);
        break;
    case FXID_PRESETBOX:
        if (code == CBN_SELCHANGE)
            onPresetSelect(w, (LONG)SendMessageA(w->presetBox, CB_GETCURSEL, 0, 0));
        break;
    case FXCMD_SAVEPRESET:
        savePreset(w);
        break;
    case FXCMD_DELETEPRESET:
        deletePreset(w);
        break;
    case FXCMD_KEEPVISIBLE:
        toggleKeepVisible(w);
        break;
    case FXCMD_EDITCHAIN:
        editChain(w);
        break;
    case FXCMD_MUTE:
    case FXCMD_SOLO:
        // Without a strip (an assignable effect's own pane) they do nothing.
        if (w->strip) {
            if (id == FXCMD_MUTE)
                MixerWindow_ToggleStripMute(w->stripView, w->strip);
            else
                MixerWindow_ToggleStripSolo(w->stripView, w->strip);
            // The buttons are brought in line with the strip's state right after the toggle.
            updateToolbarImages(w);
        }
        break;
    default:
        (void)lParam;
        break;
    }
}

LRESULT onNotify(ChainPane* w, NMHDR* header)
{
    if (!header)
        return 0;
    if (header->code == TTN_GETDISPINFOA) {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
        // Both toolbars get a chance to supply the tooltip, the preset one first. If neither knows
        // the control, the notification goes on to the test for the plug-in tabs.
        if (presetTooltip(w, info) || toolbarTooltip(w, info))
            return 0;
    }
    if (header->idFrom == FXID_PLUGINTABS || header->hwndFrom == w->tabs)
        return onPluginTabsNotify(w, header);
    return 0;
}

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        ChainPane* w = static_cast<ChainPane*>(create->lpCreateParams);
        // The record is attached before onViewCreate runs, because creating the child controls
        // already sends messages to this window and these need the record. Messages before this
        // point, such as WM_NCCREATE, get the default handling.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
        onViewCreate(w, window);
        return 0;
    }
    ChainPane* w = fromView(window);
    if (!w)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_DESTROY:
        onViewDestroy(w);
        // Detached after the teardown, so the messages that still follow WM_DESTROY no longer
        // reach the record.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        return 0;
    case WM_SIZE:
        layout(w);
        return 0;
    case WM_PAINT: {
        updateFrame(w);
        PAINTSTRUCT ps;
        // BeginPaint sends WM_ERASEBKGND when the area is marked for erasing, and the drawing is
        // done there. The pair here validates the area; without it Windows would go on sending
        // WM_PAINT.
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        paint(w, reinterpret_cast<HDC>(wParam));
        // A nonzero answer tells Windows that the background is done, so the class brush does not
        // paint over it.
        return 1;
    case WM_PRINTCLIENT:
        paint(w, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_VSCROLL:
        return 0;
    case WM_NOTIFY:
        return onNotify(w, reinterpret_cast<NMHDR*>(lParam));
    case WM_COMMAND:
        onCommand(w, wParam, lParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        onCaptionMouse(w, message, lParam);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Help contexts of the window's controls and commands.
const DWORD kHelpMap[] = {205, 36450, 207, 36500, 400, 36550, 401, 36600, 403, 36650,
                          407, 36700, 404, 36750, 405, 36800, 406, 36850, 0, 0};

LRESULT paneMessage(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    ChainPane* w = of(pane);
    switch (message) {
    case WM_CREATE:
        createView(w);
        // onViewCreate sets w->view when the view gets its WM_CREATE. If it is still null, -1
        // makes Windows give up creating the pane's window.
        return w->view ? 0 : -1;
    case WM_SIZE:
        if (w->view)
            SetWindowPos(w->view, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam), SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    case WM_ACTIVATE:
        if (!w->view || w->closing)
            return 0;
        if (LOWORD(wParam) != WA_INACTIVE) {
            ModalLoop_SetModelessDialog(w->view);
            // Focus returns to the control that had it when the window was left. If that control
            // has been destroyed since, as happens when the toolbar is rebuilt, the preset box
            // takes it.
            HWND focus = w->lastFocus && IsWindow(w->lastFocus) ? w->lastFocus : w->presetBox;
            if (focus && IsWindowEnabled(focus))
                SetFocus(focus);
        } else {
            HWND focus = GetFocus();
            // The focus is remembered if it lies inside the view. Leaving the window is also the
            // moment when changes made to the plug-in go into the undo list, before another window
            // can alter the project.
            w->lastFocus = focus && IsChild(w->view, focus) ? focus : nullptr;
            recordPending(w);
            ModalLoop_SetModelessDialog(nullptr);
        }
        return 0;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
        if (w->view)
            onSettingsChange(w);
        return 0;
    case WM_MOUSEACTIVATE:
        // Windows sends WM_ACTIVATE to top-level windows, so a docked pane does not get it. A
        // click in its client area makes the view the modeless dialog here instead.
        if (isDocked(w) && LOWORD(lParam) == HTCLIENT && w->view) {
            ModalLoop_SetModelessDialog(w->view);
            return MA_ACTIVATE;
        }
        return DefWindowProcA(pane->hwnd, message, wParam, lParam);
    case WM_GETMINMAXINFO:
        if (!(pane->fdwDock & DPF_TRANSIENT)) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            // The larger of the two values wins, so a higher minimum already set by the system
            // stays. Transient panes are exempt from the limit.
            info->ptMinTrackSize.x = lmax(info->ptMinTrackSize.x, 300L);
            info->ptMinTrackSize.y = lmax(info->ptMinTrackSize.y, 100L);
        }
        return 0;
    case WM_HELP: {
        auto* help = reinterpret_cast<HELPINFO*>(lParam);
        if (help && help->iContextType == HELPINFO_WINDOW) {
            // For the two toolbars the help record is first passed through a hit test, as the
            // control id alone names the whole bar and not a button.
            if (help->iCtrlId == FXID_TOOLBAR || help->iCtrlId == FXID_PRESETTOOLBAR)
                YqHelp_HitTestToolbar(static_cast<HWND>(help->hItemHandle), help);
            YqHelp_ContextPopupHelp(0, pane->hwnd, help->dwContextId, help->iCtrlId,
                                    reinterpret_cast<const YQHELPMAP*>(kHelpMap), nullptr);
        }
        return 1;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            ModalLoop_EndDialog(pane->hwnd, IDOK);
            return 0;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            if (w->tabs && SendMessageA(w->tabs, 0x610, 0, 0))
                SendMessageA(w->tabs, WM_CANCELMODE, 0, 0);
            else
                ModalLoop_EndDialog(pane->hwnd, IDCANCEL);
            return 0;
        }
        return 0;
    case WM_DESTROY:
    case WM_ERASEBKGND:
    case WM_NOTIFY:
        return 0;
    default:
        return DefWindowProcA(pane->hwnd, message, wParam, lParam);
    }
}

// Re-binds an open window to another chain; false when the window keeps
// the chain it shows.
bool bind(ChainPane* w, OpenRequest& r)
{
    LONG select = 0;
    if (r.kind == FXCHAIN_TRACK) {
        const LONG entries = r.track ? TrackChain_GetCount(r.track) : 0;
        // An empty track chain refuses the binding and leaves the window untouched; the refresh
        // bit lets the rest of the program take up the track's state.
        if (entries <= 0) {
            addRefresh(r.project, YQPR_TRACKSTATE);
            return false;
        }
        trackLabel(r.track, r.label, sizeof(r.label));
        select = entries - 1;
    } else if (r.kind == FXCHAIN_BUS || r.kind == FXCHAIN_ASSIGNABLE) {
        const LONG count = graphCount(r.graph);
        if (count <= 0) {
            // The graph reference belongs to this function even when it refuses, so it is released
            // here and cleared to keep the caller from releasing it again.
            if (r.graph)
                r.graph->Release();
            r.graph = nullptr;
            addRefresh(r.project, YQPR_MIXERSTATE);
            return false;
        }
        select = count - 1;
    }
    // This must come before the release and the copy: the undo target is taken from the record,
    // which still describes the old chain. Any later and the change would be booked on the new
    // one.
    recordPending(w);
    releaseChain(w);
    releaseNode(w);
    if (r.kind == FXCHAIN_BUS || r.kind == FXCHAIN_ASSIGNABLE)
        Engine_GetNode(&w->node, nodeKindOf(r.kind), r.index);
    copyRequest(w, r);
    r.graph = nullptr;  // the window holds it now
    w->slots[0].text = w->label;
    updateMutedOverlay(w);
    const int slot = kindSlot(w->kind);
    // Here select holds the last valid index. With 3 plug-ins it is 2, so a last shown position of
    // 5 gives 2 and a position of 1 gives 1.
    if (slot >= 0)
        select = lmin(select, g_lastShown[slot]);
    setTitle(w, w->pane.hwnd);
    fillPluginTabs(w);
    recreateToolbar(w);
    SendMessageA(w->tabs, 0x602, (WPARAM)lmax(0L, select), 0);
    selectPlugin(w, lmax(0L, select));
    layout(w);
    InvalidateRect(w->tabs, nullptr, TRUE);
    InvalidateRect(w->view, nullptr, TRUE);
    SetWindowPos(w->pane.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return true;
}

// Opens or re-binds the shared window from a request.
tDOCPANE* openShared(OpenRequest& r, LONG anchorX, LONG anchorY)
{
    // An empty chain, or a window asked to start with the chooser, first
    // goes through the plug-in chooser; a chain still empty afterwards
    // opens no window.
    if (r.kind != FXCHAIN_NONE && (r.openChooser || chainEntries(r) <= 0) && !sharedWindow()) {
        chooseBeforeOpening(r);
        // The chain is counted again, since the user may have left the chooser without picking
        // anything.
        if (chainEntries(r) <= 0) {
            if (r.graph)
                r.graph->Release();
            r.graph = nullptr;
            return nullptr;
        }
    }
    if (ChainPane* w = sharedWindow()) {
        // In keep-visible mode the open window takes the new chain, and null is returned because
        // there is no popup for the caller to run. Otherwise the open pane is handed back as it is
        // and the request's graph is released.
        if (g_keepVisible) {
            bind(w, r);
            if (r.graph)
                r.graph->Release();
            return nullptr;
        }
        if (r.graph)
            r.graph->Release();
        return &w->pane;
    }
    char title[64] = "";
    loadText(kIdsFx, title, sizeof(title));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    placement.showCmd = SW_SHOWNORMAL;
    tDOCPANE* pane = nullptr;
    // The pane framework is told how many bytes to add behind its own tDOCPANE, so that the block
    // has room for the whole ChainPane.
    const LONG extra = (LONG)(sizeof(ChainPane) - sizeof(tDOCPANE));
    if (!g_keepVisible) {
        // The 300 by 200 here is provisional: fitToPages sizes the popup once its pages are known.
        placement.rcNormalPosition = RECT{anchorX, anchorY, anchorX + 300, anchorY + 200};
        pane = Panes_CreateFloating(&kPaneClass, FXCHAIN_PANE, title, &placement, extra, FALSE,
                                    reinterpret_cast<LPARAM>(&r));
        if (pane) {
            r.graph = nullptr;
            SetWindowPos(pane->hwnd, nullptr, anchorX, anchorY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            fitToPages(of(pane), TRUE);
            setTitle(of(pane), pane->hwnd);
        }
    } else {
        RECT frame = {0, 0, 800, 600};
        if (HWND f = MainFrame_GetWindow()) {
            GetClientRect(f, &frame);
            MapWindowPoints(f, nullptr, reinterpret_cast<POINT*>(&frame), 2);
        }
        // Centres a 400 by 300 window on the main frame's client area in screen coordinates. With
        // the fallback of 800 by 600 this gives x = 200 and y = 150.
        const LONG x = (frame.left + frame.right - 400) / 2, y = (frame.top + frame.bottom - 300) / 2;
        placement.rcNormalPosition = RECT{x, y, x + 400, y + 300};
        pane = Panes_CreateFloating(&kPaneClass, FXCHAIN_PANE, title, &placement, extra, TRUE,
                                    reinterpret_cast<LPARAM>(&r));
        if (pane) {
            r.graph = nullptr;
            setTitle(of(pane), pane->hwnd);
            if (!isDocked(of(pane))) {
                RECT rect;
                GetWindowRect(pane->hwnd, &rect);
                // The rectangle may come from a saved placement that no longer fits the desktop,
                // so it is adjusted before the window is shown.
                keepOnDesktop(of(pane), &rect);
                SetWindowPos(pane->hwnd, nullptr, rect.left, rect.top, rect.right - rect.left,
                             rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
            }
            ShowWindow(pane->hwnd, SW_SHOW);
        }
        // A kept window shows itself, and callers take a returned pane as a popup to run, so null
        // is returned even though the window was opened.
        pane = nullptr;
    }
    // The branches above clear the pointer when the window has taken the graph. What is left here
    // belongs to a window that was not made.
    if (r.graph) {
        r.graph->Release();
        r.graph = nullptr;
    }
    return pane;
}

// The parts of a request that every kind of chain fills alike.
void fillRequest(OpenRequest& r, LPCSTR label, SIZE labelBox, HWND focus, const RECT* anchor, BOOL openChooser)
{
    if (label)
        lstrcpynA(r.label, label, sizeof(r.label));
    r.labelCx = labelBox.cx;
    r.labelCy = labelBox.cy;
    r.focus = focus;
    if (anchor)
        r.anchor = *anchor;
    r.openChooser = openChooser;
}

OpenRequest graphRequest(LONG kind, LONG nodeKind, HWND stripView, void* strip, LONG index, LPCSTR label,
                         SIZE labelBox, HWND focus, const RECT* anchor, BOOL openChooser)
{
    OpenRequest r{};
    r.index = index;
    r.kind = kind;
    r.project = App_GetCurrentProject();
    // The request owns this reference. It may be null when the engine has no such node; openShared
    // then sees an empty chain and offers the chooser.
    r.graph = nodeGraph(nodeKind, index);
    r.stripView = stripView;
    r.strip = strip;
    fillRequest(r, label, labelBox, focus, anchor, openChooser);
    return r;
}

// A window whose chain is gone: a popup closes, a kept window goes on
// showing no chain.
void showNoContext(ChainPane* w)
{
    if (!g_keepVisible || isPopup(w) || w->pane.idPane != FXCHAIN_PANE) {
        closeWindow(w);
        return;
    }
    OpenRequest r{};
    r.kind = FXCHAIN_NONE;
    r.project = App_GetCurrentProject();
    r.focus = MainFrame_GetWindow();
    loadText(kIdsNoContext, r.label, sizeof(r.label));
    if (!r.label[0])
        lstrcpynA(r.label, "No Context", sizeof(r.label));
    // Binding a request of kind FXCHAIN_NONE releases the old chain, graph and node, while the
    // window stays where the user put it.
    bind(w, r);
}

// Whether the chain the shared window shows still exists.
bool chainExists(ChainPane* w)
{
    switch (w->kind) {
    case FXCHAIN_TRACK:
        // The track is looked up in the current project's list before its chain is asked about,
        // and the tests stop at the first failure. A track that was removed, or one from a project
        // no longer current, is thus found out by the lookup.
        return w->track && w->project && w->project == App_GetCurrentProject() &&
               Project_GetTrackIndex(w->project, w->track) >= 0 && TrackChain_IsNotEmpty(w->track);
    case FXCHAIN_ASSIGNABLE:
        // With a strip, the strip decides. Without one the chain is known by its number, which
        // must be below the count of assignable nodes.
        if (w->strip)
            return MixerWindow_HasStripFor(w->strip) != FALSE;
        return w->index < Engine_CountNodes(kNodeAssignable);
    case FXCHAIN_BUS:
        return (!w->strip || MixerWindow_HasStripFor(w->strip)) && graphCount(w->graph) > 0;
    default:
        return true;
    }
}

// The window shows its chain as it now is: the engine node fetched again,
// the toolbar made again, the tabs refilled, the plug-in shown again (the
// last one when the chain got shorter).
void refreshChain(ChainPane* w)
{
    // Rebuilding the toolbar can take the focus away, so it is noted first and given back at the
    // end if its window still exists.
    HWND focus = GetFocus();
    recordPending(w);
    if (w->kind == FXCHAIN_BUS || w->kind == FXCHAIN_ASSIGNABLE) {
        releaseNode(w);
        Engine_GetNode(&w->node, nodeKindOf(w->kind), w->index);
    }
    recreateToolbar(w);
    fillPluginTabs(w);
    // Holds the selection within the refilled tabs: position 4 in a chain cut to 3 tabs becomes 2.
    // With no tabs the inner minimum is -1 and the result is 0.
    const LONG at = lmax(0L, lmin(w->current, w->tabCount - 1));
    if (w->tabs && w->tabCount > 0)
        SendMessageA(w->tabs, YQTAB_SETSEL, (WPARAM)at, 0);
    selectPlugin(w, at);
    layout(w);
    if (focus && focus != GetFocus() && IsWindow(focus))
        SetFocus(focus);
    InvalidateRect(w->tabs, nullptr, TRUE);
    InvalidateRect(w->view, nullptr, TRUE);
}

}  // namespace

// ---- Module state and helpers of the other files ----------------------------------------

BOOL keepVisible() { return g_keepVisible; }
LONG lastShown(LONG kind)
{
    const int slot = kindSlot(kind);
    return slot >= 0 ? g_lastShown[slot] : -1;
}
// Gives back the position that was stored before, or -1 for a kind that has none, in which case
// nothing is stored.
LONG setLastShown(LONG kind, LONG index)
{
    const int slot = kindSlot(kind);
    if (slot < 0)
        return -1;
    const LONG old = g_lastShown[slot];
    g_lastShown[slot] = index;
    return old;
}
const char* presetLabel() { return g_presetLabel; }
LONG presetLabelWidth() { return g_presetLabelCx; }
void measurePresetLabel()
{
    // The text is loaded once, but the width is measured on each call, so a changed interface font
    // is taken into account.
    if (!g_presetLabelLoaded) {
        loadText(kIdsPresetLabel, g_presetLabel, sizeof(g_presetLabel));
        g_presetLabelLoaded = true;
    }
    SIZE size{0, 0};
    YqGetTextExtent(YqGetUIFont(100), g_presetLabel, lstrlenA(g_presetLabel), &size);
    g_presetLabelCx = size.cx;
}

// Leaves a terminated string in the buffer in every case where size is positive. A string that
// cannot be loaded gives an empty one, which several callers test for to put in an English
// default.
void loadText(UINT id, char* buffer, int size)
{
    if (size <= 0)
        return;
    buffer[0] = 0;
    if (YqLoadString(App_GetLanguage(), id, buffer, size) <= 0)
        buffer[0] = 0;
}

// Describes the shown plug-in to the undo functions. A track chain is named by its track pointer,
// with -1 for node kind and index; a graph is named by node. Plug-in 1 of assignable FX 2 gives
// kind 4, index 2, plug-in 1 and no track.
UndoTarget undoTarget(const ChainPane* w)
{
    switch (w->kind) {
    case FXCHAIN_TRACK: return UndoTarget{-1, -1, w->current, w->track};
    case FXCHAIN_ASSIGNABLE: return UndoTarget{kNodeAssignable, w->index, w->current, nullptr};
    case FXCHAIN_BUS: return UndoTarget{kNodeBus, w->index, w->current, nullptr};
    default: return UndoTarget{0, 0, -1, nullptr};
    }
}

// Puts a change of the shown plug-in into the undo list. It must be called while the record still
// points at that plug-in, before the selection or the chain changes. S_FALSE means there was
// nothing to record against.
HRESULT recordPending(ChainPane* w)
{
    if (!w || w->kind == FXCHAIN_NONE || !w->project)
        return S_FALSE;
    const UndoTarget t = undoTarget(w);
    return Undo_RecordPluginStateChange(w->project, t.nodeKind, t.nodeIndex, t.fxIndex, t.track);
}

void snapshot(ChainPane* w)
{
    if (!w || w->kind == FXCHAIN_NONE || !w->project)
        return;
    const UndoTarget t = undoTarget(w);
    Undo_SnapshotPluginState(w->project, t.nodeKind, t.nodeIndex, t.fxIndex, t.track);
}

void setTitle(ChainPane* w, HWND window)
{
    if (!window)
        return;
    const bool docked = isDocked(w);
    const bool transient = (w->pane.fdwDock & DPF_TRANSIENT) != 0;
    // The two sorts of pane are opposite: a transient one has the plain title while floating, an
    // ordinary one while docked. In the other two cases the title names the chain.
    const bool plain = transient ? !docked : docked;
    char format[64] = "";
    char text[2048];
    if (plain || w->kind == FXCHAIN_NONE) {
        loadText(kIdsFx, text, 64);
        if (!text[0])
            lstrcpyA(text, "FX");
    } else {
        loadText(kIdsFxLabel, format, sizeof(format));
        // The label is the system's own text or a strip's name: an argument.
        char label[sizeof(w->label)];
        lstrcpynA(label, w->label, sizeof(label));
        // The format is split by hand at its %s and its parts are printed as arguments, so percent
        // signs in it or in the label stay plain text. "FX: %s (on)" with the label "Drums" gives
        // "FX: Drums (on)". Longer titles are cut at 255 characters.
        const char* at = strstr(format, "%s");
        if (at)
            snprintf(text, 256, "%.*s%s%s", (int)(at - format), format, label, at + 2);
        else
            snprintf(text, 256, "FX: %s", label);
    }
    SetWindowTextA(window, text);
}

void closeWindow(ChainPane* w)
{
    if (w && w->pane.hwnd) {
        if (isPopup(w))
            ModalLoop_EndDialog(w->pane.hwnd, IDCANCEL);
        DestroyWindow(w->pane.hwnd);
    }
}

void toggleKeepVisible(ChainPane* w)
{
    HWND window = w->pane.hwnd;
    if (isPopup(w) && w->captionStrip) {
        const LONG strip = w->captionRect.bottom - w->captionRect.top;
        w->captionStrip = FALSE;
        SetRectEmpty(&w->captionRect);
        RECT r;
        GetWindowRect(window, &r);
        ShowWindow(window, SW_HIDE);
        // The popup is hidden and its top moved down by the height of the strip that has just
        // gone. A popup at y = 200 with a strip of 20 goes to 220, leaving the space above for a
        // system caption.
        SetWindowPos(window, nullptr, r.left, r.top + strip, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    // A window without a chain has nothing to reopen or keep, so it closes and the keep-visible
    // mode ends with it.
    if (w->kind == FXCHAIN_NONE) {
        g_keepVisible = FALSE;
        DestroyWindow(window);
        return;
    }
    if (isPopup(w) && g_popupLoopWindow == window) {
        // A popup loop runs on this window and takes it down when it ends:
        // the chain reopens as a kept window once the loop is over, where
        // the popup was.
        GetWindowRect(window, &g_reopenRect);
        g_reopen = OpenRequest{};
        g_reopen.index = w->index;
        g_reopen.kind = w->kind;
        g_reopen.project = w->project;
        g_reopen.graph = w->graph;
        // The popup gives up its own reference when it is destroyed, so the stored request needs
        // one to keep the graph alive until the timer fires.
        if (g_reopen.graph)
            g_reopen.graph->AddRef();
        g_reopen.headerContext = w->headerContext;
        g_reopen.track = w->track;
        g_reopen.stripView = w->stripView;
        g_reopen.strip = w->strip;
        memcpy(g_reopen.label, w->label, sizeof(g_reopen.label));
        g_reopen.labelCx = w->labelCx;
        g_reopen.labelCy = w->labelCy;
        g_reopen.focus = w->focusAtOpen;
        g_reopen.anchor = w->anchor;
        g_reopenPending = true;
        // The timer belongs to no window, so the popup's end does not cancel it. Its callback
        // comes from message dispatch and not from within this call.
        SetTimer(nullptr, 0, 1, reopenKept);
        ModalLoop_EndDialog(window, IDCANCEL);
        return;
    }
    if (isPopup(w)) {
        // No loop holds the popup: the pane goes on as a floating window
        // the user keeps.
        w->pane.fdwDock &= ~(DWORD)DPF_POPUP;
        w->pane.fdwDock |= DPF_VARIANT;
        LONG style = GetWindowLongA(window, GWL_STYLE);
        style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
        SetWindowLongA(window, GWL_STYLE, style);
        SetWindowLongA(window, GWL_EXSTYLE, GetWindowLongA(window, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
        // Windows caches the frame of a window, so the new caption and border styles take effect
        // after a call with SWP_FRAMECHANGED.
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        g_keepVisible = TRUE;
        recreateToolbar(w);
        setTitle(w, window);
        fitToPages(w, TRUE);
        layout(w);
        ShowWindow(window, SW_SHOW);
        return;
    }
    // A kept window goes back to being a popup: it closes, and the chain
    // reopens from its button the next time.
    g_keepVisible = FALSE;
    DestroyWindow(window);
}

}  // namespace mixer

using namespace mixer;

tDOCPANE* FxChainWindow_Open(LONG anchorX, LONG anchorY, void* headerContext, YQTRACK* track, LONG, SIZE labelBox,
                             HWND focus, const RECT* anchor, BOOL openChooser)
{
    if (!track)
        return nullptr;
    OpenRequest r{};
    // A track's chain is identified by the track pointer, and undoTarget leaves this index out for
    // tracks.
    r.index = 99;
    r.kind = FXCHAIN_TRACK;
    r.project = track->pProject ? track->pProject : App_GetCurrentProject();
    r.headerContext = headerContext;
    r.track = track;
    char label[sizeof(r.label)];
    trackLabel(track, label, sizeof(label));
    fillRequest(r, label, labelBox, focus, anchor, openChooser);
    return openShared(r, anchorX, anchorY);
}

tDOCPANE* FxChainWindow_OpenBus(LONG anchorX, LONG anchorY, HWND stripView, void* strip, LONG bus, LPCSTR label,
                                SIZE labelBox, HWND focus, const RECT* anchor, BOOL openChooser)
{
    OpenRequest r =
        graphRequest(FXCHAIN_BUS, 1, stripView, strip, bus, label, labelBox, focus, anchor, openChooser);
    return openShared(r, anchorX, anchorY);
}

tDOCPANE* FxChainWindow_OpenAssignableFx(LONG anchorX, LONG anchorY, HWND stripView, void* strip, LONG fx,
                                         LPCSTR label, SIZE labelBox, HWND focus, const RECT* anchor,
                                         BOOL openChooser)
{
    OpenRequest r =
        graphRequest(FXCHAIN_ASSIGNABLE, 4, stripView, strip, fx, label, labelBox, focus, anchor, openChooser);
    return openShared(r, anchorX, anchorY);
}

namespace {

// Runs the popup loop on a pane that an open call gave back; a call while
// the caller's previous one runs ends that popup instead.
template <class OpenFn> void runChainPopup(bool& running, const RECT* anchor, OpenFn open)
{
    // A second click on the button that opened the popup arrives here from within its loop. It
    // ends that popup, and the first call then returns from Panes_RunPopup and clears the flag.
    if (running) {
        if (ChainPane* w = sharedWindow())
            ModalLoop_EndDialog(w->pane.hwnd, IDCANCEL);
        return;
    }
    // The rectangle is copied because it is still needed after the loop has begun. A null anchor
    // stands for the screen's origin.
    const RECT a = anchor ? *anchor : RECT{0, 0, 0, 0};
    HWND focus = GetFocus();
    tDOCPANE* pane = open(a, focus);
    // No pane means that there is nothing to run: the chain went into a kept window, stayed empty
    // or could not be opened.
    if (!pane || !pane->hwnd)
        return;
    running = true;
    // Valid just while the loop runs. toggleKeepVisible compares it with its window to tell
    // whether it may convert the popup in place or must end the loop and reopen the chain.
    g_popupLoopWindow = pane->hwnd;
    Panes_RunPopup(pane->hwnd, TRUE, FALSE, &a, nullptr, focus);
    g_popupLoopWindow = nullptr;
    running = false;
}

}  // namespace

void FxChainWindow_ShowTrackChain(void* headerContext, YQTRACK* track, const RECT* anchor, BOOL openChooser)
{
    runChainPopup(g_trackPopupRunning, anchor, [&](const RECT& a, HWND focus) {
        // The popup's top left corner is put at the anchor's bottom right one: an anchor from (10,
        // 20) to (110, 45) opens it at (110, 45).
        return FxChainWindow_Open(a.right, a.bottom, headerContext, track, 99, SIZE{0, 0}, focus, &a, openChooser);
    });
}

void FxChainWindow_ShowBusChain(HWND stripView, void* strip, LONG bus, LPCSTR label, const RECT* anchor,
                                SIZE labelBox, BOOL openChooser)
{
    runChainPopup(g_busPopupRunning, anchor, [&](const RECT& a, HWND focus) {
        return FxChainWindow_OpenBus(a.right, a.bottom, stripView, strip, bus, label, labelBox, focus, &a,
                                     openChooser);
    });
}

void FxChainWindow_ShowAssignableFxChain(HWND stripView, void* strip, LONG fx, LPCSTR label, const RECT* anchor,
                                         SIZE labelBox, BOOL openChooser)
{
    runChainPopup(g_fxPopupRunning, anchor, [&](const RECT& a, HWND focus) {
        return FxChainWindow_OpenAssignableFx(a.right, a.bottom, stripView, strip, fx, label, labelBox, focus, &a,
                                              openChooser);
    });
}

BOOL FxChainWindow_IsKeepVisible(void) { return g_keepVisible; }
// Sets the mode for the next opening; a window already open is not converted.
void FxChainWindow_SetKeepVisible(BOOL on) { g_keepVisible = on ? TRUE : FALSE; }

tDOCPANE* FxChainWindow_GetPane(void)
{
    ChainPane* w = sharedWindow();
    return w ? &w->pane : nullptr;
}

HRESULT FxChainWindow_RecordPendingChange(void)
{
    ChainPane* w = sharedWindow();
    HRESULT hr = S_FALSE;
    if (w && w->kind != FXCHAIN_NONE) {
        hr = recordPending(w);
        // The waiting refreshes are released after a change was really recorded. With any other
        // result from the recording they stay pending.
        if (hr == S_OK)
            MainFrame_FlushPendingRefresh();
    } else {
        // No change can be pending: the refreshes waiting for one apply now.
        MainFrame_FlushPendingRefresh();
    }
    return hr;
}

void FxChainWindow_StripStatesChanged(void)
{
    ChainPane* w = sharedWindow();
    if (!w || !w->view)
        return;
    const bool covered = w->mutedOverlay != nullptr;
    updateMutedOverlay(w);
    updateToolbarImages(w);
    // The layout is done again when the overlay has appeared or vanished. A strip change that
    // leaves it as it was costs no more than new toolbar images.
    if (covered != (w->mutedOverlay != nullptr)) {
        layout(w);
        showHidePageParts(w, w->pageActive);
    }
}

namespace {

// The saved placement of assignable FX c + 1's own window becomes that of c.
void movePlacementDown(LONG c)
{
    HYQMETRIC store = nullptr;
    if (FAILED(YqMetric_Open(&store, TALUN_PRODUCT_NAME, TALUN_VERSION, nullptr)) || !store)
        return;
    BYTE block[1024] = {};
    const DWORD got = YqGetMetricBinary(store, FXCHAIN_PLACEMENT_SETTING(DPID_FXCHAINFIRST + c + 1), block, sizeof block);
    // With c = 2 the placement of effect 3 is stored for effect 2. If effect 3 has none that fits
    // the block, the entry of effect 2 is deleted, so that it does not inherit the place of the
    // effect that was removed.
    if (got > 0 && got <= sizeof block)
        YqSetMetricBinary(store, FXCHAIN_PLACEMENT_SETTING(DPID_FXCHAINFIRST + c), block, got);
    else
        YqDeleteMetric(store, FXCHAIN_PLACEMENT_SETTING(DPID_FXCHAINFIRST + c), REG_BINARY);
    YqMetric_Close(store);
}

}  // namespace

LONG FxChainWindow_OpenFxPane(BOOL close, LONG index)
{
    HWND frame = MainFrame_GetWindow();
    // The ids of the own windows run from DPID_FXCHAINFIRST up to, but not including,
    // FXCHAIN_PANE, which is the shared window's. An index beyond that would collide with it.
    if (index < 0 || DPID_FXCHAINFIRST + index >= FXCHAIN_PANE || !frame)
        return 0;
    const LONG id = DPID_FXCHAINFIRST + index;
    if (tDOCPANE* open = Panes_Find(id)) {
        // The close flag matters when the window exists. Without one the function goes on to open
        // it, whatever the flag says.
        if (open->hwnd) {
            if (close)
                DestroyWindow(open->hwnd);
            else
                BringWindowToTop(open->hwnd);
        }
        return 1;
    }
    OpenRequest r{};
    r.kind = FXCHAIN_ASSIGNABLE;
    r.index = index;
    r.project = App_GetCurrentProject();
    // Effects count from 0 in the engine and from 1 for the user, so index 0 is labelled "1".
    wsprintfA(r.label, "%d", (int)(index + 1));
    const SIZE* font = YqGetUIFontSize(100);
    r.labelCx = lstrlenA(r.label) * (font ? font->cx : 7);
    r.labelCy = font ? font->cy : 14;
    r.graph = nodeGraph(kNodeAssignable, index);
    if (!r.graph) {
        // The engine has no node for this number yet, so one is made while the transport is
        // suspended, and the graph is then asked for again.
        TransportCtl_SuspendAll();
        Engine_CreateNode(Engine_GetMixer(), 0, index);
        TransportCtl_ResumeAll(FALSE);
        r.graph = nodeGraph(kNodeAssignable, index);
    }
    if (!r.graph)
        return 0;
    RECT area = {0, 0, 800, 600};
    GetClientRect(frame, &area);
    MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&area), 2);
    const LONG x = (area.left + area.right - 400) / 2, y = (area.top + area.bottom - 300) / 2;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = RECT{x, y, x + 400, y + 300};
    const LONG extra = (LONG)(sizeof(ChainPane) - sizeof(tDOCPANE));
    tDOCPANE* pane = Panes_CreateFloating(&kPaneClass, id, r.label, &placement, extra, TRUE, reinterpret_cast<LPARAM>(&r));
    // paneInit turns down a chain without plug-ins, which includes a node just created above. No
    // window then takes the graph, so the reference is released here.
    if (!pane) {
        r.graph->Release();
        return 0;
    }
    setTitle(of(pane), pane->hwnd);
    ShowWindow(pane->hwnd, SW_SHOW);
    return 1;
}

void FxChainWindow_CloseAssignableChain(LONG index)
{
    if (index < 0) {
        // A negative index closes all of them. The loop runs up to and including FXCHAIN_PANE, so
        // the shared window goes too, whatever chain it shows.
        for (LONG id = DPID_FXCHAINFIRST; id <= FXCHAIN_PANE; ++id)
            if (tDOCPANE* pane = Panes_Find(id))
                if (pane->hwnd)
                    DestroyWindow(pane->hwnd);
        return;
    }
    // The own windows: that of the removed effect closes; each later one is
    // saved under its new number and opens again as the window of it.
    if (DPID_FXCHAINFIRST + index < FXCHAIN_PANE) {
        if (tDOCPANE* gone = Panes_Find(DPID_FXCHAINFIRST + index))
            if (gone->hwnd)
                DestroyWindow(gone->hwnd);
        const LONG n = Engine_CountNodes(kNodeAssignable);
        // With index 1 and 3 nodes counted, c runs over 1 and 2: window 2 becomes 1, then window 3
        // becomes 2. Going upwards matters, as each number must be free before the next window
        // moves into it.
        for (LONG c = index; c < n && DPID_FXCHAINFIRST + c + 1 < FXCHAIN_PANE; ++c) {
            tDOCPANE* next = Panes_Find(DPID_FXCHAINFIRST + c + 1);
            if (next && next->hwnd) {
                // The id is changed before the window is destroyed, because onViewDestroy saves
                // the placement under the id it finds. The window opened next for c reads that
                // placement and comes up in the same spot.
                next->idPane = DPID_FXCHAINFIRST + c;
                DestroyWindow(next->hwnd);
                FxChainWindow_OpenFxPane(FALSE, c);
            } else {
                movePlacementDown(c);
            }
        }
    }
    ChainPane* w = sharedWindow();
    if (!w || w->kind != FXCHAIN_ASSIGNABLE || !w->pane.hwnd)
        return;
    // The shared window loses its chain if it showed the removed effect. If it showed a later one,
    // it keeps its chain and just follows the new number: 4 becomes 3 when 2 is removed.
    if (w->index == index)
        showNoContext(w);
    else if (w->index > index)
        --w->index;
}

void FxChainWindow_OnMixerChanged(void)
{
    // The own windows of the assignable effects.
    const LONG effects = Engine_CountNodes(kNodeAssignable);
    // These windows are found by id, and the class is checked before the pane is treated as a
    // ChainPane. One that is closing or has no view is left out.
    for (LONG i = 0; i < effects && DPID_FXCHAINFIRST + i < FXCHAIN_PANE; ++i) {
        tDOCPANE* pane = Panes_Find(DPID_FXCHAINFIRST + i);
        if (!pane || pane->pClass != &kPaneClass || !pane->hwnd)
            continue;
        ChainPane* own = of(pane);
        if (!own->closing && own->view)
            refreshChain(own);
    }
    ChainPane* w = sharedWindow();
    if (!w || !w->view)
        return;
    // This has to be settled before the refresh, which would otherwise fetch a node and select a
    // plug-in of a chain that is gone.
    if (!chainExists(w)) {
        showNoContext(w);
        return;
    }
    if (w->kind == FXCHAIN_NONE)
        return;
    // A window opened from a strip follows the strip's number.
    if (w->strip && MixerWindow_HasStripFor(w->strip)) {
        const LONG index = MixerStrip_GetIndex(w->strip);
        // Strips can change places, so the number is taken from the strip again. refreshChain
        // below fetches the node by this index. For an assignable FX the label and title are
        // renewed along with it.
        if (index >= 0 && index != w->index) {
            w->index = index;
            if (w->kind == FXCHAIN_ASSIGNABLE) {
                lstrcpynA(w->label, MixerStrip_GetName(w->strip), sizeof(w->label));
                setTitle(w, w->pane.hwnd);
            }
        }
    }
    refreshChain(w);
}

void FxChainWindow_SetProject(YQPROJECT* project)
{
    // No chain of the project that was current is shown any more; without
    // a project the window goes.
    if (ChainPane* w = sharedWindow()) {
        // Closing differs from showing no chain: without a project even a kept window is closed.
        if (!project)
            closeWindow(w);
        else if (w->view)
            showNoContext(w);
    }
}

void FxChainWindow_OnNotify(DWORD bits)
{
    // The mixer's configuration, its chains and state, the track list and a
    // track's chain.
    if (bits & (YQPR_AUDIOSETTINGS | YQPR_MIXERSTATE | YQPR_TRACKLIST | YQPR_TRACKSTATE))
        FxChainWindow_OnMixerChanged();
    // This looks the shared window up anew, since the call above may have closed it.
    if (bits & YQPR_MIXERSTATE)
        FxChainWindow_StripStatesChanged();
}

void FxChainWindow_RegisterServices(void)
{
    // The table is static because its address is handed over and has to stay valid after this
    // function returns.
    static const MIXERWINDOWSERVICES kChainWindows = {
        .UpdateMeters = nullptr,  // the meters are the Mixer window's
        .CloseAssignable = FxChainWindow_CloseAssignableChain,
        .RecordUndo = [] { FxChainWindow_RecordPendingChange(); },
        .RefreshSnapshot = FxChainWindow_SnapshotState,
    };
    MixerWindow_RegisterServices(&kChainWindows);
}

void FxChainWindow_SnapshotState(void)
{
    // Covers the shared window alone; the assignable effects' own windows are not looked at here.
    if (ChainPane* w = sharedWindow())
        snapshot(w);
}
