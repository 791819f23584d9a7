// plugintabs.cpp - the plug-in tabs of the effect chain window: one tab per
// plug-in of the chain with its bypass box, the current plug-in's wrapper,
// and the chain edits made on the tabs (bypass, move, remove, dragging a
// tab), each an undoable action; and the snapshot that keeps a change made
// inside a plug-in's page undoable.
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include "chainwindow.h"
#include "talun/viewservices.h"
#include "talun/tabcontrol.h"
#include "talun/trackchain.h"
#include "talun/undo.h"
#include "talunk/plugingraph.h"

namespace mixer {
namespace {

// Fills the tab control from the effect chain, holds the wrapper of the current plug-in and turns
// tab clicks, drags, check boxes and menu choices into chain edits. A track's chain is reached by
// index through the TrackChain calls, while bus and assignable chains are enumerated from a graph
// of wrappers, so most steps branch on the pane's kind. An edit calls recordPending first, makes
// its change inside an undo action, then refills the tabs. fillPluginTabs sets tabCount, which
// later index checks rely on, so it has to run again after a change of structure and before a new
// selection is clamped.
constexpr UINT kIdsUnregistered = 20670, kIdsSelectDrag = 20675, kIdsBypass = 20676, kIdsEnable = 20677,
               kIdsTestDefault = 20680;
constexpr UINT kMenuTab = 760;
constexpr UINT kCmdBypass = 41409, kCmdMoveLeft = 41410, kCmdMoveRight = 41411, kCmdRemove = 41412;
// The menu id of a plug-in is kCmdPluginFirst plus its tab index, so tab 3 is 8303. The range has
// to stay wider than kMaxTabs and clear of the edit commands.
constexpr UINT kCmdPluginFirst = 8300, kCmdPluginLast = 8499;
// Bounds the item array in fillPluginTabs and the plug-in entries in the menu. The tooltip code
// packs an index into six bits, so a limit above 64 would not fit there.
constexpr LONG kMaxTabs = 32;

bool isGraphChain(const ChainPane* w) { return w->kind == FXCHAIN_BUS || w->kind == FXCHAIN_ASSIGNABLE; }
LONG nodeKind(const ChainPane* w) { return w->kind == FXCHAIN_BUS ? 1 : 4; }

// Gives a bus or assignable chain its own undo code by adding the pane's index to a base. With
// bases 601 and 950, index 2 yields 603 for a bus and 952 for an assignable chain; a track uses
// trackCode unchanged.
LONG chainCode(const ChainPane* w, LONG trackCode, LONG busBase, LONG fxBase)
{
    if (w->kind == FXCHAIN_TRACK)
        return trackCode;
    return (w->kind == FXCHAIN_BUS ? busBase : fxBase) + w->index;
}

// A plug-in's name without the maker's own prefix, which every one of its
// plug-ins shares.
const char* shortName(const char* name)
{
    static const char kMaker[] = "Halvorn Ostrel ";
    const size_t n = sizeof(kMaker) - 1;
    // The length test is strict, so a name made of the prefix alone is kept whole instead of
    // becoming an empty tab label.
    return strlen(name) > n && strncmp(name, kMaker, n) == 0 ? name + n : name;
}

// The display name of a plug-in class, at most 31 characters.
void pluginName(REFCLSID clsid, char* text, int size)
{
    char name[260] = "";
    PluginCatalogue_GetName(clsid, name, sizeof(name));
    // Two fallbacks follow: the string resource, then a fixed text for when the resource yields
    // nothing. A tab therefore gets a label even for a class the catalogue does not know.
    if (!name[0])
        loadText(kIdsUnregistered, name, sizeof(name));
    if (!name[0])
        lstrcpyA(name, "(Unregistered)");
    lstrcpynA(text, shortName(name), size);
}

// The wrapper's plug-in class, from its filter's IPersist.
bool wrapperClass(IYQFilterWrapper* wrapper, CLSID* clsid)
{
    IPersist* persist = nullptr;
    if (FAILED(wrapper->QueryFilterInterface(IID_IPersist, reinterpret_cast<void**>(&persist))) || !persist)
        return false;
    const bool ok = SUCCEEDED(persist->GetClassID(clsid));
    persist->Release();
    return ok;
}

// A chain-structure action around an edit; the edit answers whether
// anything changed.
template <class Edit> void chainAction(ChainPane* w, Edit edit)
{
    YQPROJECT* doc = w->project;
    Undo_BeginAction(doc, chainCode(w, FXUNDO_TRACK_CHAIN, 601, 950));
    if (w->kind == FXCHAIN_TRACK)
        Undo_SaveTrack(doc, nullptr, w->track, 27, FALSE);
    else
        Undo_SaveBusState(doc, nullptr, nodeKind(w), w->index, 21, FALSE);
    if (edit())
        Undo_MarkChanged(doc);
    Undo_EndAction(doc, FALSE);
}

// Runs a change of a graph with the transport suspended.
template <class Edit> bool suspended(Edit edit)
{
    TransportCtl_SuspendAll();
    const bool changed = edit();
    TransportCtl_ResumeAll(FALSE);
    return changed;
}

void addRefresh(LONG bits)
{
    // An atomic OR adds the bits without losing others that were set in the same word in the
    // meantime.
    InterlockedOr(reinterpret_cast<LONG*>(MainFrame_GetPendingRefreshWord()), bits);
}

// Track bypass goes straight to TrackChain_SetBypass, while a graph wrapper is switched with the
// transport suspended. The saved undo item has to come before the switch in both branches.
void setBypass(ChainPane* w, LONG index, BOOL bypass)
{
    recordPending(w);
    YQPROJECT* doc = w->project;
    Undo_BeginEventAction(doc, chainCode(w, FXUNDO_TRACK_BYPASS, 703, 1064));
    // Starts as a failure so that a graph index without a wrapper leaves the action unmarked.
    HRESULT hr = E_FAIL;
    if (w->kind == FXCHAIN_TRACK) {
        Undo_SaveEventValue(doc, w->track, index, 28);
        hr = TrackChain_SetBypass(w->track, index, bypass);
    } else if (IYQFilterWrapper* wrapper = pluginWrapper(w, index)) {
        Undo_SaveEventItem(doc, nodeKind(w), w->index, index, 23);
        // Success codes are folded into S_OK here, since the test below accepts exactly S_OK.
        hr = suspended([&] { return SUCCEEDED(wrapper->SetBypassed(bypass)); }) ? S_OK : E_FAIL;
        wrapper->Release();
    }
    if (hr == S_OK)
        Undo_MarkEventActionChanged(doc);
    Undo_EndEventAction(doc, FALSE, FALSE);
    // Taken after the switch, so the snapshot already matches the new bypass state.
    snapshot(w);
    fillPluginTabs(w);
    // Refilling replaces the items, so the current tab is selected again. The current plug-in
    // stays the same even if another tab's box was clicked.
    SendMessageA(w->tabs, YQTAB_SETSEL, (WPARAM)w->current, 0);
    InvalidateRect(w->tabs, nullptr, TRUE);
}

// Brings tabs, wrapper and pages back in line after a change of structure. The refill comes first
// because the clamp uses the new tabCount: with 3 tabs, index 3 becomes 2, and with none the
// result is 0.
void reselect(ChainPane* w, LONG index)
{
    fillPluginTabs(w);
    index = lmax(0L, lmin(index, w->tabCount - 1));
    SendMessageA(w->tabs, YQTAB_SETSEL, (WPARAM)index, 0);
    selectPlugin(w, index);
    setLastShown(w->kind, index);
    layout(w);
}

// Moves a plug-in one or more places in a graph, but a track's chain takes only a direction,
// derived from the sign of delta. The callers here pass -1 or 1, for which both forms agree.
void moveBy(ChainPane* w, LONG index, LONG delta)
{
    recordPending(w);
    chainAction(w, [&] {
        if (w->kind == FXCHAIN_TRACK)
            return suspended([&] { return TrackChain_MoveEntry(w->track, index, delta < 0) == S_OK; });
        // The wrapper is a counted reference, needed as the graph identifies the filter by wrapper
        // and not by index. It is released once the move is done.
        IYQFilterWrapper* wrapper = pluginWrapper(w, index);
        if (!wrapper)
            return false;
        const bool moved = suspended([&] { return w->graph->MoveFilter(wrapper, (int)delta) == S_OK; });
        wrapper->Release();
        return moved;
    });
    reselect(w, index + delta);
}

// Selects the left neighbour after a removal, or the new first plug-in when the first one went:
// removing index 2 shows 1, removing 0 shows 0. An emptied chain has nothing to show, so the
// window closes after the matching refresh bit is set.
void removePlugin(ChainPane* w, LONG index)
{
    recordPending(w);
    chainAction(w, [&] {
        if (w->kind == FXCHAIN_TRACK)
            return suspended([&] { return TrackChain_RemoveEntry(w->project, w->track, index) == S_OK; });
        IYQFilterWrapper* wrapper = pluginWrapper(w, index);
        if (!wrapper)
            return false;
        const bool removed = suspended([&] { return w->graph->RemoveFilter(wrapper) == S_OK; });
        wrapper->Release();
        return removed;
    });
    if (pluginCount(w) > 0) {
        reselect(w, lmax(index - 1, 0L));
        return;
    }
    addRefresh(w->kind == FXCHAIN_TRACK ? YQPR_TRACKSTATE : YQPR_MIXERSTATE);
    closeWindow(w);
}

void tabMenu(ChainPane* w, LONG index)
{
    HMENU bar = YqLoadMenu(App_GetLanguage(), MAKEINTRESOURCEA(kMenuTab));
    HMENU menu = bar ? GetSubMenu(bar, 0) : nullptr;
    if (!menu) {
        if (bar)
            DestroyMenu(bar);
        return;
    }
    // Detaches the popup from the bar first; DestroyMenu also destroys attached submenus, and the
    // popup is still needed.
    RemoveMenu(bar, 0, MF_BYPOSITION);
    DestroyMenu(bar);
    const LONG count = pluginCount(w);
    // The check mark means bypassed, so an active plug-in shows the item unchecked.
    CheckMenuItem(menu, kCmdBypass, MF_BYCOMMAND | (pluginActive(w, index) ? MF_UNCHECKED : MF_CHECKED));
    bool left, right;
    // A track's chain decides itself which entries may move; in a graph only the two ends are
    // limits.
    if (w->kind == FXCHAIN_TRACK) {
        left = TrackChain_CanMoveEntry(w->track, index, TRUE) != FALSE;
        right = TrackChain_CanMoveEntry(w->track, index, FALSE) != FALSE;
    } else {
        left = index >= 1;
        right = index < count - 1;
    }
    EnableMenuItem(menu, kCmdMoveLeft, MF_BYCOMMAND | (left ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, kCmdMoveRight, MF_BYCOMMAND | (right ? MF_ENABLED : MF_GRAYED));
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    for (LONG i = 0; i < count && i < kMaxTabs; ++i) {
        char text[32];
        if (SendMessageA(w->tabs, YQTAB_GETTEXT, (WPARAM)i, reinterpret_cast<LPARAM>(text)) < 0)
            continue;
        AppendMenuA(menu, MF_STRING, kCmdPluginFirst + (UINT)i, text);
    }
    // The radio mark goes to the tab that was right-clicked, which need not be the current one.
    CheckMenuRadioItem(menu, kCmdPluginFirst, kCmdPluginFirst + (UINT)lmax(0L, count - 1),
                       kCmdPluginFirst + (UINT)index, MF_BYCOMMAND);
    POINT pt;
    GetCursorPos(&pt);
    // The popup is destroyed by this call, so menu must not be used afterwards.
    const UINT chosen = Menu_TrackPopupAndDestroy(w->view, menu, &pt, 2);
    if (chosen >= kCmdPluginFirst && chosen <= kCmdPluginLast) {
        recordPending(w);
        const LONG target = (LONG)(chosen - kCmdPluginFirst);
        SendMessageA(w->tabs, YQTAB_SETSEL, (WPARAM)target, 0);
        selectPlugin(w, target);
        setLastShown(w->kind, target);
    } else if (chosen == kCmdBypass) {
        // The present active state is passed as the new bypass value, which makes the command a
        // toggle: active (TRUE) becomes bypassed.
        setBypass(w, index, pluginActive(w, index));
    } else if (chosen == kCmdMoveLeft || chosen == kCmdMoveRight) {
        moveBy(w, index, chosen == kCmdMoveLeft ? -1 : 1);
    } else if (chosen == kCmdRemove) {
        removePlugin(w, index);
    }
}

}  // namespace

// Counts a graph's filters by walking a fresh enumerator, releasing each wrapper at once. The walk
// stops at 64; a pane without a track or graph counts as 0.
LONG pluginCount(ChainPane* w)
{
    if (w->kind == FXCHAIN_TRACK)
        return w->track ? TrackChain_GetCount(w->track) : 0;
    if (!isGraphChain(w) || !w->graph)
        return 0;
    IEnumYQFilterWrapper* e = nullptr;
    if (FAILED(w->graph->EnumFilters(&e)) || !e)
        return 0;
    LONG n = 0;
    IYQFilterWrapper* wrapper = nullptr;
    ULONG got = 0;
    while (n < 64 && e->Next(1, &wrapper, &got) == S_OK && got == 1) {
        wrapper->Release();
        ++n;
    }
    e->Release();
    return n;
}

void fillPluginTabs(ChainPane* w)
{
    if (!w->tabs)
        return;
    // Header and items are sent as one block, so the three DWORDs must stay directly in front of
    // the array.
    struct Block {
        DWORD cbSize, cItems, fdwFlags;
        YQTABITEM items[kMaxTabs];
    } block{};
    LONG n = 0;
    if (w->kind == FXCHAIN_TRACK && w->track) {
        for (; n < kMaxTabs && n < TrackChain_GetCount(w->track); ++n) {
            YQCHAINENTRY* entry = TrackChain_GetEntryRecord(w->track, n);
            if (!entry)
                break;
            pluginName(entry->clsid, block.items[n].szText, sizeof(block.items[n].szText));
            block.items[n].dwData = (DWORD)n;
            block.items[n].lCheck = (entry->fdwEntry & YQFX_BYPASSED) ? 1 : 0;
        }
    } else if (isGraphChain(w) && w->graph) {
        IEnumYQFilterWrapper* e = nullptr;
        if (SUCCEEDED(w->graph->EnumFilters(&e)) && e) {
            IYQFilterWrapper* wrapper = nullptr;
            ULONG got = 0;
            while (n < kMaxTabs && e->Next(1, &wrapper, &got) == S_OK && got == 1) {
                CLSID clsid = {};
                // A failed lookup leaves the CLSID zeroed and the tab is still added, which keeps
                // tab positions equal to filter positions.
                wrapperClass(wrapper, &clsid);
                pluginName(clsid, block.items[n].szText, sizeof(block.items[n].szText));
                block.items[n].dwData = (DWORD)n;
                block.items[n].lCheck = wrapper->IsBypassed() == S_OK ? 1 : 0;
                wrapper->Release();
                ++n;
            }
            e->Release();
        }
    }
    // The 12 bytes are the three header fields. At least one item is counted in the size even for
    // an empty chain, while cItems still says 0.
    block.cbSize = (DWORD)(12 + sizeof(YQTABITEM) * (size_t)lmax(1L, n));
    block.cItems = (DWORD)n;
    // Dragging is enabled from two tabs up, as a single tab has nowhere to go.
    block.fdwFlags = (n > 1 ? YQTABF_DRAG : 0) | YQTABF_CHECKS | YQTABF_TIPS;
    SendMessageA(w->tabs, YQTAB_SETITEMS, 0, reinterpret_cast<LPARAM>(&block));
    w->tabCount = n;
}

// Drops both references and clears the pointers, so a second call does nothing.
void releasePlugin(ChainPane* w)
{
    if (w->wrapper) {
        w->wrapper->Release();
        w->wrapper = nullptr;
    }
    if (w->entryFilter) {
        w->entryFilter->Release();
        w->entryFilter = nullptr;
    }
}

// Returns a wrapper the caller must release, or null. For a track a new wrapper is made around the
// entry's filter, and as a side effect entryFilter is replaced; for a graph the existing wrapper
// is fetched from the enumerator and entryFilter is left alone.
IYQFilterWrapper* pluginWrapper(ChainPane* w, LONG index)
{
    if (index < 0)
        return nullptr;
    if (w->kind == FXCHAIN_TRACK) {
        IUnknown* filter = w->track ? TrackChain_GetEntry(w->track, index) : nullptr;
        if (!filter)
            return nullptr;
        IYQFilterWrapper* wrapper = nullptr;
        if (FAILED(YqAudio_CreateFilterWrapper(reinterpret_cast<void**>(&wrapper))) || !wrapper) {
            filter->Release();
            return nullptr;
        }
        IBaseFilter* base = nullptr;
        if (FAILED(filter->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&base))) || !base ||
            FAILED(wrapper->SetFilter(base))) {
            if (base)
                base->Release();
            wrapper->Release();
            filter->Release();
            return nullptr;
        }
        base->Release();
        // The record keeps the entry's filter while its wrapper is current.
        if (w->entryFilter)
            w->entryFilter->Release();
        // Takes over the reference from TrackChain_GetEntry, so filter is not released on this
        // path, unlike on the failures above.
        w->entryFilter = filter;
        return wrapper;
    }
    if (!isGraphChain(w) || !w->graph)
        return nullptr;
    IEnumYQFilterWrapper* e = nullptr;
    if (FAILED(w->graph->EnumFilters(&e)) || !e)
        return nullptr;
    IYQFilterWrapper* wrapper = nullptr;
    ULONG got = 0;
    if ((index == 0 || e->Skip((ULONG)index) == S_OK) && e->Next(1, &wrapper, &got) == S_OK && got == 1) {
        e->Release();
        return wrapper;
    }
    e->Release();
    return nullptr;
}

// The inverse of the bypass state. A graph index past the end, or a pane without a graph, answers
// FALSE.
BOOL pluginActive(ChainPane* w, LONG index)
{
    if (w->kind == FXCHAIN_TRACK) {
        LONG last = 0;
        return !TrackChain_GetBypass(w->track, index, &last);
    }
    IEnumYQFilterWrapper* e = nullptr;
    if (!w->graph || FAILED(w->graph->EnumFilters(&e)) || !e)
        return FALSE;
    IYQFilterWrapper* wrapper = nullptr;
    ULONG got = 0;
    BOOL active = FALSE;
    if ((index == 0 || e->Skip((ULONG)index) == S_OK) && e->Next(1, &wrapper, &got) == S_OK && got == 1) {
        active = wrapper->IsBypassed() != S_OK;
        wrapper->Release();
    }
    e->Release();
    return active;
}

// Makes one plug-in current: the old wrapper and pages go, the new ones are loaded, then the
// preset box, window size and first page follow. The closing snapshot records the state from which
// later changes in the page are judged.
void selectPlugin(ChainPane* w, LONG index)
{
    releasePlugin(w);
    closePage(w);
    freePages(w);
    w->currentPage = 0;
    LONG chosen = index;
    w->wrapper = pluginWrapper(w, index);
    if (w->wrapper) {
        loadPages(w);
        if (w->pageCount == 0 && index != 0) {
            // A plug-in that shows no page: the chain's first one instead.
            releasePlugin(w);
            // The pane then shows plug-in 0, so current can differ from the index asked for. Index
            // 0 itself is not retried.
            chosen = 0;
            w->wrapper = pluginWrapper(w, 0);
            if (w->wrapper)
                loadPages(w);
        }
    }
    w->current = lmax(0L, chosen);
    if (w->tabs && w->tabCount > 0)
        SendMessageA(w->tabs, YQTAB_SETSEL, (WPARAM)w->current, 0);
    fillPresetBox(w, nullptr);
    fitToPages(w, FALSE);
    showPage(w, 0);
    snapshot(w);
}

void onPluginTabClick(ChainPane* w, LONG index)
{
    // A click on the current tab is ignored only while a wrapper is held; without one, the click
    // tries to load the plug-in again.
    if (index < 0 || (w->wrapper && index == w->current))
        return;
    recordPending(w);
    selectPlugin(w, index);
    setLastShown(w->kind, w->current);
}

// Routes the tab control's notifications; a and b carry indexes, or the device context and
// rectangle for painting. Indexes are checked against tabCount before they reach the chain.
LRESULT onPluginTabsNotify(ChainPane* w, NMHDR* header)
{
    auto* n = reinterpret_cast<YQTABNOTIFY*>(header);
    switch (header->code) {
    case YQTABN_RCLICK:
        if (w->kind != FXCHAIN_NONE && n->a >= 0 && n->a < w->tabCount)
            tabMenu(w, (LONG)n->a);
        return 0;
    case YQTABN_MOVED: {
        const LONG from = (LONG)n->a, to = (LONG)n->b;
        if (from == to || from < 0 || to < 0 || from >= w->tabCount || to >= w->tabCount)
            return 0;
        recordPending(w);
        chainAction(w, [&] {
            if (w->kind == FXCHAIN_TRACK)
                return suspended([&] { return TrackChain_MoveRange(w->track, from, to) == S_OK; });
            IYQFilterWrapper* wrapper = pluginWrapper(w, from);
            if (!wrapper)
                return false;
            // The graph takes a distance and the track branch takes both positions: dragging tab 3
            // to 1 gives -2 here.
            const bool moved = suspended([&] { return w->graph->MoveFilter(wrapper, (int)(to - from)) == S_OK; });
            wrapper->Release();
            return moved;
        });
        reselect(w, to);
        return 0;
    }
    case YQTABN_CHECK: {
        const LONG index = (LONG)n->a;
        if (w->kind != FXCHAIN_NONE && index >= 0 && index < w->tabCount)
            setBypass(w, index, pluginActive(w, index));
        return 0;
    }
    case YQTABN_PAINTBK: {
        HDC dc = reinterpret_cast<HDC>(n->a);
        RECT* rect = reinterpret_cast<RECT*>(n->b);
        if (dc && rect)
            FillRect(dc, rect, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case TTN_GETDISPINFOA: {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
        // Bit 0x80 selects one text and takes precedence; bit 0x40 marks a check box, with the tab
        // index in the low six bits. A value of 0x43 asks about plug-in 3 and offers bypass if it
        // is active, enable otherwise.
        const LONG v = (LONG)info->lParam;
        UINT id = kIdsSelectDrag;
        if (v & 0x80)
            id = kIdsTestDefault;
        else if (v & 0x40)
            id = pluginActive(w, v & 0x3F) ? kIdsBypass : kIdsEnable;
        loadText(id, info->szText, sizeof(info->szText));
        info->lpszText = info->szText;
        return 0;
    }
    default:
        return 0;
    }
}

}  // namespace mixer
