// pluginsdrop.cpp - plug-ins and effect packages dragged out of the plug-in
// chooser onto the Tracks window: an audio plug-in joins the effect chain
// of the audio track under the point, a package replaces that track's
// chain.  UI thread (timelinedrop.h); the chain changes run with the
// transport suspended (talun/pluginchooser.h).
#include "timelinedrop.h"
#include "timelineinternal.h"
#include "talun/pluginchooser.h"
#include "talun/trackchain.h"

using namespace talun::timeline;

namespace {

// The audio-capable track under a screen point, or null.
YQTRACK* trackAtPoint(tTRACKVIEW* view, int x, int y)
{
    tDROPTARGET target{};
    POINT client{};
    if (!TimelineDrop_Locate(view, x, y, 0, &target, &client))
        return nullptr;
    if (target.pane != TLDROP_PANE_DATA || target.hitCode == TLDROP_HIT_OUTSIDE)
        return nullptr;
    return target.trackIndex >= 0 && target.trackIndex < trackCount(view) ? trackAt(view, target.trackIndex)
                                                                          : nullptr;
}

const tPLUGINDRAG* firstPlugin(HYQLIST requests)
{
    for (LONG i = 0; i < count(requests); ++i)
        if (const tPLUGINDRAG* d = PlugInChooser_GetPluginRecord(FileOpen_GetRequest(requests, i)))
            return d;
    return nullptr;
}

const tPACKAGEDRAG* firstPackage(HYQLIST requests)
{
    for (LONG i = 0; i < count(requests); ++i)
        if (const tPACKAGEDRAG* d = PlugInChooser_GetPackageRecord(FileOpen_GetRequest(requests, i)))
            return d;
    return nullptr;
}

void repaint(tTRACKVIEW* view)
{
    TrackView_Invalidate(view, TVI_ALL);
}

}  // namespace

HRESULT TimelineDrop_LoadFxPackage(YQTRACK* track, REFGUID package, BOOL strict, BOOL report)
{
    return TrackChain_LoadPackage(track ? track->pProject : nullptr, track, package, strict, report);
}

LONG TimelineDrop_DropPlugins(tTRACKVIEW* view, HYQLIST requests, int x, int y, int phase)
{
    const tPLUGINDRAG* first = firstPlugin(requests);
    YQTRACK* track = trackAtPoint(view, x, y);
    switch (phase) {
    case TLDROP_PHASE_OVER: {
        if (!first || (first->flags & (PCDRAG_FOLDER | PCDRAG_VIDEO)) || !first->installed || !track)
            return TLDROP_CURSOR_NO;
        const tPLUGINNODE* plugin = static_cast<const tPLUGINNODE*>(first->installed);
        const bool ok = track->eMediaType == YQMT_AUDIO && TrackChain_HasRoom(track) &&
                        PlugInChooser_IsTrackPlugin(plugin);
        return ok ? TLDROP_CURSOR_YES : TLDROP_CURSOR_NO;
    }
    case TLDROP_PHASE_RDROP:
        return 1;
    case TLDROP_PHASE_DROP: {
        if (!track || !view->project)
            return 0;
        YqErrorHandler_DetailsInit();
        LONG added = 0;
        TrackChain_DropPlugins(view->project, track, requests, -1, TRUE, &added);
        repaint(view);
        return 1;
    }
    default:
        return phase == TLDROP_PHASE_LEAVE ? 1 : 0;
    }
}

LONG TimelineDrop_DropFxPackage(tTRACKVIEW* view, HYQLIST requests, int x, int y, int phase)
{
    const tPACKAGEDRAG* package = firstPackage(requests);
    YQTRACK* track = trackAtPoint(view, x, y);
    switch (phase) {
    case TLDROP_PHASE_OVER:
        if (!package || (package->flags & PCDRAG_VIDEO) || !track || track->eMediaType != YQMT_AUDIO)
            return TLDROP_CURSOR_NO;
        return (package->flags & PCDRAG_TRACK) ? TLDROP_CURSOR_YES : TLDROP_CURSOR_NO;
    case TLDROP_PHASE_RDROP:
        return 1;
    case TLDROP_PHASE_DROP: {
        if (!package || !track || !view->project || (package->flags & PCDRAG_VIDEO))
            return 0;
        YqErrorHandler_DetailsInit();
        TrackChain_DropPackage(view->project, track, package, view->hwnd);
        repaint(view);
        return 1;
    }
    default:
        return phase == TLDROP_PHASE_LEAVE ? 1 : 0;
    }
}
