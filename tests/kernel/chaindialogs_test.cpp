// Tests of the chain dialogs as a user sees them: "Edit Effects" and "Edit
// Effect", the chain's property dialog (modal and modeless) and the page
// frame, each opened on a chain of the test plug-ins with their own pages,
// driven with messages and written to the screenshot folder.
#include <gtest/gtest.h>
#include <algorithm>

#include "pluginhost_fixture.h"
#include <commctrl.h>
#include "dialogdriver.h"
#include "windowcapture.h"
#include "display_check.h"
#include "chaincorv.h"

using namespace pluginhost;
using namespace dialogtest;

namespace {

// Every graph in these tests is opened with this format: 32-bit float, 2 channels, 44100 Hz. The
// 16-bit gain is therefore added to a float chain too.
const WAVEFORMATEX kFloatStereo = format(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);

// A float chain of the 16-bit gain ("Half") and the float gain ("Level").
IYQGraph* twoPluginChain(Output* out)
{
    // The order of the two adds matters to the callers: "Half" becomes entry 0 and "Level" entry
    // 1, and the tests expect the graph to carry the name given last, "Level". The || stops at the
    // first add that does not return exactly S_OK.
    IYQGraph* g = openGraph(out, &kFloatStereo);
    if (g && (g->AddFilter(CLSID_TalunTestGain16, L"Half", nullptr) != S_OK ||
              g->AddFilter(CLSID_TalunTestFloat, L"Level", nullptr) != S_OK)) {
        // The caller gets null and so has nothing to release; the reference from openGraph has to
        // be given back here.
        g->Release();
        return nullptr;
    }
    return g;
}

// Collects the chain's wrappers in chain order, so index 0 is the first plug-in. Each pointer
// carries a reference that the caller must give back through releaseAll. Without an enumerator the
// result is empty.
std::vector<IYQFilterWrapper*> wrappers(IYQGraph* g)
{
    std::vector<IYQFilterWrapper*> v;
    IEnumYQFilterWrapper* e = nullptr;
    g->EnumFilters(&e);
    IYQFilterWrapper* w = nullptr;
    ULONG got = 0;
    // Fetches one wrapper per call; by the COM enumerator convention Next returns S_FALSE once
    // fewer items are left than were asked for, which ends the loop.
    while (e && e->Next(1, &w, &got) == S_OK)
        v.push_back(w);
    if (e)
        e->Release();
    return v;
}

void releaseAll(std::vector<IYQFilterWrapper*>& v)
{
    for (IYQFilterWrapper* w : v)
        w->Release();
    // Emptying the vector keeps released pointers from being used again.
    v.clear();
}

// Sends synchronously and returns the control's own answer. SendDlgItemMessage also yields 0 when
// the dialog has no control with that id.
LRESULT item(HWND dlg, int id, UINT msg, WPARAM wp = 0, LPARAM lp = 0)
{
    return SendDlgItemMessageA(dlg, id, msg, wp, lp);
}

// Selects a tab the way a click does: the change is announced around it.
void selectTab(HWND dlg, int id, int index)
{
    // TCM_SETCURSEL sends the parent no notification, so both are sent by hand. The order follows
    // a real click: TCN_SELCHANGING while the old tab is still current, then the switch, then
    // TCN_SELCHANGE, when a handler asking for the current tab already gets the new one. The
    // answer to TCN_SELCHANGING is not looked at. The header may live on the stack because
    // SendMessage returns only after the handler is done.
    HWND tabs = GetDlgItem(dlg, id);
    NMHDR h{tabs, (UINT_PTR)id, (UINT)TCN_SELCHANGING};
    SendMessageA(dlg, WM_NOTIFY, id, (LPARAM)&h);
    SendMessageA(tabs, TCM_SETCURSEL, index, 0);
    h.code = TCN_SELCHANGE;
    SendMessageA(dlg, WM_NOTIFY, id, (LPARAM)&h);
}

// A page's window: the static child whose text the test pages set.
std::string pageText(HWND parent, const char* prefix)
{
    // Looks at direct children only and returns the first match in z-order, or an empty string,
    // which the tests use to show that a page is gone.
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        std::string t = windowText(c);
        // rfind with position 0 can match only at the start: with the prefix "Gain:", the text
        // "Gain: 50 %" gives 0 and any text starting otherwise gives npos. The visibility test
        // skips pages that exist but are hidden.
        if (IsWindowVisible(c) && t.rfind(prefix, 0) == 0)
            return t;
    }
    return "";
}

// A window anywhere below a parent with a control id, visible, or null.
HWND visibleBelow(HWND parent, int id)
{
    // Searches depth first, since GetDlgItem would see only direct children and page controls sit
    // deeper. IsWindowVisible also requires visible ancestors, so a control on a hidden page is
    // not returned even though the search descends into it.
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(c) == id && IsWindowVisible(c))
            return c;
        if (HWND below = visibleBelow(c, id))
            return below;
    }
    return nullptr;
}

// yqcorv1.dll registered into the test prefix and its compressor and EQ
// listed by the plug-in cache (once per process).
bool trackEffectsReady()
{
    // -1 means not tried yet, 0 registered but not found in the list, 1 found, -2 registration
    // failed. Only 0 and 1 are kept as final answers; after -2 a later call tries again.
    static int ready = -1;
    if (ready >= 0)
        return ready == 1;
    ready = testFiltersReady() && registerTestDll("yqcorv1.dll") ? 0 : -2;
    // Up to five rescans with a second between them, so at most four seconds of sleeping. Both
    // classes must be in the same list for ready to become 1 and end the loop; after five misses
    // it stays 0.
    for (int attempt = 0; attempt < 5 && ready == 0; ++attempt) {
        if (attempt)
            Sleep(1000);
        int count = 0;
        tPLUGINNODE* list = YqPlugIn_CreateList(&count, YQPLUGIN_DIRECTX | YQPLUGIN_RESCAN);
        ready = YqPlugIn_FindNode(list, &chaincorv::compressorClass()) && YqPlugIn_FindNode(list, &chaincorv::eqClass());
        // Each attempt builds a new list, so each one is freed before the next; only the yes or no
        // outlives it.
        YqPlugIn_FreeList(list);
    }
    return ready == 1;
}

}  // namespace

// The driver must exist before EditChain is called, because that call blocks until the dialog
// closes and the driver's callback is what closes it. Failures noted in the callback are read
// afterwards through driver.failures().
TEST(ChainDialogs, EditEffectsListsTheChainWithItsControls)
{
    NEED_DISPLAY();
    NEED_TEST_FILTERS();
    Output out;
    IYQGraph* g = twoPluginChain(&out);
    ASSERT_TRUE(g);
    Driver driver([](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, "Edit Effects");
        if (!d.expect(dlg != nullptr, "the Edit Effects dialog opens"))
            return;
        d.expect(item(dlg, 1062, LB_GETCOUNT) == 2, "two plug-ins in the chain list");
        d.expect(item(dlg, 1059, LB_GETCOUNT) >= 2, "the installed list holds the test plug-ins");
        d.expect(item(dlg, 1062, LB_GETCURSEL) == 0, "the first chain entry is selected");
        d.expect(!IsWindowEnabled(GetDlgItem(dlg, 1083)), "Move Up is disabled on the first entry");
        d.expect(IsWindowEnabled(GetDlgItem(dlg, 1084)), "Move Down is enabled");
        d.expect(IsWindowEnabled(GetDlgItem(dlg, 1033)), "Remove is enabled");
        // Nobody set this name directly: it is the one passed with the last AddFilter.
        d.expectEq(itemText(dlg, 1060), "Level", "the graph's name");
        d.expectEq(guitest::shoot(dlg, "edit_effects", {1059, 1062, 1061, 1033, 1084, 1060, IDOK, IDCANCEL}), "",
                   "Edit Effects as shown");
        // Move Down on the first entry swaps the two.
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(1084, BN_CLICKED), 0);
        // The command was only posted, so the swap may not have happened yet. The selection going
        // from 0 to 1 shows that it has, and only then is the dialog cancelled.
        d.expect(waitFor([&] { return item(dlg, 1062, LB_GETCURSEL) == 1; }), "the moved entry stays selected");
        pressButton(dlg, IDCANCEL);
    });
    EXPECT_EQ(S_FALSE, g->EditChain(nullptr, nullptr));
    EXPECT_EQ("", driver.failures());
    // Cancel made EditChain return S_FALSE, yet the move must persist: the chain went in as 16-bit
    // gain, float gain and has to come back with the float gain first.
    auto w = wrappers(g);
    ASSERT_EQ(2u, w.size());
    CLSID first;
    w[0]->GetClassID(&first);
    EXPECT_TRUE(IsEqualCLSID(first, CLSID_TalunTestFloat)) << "Move Down edited the graph live";
    releaseAll(w);
    g->Release();
}

TEST(ChainDialogs, EditEffectChoosesNoNameToEmptyTheGraph)
{
    NEED_DISPLAY();
    NEED_TEST_FILTERS();
    Output out;
    IYQGraph* g = openGraph(&out, &kFloatStereo);
    // A limit of one plug-in is what brings up "Edit Effect", with a combo box under id 1059 where
    // "Edit Effects" has a list box.
    LONG one = 1;
    ASSERT_EQ(S_OK, g->SetParam(YQGRAPH_PARAM_MAXCOUNT, &one));
    ASSERT_EQ(S_OK, g->AddFilter(CLSID_TalunTestGain16, L"Half", nullptr));
    Driver driver([](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, "Edit Effect");
        if (!d.expect(dlg != nullptr, "the Edit Effect dialog opens"))
            return;
        // Starts empty so that a failed lookup, such as no selection, leaves a text that cannot
        // match. CB_GETLBTEXT takes no buffer size, so the array has to be large enough for the
        // entry.
        char text[128] = "";
        LRESULT sel = item(dlg, 1059, CB_GETCURSEL);
        item(dlg, 1059, CB_GETLBTEXT, sel, (LPARAM)text);
        d.expectEq(text, "Talun Test Gain 16", "the graph's plug-in is selected");
        d.expect(item(dlg, 1063, CB_GETCOUNT) >= 1, "its presets are listed");
        d.expectEq(guitest::shoot(dlg, "edit_effect", {1059, 1063, 1060, IDOK, IDCANCEL}), "", "Edit Effect as shown");
        // CB_SETCURSEL raises no CBN_SELCHANGE, so the next line sends it for the dialog to react.
        // Entry 0 is the choice without a plug-in.
        item(dlg, 1059, CB_SETCURSEL, 0);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1059, CBN_SELCHANGE), (LPARAM)GetDlgItem(dlg, 1059));
        d.expectEq(itemText(dlg, 1060), "No Name", "the name follows the choice");
        pressButton(dlg, IDOK);
    });
    // A non-null marker, never dereferenced: finding null afterwards proves that EditChain wrote
    // the result.
    IYQFilterWrapper* w = (IYQFilterWrapper*)1;
    EXPECT_EQ(S_OK, g->EditChain(nullptr, &w));
    EXPECT_EQ(nullptr, w) << "no plug-in is left";
    EXPECT_EQ("", driver.failures());
    // -1 cannot be mistaken for the expected 0 if GetParam leaves the value alone.
    LONG count = -1;
    g->GetParam(YQGRAPH_PARAM_COUNT, &count);
    EXPECT_EQ(0, count);
    WCHAR name[256];
    g->GetName(name);
    EXPECT_STREQ(L"No Name", name);
    g->Release();
}

TEST(ChainDialogs, PropertyDialogShowsEachPluginsPagesAndBypassesAll)
{
    NEED_DISPLAY();
    NEED_TEST_FILTERS();
    Output out;
    IYQGraph* g = twoPluginChain(&out);
    ASSERT_TRUE(g);
    Driver driver([](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, "Level");
        if (!d.expect(dlg != nullptr, "the property dialog opens under the graph's name"))
            return;
        d.expect(item(dlg, 1072, TCM_GETITEMCOUNT) == 2, "a tab per plug-in");
        d.expect(!IsWindowVisible(GetDlgItem(dlg, 1078)), "one page: no inner tabs");
        d.expectEq(pageText(dlg, "Gain:"), "Gain: 50 %", "the 16-bit plug-in's own page");
        d.expect(item(dlg, 1082, CB_GETCOUNT) == 3, "the chain's three modes");
        d.expectEq(guitest::shoot(dlg, "chain_properties", {1082, 60, 1074, 71, IDOK}), "",
                   "the property dialog as shown");
        // Tab 1 is "Level", the second plug-in added. Its two pages make the inner tab control
        // 1078 appear, which was hidden for the single page of "Half".
        selectTab(dlg, 1072, 1);
        d.expect(IsWindowVisible(GetDlgItem(dlg, 1078)), "two pages: inner tabs");
        d.expect(item(dlg, 1078, TCM_GETITEMCOUNT) == 2, "the float plug-in's two pages");
        d.expectEq(pageText(dlg, "Gain:"), "Gain: 100 %", "the float plug-in's gain page");
        d.expectEq(guitest::shoot(dlg, "chain_properties_pages", {60, 1074}), "", "the second tab as shown");
        pressButton(dlg, 71);
        d.expect(waitFor([&] { return IsDlgButtonChecked(dlg, 71) == BST_CHECKED; }), "Bypass all is checked");
        d.expect(IsDlgButtonChecked(dlg, 1074) == BST_CHECKED, "the shown plug-in's Bypass follows");
        pressButton(dlg, IDOK);
    });
    EXPECT_EQ(S_OK, g->ShowPropertyDialog(0, nullptr, nullptr));
    EXPECT_EQ("", driver.failures());
    // The dialog showed Bypass for the current tab only; asking each wrapper proves that "Bypass
    // all" reached the other plug-in too. S_OK is the yes answer here.
    auto w = wrappers(g);
    for (IYQFilterWrapper* x : w)
        EXPECT_EQ(S_OK, x->IsBypassed());
    releaseAll(w);
    g->Release();
}

TEST(ChainDialogs, ModelessPropertyDialogClosesAndTellsTheOwnerOnce)
{
    NEED_DISPLAY();
    NEED_TEST_FILTERS();
    Output out;
    IYQGraph* g = twoPluginChain(&out);
    ASSERT_TRUE(g);
    HWND dlg = nullptr;
    // Mode 1 returns with the dialog still open and its handle in dlg, so no driver is needed, but
    // this thread has to pump the messages itself.
    ASSERT_EQ(S_OK, g->ShowPropertyDialog(1, nullptr, &dlg));
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(IsWindowVisible(dlg));
    EXPECT_EQ("Close", itemText(dlg, IDOK));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, IDCANCEL)));
    EXPECT_EQ(S_FALSE, g->EditChain(nullptr, nullptr)) << "no editing while the dialog is open";
    EXPECT_EQ("", guitest::shoot(dlg, "chain_properties_modeless", {IDOK, 1082, 71}));
    PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    MSG msg;
    // Handles the posted IDOK and whatever follows until the window is gone, giving up after 500
    // rounds of 10 ms, about five seconds plus handling time.
    for (int waited = 0; IsWindow(dlg) && waited < 5000; waited += 10) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageA(dlg, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        Sleep(10);
    }
    EXPECT_FALSE(IsWindow(dlg));
    // Counting the recorded callback codes catches both a missing and a repeated notification.
    EXPECT_EQ(1, std::count(out.codes.begin(), out.codes.end(), (DWORD)YQGRAPH_CB_DIALOGCLOSED));
    g->Release();
}

TEST(ChainDialogs, PageFrameShowsAPluginsPagesAsTabs)
{
    NEED_DISPLAY();
    NEED_TEST_FILTERS();
    Output out;
    IYQGraph* g = openGraph(&out, &kFloatStereo);
    IYQFilterWrapper* w = nullptr;
    ASSERT_EQ(S_OK, g->AddFilter(CLSID_TalunTestFloat, L"Level", &w));
    // A plain STATIC popup serves as parent, so the frame has to work without a dialog around it.
    HWND parent = CreateWindowExA(0, "STATIC", "Page frame", WS_POPUP | WS_VISIBLE | WS_CAPTION, 100, 100, 420, 260,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent);
    SIZE size{};
    HWND frame = YqAudio_CreatePageFrame(w, parent, &size);
    ASSERT_TRUE(frame);
    EXPECT_GT(size.cx, 200);
    EXPECT_GT(size.cy, 100);
    EXPECT_EQ(2, item(frame, 1078, TCM_GETITEMCOUNT));
    EXPECT_EQ("Gain: 100 %", pageText(frame, "Gain:"));
    EXPECT_EQ("", guitest::shoot(parent, "page_frame", {frame}));
    // The inner tabs belong to the frame, so the notifications go to it and not to the popup.
    selectTab(frame, 1078, 1);
    EXPECT_EQ("", pageText(frame, "Gain:")) << "the first page is put away";
    EXPECT_NE("", pageText(frame, "Talun test plug-in"));
    EXPECT_EQ("", guitest::shoot(parent, "page_frame_second", {frame}));
    // Destroying the parent takes the frame with it, before the wrapper whose pages it shows is
    // released.
    DestroyWindow(parent);
    w->Release();
    g->Release();
}

// The track effects' pages inside the chain's property dialog: the
// compressor's page under its tab, then the EQ's with its band graph.
TEST(ChainDialogs, PropertyDialogShowsTheTrackEffectsPages)
{
    NEED_DISPLAY();
    // Stands in for NEED_TEST_FILTERS, as trackEffectsReady checks the test filters first; here a
    // failed setup fails the test.
    ASSERT_TRUE(trackEffectsReady()) << "yqcorv1.dll registered and listed";
    Output out;
    IYQGraph* g = openGraph(&out, &kFloatStereo);
    ASSERT_TRUE(g);
    ASSERT_EQ(S_OK, g->AddFilter(chaincorv::compressorClass(), L"Compressor", nullptr));
    ASSERT_EQ(S_OK, g->AddFilter(chaincorv::eqClass(), L"EQ", nullptr));
    Driver driver([](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread);
        if (!d.expect(dlg != nullptr, "the property dialog opens"))
            return;
        d.expect(item(dlg, 1072, TCM_GETITEMCOUNT) == 2, "a tab per plug-in");
        HWND threshold = visibleBelow(dlg, 2008);
        d.expect(threshold && guitest::className(threshold) == "YqCorv1_Trackbar_Class",
                 "the compressor's page shows its threshold trackbar");
        d.expect(visibleBelow(dlg, 2015) != nullptr, "and its reduction meter");
        d.expectEq(guitest::shoot(dlg, "chain_properties_corv_compressor",
                                  {guitest::Control(threshold, guitest::Fit::none), 1082, IDOK}),
                   "", "the compressor's page in the property dialog");
        selectTab(dlg, 1072, 1);
        HWND graph = visibleBelow(dlg, 4010);
        d.expect(graph && guitest::className(graph) == "YqEQ:Control", "the EQ's page shows its band graph");
        d.expect(visibleBelow(dlg, 2008) == nullptr, "the compressor's page is put away");
        // Stays all zero when the graph window was not found, so the size check below fails as
        // well.
        RECT r{};
        if (graph)
            GetClientRect(graph, &r);
        d.expect(r.right > 200 && r.bottom > 40, "the band graph has its size");
        d.expectEq(guitest::shoot(dlg, "chain_properties_corv_eq", {guitest::Control(graph, guitest::Fit::none), 1082}),
                   "", "the EQ's page in the property dialog");
        pressButton(dlg, IDOK);
    });
    EXPECT_EQ(S_OK, g->ShowPropertyDialog(0, nullptr, nullptr));
    EXPECT_EQ("", driver.failures());
    g->Release();
}
