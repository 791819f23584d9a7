// Plug-ins and effect packages of the plug-in chooser dragged over the
// Tracks view and dropped on it, through the view's drop slot with the
// chooser's open requests: an audio track whose chain has room takes a
// track plug-in, a video track does not; a track-enabled package replaces
// the audio track's chain; each drop is one undo action.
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

namespace {

const NANOTIME S = YQ_NT_SECOND;

class TracksPluginDrop : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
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
        audio->cvSize = 70;
        video->cvSize = 70;
        int n = 0;
        installed = YqPlugIn_CreateList(&n, YQPLUGIN_DIRECTX);
        floatNode = YqPlugIn_FindNode(installed, &CLSID_TalunTestFloat);
        ASSERT_NE(floatNode, nullptr);
        Timeline_InitTracksView(&window, nullptr);
        v = &window.view;
        TrackView_RegisterClass(GetModuleHandleA(nullptr));
        hwnd = CreateWindowExA(WS_EX_TOPMOST, TRACKVIEW_CLASSNAME, "Tracks", WS_POPUP | WS_VISIBLE, 0, 0, 640, 400,
                               nullptr, nullptr, GetModuleHandleA(nullptr), v);
        ASSERT_NE(hwnd, nullptr);
        Timeline_BindProject(v, doc);
        TrackView_ScrollTo(v, 0, 20 * S, 1);
        TrackView_SetVerticalScroll(v, 0, v->dataHeight, 0x4);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    void TearDown() override
    {
        PlugInChooser_FreeDragList(requests);
        if (hwnd)
            DestroyWindow(hwnd);
        Timeline_FreeTracksView(&window);
        TrackChain_FreeChain(audio);
        if (installed)
            YqPlugIn_FreeList(installed);
        AppDocument::TearDown();
    }
    POINT onRow(LONG row)
    {
        LONG top = 0, bottom = 0;
        EXPECT_TRUE(Timeline_GetRowPixels(v, row, &top, &bottom));
        POINT p{TrackView_TimeToX(v, 5 * S), (top + bottom) / 2};
        ClientToScreen(hwnd, &p);
        return p;
    }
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
    EXPECT_EQ(phase(onRow(0), TLDROP_PHASE_RDROP), 1);
    EXPECT_EQ(TrackChain_GetCount(audio), 0) << "a right-button drop inserts nothing";
    EXPECT_EQ(phase(onRow(0), TLDROP_PHASE_DROP), 1);
    ASSERT_EQ(TrackChain_GetCount(audio), 1);
    EXPECT_TRUE(IsEqualGUID(TrackChain_GetEntryRecord(audio, 0)->clsid, CLSID_TalunTestFloat));
    EXPECT_EQ(newestCode(), 1100);
    // A full chain refuses the drag.
    while (TrackChain_HasRoom(audio))
        ASSERT_EQ(S_OK, TrackChain_InsertPlugin(doc, audio, CLSID_TalunTestFloat));
    EXPECT_EQ(phase(onRow(0), TLDROP_PHASE_OVER), TLDROP_CURSOR_NO) << "no room";
}

TEST_F(TracksPluginDrop, ATrackEnabledPackageReplacesTheAudioTracksChain)
{
    IYQGraph* graph = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateGraphObject(reinterpret_cast<void**>(&graph)));
    graph->InitNew();
    WAVEFORMATEX f{WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 44100 * 8, 8, 32, 0};
    graph->SetFormat(&f);
    graph->Open(0, nullptr, 0);
    ASSERT_EQ(S_OK, graph->AddFilter(CLSID_TalunTestFloat, L"Level", nullptr));
    ASSERT_EQ(S_OK, graph->AddFilter(CLSID_TalunTestFloat, L"Level 2", nullptr));
    IPersistStreamInit* persist = nullptr;
    ASSERT_EQ(S_OK, graph->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)));
    tFXPACKAGEINFO info{};
    wsprintfA(info.name, "Tracks drop %lu", GetTickCount());
    info.flags = 1;
    ASSERT_EQ(S_OK, FXPackage_SavePackage(persist, &info));
    persist->Release();
    graph->Release();
    ASSERT_EQ(S_OK, TrackChain_InsertPlugin(doc, audio, CLSID_TalunTestFloat));

    tPACKAGEDRAG p{};
    p.id = info.id;
    lstrcpynA(p.name, info.name, sizeof p.name);
    ASSERT_EQ(S_OK, PlugInChooser_AddPackageRequest(&requests, &p));
    EXPECT_EQ(phase(onRow(0), TLDROP_PHASE_OVER), TLDROP_CURSOR_NO) << "a package not marked for tracks";
    PlugInChooser_GetPackageRecord(FileOpen_GetRequest(requests, 0))->flags = PCDRAG_TRACK;
    EXPECT_EQ(phase(onRow(0), TLDROP_PHASE_OVER), TLDROP_CURSOR_YES);
    EXPECT_EQ(phase(onRow(1), TLDROP_PHASE_OVER), TLDROP_CURSOR_NO) << "a video track";
    EXPECT_EQ(phase(onRow(0), TLDROP_PHASE_DROP), 1);
    EXPECT_EQ(TrackChain_GetCount(audio), 2) << "the package's two plug-ins in place of the one";
    EXPECT_EQ(newestCode(), 1100);
    DWORD bits = 0;
    ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits));
    YQTRACK* back = trackAt(0);
    EXPECT_EQ(TrackChain_GetCount(back), 1) << "undo gives the chain back";
    audio = back;
    EXPECT_EQ(S_OK, FXPackage_DeletePackage(&info.id));
}

}  // namespace
