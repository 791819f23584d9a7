// Plug-ins and effect packages dropped on the Mixer window, on the kernel's
// own mixer of the program's stereo layout (two buses, one assignable
// effect): the drag-over cursors, a bus chain that has room for fewer than
// were dropped, a new assignable effect made from dropped plug-ins as one
// "Add Assignable FX" action, strips that take nothing, and a drop that
// brings no plug-in leaving no empty assignable effect behind.  Finding
// the strip under a point is the strip view's; these drops go in at the
// strip.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "mixerfixture.h"
#include "mixernodes.h"
#include "mixerview.h"
#include "testplugins.h"
#include "talun/engine.h"
#include "talun/pluginchooser.h"
#include "talun/undo.h"
#include "talun/viewservices.h"

namespace {

// Strip kinds as MixerDrop_OnDrop takes them in its second argument, with the strip's index in the
// third; a drop outside the strips passes -1 for both.
constexpr LONG kStripPreview = 1, kStripFx = 2, kStripDry = 3, kStripBus = 4, kStripSpacer = 5;

// The last error box the code under test asked for. The initial context of -1 and a shown count of
// 0 mean that none has come up.
struct Box {
    int context = -1;
    HRESULT hr = 0;
    std::string text;
    int shown = 0;
};
Box g_box;

// Stands in for the frame's ErrorBox, so no modal box stops the run. It formats the message into
// g_box and answers IDOK.
int recordBox(UINT, int context, HRESULT hr, LPCSTR detail)
{
    char text[4096] = "";
    YqErrorHandler_GetText(context, hr, detail, FALSE, text, sizeof text);
    // The new Box is built in full before the assignment, so the count carries on from the old one
    // while the text is replaced. Only the latest box's text can be checked.
    g_box = Box{context, hr, text, g_box.shown + 1};
    return IDOK;
}

// Counts matches that do not overlap: "aa" occurs twice in "aaaa". The part must not be empty,
// because the search would then never move on.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Returns the node's effect graph with a reference the caller must release, or null when the node
// or the interface is not there.
IYQGraph* graphOf(LONG kind, LONG index)
{
    IUnknown* unknown = nullptr;
    if (FAILED(Engine_GetNodeGraph(&unknown, kind, index)) || !unknown)
        return nullptr;
    IYQGraph* g = nullptr;
    unknown->QueryInterface(IID_IYQGraph, reinterpret_cast<void**>(&g));
    unknown->Release();
    return g;
}

LONG countOf(IYQGraph* g)
{
    // Starts at -1 so that a failed query cannot pass for an empty graph.
    LONG n = -1;
    g->GetParam(YQGRAPH_PARAM_COUNT, &n);
    return n;
}

// Gives each test a mixer with one assignable effect, a fresh undo history and an error box that
// records. The tests build their drag list in requests, and TearDown frees it.
class MixerDrop : public MixerLayoutDocument {
protected:
    void SetUp() override
    {
        MixerLayoutDocument::SetUp();
        CoInitialize(nullptr);
        ASSERT_TRUE(filtersListed()) << "test filters not registered";
        // Deleting index 0 until none is left and then creating one makes assignable effect 0 the
        // only one, whatever the layout brought along.
        while (Engine_CountNodes(YQ_NODES_FX) > 0)
            Engine_DeleteAssignableFx(nullptr, 0, FALSE);
        ASSERT_EQ(S_OK, Engine_CreateNode(nullptr, 0, 0));
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The history is replaced after the mixer is arranged, so the action codes the tests read
        // come from their own drops.
        UndoHist_Destroy(doc);
        ASSERT_EQ(S_OK, UndoHist_Create(doc, temp));
        int n = 0;
        installed = YqPlugIn_CreateList(&n, YQPLUGIN_DIRECTX);
        floatNode = YqPlugIn_FindNode(installed, &CLSID_TalunTestFloat);
        ASSERT_NE(floatNode, nullptr);
        // Registering null hands back the table in use. The copy changes only ErrorBox, and it is
        // a member because it must outlive SetUp while it is registered.
        old = Frame_RegisterServices(nullptr);
        frame = old ? *old : FRAMESERVICES{};
        frame.ErrorBox = recordBox;
        Frame_RegisterServices(&frame);
        g_box = Box{};
        YqErrorHandler_DetailsInit();
    }
    void TearDown() override
    {
        Frame_RegisterServices(old);
        PlugInChooser_FreeDragList(requests);
        // Undoes what a test may have done to bus 0: its plug-ins go, and so does the limit of 2
        // that the full-chain test sets.
        if (IYQGraph* g = graphOf(YQ_NODES_BUS, 0)) {
            g->RemoveAll();
            LONG unlimited = -1;
            g->SetParam(YQGRAPH_PARAM_MAXCOUNT, &unlimited);
            g->Release();
        }
        while (Engine_CountNodes(YQ_NODES_FX) > 0)
            Engine_DeleteAssignableFx(nullptr, 0, FALSE);
        if (installed)
            YqPlugIn_FreeList(installed);
        MixerLayoutDocument::TearDown();
    }
    // Appends the same request as many times as asked. A null node with a flag stands for an item
    // that is not an installed plug-in.
    void drag(const tPLUGINNODE* node, DWORD flags = 0, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            tPLUGINDRAG d{};
            d.flags = flags;
            d.installed = const_cast<tPLUGINNODE*>(node);
            ASSERT_EQ(S_OK, PlugInChooser_AddPluginRequest(&requests, &d));
        }
    }
    LONG newestCode()
    {
        LONG code = 0;
        UndoHist_GetNewestActionCode(doc, &code);
        return code;
    }
    tPLUGINNODE* installed = nullptr;
    const tPLUGINNODE* floatNode = nullptr;
    FRAMESERVICES frame{};
    const FRAMESERVICES* old = nullptr;
    HYQLIST requests = nullptr;
};

// One plug-in in a chain limited to two leaves room for one of the three dropped, so one is added
// and two are reported.
TEST_F(MixerDrop, ThreePluginsOnABusWithRoomForOneAddOneAndReportTwo)
{
    IYQGraph* g = graphOf(YQ_NODES_BUS, 0);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(S_OK, g->AddFilter(CLSID_TalunTestFloat, L"Level", nullptr));
    LONG max = 2;
    ASSERT_EQ(S_OK, g->SetParam(YQGRAPH_PARAM_MAXCOUNT, &max));
    drag(floatNode, 0, 3);
    // A last argument of 0 asks for the cursor and changes nothing; 3 performs the drop.
    EXPECT_EQ(MixerDrop_OnDrop(doc, kStripBus, 0, requests, 0), 32648) << "the cursor refuses";
    EXPECT_EQ(MixerDrop_OnDrop(doc, kStripBus, 0, requests, 3), 1) << "a drop that still comes adds what fits";
    EXPECT_EQ(countOf(g), 2);
    const std::string full =
        std::string("Plug-in '") + floatNode->name + "' failed to load because the plug-in chain is full.";
    // Each box replaces the recorded text, so both refusals and the success line have to be in one
    // and the same box.
    EXPECT_EQ(occurrences(g_box.text, full), 2u) << g_box.text;
    EXPECT_EQ(occurrences(g_box.text, "1 plug-in(s) were successfully added to the chain."), 1u) << g_box.text;
    EXPECT_EQ(newestCode(), 601) << "the chain change of bus 0";
    g->Release();
}

// SetUp's assignable effect gets no maximum count here, so all six requests go in and no box
// appears.
TEST_F(MixerDrop, AGraphWithoutAMaximumTakesAnyNumber)
{
    drag(floatNode, 0, 6);
    EXPECT_EQ(MixerDrop_OnDrop(doc, kStripFx, 0, requests, 0), 201);
    EXPECT_EQ(MixerDrop_OnDrop(doc, kStripFx, 0, requests, 3), 1);
    IYQGraph* g = graphOf(YQ_NODES_FX, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(countOf(g), 6);
    EXPECT_EQ(g_box.shown, 0) << g_box.text;
    EXPECT_EQ(newestCode(), 950) << "the chain change of assignable FX 0";
    g->Release();
}

TEST_F(MixerDrop, PluginsOutsideTheStripsMakeANewAssignableFx)
{
    const LONG before = Engine_CountNodes(YQ_NODES_FX);
    drag(floatNode, 0, 2);
    EXPECT_EQ(MixerDrop_OnDrop(doc, -1, -1, requests, 0), 201);
    EXPECT_EQ(MixerDrop_OnDrop(doc, -1, -1, requests, 3), 1);
    ASSERT_EQ(Engine_CountNodes(YQ_NODES_FX), before + 1);
    // Indices start at 0, so the old count is the index of the new effect: with one before, the
    // new one is number 1.
    IYQGraph* g = graphOf(YQ_NODES_FX, before);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(countOf(g), 2);
    g->Release();
    // The newest action being the creation, not a chain change such as 950, shows that filling the
    // new chain adds no later undo step.
    EXPECT_EQ(newestCode(), 751) << "Add Assignable FX";
}

// Folders and video items are accepted while dragging but bring no plug-in:
// the new assignable FX is not kept.
TEST_F(MixerDrop, ADropThatBringsNoPluginLeavesNoEmptyAssignableFx)
{
    // Both the count and the newest undo code are taken first, so an effect left behind or a new
    // kind of action on top would show.
    const LONG before = Engine_CountNodes(YQ_NODES_FX);
    const LONG codeBefore = newestCode();
    drag(nullptr, PCDRAG_FOLDER, 2);
    EXPECT_EQ(MixerDrop_OnDrop(doc, -1, -1, requests, 0), 201);
    EXPECT_EQ(MixerDrop_OnDrop(doc, -1, -1, requests, 3), 0);
    EXPECT_EQ(Engine_CountNodes(YQ_NODES_FX), before);
    EXPECT_EQ(newestCode(), codeBefore);
}

// The same plug-in that other strips accept is refused here, and the drop itself returns 0.
TEST_F(MixerDrop, PreviewDryAndSpacerStripsTakeNothing)
{
    drag(floatNode);
    for (LONG kind : {kStripPreview, kStripDry, kStripSpacer}) {
        EXPECT_EQ(MixerDrop_OnDrop(doc, kind, 0, requests, 0), 32648) << kind;
        EXPECT_EQ(MixerDrop_OnDrop(doc, kind, 0, requests, 2), 1) << kind;
        EXPECT_EQ(MixerDrop_OnDrop(doc, kind, 0, requests, 3), 0) << kind;
    }
    PlugInChooser_FreeDragList(requests);
    // The pointer must be cleared after the free, or the next drag would append to the freed list
    // and TearDown would free it again.
    requests = nullptr;
    // The node is still the float plug-in, which is accepted without the flag, so the refusal
    // comes from PCDRAG_VIDEO.
    drag(floatNode, PCDRAG_VIDEO);
    EXPECT_EQ(MixerDrop_OnDrop(doc, kStripBus, 0, requests, 0), 32648) << "a video item";
    EXPECT_EQ(MixerDrop_OnDrop(doc, -1, -1, requests, 0), 32648) << "a video item";
}

}  // namespace
