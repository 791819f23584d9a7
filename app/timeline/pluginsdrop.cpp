// pluginsdrop.cpp - plug-ins and effect packages dragged out of the plug-in
// chooser onto the Tracks window: an audio plug-in joins the effect chain
// of the audio track under the point, a package replaces that track's
// chain; a video plug-in joins the chain of the video event under the
// point (of every selected event when that one is selected), or the video
// track's chains when no event is hit.  UI thread (timelinedrop.h); the
// audio chain changes run with the transport suspended
// (talun/pluginchooser.h), the video ones through the video subsystem's
// entries of talun/viewservices.h.
#include "timelinedrop.h"
#include "timelineinternal.h"
#include "talun/pluginchooser.h"
#include "talun/trackchain.h"
#include "talunk/videoplugin.h"

using namespace timeline;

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

// ---- Video plug-ins ----

constexpr LONG kKindCompositor = 10;  // a track-level plug-in: never an event's effect

// The video plug-in of a dragged item, or null (audio, a folder).
const tYQVIDEOPLUGINENTRY* videoPluginOf(const tOPENREQUEST* request)
{
    const tPLUGINDRAG* d = request ? PlugInChooser_GetPluginRecord(request) : nullptr;
    if (!d || !(d->flags & PCDRAG_VIDEO) || (d->flags & PCDRAG_FOLDER))
        return nullptr;
    return static_cast<const tYQVIDEOPLUGINENTRY*>(d->installed);
}

// What a video plug-in dropped at a point goes to: the video event hit, or
// the video track (the Video Ruler's on its lane) when no event is hit.
struct VideoTarget {
    YQTRACK* track = nullptr;
    YQTRACKEVENT* event = nullptr;
    NANOTIME time = 0;
};

VideoTarget videoTargetAt(tTRACKVIEW* view, int x, int y)
{
    VideoTarget out;
    tDROPTARGET target{};
    POINT client{};
    if (!view->project || !TimelineDrop_Locate(view, x, y, 0, &target, &client))
        return out;
    YQTRACK* track = nullptr;
    if (target.pane == TLDROP_PANE_VIDEORULER)
        track = Project_GetVideoRulerTrack(view->project);
    else if (target.pane == TLDROP_PANE_DATA && target.hitCode != TLDROP_HIT_OUTSIDE && target.trackIndex >= 0 &&
             target.trackIndex < trackCount(view))
        track = trackAt(view, target.trackIndex);
    if (!track || track->eMediaType != YQMT_VIDEO)
        return out;
    out.track = track;
    out.time = target.time;
    if (target.hitCode == TLDROP_HIT_EVENT && target.hitEvent && target.hitEvent->eMediaType == YQMT_VIDEO)
        out.event = target.hitEvent;
    return out;
}

// A video event takes a plug-in that is not muted and the plug-in is not a
// compositor; a video track takes any.
bool videoTakes(const VideoTarget& t, const tYQVIDEOPLUGINENTRY* plugin)
{
    if (!t.track || !plugin)
        return false;
    if (!t.event)
        return true;
    return !(t.event->fdwState & YQES_MUTED) && plugin->kind != kKindCompositor;
}

// The dragged video plug-ins as a chooser list; null when there are none
// or no memory.
HYQLIST videoItems(HYQLIST requests)
{
    HYQLIST items = nullptr;
    if (FAILED(YqList_CreateExZ(&items, sizeof(void*), 4, 4, 0, nullptr, nullptr, nullptr)) || !items)
        return nullptr;
    for (LONG i = 0; i < count(requests); ++i)
        if (const tYQVIDEOPLUGINENTRY* e = videoPluginOf(FileOpen_GetRequest(requests, i)))
            YqList_InsertList(items, -1, &e, 1);
    if (items->count == 0) {
        YqList_Destroy(items);
        return nullptr;
    }
    return items;
}

// The drop of video plug-ins: on an event its chain (every selected
// event's when it is selected), else the track's chains at the drop time.
LONG dropVideoPlugins(tTRACKVIEW* view, HYQLIST requests, const tPLUGINDRAG* first, int x, int y, int phase)
{
    const VideoTarget target = videoTargetAt(view, x, y);
    const tYQVIDEOPLUGINENTRY* plugin = static_cast<const tYQVIDEOPLUGINENTRY*>(first->installed);
    switch (phase) {
    case TLDROP_PHASE_OVER:
        return videoTakes(target, plugin) ? TLDROP_CURSOR_YES : TLDROP_CURSOR_NO;
    case TLDROP_PHASE_RDROP:
        return 1;
    case TLDROP_PHASE_DROP: {
        if (!videoTakes(target, plugin))
            return 0;
        HYQLIST items = videoItems(requests);
        if (!items)
            return 0;
        YqErrorHandler_DetailsInit();
        HRESULT hr = S_OK;
        if (!target.event) {
            hr = VideoFx_AddTrackEffectsFor(target.track, items, target.time, TRUE);
        } else if (target.event->fdwState & YQES_SELECTED) {
            hr = VideoFx_AddEffectsToEventListFor(items, target.time, TRUE);
            // The Video Ruler's event is marked selected without joining
            // the list of selected events.
            if (SUCCEEDED(hr) && (target.event->fdwState & YQES_VIDEORULER))
                hr = VideoFx_AddEventEffectsFor(target.event, items, target.time, TRUE);
        } else {
            hr = VideoFx_AddEventEffectsFor(target.event, items, target.time, TRUE);
        }
        YqList_Destroy(items);
        repaint(view);
        if (FAILED(hr))
            MainFrame_ErrorBox(MB_ICONEXCLAMATION, YQERR_CTX_TRACKPLUGINS, hr, nullptr);
        return 1;
    }
    default:
        return phase == TLDROP_PHASE_LEAVE ? 1 : 0;
    }
}

}  // namespace

HRESULT TimelineDrop_LoadFxPackage(YQTRACK* track, REFGUID package, BOOL strict, BOOL report)
{
    return TrackChain_LoadPackage(track ? track->pProject : nullptr, track, package, strict, report);
}

LONG TimelineDrop_DropPlugins(tTRACKVIEW* view, HYQLIST requests, int x, int y, int phase)
{
    const tPLUGINDRAG* first = firstPlugin(requests);
    if (first && (first->flags & PCDRAG_VIDEO) && !(first->flags & PCDRAG_FOLDER) && first->installed)
        return dropVideoPlugins(view, requests, first, x, y, phase);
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
