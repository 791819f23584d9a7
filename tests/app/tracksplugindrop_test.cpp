// Plug-ins and effect packages of the plug-in chooser dragged over the
// Tracks view and dropped on it, through the view's drop slot with the
// chooser's open requests: an audio track whose chain has room takes a
// track plug-in, a video track does not; a track-enabled package replaces
// the audio track's chain; each drop is one undo action.  A video plug-in
// joins the video event under the point (every selected event when that
// one is selected) or, off the events, the video track's chains.
#include <gtest/gtest.h>
#include <windows.h>
#include <vector>
#include "appfixture.h"
#include "testplugins.h"
#include "timelinedrop.h"
#include "windowcapture.h"
#include "talun/pluginchooser.h"
#include "talun/timeline.h"
#include "talun/undo.h"
#include "talunk/fxpackage.h"
#include "talun/videofx.h"
#include "talun/videosubsystem.h"
#include "talun/viewservices.h"
#include "vfxsetup.h"
#include "videotestfx.h"

#include "timelinereach.h"
#include "videosubsystemreach.h"
namespace {

const NANOTIME S = YQ_NT_SECOND;

// Each test starts with an audio track on row 0, a video track on row 1, an undo history and a
// visible view bound to both. The fixture owns the request list, the installed plug-in list and
// the window; tests only refill requests through the chooser's calls.
class TracksPluginDrop : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        // The shell double is shared between tests, so it is replaced whole before the project is
        // set; otherwise settings of an earlier test would leak in.
        appdoubles::shell() = appdoubles::Shell{};
        appdoubles::shell().currentProject = doc;
        CoInitialize(nullptr);
        ASSERT_TRUE(filtersListed());
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        UndoHist_Destroy(doc);
        ASSERT_EQ(S_OK, UndoHist_Create(doc, temp));
        audio = addTrack(YQMT_AUDIO, "Voice");
        video = addTrack(YQMT_VIDEO, "Pictures");
        // Rows of 70 take about 140 of the window's 400 pixels, so both are in view when onRow
        // asks for their middle.
        audio->cvSize = 70;
        video->cvSize = 70;
        int n = 0;
        installed = YqPlugIn_CreateList(&n, YQPLUGIN_DIRECTX);
        // The node points into the installed list and is not owned; it is valid only until
        // TearDown frees that list.
        floatNode = YqPlugIn_FindNode(installed, &CLSID_TalunTestFloat);
        ASSERT_NE(floatNode, nullptr);
        Timeline_InitTracksView(&window, nullptr);
        v = &window.view;
        TrackView_RegisterClass(GetModuleHandleA(nullptr));
        // The view goes in as the creation parameter, so it must be initialised before this call
        // and bound to the project after it.
        hwnd = CreateWindowExA(WS_EX_TOPMOST, TRACKVIEW_CLASSNAME, "Tracks", WS_POPUP | WS_VISIBLE, 0, 0, 640, 400,
                               nullptr, nullptr, GetModuleHandleA(nullptr), v);
        ASSERT_NE(hwnd, nullptr);
        Timeline_BindProject(v, doc);
        // Twenty seconds from time 0 fill the data area, which keeps the 5, 11 and 15 second
        // points of the tests on screen.
        TrackView_ScrollTo(v, 0, 20 * S, 1);
        TrackView_SetVerticalScroll(v, 0, v->dataHeight, 0x4);
        // Messages queued by making the window are handled here, so that none of them arrives in
        // the middle of a test.
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    void TearDown() override
    {
        // The requests go first because they hold pointers to installed nodes, and the window goes
        // before the view it was created with. The list is still null when a test stopped before
        // adding a request.
        PlugInChooser_FreeDragList(requests);
        if (hwnd)
            DestroyWindow(hwnd);
        Timeline_FreeTracksView(&window);
        // This frees the chain of whatever track audio names at the end, so a test whose undo
        // swaps the track object has to point audio at the new one.
        TrackChain_FreeChain(audio);
        if (installed)
            YqPlugIn_FreeList(installed);
        AppDocument::TearDown();
    }
    // Gives a screen point at the vertical middle of a row, since the drop slot is called with
    // screen positions. The row check is an EXPECT because an ASSERT cannot be used in a function
    // that returns a value.
    POINT onRow(LONG row, NANOTIME at = 5 * S)
    {
        LONG top = 0, bottom = 0;
        EXPECT_TRUE(Timeline_GetRowPixels(v, row, &top, &bottom));
        POINT p{TrackView_TimeToX(v, at), (top + bottom) / 2};
        ClientToScreen(hwnd, &p);
        return p;
    }
    // For the OVER phase the answer is a cursor code; for the drop phases it is 1 when the drop is
    // taken and 0 when it is refused. The list is read at each call, so a test may change requests
    // in between.
    LONG phase(POINT p, int ph) { return TimelineDrop_OnViewDrop(v, requests, p.x, p.y, ph); }
    LONG newestCode()
    {
        LONG code = 0;
        UndoHist_GetNewestActionCode(doc, &code);
        return code;
    }
    tPLUGINNODE* installed = nullptr;
    const tPLUGINNODE* floatNode = nullptr;
    YQTRACK* audio = nullptr;
    YQTRACK* video = nullptr;
    // Null until the first Add...Request call, which gets its address and makes the list.
    HYQLIST requests = nullptr;
    tTRACKSWINDOW window;
    tTRACKVIEW* v = nullptr;
    HWND hwnd = nullptr;
};

TEST_F(TracksPluginDrop, ATrackPluginJoinsTheAudioTrackUnderThePoint)
{
    tPLUGINDRAG d{};
    d.installed = const_cast<tPLUGINNODE*>(floatNode);
    ASSERT_EQ(S_OK, PlugInChooser_AddPluginRequest(&requests, &d));
    EXPECT_EQ(phase(onRow(0), TLDROP_PHASE_OVER), TLDROP_CURSOR_YES);
    EXPECT_EQ(phase(onRow(1), TLDROP_PHASE_OVER), TLDROP_CURSOR_NO) << "a video track";
    // The answer 1 means only that the view took the drop, so the count has to be checked as well:
    // here it stays 0.
    EXPECT_EQ(phase(onRow(0), TLDROP_PHASE_RDROP), 1);
    EXPECT_EQ(TrackChain_GetCount(audio), 0) << "a right-button drop inserts nothing";
    EXPECT_EQ(phase(onRow(0), TLDROP_PHASE_DROP), 1);
    ASSERT_EQ(TrackChain_GetCount(audio), 1);
    EXPECT_TRUE(IsEqualGUID(TrackChain_GetEntryRecord(audio, 0)->clsid, CLSID_TalunTestFloat));
    EXPECT_EQ(newestCode(), 1100);
    // A full chain refuses the drag.
    while (TrackChain_HasRoom(audio))
        ASSERT_EQ(S_OK, TrackChain_InsertPlugin(doc, audio, CLSID_TalunTestFloat));
    // The loop above fills the chain until HasRoom says no, and a failed insert ends the test
    // instead of looping forever. The same request was accepted on this row before, so the refusal
    // comes from the chain.
    EXPECT_EQ(phase(onRow(0), TLDROP_PHASE_OVER), TLDROP_CURSOR_NO) << "no room";
}

TEST_F(TracksPluginDrop, ATrackEnabledPackageReplacesTheAudioTracksChain)
{
    IYQGraph* graph = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateGraphObject(reinterpret_cast<void**>(&graph)));
    graph->InitNew();
    // Two channels of 32-bit float make 8 bytes a frame, and 44100 frames a second make 352800
    // bytes a second.
    WAVEFORMATEX f{WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 44100 * 8, 8, 32, 0};
    graph->SetFormat(&f);
    graph->Open(0, nullptr, 0);
    ASSERT_EQ(S_OK, graph->AddFilter(CLSID_TalunTestFloat, L"Level", nullptr));
    ASSERT_EQ(S_OK, graph->AddFilter(CLSID_TalunTestFloat, L"Level 2", nullptr));
    IPersistStreamInit* persist = nullptr;
    ASSERT_EQ(S_OK, graph->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)));
    tFXPACKAGEINFO info{};
    // The tick count makes the name differ from run to run, so a package left by an earlier run is
    // unlikely to share it.
    wsprintfA(info.name, "Tracks drop %lu", GetTickCount());
    info.flags = 1;
    ASSERT_EQ(S_OK, FXPackage_SavePackage(persist, &info));
    persist->Release();
    graph->Release();
    // One plug-in is put in first so that the count tells replacing from appending: the package's
    // two give 2 when they replace it and would give 3 when added.
    ASSERT_EQ(S_OK, TrackChain_InsertPlugin(doc, audio, CLSID_TalunTestFloat));

    tPACKAGEDRAG p{};
    // The id is read from info after saving; the drag carries only id and name, not the graph,
    // which is released by now.
    p.id = info.id;
    lstrcpynA(p.name, info.name, sizeof p.name);
    ASSERT_EQ(S_OK, PlugInChooser_AddPackageRequest(&requests, &p));
    EXPECT_EQ(phase(onRow(0), TLDROP_PHASE_OVER), TLDROP_CURSOR_NO) << "a package not marked for tracks";
    // The flag is set on the record inside the request list. The flags saved with the package do
    // not count here: the drag was refused although info.flags is 1.
    PlugInChooser_GetPackageRecord(FileOpen_GetRequest(requests, 0))->flags = PCDRAG_TRACK;
    EXPECT_EQ(phase(onRow(0), TLDROP_PHASE_OVER), TLDROP_CURSOR_YES);
    EXPECT_EQ(phase(onRow(1), TLDROP_PHASE_OVER), TLDROP_CURSOR_NO) << "a video track";
    EXPECT_EQ(phase(onRow(0), TLDROP_PHASE_DROP), 1);
    EXPECT_EQ(TrackChain_GetCount(audio), 2) << "the package's two plug-ins in place of the one";
    EXPECT_EQ(newestCode(), 1100);
    DWORD bits = 0;
    ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits));
    // Undo may put another track object in the document, so the track is fetched again and audio
    // follows it for TearDown.
    YQTRACK* back = trackAt(0);
    EXPECT_EQ(TrackChain_GetCount(back), 1) << "undo gives the chain back";
    audio = back;
    EXPECT_EQ(S_OK, FXPackage_DeletePackage(&info.id));
}

// The Tracks window's selection, as its services give it to the video side.
tTRACKVIEW* g_selectionView = nullptr;

// A null chain counts as empty, so events and tracks can be asked before they get their first
// effect.
LONG effectCount(HYQLIST chain) { return chain ? chain->count : 0; }

TEST_F(TracksPluginDrop, AVideoPluginJoinsTheVideoEventOrTheVideoTrackUnderThePoint)
{
    ASSERT_TRUE(testVideoPluginsReady()) << "test video plug-ins not registered";
    const VIDEOSERVICES* previous = Video_RegisterServices(Video_GetOwnServices());
    g_selectionView = v;
    TIMELINESERVICES tracks{};
    // The services table takes a plain function pointer, so the lambda can capture nothing and
    // reaches the view through the global.
    tracks.SelectedEvents = []() -> HYQLIST { return Timeline_GetSelectedEvents(g_selectionView); };
    const TIMELINESERVICES* oldTracks = Timeline_RegisterServices(&tracks);
    YQTRACKEVENT* picture = addEvent(video, 4 * S, 2 * S);
    YQTRACKEVENT* later = addEvent(video, 10 * S, 2 * S);
    ASSERT_TRUE(picture && later);
    Timeline_UpdateExtent(v);
    TrackView_InvalidateHitTest(v);
    LONG top = 0, bottom = 0;
    ASSERT_TRUE(Timeline_GetRowPixels(v, 1, &top, &bottom));
    ASSERT_GT(bottom, top) << "the video track has its row";

    // Both entries share one class id and differ only in kind, so the kind alone decides where
    // each may be dropped.
    const tYQVIDEOPLUGINENTRY filter = testPluginEntry(CLSID_TalunTestInvert, 1);
    const tYQVIDEOPLUGINENTRY compositor = testPluginEntry(CLSID_TalunTestInvert, VIDEOFX_KIND_COMPOSITOR);
    // Starts a new drag with one request. The pointer is cleared after freeing because the add
    // call would otherwise be handed a list that is gone.
    auto drag = [&](const tYQVIDEOPLUGINENTRY* plugin) {
        PlugInChooser_FreeDragList(requests);
        requests = nullptr;
        tPLUGINDRAG d{};
        d.flags = PCDRAG_VIDEO;
        d.installed = const_cast<tYQVIDEOPLUGINENTRY*>(plugin);
        EXPECT_EQ(S_OK, PlugInChooser_AddPluginRequest(&requests, &d));
    };
    // The events cover 4 to 6 s and 10 to 12 s, so 5 s and 11 s hit one each and 15 s hits only
    // the track. The points stay good because the view is not scrolled.
    const POINT onPicture = onRow(1, 5 * S), offEvents = onRow(1, 15 * S), onLater = onRow(1, 11 * S);

    drag(&filter);
    EXPECT_EQ(phase(onRow(0), TLDROP_PHASE_OVER), TLDROP_CURSOR_NO) << "an audio track";
    EXPECT_EQ(phase(onPicture, TLDROP_PHASE_OVER), TLDROP_CURSOR_YES);
    EXPECT_EQ(phase(offEvents, TLDROP_PHASE_OVER), TLDROP_CURSOR_YES) << "the video track";
    EXPECT_EQ(phase(onPicture, TLDROP_PHASE_RDROP), 1);
    EXPECT_EQ(effectCount(picture->Video.hEffects), 0) << "a right-button drop adds nothing";
    EXPECT_EQ(phase(onPicture, TLDROP_PHASE_DROP), 1);
    ASSERT_EQ(effectCount(picture->Video.hEffects), 1) << "the event under the point";
    EXPECT_TRUE(IsEqualGUID(reinterpret_cast<tYQVIDEOFILTERCACHE**>(picture->Video.hEffects->storage)[0]->clsid,
                            CLSID_TalunTestInvert));
    EXPECT_EQ(effectCount(later->Video.hEffects), 0);
    EXPECT_EQ(newestCode(), 101) << "one undoable action";

    // Off the events the track's effect chain takes a filter, its
    // compositor chain a compositor.
    EXPECT_EQ(phase(offEvents, TLDROP_PHASE_DROP), 1);
    EXPECT_EQ(effectCount(video->Video.hEffects[0]), 1);
    drag(&compositor);
    EXPECT_EQ(phase(onPicture, TLDROP_PHASE_OVER), TLDROP_CURSOR_NO) << "a compositor is no event's effect";
    EXPECT_EQ(phase(onPicture, TLDROP_PHASE_DROP), 0);
    EXPECT_EQ(effectCount(picture->Video.hEffects), 1);
    EXPECT_EQ(phase(offEvents, TLDROP_PHASE_OVER), TLDROP_CURSOR_YES);
    EXPECT_EQ(phase(offEvents, TLDROP_PHASE_DROP), 1);
    EXPECT_EQ(effectCount(video->Video.hEffects[1]), 1);
    EXPECT_EQ(effectCount(video->Video.hEffects[0]), 1);

    // A muted event takes none.
    drag(&filter);
    // The bit is set directly for one hover and cleared at once, as the next drops need this event
    // to accept effects.
    later->fdwState |= 0x2u;  // muted
    EXPECT_EQ(phase(onLater, TLDROP_PHASE_OVER), TLDROP_CURSOR_NO) << "a muted event";
    later->fdwState &= ~0x2u;

    // Dropped on a selected event, the plug-in joins every selected event;
    // on an unselected one, that event alone.
    Timeline_SelectEvent(v, picture);
    Timeline_SelectEvent(v, later);
    ASSERT_EQ(Timeline_CountSelectedEvents(v), 2);
    EXPECT_EQ(phase(onLater, TLDROP_PHASE_DROP), 1);
    // The picture goes from 1 effect to 2 and the later event from 0 to 1. With the selection
    // cleared, the next drop raises only the later one, to 2.
    EXPECT_EQ(effectCount(picture->Video.hEffects), 2);
    EXPECT_EQ(effectCount(later->Video.hEffects), 1);
    Timeline_ClearSelectionAndRepaint(v);
    EXPECT_EQ(phase(onLater, TLDROP_PHASE_DROP), 1);
    EXPECT_EQ(effectCount(picture->Video.hEffects), 2);
    EXPECT_EQ(effectCount(later->Video.hEffects), 2);

    // The add is undone as one step.
    DWORD bits = 0;
    ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits));
    HYQLIST events = trackAt(1)->hEvents;
    ASSERT_TRUE(events && events->count == 2);
    YQTRACKEVENT* back = reinterpret_cast<YQTRACKEVENT**>(events->storage)[1];
    // The later event had 2 effects; 1 left shows that only the last drop was undone.
    EXPECT_EQ(effectCount(back->Video.hEffects), 1);

    // The registered table is a local of this test, so the old services must be back before it
    // returns.
    Timeline_RegisterServices(oldTracks);
    Video_RegisterServices(previous);
}

}  // namespace
