// docker.cpp - the docker: the area of the main frame where docked panes
// that are not bars live, a row of slots side by side separated by
// 6-pixel splitters, each slot showing one pane at a time with a tab strip
// at its bottom when several panes share it; one slot may be maximised so
// that the others shrink to their minimum width.  The docker is itself a
// pane (id 97), and its window is the parent of every docked pane.
#include <windows.h>
#include <string.h>
#include <algorithm>
#include <vector>
#include "talunk.h"
#include "talun/docpane.h"
#include "talun/mainframe.h"
#include "talun/skin.h"
#include "talun/tabcontrol.h"
#include "paneimpl.h"

namespace {

// Docker_Layout starts each slot kSplitter pixels after the right edge of the one before it. A
// slot ending at 244 puts the next at 250, and the docker's background shows through the gap as
// the splitter.
constexpr LONG kSplitter = 6;
constexpr LONG kMinimumWidth = 14;
// Tab strips in all slots are created with this one control id. WM_COMMAND and WM_NOTIFY use it to
// recognise a strip, and the window handle tells which slot it belongs to.
constexpr LONG kStripId = 0x60;
constexpr LONG kStackDistance = 50;
// Docker_DockRectForPoint looks up the slot this far to the right of the dragged rectangle's left
// edge, so a rectangle that starts just short of a slot's right edge is matched to the next slot.
constexpr LONG kSlotProbe = 28;
constexpr int kDockerTitle = 20385;

// One column of the docker. It owns its stack list and strip window, which destroySlot releases,
// but not the panes it points to. With a single pane, stack is null and front alone names the
// pane; with several, front is also a member of stack.
struct Slot {
    RECT rc;
    // The rectangle from the last layout in which no slot was maximised. Docker_Layout reads the
    // left edge from here, which is how widths come back after a maximise, so code that moves an
    // edge must write it here as well as in rc.
    RECT rcSaved;
    LONG minWidth;
    // The one pane of the slot that is shown; Docker_Layout hides the others of the stack.
    tDOCPANE* front;
    HYQLIST stack;  // present while two or more panes share the slot; newest first
    LONG count;
    RECT rcStrip;
    HWND strip;
};

// The docker's tail.
struct Tail {
    LONG width, height;
    // Panes registered by Docker_UpdatePane. A pane can be listed here without having a slot, when
    // making its slot or its stack failed; the next Docker_UpdatePane then tries again.
    HYQLIST panes;
    HYQLIST slots;  // Slot pointers, left to right
    LONG overSplitter;
    LONG splitter;  // the slot whose left edge the splitter is
    LONG startX, minX, maxX;
    LONG dragState;  // 0 none, 1 pressed, 2 dragging
    LONG pressX, pressY;
    LONG dragOffset;
    LONG spare;
    // Bit 0 says the docker's window may have changed since the slots were last laid out.
    // WM_WINDOWPOSCHANGING sets it, Docker_Layout clears it, and WM_SIZE or the next background
    // erase acts on it.
    LONG layoutPending;
};

Tail* tailOf(tDOCPANE* docker) { return docker ? static_cast<Tail*>(DocPane_GetExtra(docker)) : nullptr; }
LONG slotCount(Tail* t) { return widgets::count(t->slots); }
Slot* slotAt(Tail* t, LONG i) { return static_cast<Slot*>(widgets::at(t->slots, i)); }

LONG stackCount(const Slot* s) { return widgets::count(s->stack); }
tDOCPANE* stackAt(const Slot* s, LONG i) { return static_cast<tDOCPANE*>(widgets::at(s->stack, i)); }

// The slot holding the pane, or -1.
LONG slotOfPane(Tail* t, const tDOCPANE* pane)
{
    for (LONG i = 0; i < slotCount(t); ++i) {
        Slot* s = slotAt(t, i);
        // Both tests are needed: a lone pane is known only through front, and a stacked pane that
        // is not in front only through the stack.
        if (s->front == pane || widgets::find(s->stack, pane) >= 0)
            return i;
    }
    return -1;
}

// The first slot whose right edge lies beyond x, or -1.
LONG slotFromX(Tail* t, LONG x)
{
    // An x inside a splitter counts as the slot to its right. With slots 0 to 244 and 250 to 600,
    // x = 246 gives slot 1; an x left of the docker gives slot 0.
    for (LONG i = 0; i < slotCount(t); ++i)
        if (slotAt(t, i)->rc.right > x)
            return i;
    return -1;
}

void destroySlot(Slot* s)
{
    if (s->strip)
        DestroyWindow(s->strip);
    YqList_Destroy(s->stack);
    delete s;
}

int tabStripHeight()
{
    const SIZE* font = YqGetUIFontSize(104);
    // The height of UI font 104 plus 4 pixels, or 13 + 4 = 17 when the font size is not available.
    return (font && font->cy > 0 ? font->cy : 13) + 4;
}

// Replaces the slot's strip window with a new one built from the stack, or just removes it when
// the slot has no stack. Tabs are added in stack order, so a tab index is also a stack index,
// which Docker_ActivatePane and the YQTABN_MOVED handling depend on. The strip takes its place
// from rcStrip, which is only brought up to date by the next Docker_Layout, so callers must lay
// out afterwards.
void rebuildTabs(tDOCPANE* docker, LONG index)
{
    Tail* t = tailOf(docker);
    Slot* s = slotAt(t, index);
    if (s->strip) {
        DestroyWindow(s->strip);
        s->strip = nullptr;
    }
    if (!s->stack)
        return;
    const LONG n = stackCount(s);
    // A 12-byte header and 40 bytes for each item, zero-filled. Three tabs take 12 + 3 * 40 = 132
    // bytes.
    std::vector<BYTE> bytes(12 + 40 * (size_t)std::max<LONG>(n, 1), 0);
    YQTABBLOCK* block = reinterpret_cast<YQTABBLOCK*>(bytes.data());
    block->cbSize = (DWORD)bytes.size();
    block->cItems = (DWORD)n;
    block->fdwFlags = 0;
    LONG selected = 0;
    for (LONG i = 0; i < n; ++i) {
        tDOCPANE* pane = stackAt(s, i);
        char title[32] = "";
        if (pane->hwnd)
            SendMessageA(pane->hwnd, WM_GETTEXT, sizeof(title), reinterpret_cast<LPARAM>(title));
        lstrcpynA(block->aItems[i].szText, title, sizeof(block->aItems[i].szText));
        // The pane's id travels with the tab, so dockerDrop can ask the strip for it and find the
        // pane again.
        block->aItems[i].dwData = (DWORD)pane->idPane;
        if (pane == s->front)
            selected = i;
    }
    s->strip = CreateWindowExA(WS_EX_NOPARENTNOTIFY, YQTAB_CLASS, "", WS_CHILD | 0x4, s->rcStrip.left, s->rcStrip.top,
                               s->rcStrip.right - s->rcStrip.left, s->rcStrip.bottom - s->rcStrip.top, docker->hwnd,
                               (HMENU)(INT_PTR)kStripId, App_GetInstance(), nullptr);
    // Without a strip the stack still stands, and Docker_Layout gives the front pane the full
    // height of the slot.
    if (!s->strip)
        return;
    // The strip was created without WS_VISIBLE and is shown only once its items and selection are
    // set, so it does not appear empty first.
    SendMessageA(s->strip, YQTAB_SETITEMS, 0, reinterpret_cast<LPARAM>(block));
    SendMessageA(s->strip, YQTAB_SETSEL, (WPARAM)selected, 0);
    SendMessageA(s->strip, YQTAB_ALLOWDRAG, 1, 0);
    ShowWindow(s->strip, SW_SHOWNA);
}

// Puts the pane in front of an existing slot. A slot that held only A gets its stack here: A goes
// in first, then the new pane B at index 0, giving B, A. The old front window is hidden by the
// layout that follows, not here.
void stackPane(tDOCPANE* docker, tDOCPANE* pane, LONG index)
{
    Tail* t = tailOf(docker);
    Slot* s = slotAt(t, index);
    if (!s->stack) {
        s->stack = widgets::create(4);
        // If the list cannot be made, the slot is left as it was and the pane stays without a
        // slot.
        if (!s->stack)
            return;
        if (s->front)
            widgets::insert(s->stack, -1, s->front);
    }
    widgets::insert(s->stack, 0, pane);
    s->count = stackCount(s);
    s->front = pane;
    rebuildTabs(docker, index);
}

// Takes the pane out of its slot; an empty slot goes.
void removeFromSlot(tDOCPANE* docker, tDOCPANE* pane)
{
    Tail* t = tailOf(docker);
    const LONG index = slotOfPane(t, pane);
    if (index < 0)
        return;
    Slot* s = slotAt(t, index);
    if (!s->stack) {
        s->front = nullptr;
        s->count = 0;
    } else {
        widgets::remove(s->stack, pane);
        s->count = stackCount(s);
        // When the front pane leaves, the first pane left in the stack takes over.
        if (s->front == pane)
            s->front = s->count > 0 ? stackAt(s, 0) : nullptr;
        // A stack exists only for two or more panes. Taking B out of B, A leaves A in front, then
        // drops the list, and rebuildTabs below removes the strip because there is no stack any
        // more.
        if (s->count <= 1) {
            YqList_Destroy(s->stack);
            s->stack = nullptr;
        }
        pane->dwPosition &= ~(DWORD)DPP_STACKED;
    }
    if (s->strip || s->stack)
        rebuildTabs(docker, index);
    if (s->count == 0) {
        // The slot leaves the list before it is deleted, so the list never holds a dead pointer.
        // The freed width is shared out by the caller's Docker_Layout.
        widgets::removeAt(t->slots, index);
        destroySlot(s);
    }
}

// Finds a slot for a pane that has none yet. A position word that names an existing slot and is
// marked stacked wins; otherwise the rectangle's left edge picks the slot, and the pane is
// appended, put in an empty slot, stacked, or given a new slot cut from the right part of the one
// found. The caller must lay out afterwards, as the edges set here do not yet leave room for the
// splitter.
void insertPane(tDOCPANE* docker, const RECT* rect, tDOCPANE* pane)
{
    Tail* t = tailOf(docker);
    const DWORD pos = pane->dwPosition;
    const LONG named = DPP_SLOT(pos);
    if ((pos & 0x1) && (pos & DPP_STACKED) && named < slotCount(t)) {
        stackPane(docker, pane, named);
        return;
    }
    Slot* s = new (std::nothrow) Slot();
    if (!s)
        return;
    s->rc = *rect;
    s->rcSaved = *rect;
    s->minWidth = kMinimumWidth;
    s->front = pane;
    s->count = 1;
    const LONG under = slotFromX(t, rect->left);
    // No slot reaches this x, which includes an empty docker, so the new slot goes last.
    // Docker_Layout ends the previous slot just before the new one's rcSaved.left.
    if (under < 0) {
        widgets::insert(t->slots, -1, s);
        return;
    }
    Slot* found = slotAt(t, under);
    if (found->count == 0) {
        found->front = pane;
        found->count = 1;
        delete s;
        return;
    }
    const LONG left = DPP_LEFT(pos);
    // Docker_DockRectForPoint writes the slot's own left edge into the position word when it wants
    // the pane stacked, so equality here means stack rather than split.
    if (left == found->rc.left) {
        delete s;
        stackPane(docker, pane, under);
        return;
    }
    LONG start = left;
    // A left edge outside the slot is of no use as a split point, so the new slot takes the
    // rectangle's width from the right end. For a slot 0 to 400, a left of 500 and a width of 150,
    // start is 400 - 150 = 250: the old slot becomes 0 to 250 and the new one 250 to 400.
    if (start <= found->rc.left || start >= found->rc.right)
        start = found->rc.right - (rect->right - rect->left);
    // The slot being split keeps at least its minimum width, however wide the incoming rectangle
    // is.
    start = std::max(start, found->rc.left + found->minWidth);
    s->rc.left = s->rcSaved.left = start;
    s->rc.right = s->rcSaved.right = found->rc.right;
    found->rc.right = found->rcSaved.right = start;
    widgets::insert(t->slots, under + 1, s);
}

// The position word of a pane at its place in a slot.
DWORD placeWord(DWORD old, LONG slot, LONG tab, bool stacked, bool front, LONG left)
{
    // Only the low four bits of the old word survive; slot, tab, left edge and the stacked and
    // front marks are rebuilt from the pane's present place.
    DWORD flags = old & 0x0F;
    if (stacked)
        flags |= DPP_STACKED;
    if (front)
        flags |= DPP_FRONT;
    return DPP_MAKE(flags, slot, tab, left);
}

// Rewrites the position words after a change of order that needs no new layout. A lone pane gets
// tab 0; for a stacked front pane the loop over the stack then overwrites that with its real tab
// index.
void renumber(tDOCPANE* docker)
{
    Tail* t = tailOf(docker);
    for (LONG b = 0; b < slotCount(t); ++b) {
        Slot* s = slotAt(t, b);
        if (s->front)
            s->front->dwPosition = placeWord(s->front->dwPosition, b, 0, s->stack != nullptr, true, s->rc.left);
        for (LONG i = 0; i < stackCount(s); ++i) {
            tDOCPANE* p = stackAt(s, i);
            p->dwPosition = placeWord(p->dwPosition, b, i, true, p == s->front, s->rc.left);
        }
    }
}

void relayout(tDOCPANE* docker) { Docker_Layout(docker, nullptr, nullptr); }

// ---- Splitters ---------------------------------------------------------------------------

LONG splitterAt(Tail* t, LONG x)
{
    for (LONG i = 1; i < slotCount(t); ++i)
        if (x >= slotAt(t, i - 1)->rc.right - 1 && x <= slotAt(t, i)->rc.left + 1)
            return i;
    return 0;
}

void endDrag(tDOCPANE* docker, Tail* t)
{
    t->dragState = 0;
    if (GetCapture() == docker->hwnd)
        ReleaseCapture();
}

// Runs a splitter drag in two steps. A press on a splitter captures the mouse and sets dragState
// to 1; moving past the system drag distance sets it to 2, and from then on each move shifts the
// edge and lays out again. Button up keeps the result, WM_CANCELMODE puts the edge back.
LRESULT splitterMouse(tDOCPANE* docker, UINT message, WPARAM wParam, LPARAM lParam)
{
    Tail* t = tailOf(docker);
    // The casts keep the sign: with the mouse captured, positions left of or above the window are
    // negative.
    const LONG x = (SHORT)LOWORD(lParam), y = (SHORT)HIWORD(lParam);
    tMAINFRAME* frame = docker->pFrame;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (t->dragState)
            return 0;
        if (!(App_GetFlags() & APPF_FRAMEACTIVE) && frame && frame->hwnd)
            SetFocus(frame->hwnd);
        const LONG i = splitterAt(t, x);
        if (i > 0) {
            t->splitter = i;
            t->dragState = 1;
            t->pressX = x;
            t->pressY = y;
            SetCapture(docker->hwnd);
        }
        return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (!(App_GetFlags() & APPF_FRAMEACTIVE) && frame && frame->hwnd)
            SetFocus(frame->hwnd);
        return 0;
    case WM_MOUSEMOVE: {
        t->overSplitter = splitterAt(t, x) > 0;
        if (GetCapture() != docker->hwnd || !t->dragState)
            return 0;
        const LONG i = t->splitter;
        if (i <= 0 || i >= slotCount(t))
            return 0;
        if (t->dragState == 1) {
            const LONG dx = (GetSystemMetrics(SM_CXDRAG) + 1) / 2, dy = (GetSystemMetrics(SM_CYDRAG) + 1) / 2;
            // A plain click on a splitter changes nothing. With SM_CXDRAG at 4, dx is (4 + 1) / 2
            // = 2, so the drag begins at the third pixel.
            if (labs(x - t->pressX) <= dx && labs(y - t->pressY) <= dy)
                return 0;
            // With no pane given, this ends any maximised state but keeps the widths now on
            // screen. It must come before the edges are read below, and without it the layout
            // would go on ignoring the dragged edge while a slot is maximised.
            Docker_ToggleMaximize(docker, nullptr);
            t->dragState = 2;
            Slot* s = slotAt(t, i);
            t->startX = s->rc.left;
            // The edge may move between the left neighbour's left plus the minimum width and this
            // slot's right minus the minimum width. With a neighbour starting at 250 and a right
            // edge of 1000, that is 264 to 986.
            t->minX = std::min(slotAt(t, i - 1)->rc.left + s->minWidth, s->rc.right);
            if (i == 1)
                t->minX = std::min<LONG>(s->minWidth, s->rc.right);
            t->maxX = std::max(s->rc.right - s->minWidth, t->minX);
            t->dragOffset = t->pressX - t->startX;
        }
        Slot* s = slotAt(t, i);
        // Working from the press point keeps the edge from jumping to the mouse. An edge at 200,
        // pressed at 197 and dragged to 230, moves to 230 + 200 - 197 = 233.
        const LONG edge = std::min(std::max(x + t->startX - t->pressX, t->minX), t->maxX);
        if (edge != s->rc.left) {
            RECT gap = {edge - kSplitter, 0, edge, t->height};
            InvalidateRect(docker->hwnd, &gap, TRUE);
            // Both copies are set because relayout computes the left neighbour's right edge from
            // rcSaved.left; changing rc alone would have no effect.
            s->rc.left = s->rcSaved.left = edge;
            relayout(docker);
            UpdateWindow(docker->hwnd);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (t->dragState)
            endDrag(docker, t);
        return 0;
    case WM_CANCELMODE:
        // Only a drag that has really started has moved an edge and filled in startX; a press
        // still in state 1 has nothing to restore.
        if (t->dragState == 2 && t->splitter > 0 && t->splitter < slotCount(t)) {
            Slot* s = slotAt(t, t->splitter);
            s->rc.left = s->rcSaved.left = t->startX;
            relayout(docker);
        }
        if (t->dragState)
            endDrag(docker, t);
        return 0;
    default:
        return 0;
    }
}

void eraseBackground(tDOCPANE* docker, HDC dc)
{
    Tail* t = tailOf(docker);
    RECT client;
    GetClientRect(docker->hwnd, &client);
    if (slotCount(t) >= 2) {
        // A pending layout is done first, so that the splitters are drawn at the present slot
        // edges.
        if (t->layoutPending & 1)
            relayout(docker);
        for (LONG i = 0; i + 1 < slotCount(t); ++i) {
            Slot* s = slotAt(t, i);
            // Drawn one pixel beyond the slot at top and bottom, so the outermost line of the
            // raised edge falls outside the client area.
            RECT r = {s->rc.right, s->rc.top - 1, s->rc.right + kSplitter, s->rc.bottom + 1};
            DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        }
        return;
    }
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
}

void onNotify(tDOCPANE* docker, NMHDR* hdr, LRESULT* result)
{
    if (!hdr || hdr->idFrom != (UINT_PTR)kStripId)
        return;
    YQTABNOTIFY* n = reinterpret_cast<YQTABNOTIFY*>(hdr);
    if (hdr->code == YQTABN_PAINTBK) {
        // The strip's own device context: its client rectangle.
        HDC dc = reinterpret_cast<HDC>(n->a);
        RECT edge;
        if (dc && GetClientRect(hdr->hwndFrom, &edge))
            DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT | BF_MIDDLE | BF_FLAT);
        *result = 1;
        return;
    }
    if (hdr->code == YQTABN_MOVED) {
        Tail* t = tailOf(docker);
        for (LONG b = 0; b < slotCount(t); ++b) {
            Slot* s = slotAt(t, b);
            // The strips share a control id, so the slot is found by its window.
            if (s->strip != hdr->hwndFrom || !s->stack)
                continue;
            const LONG from = (LONG)n->a, to = (LONG)n->b;
            // Here a is the old index and b the new one, counted after the pane has been taken
            // out. Moving 0 to 2 in A, B, C leaves B, C, and inserting at 2 gives B, C, A.
            if (from >= 0 && from < stackCount(s) && to >= 0 && to < stackCount(s) && from != to) {
                void* moved = widgets::at(s->stack, from);
                widgets::removeAt(s->stack, from);
                widgets::insert(s->stack, to, moved);
            }
            renumber(docker);
        }
    }
}

// ---- The docker's operations -----------------------------------------------------------------

LRESULT dockerHandler(tDOCPANE* docker, UINT message, WPARAM wParam, LPARAM lParam)
{
    Tail* t = tailOf(docker);
    HWND window = docker->hwnd;
    if ((message >= WM_MOUSEFIRST && message <= WM_MOUSEWHEEL) || message == WM_CANCELMODE)
        return splitterMouse(docker, message, wParam, lParam);
    switch (message) {
    case WM_SIZE:
        t->width = LOWORD(lParam);
        t->height = HIWORD(lParam);
        // Bit 0 was set by the WM_WINDOWPOSCHANGING that came before this size change.
        if (t->layoutPending & 1)
            relayout(docker);
        return 0;
    case WM_ERASEBKGND:
        eraseBackground(docker, (HDC)wParam);
        return 1;
    case WM_PRINTCLIENT:
        eraseBackground(docker, (HDC)wParam);
        return 0;
    case WM_SYSCOLORCHANGE:
        for (LONG i = 0; i < slotCount(t); ++i)
            if (HWND strip = slotAt(t, i)->strip)
                SendMessageA(strip, WM_SYSCOLORCHANGE, 0, 0);
        return 0;
    case WM_SETCURSOR:
        // Child windows pass WM_SETCURSOR up to their parent with their own handle in wParam, so
        // this limits the splitter cursor to the docker's own surface.
        if ((HWND)wParam == window && LOWORD(lParam) == HTCLIENT) {
            POINT pt;
            GetCursorPos(&pt);
            ScreenToClient(window, &pt);
            HCURSOR cursor = splitterAt(t, pt.x) > 0 ? YqGetUICursor(108) : nullptr;
            SetCursor(cursor ? cursor : LoadCursor(nullptr, IDC_ARROW));
            return TRUE;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_WINDOWPOSCHANGING:
        t->layoutPending |= 1;
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_NOTIFY: {
        LRESULT result = 0;
        onNotify(docker, reinterpret_cast<NMHDR*>(lParam), &result);
        return result;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == kStripId) {
            // The high word is passed on as the pane id.
            Docker_ActivatePane(docker, (LONG)HIWORD(wParam));
            return 0;
        }
        if (LOWORD(wParam) == DPCMD_MAXIMISE) {
            Docker_ToggleMaximize(docker, reinterpret_cast<tDOCPANE*>(lParam));
            return 0;
        }
        // Commands the docker does not handle go on to the frame; one carrying the docker's own id
        // stops here.
        if ((LONG)LOWORD(wParam) != docker->idPane && docker->pFrame && docker->pFrame->hwnd)
            return SendMessageA(docker->pFrame->hwnd, message, wParam, lParam);
        return 0;
    case WM_CTLCOLORSTATIC:
        if (HBRUSH brush = Skin_GetBackgroundBrush())
            return reinterpret_cast<LRESULT>(brush);
        return DefWindowProcA(window, message, wParam, lParam);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT dockerAttach(tDOCPANE*, HWND) { return 0; }

// Makes the two lists. If either fails, both are given up, the pointers are cleared and -1 is
// returned.
LONG dockerCreate(tDOCPANE* docker, WINDOWPLACEMENT*, LPARAM)
{
    Tail* t = tailOf(docker);
    t->panes = widgets::create(16);
    t->slots = widgets::create(8);
    if (!t->panes || !t->slots) {
        YqList_Destroy(t->panes);
        YqList_Destroy(t->slots);
        t->panes = t->slots = nullptr;
        return -1;
    }
    return 0;
}

// Frees the slots with their strips and stacks, then the lists themselves. The panes are not
// touched.
void dockerDestroy(tDOCPANE* docker)
{
    Tail* t = tailOf(docker);
    for (LONG i = 0; i < slotCount(t); ++i)
        destroySlot(slotAt(t, i));
    YqList_Destroy(t->slots);
    YqList_Destroy(t->panes);
    t->slots = t->panes = nullptr;
}

void dockerHover(tDOCPANE* docker, int x, int)
{
    Tail* t = tailOf(docker);
    t->overSplitter = splitterAt(t, x) > 0;
}

// Finds the tab under the mouse and the pane behind it. Hovering brings that pane to the front, so
// a drag can go on into it; a drop is handed to the pane's own Drop. Over a slot without a strip
// there is no target, and a drop returns 1 without reaching a pane.
LONG dockerDrop(tDOCPANE* docker, HYQLIST requests, int x, int y, int code)
{
    Tail* t = tailOf(docker);
    POINT pt = {x, y};
    ScreenToClient(docker->hwnd, &pt);
    const LONG index = slotFromX(t, pt.x);
    tDOCPANE* target = nullptr;
    if (index >= 0) {
        Slot* s = slotAt(t, index);
        if (s->strip) {
            const LRESULT tab = SendMessageA(s->strip, YQTAB_HITTEST, 0, MAKELPARAM(x, y));
            if (tab >= 0) {
                const LONG id = (LONG)SendMessageA(s->strip, YQTAB_GETDATA, (WPARAM)tab, 0);
                for (LONG i = 0; i < stackCount(s); ++i)
                    if (stackAt(s, i)->idPane == id)
                        target = stackAt(s, i);
            }
        }
    }
    switch (code) {
    case DPDROP_OVER:
        if (target)
            Docker_ActivatePane(docker, target->idPane);
        return 200;
    case DPDROP_DROP:
    case DPDROP_SHELL:
        if (!target)
            return 1;
        if (target->pClass && target->pClass->Drop)
            return target->pClass->Drop(target, requests, x, y, code);
        return 1;
    default:
        return 0;
    }
}

const tDOCPANECLASS kDockerClass = {dockerHandler, dockerAttach, dockerCreate, dockerDestroy, dockerHover, dockerDrop};

}  // namespace

// Creates the docker pane with a Tail as its extra data and records it in the frame. Without a
// frame the pane is still returned, but its window is not shown here.
tDOCPANE* Docker_Create(tMAINFRAME* frame, LONG id)
{
    char title[64] = "";
    YqLoadString(App_GetLanguage(), kDockerTitle, title, sizeof(title));
    WINDOWPLACEMENT placement;
    widgets::defaultPlacement(&placement);
    tDOCPANE* docker = DocPane_Create(DPF_CHILD | DPF_NOGRIPPER | DPF_HREDRAW | DPF_VREDRAW, 0, &kDockerClass, title,
                                      &placement, id, 0, (LONG)sizeof(Tail), 0);
    if (docker && frame) {
        frame->pDockerPane = docker;
        frame->hwndDocker = docker->hwnd;
        // The docker's window is placed by the frame's layout.
        ShowWindow(docker->hwnd, SW_SHOWNA);
    }
    return docker;
}

// Works out every slot's rectangle from left to right, then moves, shows or hides the strip and
// pane windows and rewrites the position words. The functions that change slots rely on it to put
// their changes on screen. If pane and placement are given and the pane has a slot, placement
// receives the area left for the pane above the strip.
void Docker_Layout(tDOCPANE* docker, tDOCPANE* pane, WINDOWPLACEMENT* placement)
{
    Tail* t = tailOf(docker);
    if (!t || !docker->hwnd)
        return;
    t->layoutPending &= ~1;
    RECT client;
    GetClientRect(docker->hwnd, &client);
    const LONG n = slotCount(t);
    if (n == 0)
        return;
    LONG maximised = -1;
    // Only front panes are looked at, and the first one marked maximised decides.
    for (LONG i = 0; i < n && maximised < 0; ++i)
        if (slotAt(t, i)->front && (slotAt(t, i)->front->fdwDock & DPF_MAXIMISED))
            maximised = i;
    const LONG strip = tabStripHeight();
    HDWP defer = BeginDeferWindowPos(16);
    // Moves are batched so the windows change together. When there is no batch handle, because
    // starting or extending it returned null, windows are placed one at a time with SetWindowPos.
    auto place = [&](HWND w, const RECT& r, UINT flags) {
        if (!w)
            return;
        if (defer)
            defer = DeferWindowPos(defer, w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                   flags | SWP_NOACTIVATE | SWP_NOZORDER);
        else
            SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         flags | SWP_NOACTIVATE | SWP_NOZORDER);
    };
    LONG x = client.left;
    for (LONG b = 0; b < n; ++b) {
        Slot* s = slotAt(t, b);
        LONG c;
        if (b == n - 1) {
            c = client.right;
        } else if (maximised < 0) {
            // Normally a slot ends one splitter before the next slot's saved left edge: a saved
            // 250 gives a right edge of 244, and the next slot starts at 250 again. The saved edge
            // is held inside the client area, so a narrowed docker still keeps its splitters in
            // reach.
            c = std::min(slotAt(t, b + 1)->rcSaved.left, client.right - s->minWidth) - kSplitter;
        } else if (b != maximised) {
            c = x + s->minWidth;
        } else {
            // Room kept for the slots to the right of the maximised one. With three slots in 1000
            // pixels and the middle one maximised, the first is 0 to 14, rest is 14 + 6 = 20, the
            // middle one is 20 to 980 and the last 986 to 1000.
            LONG rest = 0;
            for (LONG k = b + 1; k < n; ++k)
                rest += slotAt(t, k)->minWidth + kSplitter;
            c = client.right - rest;
        }
        // The minimum width gives way to the client's right edge when there is not enough room for
        // both.
        c = std::min(std::max(c, x + s->minWidth), client.right);
        // If earlier slots have used up the width, x may lie past the client's right edge; the
        // last slot then gets width 0 rather than a negative one.
        if (b == n - 1)
            c = std::max(c, x);
        s->rc = RECT{x, client.top, c, client.bottom};
        // Not saved while a slot is maximised, as that would overwrite the widths to return to.
        if (maximised < 0)
            s->rcSaved = s->rc;
        RECT area = s->rc;
        if (s->strip) {
            s->rcStrip = RECT{area.left, std::max(area.top, area.bottom - strip), area.right, area.bottom};
            area.bottom = s->rcStrip.top;
            place(s->strip, s->rcStrip, 0);
        } else {
            s->rcStrip = RECT{area.left, area.bottom, area.right, area.bottom};
        }
        if (tDOCPANE* front = s->front) {
            front->dwPosition = placeWord(front->dwPosition, b, 0, s->stack != nullptr, true, s->rc.left);
            place(front->hwnd, area, front->hwnd && !IsWindowVisible(front->hwnd) ? SWP_SHOWWINDOW : 0);
        }
        for (LONG i = 0; i < stackCount(s); ++i) {
            tDOCPANE* p = stackAt(s, i);
            p->dwPosition = placeWord(p->dwPosition, b, i, true, p == s->front, s->rc.left);
            if (p != s->front)
                place(p->hwnd, area, SWP_HIDEWINDOW);
        }
        if (pane && placement && (s->front == pane || widgets::find(s->stack, pane) >= 0))
            placement->rcNormalPosition = area;
        x = c + kSplitter;
    }
    if (defer)
        EndDeferWindowPos(defer);
    InvalidateRect(docker->hwnd, nullptr, TRUE);
}

// Brings the docker in line with the pane's docked state: a docked pane that is not a bar is
// registered and given a slot, any other is taken out. Both steps check first, so repeated calls
// do not add a pane twice, and a pane that already has a slot keeps it.
void Docker_UpdatePane(tDOCPANE* docker, tDOCPANE* pane, WINDOWPLACEMENT* placement)
{
    Tail* t = tailOf(docker);
    if (!t || !pane)
        return;
    if (widgets::isDocked(pane) && !widgets::isBar(pane)) {
        if (widgets::find(t->panes, pane) < 0)
            widgets::insert(t->panes, -1, pane);
        if (slotOfPane(t, pane) < 0) {
            RECT r = placement ? placement->rcNormalPosition : RECT{0, 0, 0, 0};
            insertPane(docker, &r, pane);
        }
    } else {
        widgets::remove(t->panes, pane);
        removeFromSlot(docker, pane);
        // A pane that has left must not carry the mark, or it would come back maximised when
        // docked again.
        pane->fdwDock &= ~(DWORD)DPF_MAXIMISED;
    }
    Docker_Layout(docker, pane, placement);
}

void Docker_RemovePane(tDOCPANE* docker, tDOCPANE* pane)
{
    Tail* t = tailOf(docker);
    if (!t || widgets::find(t->panes, pane) < 0)
        return;
    widgets::remove(t->panes, pane);
    removeFromSlot(docker, pane);
    relayout(docker);
}

// Brings the pane with this id to the front of its stack. Slots without a strip are skipped, and
// an unknown id does nothing. The slot's rectangle does not change, so only the two windows are
// switched, with no new layout.
void Docker_ActivatePane(tDOCPANE* docker, LONG id)
{
    Tail* t = tailOf(docker);
    if (!t)
        return;
    for (LONG b = 0; b < slotCount(t); ++b) {
        Slot* s = slotAt(t, b);
        if (!s->strip || !s->stack)
            continue;
        for (LONG i = 0; i < stackCount(s); ++i) {
            tDOCPANE* p = stackAt(s, i);
            if (p->idPane != id)
                continue;
            if (p != s->front) {
                tDOCPANE* old = s->front;
                p->dwPosition |= DPP_FRONT;
                if (old) {
                    old->dwPosition &= ~(DWORD)DPP_FRONT;
                    // The maximised slot stays maximised with its new front.
                    if (old->fdwDock & DPF_MAXIMISED) {
                        old->fdwDock &= ~(DWORD)DPF_MAXIMISED;
                        p->fdwDock |= DPF_MAXIMISED;
                    }
                }
                s->front = p;
                RECT area = s->rc;
                area.bottom = s->rcStrip.top;
                // The new front is shown before the old one is hidden, so the docker's background
                // is not exposed between them.
                if (p->hwnd)
                    SetWindowPos(p->hwnd, nullptr, area.left, area.top, area.right - area.left,
                                 area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
                if (old && old->hwnd)
                    ShowWindow(old->hwnd, SW_HIDE);
                SendMessageA(s->strip, YQTAB_SETSEL, (WPARAM)i, 0);
            }
            return;
        }
    }
}

// Works out where a pane would dock and writes both the rectangle and the position word that
// insertPane later reads. If a position word that is not fresh names an existing slot, only the
// size is set: the full slot width for a stacked pane, half of it otherwise.
void Docker_DockRectForPoint(tDOCPANE* docker, tDOCPANE*, RECT* rect, DWORD* position, BOOL fresh)
{
    Tail* t = tailOf(docker);
    if (!t)
        return;
    const LONG named = DPP_SLOT(*position);
    if (!fresh && (*position & 0x1) && named < slotCount(t)) {
        Slot* s = slotAt(t, named);
        const LONG slotWidth = s->rc.right - s->rc.left;
        const LONG w = (*position & DPP_STACKED) ? slotWidth : slotWidth / 2;
        rect->right = rect->left + w;
        rect->bottom = rect->top + (s->rc.bottom - s->rc.top);
        return;
    }
    if (fresh)
        *position = 0;
    *position = (*position & ~(DWORD)0xF) | 0xD;
    const LONG index = slotFromX(t, rect->left + kSlotProbe);
    if (index >= 0) {
        Slot* s = slotAt(t, index);
        const LONG slotWidth = s->rc.right - s->rc.left;
        const LONG left = rect->left;
        *rect = s->rc;
        *position = DPP_MAKE((*position & 0xFF) | DPP_STACKED, index, 0, s->rc.left);
        // Near the slot's left edge the pane is stacked, further in the slot is split. For a slot
        // 200 to 600, reach is min(50, 200) = 50: a left of 240 stacks and takes the whole slot,
        // while 300 splits and gives 300 to 600. In a slot 60 wide, reach is only 30.
        const LONG reach = std::min(kStackDistance, std::max(slotWidth / 2, s->minWidth));
        if (left - s->rc.left <= reach)
            return;
        rect->left = left;
        if (rect->right <= rect->left)
            rect->right = rect->left + s->minWidth;
        *position = DPP_MAKE((*position & 0xFF) & ~(DWORD)DPP_STACKED, index, 0, left);
        return;
    }
    // With no slot at that point, as in an empty docker, the whole client area is offered.
    RECT client;
    GetClientRect(docker->hwnd, &client);
    *rect = client;
}

// Has three uses: a maximised pane is restored, another pane becomes the only maximised one, and a
// null pane ends maximising while keeping the widths on screen.
void Docker_ToggleMaximize(tDOCPANE* docker, tDOCPANE* pane)
{
    Tail* t = tailOf(docker);
    if (!t)
        return;
    if (pane && (pane->fdwDock & DPF_MAXIMISED)) {
        pane->fdwDock &= ~(DWORD)DPF_MAXIMISED;
    } else {
        for (LONG i = 0; i < slotCount(t); ++i) {
            Slot* s = slotAt(t, i);
            if (s->front)
                s->front->fdwDock &= ~(DWORD)DPF_MAXIMISED;
            // With no pane, the present rectangles become the normal ones, so the layout below
            // does not go back to the widths from before the maximise. When a pane is given,
            // rcSaved is left alone so that a later restore can use it.
            if (!pane)
                s->rcSaved = s->rc;
        }
        if (pane)
            pane->fdwDock |= DPF_MAXIMISED;
    }
    // SWP_FRAMECHANGED makes each front window recompute its non-client area, although its size
    // and place are not changed by this call.
    for (LONG i = 0; i < slotCount(t); ++i)
        if (tDOCPANE* front = slotAt(t, i)->front)
            if (front->hwnd)
                SetWindowPos(front->hwnd, nullptr, 0, 0, 0, 0,
                             SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    relayout(docker);
}

LONG Docker_GetSlotCount(tDOCPANE* docker)
{
    Tail* t = tailOf(docker);
    return t ? slotCount(t) : 0;
}

// Returns the slot's rectangle from the last layout, tab strip included, in the docker's client
// coordinates. For a bad index or a null argument it returns FALSE and leaves rect untouched.
BOOL Docker_GetSlotRect(tDOCPANE* docker, LONG slot, RECT* rect)
{
    Tail* t = tailOf(docker);
    if (!t || slot < 0 || slot >= slotCount(t) || !rect)
        return FALSE;
    *rect = slotAt(t, slot)->rc;
    return TRUE;
}
