// chaindrop.cpp - plug-ins and effect packages dragged from the plug-in
// chooser onto the effect chain window: plug-ins go in at the tab under the
// point (after the last tab elsewhere), a package replaces the chain; a
// track chain takes only plug-ins that process without a graph, and no
// more than it has room for.  While the drag is over the tabs the caret
// shows where the plug-ins would go.  UI thread (chainwindow.h).
#include "chainwindow.h"
#include "mixerview.h"
#include "talun/pluginchooser.h"
#include "talun/tabcontrol.h"
#include "talun/trackchain.h"
#include "talun/viewservices.h"

namespace mixer {
namespace {

constexpr LONG kCursorDrop = 201;
constexpr LONG kCursorNo = 32648;

void hideCaret(ChainPane* w)
{
    if (w->tabs)
        SendMessageA(w->tabs, YQTAB_HIDECARET, 0, 0);
}

// The insertion index at a screen point: the gap of the tab row there, or
// after the last tab.
LONG gapAt(ChainPane* w, int x, int y)
{
    LONG gap = -1;
    if (w->tabs)
        gap = (LONG)SendMessageA(w->tabs, YQTAB_GAPTEST, 0, MAKELPARAM((short)x, (short)y));
    return gap >= 0 ? gap : pluginCount(w);
}

// Shows the chain as it now is after a drop changed it.
void refill(ChainPane* w, LONG current)
{
    fillPluginTabs(w);
    const LONG n = pluginCount(w);
    if (n > 0)
        selectPlugin(w, current < n - 1 ? current : n - 1);
    snapshot(w);
    InvalidateRect(w->pane.hwnd, nullptr, TRUE);
}

bool allowedPlugins(ChainPane* w, const tPLUGINDRAG* first)
{
    if (first->flags & PCDRAG_FOLDER)
        return false;
    if (w->kind != FXCHAIN_TRACK)
        return true;
    return PlugInChooser_IsTrackPlugin(static_cast<const tPLUGINNODE*>(first->installed)) &&
           w->track && TrackChain_HasRoom(w->track);
}

LONG dropPlugins(ChainPane* w, HYQLIST requests, const tPLUGINDRAG* first, int x, int y, int phase)
{
    const bool allowed = allowedPlugins(w, first);
    switch (phase) {
    case DPDROP_OVER:
        if (first->flags & PCDRAG_VIDEO)
            return 0;
        if (!allowed) {
            hideCaret(w);
            return kCursorNo;
        }
        if (w->tabs)
            SendMessageA(w->tabs, YQTAB_SHOWCARET, (WPARAM)gapAt(w, x, y), 0);
        return kCursorDrop;
    case DPDROP_LEAVE: hideCaret(w); return 0;
    case DPDROP_DROP: return 1;
    case DPDROP_SHELL: break;
    default: return 0;
    }
    hideCaret(w);
    if ((first->flags & PCDRAG_VIDEO) || (w->kind != FXCHAIN_TRACK && !allowed))
        return 0;
    const LONG at = gapAt(w, x, y);
    recordPending(w);
    if (w->kind == FXCHAIN_TRACK) {
        if (!w->track)
            return 0;
        LONG added = 0;
        TrackChain_DropPlugins(w->project, w->track, requests, at, TRUE, &added);
        if (added) {
            InterlockedOr(reinterpret_cast<LONG*>(MainFrame_GetPendingRefreshWord()), YQPR_TRACKSTATE);
            refill(w, at);
        }
        return 1;
    }
    if (MixerDrop_IntoChain(w->project, requests, w->kind == FXCHAIN_BUS ? 1 : 4, w->index, at))
        refill(w, at);
    return 1;
}

LONG dropPackage(ChainPane* w, const tPACKAGEDRAG* package, int phase)
{
    const bool allowed = !(package->flags & PCDRAG_VIDEO) &&
                         (w->kind != FXCHAIN_TRACK || (package->flags & PCDRAG_TRACK));
    switch (phase) {
    case DPDROP_OVER: return allowed ? kCursorDrop : kCursorNo;
    case DPDROP_LEAVE: hideCaret(w); return 0;
    case DPDROP_DROP: return 1;
    case DPDROP_SHELL: break;
    default: return 0;
    }
    if (!allowed)
        return 0;
    recordPending(w);
    if (w->kind == FXCHAIN_TRACK) {
        if (!w->track)
            return 0;
        TrackChain_DropPackage(w->project, w->track, package, w->pane.hwnd);
        if (TrackChain_GetCount(w->track) > 0)
            refill(w, lastShown(FXCHAIN_TRACK));
        return 1;
    }
    const LONG index = w->index;
    const bool assignable = w->kind == FXCHAIN_ASSIGNABLE;
    HYQLIST one = nullptr;
    if (FAILED(PlugInChooser_AddPackageRequest(&one, package)))
        return 0;
    HWND window = w->pane.hwnd;
    const LONG done = MixerDrop_IntoChain(w->project, one, assignable ? 4 : 1, index, -1);
    PlugInChooser_FreeDragList(one);
    // An assignable FX that the package left empty is gone, and its window
    // with it: the record is not touched then.
    if (done && IsWindow(window) && FxChainWindow_GetPane() == &w->pane && pluginCount(w) > 0)
        refill(w, lastShown(w->kind));
    return 1;
}

}  // namespace

LONG onDrop(ChainPane* w, HYQLIST requests, int x, int y, int phase)
{
    if (!w || w->closing || w->kind == FXCHAIN_NONE)
        return phase == DPDROP_OVER ? kCursorNo : 0;
    DWORD kinds = 0;
    if (requests)
        FileOpen_ClassifyList(requests, TRUE, &kinds);
    const tOPENREQUEST* first = requests && requests->count > 0 ? FileOpen_GetRequest(requests, 0) : nullptr;
    if (kinds & YQOPENSET_PACKAGES) {
        const tPACKAGEDRAG* package = PlugInChooser_GetPackageRecord(first);
        return package ? dropPackage(w, package, phase) : 0;
    }
    if (kinds & YQOPENSET_PLUGINS) {
        const tPLUGINDRAG* plugin = PlugInChooser_GetPluginRecord(first);
        return plugin ? dropPlugins(w, requests, plugin, x, y, phase) : 0;
    }
    switch (phase) {
    case DPDROP_OVER: return kCursorNo;
    case DPDROP_LEAVE: hideCaret(w); return 0;
    case DPDROP_DROP: return 1;
    default: return 0;
    }
}

}  // namespace mixer
