// Plug-ins and effect packages dropped onto an audio track's chain, as the
// Tracks window and the effect chain window hand them over: the open
// requests carry the plug-in chooser's drag records; what loads goes in as
// one undo action, what does not is listed in one error box.  The test
// plug-ins (testfilters.dll) are the plug-ins: "Talun Test Float" offers
// float processing, "Talun Test Gain16" does not.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "appfixture.h"
#include "testplugins.h"
#include "talun/pluginchooser.h"
#include "talun/trackchain.h"
#include "talun/undo.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "talunk/fxpackage.h"

#include "trackchainreach.h"
namespace {

// What the last error box was given. A context of -1 and a shown of 0 mean that no box has come up
// since the reset.
struct Box {
    int context = -1;
    HRESULT hr = 0;
    std::string text;
    int shown = 0;
};
Box g_box;
// The button that recordBox reports as pressed; a test sets it before the drop that will ask.
int g_answer = IDOK;

// Stands in for the frame's error box. It builds the message through YqErrorHandler_GetText, so
// the tests compare the wording a user would read, and returns at once without waiting for a
// click. A later box overwrites the earlier one, while shown goes on counting.
int recordBox(UINT, int context, HRESULT hr, LPCSTR detail)
{
    char text[4096] = "";
    YqErrorHandler_GetText(context, hr, detail, FALSE, text, sizeof text);
    g_box.context = context;
    g_box.hr = hr;
    g_box.text = text;
    ++g_box.shown;
    return g_answer;
}

// Counts matches that do not overlap: "aa" is found twice in "aaaa". The part must not be empty,
// because the search moves on by its length.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Adds to the document an undo history, the list of installed plug-ins and an error box that
// records instead of showing. The drag requests point at nodes of that list, so the list has to
// outlive them.
class TrackChainDrop : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        CoInitialize(nullptr);
        ASSERT_TRUE(filtersListed()) << "test filters not registered";
        PluginCatalogue_Reset();
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The document's history is replaced by one kept in the temp directory, so that the drops
        // have somewhere to record their undo action.
        UndoHist_Destroy(doc);
        ASSERT_EQ(S_OK, UndoHist_Create(doc, temp));
        int n = 0;
        installed = YqPlugIn_CreateList(&n, YQPLUGIN_DIRECTX);
        floatNode = YqPlugIn_FindNode(installed, &CLSID_TalunTestFloat);
        gainNode = YqPlugIn_FindNode(installed, &CLSID_TalunTestGain16);
        ASSERT_NE(floatNode, nullptr);
        ASSERT_NE(gainNode, nullptr);
        // The tests rest on this difference: one plug-in can go on a track and the other cannot.
        ASSERT_TRUE(PlugInChooser_IsTrackPlugin(floatNode));
        ASSERT_FALSE(PlugInChooser_IsTrackPlugin(gainNode));
        FRAMESERVICES frame{};
        frameTable = frame;
        // The other services in the table stay null. The table is a member, so its address holds
        // good until TearDown puts the previous one back.
        frameTable.ErrorBox = recordBox;
        oldFrame = Frame_RegisterServices(&frameTable);
        // The box and the answer are globals and keep their values from one test to the next
        // unless they are reset.
        g_box = Box{};
        g_answer = IDOK;
        YqErrorHandler_DetailsInit();
        track = addTrack(YQMT_AUDIO, "Drums");
    }
    void TearDown() override
    {
        Frame_RegisterServices(oldFrame);
        // The requests go before the installed list, since their records point into it.
        PlugInChooser_FreeDragList(requests);
        requests = nullptr;
        // The chain is freed while the document still exists. The track pointer must be current
        // here, which is why the undo test sets it again.
        if (track)
            TrackChain_FreeChain(track);
        if (installed)
            YqPlugIn_FreeList(installed);
        AppDocument::TearDown();
    }
    // Appends one request, as the chooser does for a dragged node. The list starts as null and is
    // passed by address, so the first call creates it. The record d ends with this function, while
    // the requests are read much later.
    void drag(const tPLUGINNODE* node, DWORD flags = 0)
    {
        tPLUGINDRAG d{};
        d.flags = flags;
        d.installed = const_cast<tPLUGINNODE*>(node);
        ASSERT_EQ(S_OK, PlugInChooser_AddPluginRequest(&requests, &d));
    }
    // Gives 0 when no code is delivered.
    LONG newestCode()
    {
        LONG code = 0;
        UndoHist_GetNewestActionCode(doc, &code);
        return code;
    }
    std::vector<CLSID> chainClasses(YQTRACK* t)
    {
        std::vector<CLSID> out;
        for (LONG i = 0; i < TrackChain_GetCount(t); ++i)
            out.push_back(TrackChain_GetEntryRecord(t, i)->clsid);
        return out;
    }

    tPLUGINNODE* installed = nullptr;
    // Both point into installed and are not freed on their own.
    const tPLUGINNODE* floatNode = nullptr;
    const tPLUGINNODE* gainNode = nullptr;
    FRAMESERVICES frameTable{};
    const FRAMESERVICES* oldFrame = nullptr;
    HYQLIST requests = nullptr;
    YQTRACK* track = nullptr;
};

TEST_F(TrackChainDrop, TheRequestsCarryTheirRecordsAndClassifyAsPlugInsAndPackages)
{
    drag(floatNode);
    tPACKAGEDRAG p{};
    p.flags = PCDRAG_TRACK;
    lstrcpynA(p.name, "Mine", sizeof p.name);
    p.id = CLSID_TalunTestFloat;
    ASSERT_EQ(S_OK, PlugInChooser_AddPackageRequest(&requests, &p));
    DWORD kinds = 0;
    ASSERT_EQ(S_OK, FileOpen_ClassifyList(requests, TRUE, &kinds));
    // A mixed list reports both kinds at once, as two bits in one value.
    EXPECT_EQ(kinds, (DWORD)(YQOPENSET_PLUGINS | YQOPENSET_PACKAGES));
    ASSERT_EQ(requests->count, 2);
    const tOPENREQUEST* r0 = FileOpen_GetRequest(requests, 0);
    const tOPENREQUEST* r1 = FileOpen_GetRequest(requests, 1);
    // These requests name no file: the path field holds a fixed word for the kind, and the content
    // is in the record.
    EXPECT_STREQ(r0->szPath, "Plug-In");
    EXPECT_STREQ(r1->szPath, "Plug-In Package");
    ASSERT_NE(PlugInChooser_GetPluginRecord(r0), nullptr);
    EXPECT_EQ(PlugInChooser_GetPluginRecord(r0)->installed, floatNode);
    EXPECT_EQ(PlugInChooser_GetPackageRecord(r0), nullptr) << "a plug-in request has no package record";
    ASSERT_NE(PlugInChooser_GetPackageRecord(r1), nullptr);
    EXPECT_STREQ(PlugInChooser_GetPackageRecord(r1)->name, "Mine");
    EXPECT_EQ(PlugInChooser_GetPackageRecord(r1)->flags, (DWORD)PCDRAG_TRACK);
}

TEST_F(TrackChainDrop, FivePluginsOnAChainOfThirtyAddTwoAndReportThree)
{
    // Fills 30 of the 32 places, so of the five dropped plug-ins two fit and three are refused.
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(S_OK, TrackChain_InsertPlugin(doc, track, CLSID_TalunTestFloat));
    // Direct inserts do not leave code 1100 as the newest action. Comparing with this value
    // further down shows that it comes from the drop.
    const LONG codeBefore = newestCode();
    for (int i = 0; i < 5; ++i)
        drag(floatNode);
    LONG added = -1;
    // The result is an error although two plug-ins went in, so a caller has to look at the added
    // count to know what changed.
    EXPECT_EQ(YQ_E_CHAINFULL, TrackChain_DropPlugins(doc, track, requests, -1, TRUE, &added));
    EXPECT_EQ(added, 2);
    EXPECT_EQ(TrackChain_GetCount(track), 32);
    EXPECT_EQ(g_box.shown, 1) << "one box after the drop";
    EXPECT_EQ(g_box.context, 25);
    const std::string full =
        std::string("Plug-in: '") + floatNode->name + "' failed to load because the track can take no more plug-ins.";
    EXPECT_EQ(occurrences(g_box.text, full), 3u) << g_box.text;
    EXPECT_EQ(occurrences(g_box.text, "2 plug-in(s) were successfully added to the chain."), 1u) << g_box.text;
    EXPECT_EQ(newestCode(), 1100);
    EXPECT_NE(codeBefore, 1100);
    DWORD bits = 0;
    ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits));
    // Undo may put another track object in the place of the old one, so the track is fetched again
    // by its index and kept for TearDown.
    YQTRACK* back = trackAt(0);
    EXPECT_EQ(TrackChain_GetCount(back), 30) << "one undo takes both back";
    track = back;
}

TEST_F(TrackChainDrop, APluginWithoutTheTrackInterfaceIsLeftOutAndNamed)
{
    ASSERT_EQ(S_OK, TrackChain_InsertPlugin(doc, track, CLSID_TalunTestFloat));
    drag(gainNode);
    drag(floatNode);
    // A folder of the chooser has no plug-in node. It adds nothing to the chain and must not upset
    // the drop.
    drag(nullptr, PCDRAG_FOLDER);
    LONG added = -1;
    TrackChain_DropPlugins(doc, track, requests, 0, TRUE, &added);
    EXPECT_EQ(added, 1);
    // One entry was there and one was added; the refused plug-in before it in the list does not
    // stop the float plug-in.
    ASSERT_EQ(TrackChain_GetCount(track), 2);
    const std::string refused = std::string("Plug-in: '") + gainNode->name +
                                "' failed to load because it does not support the Halvorn Ostrel track plug-in "
                                "interface.";
    EXPECT_EQ(occurrences(g_box.text, refused), 1u) << g_box.text;
    EXPECT_EQ(occurrences(g_box.text, "1 plug-in(s) were successfully added to the chain."), 1u) << g_box.text;
    EXPECT_EQ(g_box.hr, (HRESULT)0x8004E02FL);
}

TEST_F(TrackChainDrop, ATrackOfAnotherMediaTypeTakesNone)
{
    YQTRACK* video = addTrack(YQMT_VIDEO, "Pictures");
    ASSERT_NE(video, nullptr);
    // This plug-in is accepted on audio tracks, so the refusal can only come from the type of the
    // track.
    drag(floatNode);
    LONG added = -1;
    TrackChain_DropPlugins(doc, video, requests, -1, TRUE, &added);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(occurrences(g_box.text, "does not support the track's media type."), 1u) << g_box.text;
    EXPECT_EQ(occurrences(g_box.text, "*** No plug-ins succeeded in loading. ***"), 1u) << g_box.text;
}

// A package of the float plug-in and the 16-bit one: a strict load leaves
// the chain as it was and names the plug-in that cannot go on a track; a
// lenient one takes the chain over with the float plug-in alone.
TEST_F(TrackChainDrop, APackageReplacesTheChainWithItsTrackPlugins)
{
    // The package is made from a real graph. The format is set and the graph opened before the
    // filters are added, and the graph is then saved through its persistence interface.
    IYQGraph* graph = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateGraphObject(reinterpret_cast<void**>(&graph)));
    graph->InitNew();
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    f.nChannels = 2;
    f.nSamplesPerSec = 44100;
    f.wBitsPerSample = 32;
    // Two channels of 4 bytes give 8 bytes a frame, and 44100 frames of 8 bytes give 352800 bytes
    // a second.
    f.nBlockAlign = 8;
    f.nAvgBytesPerSec = 44100 * 8;
    graph->SetFormat(&f);
    graph->Open(0, nullptr, 0);
    ASSERT_EQ(S_OK, graph->AddFilter(CLSID_TalunTestGain16, L"Half", nullptr));
    ASSERT_EQ(S_OK, graph->AddFilter(CLSID_TalunTestFloat, L"Level", nullptr));
    IPersistStreamInit* persist = nullptr;
    ASSERT_EQ(S_OK, graph->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)));
    tFXPACKAGEINFO info{};
    // The tick count keeps the name apart from packages of other runs.
    wsprintfA(info.name, "Track drop %lu", GetTickCount());
    ASSERT_EQ(S_OK, FXPackage_SavePackage(persist, &info));
    persist->Release();
    graph->Release();
    // SavePackage fills in the id, which the loads below and the final delete use.
    ASSERT_FALSE(IsEqualGUID(info.id, GUID_NULL));

    // Two entries, so that an untouched chain (2) differs from one replaced by the package's
    // single track plug-in (1).
    ASSERT_EQ(S_OK, TrackChain_InsertPlugin(doc, track, CLSID_TalunTestFloat));
    ASSERT_EQ(S_OK, TrackChain_InsertPlugin(doc, track, CLSID_TalunTestFloat));
    EXPECT_EQ((HRESULT)0x8004E02FL, TrackChain_LoadPackage(doc, track, info.id, TRUE, TRUE));
    EXPECT_EQ(TrackChain_GetCount(track), 2) << "a strict load that fails changes nothing";
    char line[512] = "";
    YqErrorHandler_GetText(25, (HRESULT)0x8004E02FL, nullptr, FALSE, line, sizeof line);
    EXPECT_NE(std::string(line).find("does not support the Halvorn Ostrel track plug-in interface."),
              std::string::npos)
        << line;
    // Any success code will do here, since one of the package's plug-ins is left out.
    EXPECT_GE(TrackChain_LoadPackage(doc, track, info.id, FALSE, FALSE), 0);
    const std::vector<CLSID> after = chainClasses(track);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(IsEqualGUID(after[0], CLSID_TalunTestFloat));

    // The whole drop: the strict load fails and asks; "try the loadable
    // ones" loads leniently, as one "Track Insert FX Chain Change".
    tPACKAGEDRAG record{};
    record.id = info.id;
    record.flags = 0;
    lstrcpynA(record.name, info.name, sizeof record.name);
    g_box = Box{};
    g_answer = 6;
    // Brings the chain back to two entries. One entry after the drop then means that the package
    // replaced the chain and was not added to it.
    ASSERT_EQ(S_OK, TrackChain_InsertPlugin(doc, track, CLSID_TalunTestFloat));
    TrackChain_DropPackage(doc, track, &record, nullptr);
    EXPECT_EQ(TrackChain_GetCount(track), 1);
    EXPECT_EQ(g_box.shown, 1) << "the strict load fails and asks";
    // A package drop reports under another context than the plug-in drops, which use 25.
    EXPECT_EQ(g_box.context, 3);
    EXPECT_EQ(g_box.hr, (HRESULT)0x8004E031L);
    EXPECT_EQ(newestCode(), 1100);
    // The package was saved outside the document, so the teardown would not remove it.
    EXPECT_EQ(S_OK, FXPackage_DeletePackage(&info.id));
}

}  // namespace
