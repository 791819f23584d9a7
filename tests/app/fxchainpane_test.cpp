// The video effect-chain pane as a user meets it: a tab per effect of the
// chain shown (an event's chain or the video track's), named as the
// installed plug-in list names them, the selected effect's property page
// in the site, and Delete Effect taking the selected effect and its
// keyframe lane out (from an event's chain as one undoable action that
// Undo brings back).
// Screenshots through the capture helper.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include <string>
#include <vector>
#include "display_check.h"
#include "talun/envelope.h"
#include "talun/fxchainpane.h"
#include "talun/tabcontrol.h"
#include "talun/undo.h"
#include "talun/videofx.h"
#include "talun/viewservices.h"
#include "videofixture.h"
#include "videotestfx.h"
#include "vfxsetup.h"
#include "windowcapture.h"

namespace {

NANOTIME at(double s) { return (NANOTIME)(s * YQ_NT_SECOND); }

void pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The installed plug-in list's name of a class, read apart from the pane.
std::string catalogueName(const CLSID& clsid)
{
    HYQLIST list = nullptr;
    YqVideoPlugin_EnumeratePlugins(&list);
    std::string name;
    for (LONG i = 0; list && i < list->count; ++i) {
        const tYQVIDEOPLUGINENTRY* e =
            reinterpret_cast<const tYQVIDEOPLUGINENTRY*>(list->storage + (size_t)i * list->itemSize);
        if (IsEqualGUID(e->clsid, clsid))
            name.assign(e->name, strnlen(e->name, 31));
    }
    if (list)
        YqList_Destroy(list);
    return name;
}

struct Tab {
    std::string text;
    DWORD data;
};

class FxChainPane : public VideoDocument {
protected:
    void SetUp() override
    {
        VideoDocument::SetUp();
        ASSERT_TRUE(testVideoPluginsReady()) << "test video plug-ins not registered";
        TabControl_Register(GetModuleHandleA(nullptr));
        setFormat(320, 240, 25);
        ruler = Project_GetVideoRulerTrack(doc);
        ASSERT_NE(nullptr, ruler);
    }
    void TearDown() override
    {
        if (window)
            DestroyWindow(window);
        VideoDocument::TearDown();
    }
    void open(LONG kind, void* owner)
    {
        RECT r{40, 40, 40 + 480, 40 + 360};
        window = FxChainPane_Create(nullptr, WS_POPUP | WS_VISIBLE, &r);
        ASSERT_NE(nullptr, window);
        const tKEYFRAMETARGET target{kind, owner, 0, 400};
        ASSERT_TRUE(FxChainPane_SetTarget(window, &target));
        tabs = GetDlgItem(window, FXPANEID_TABS);
        site = GetDlgItem(window, FXPANEID_SITE);
        ASSERT_TRUE(tabs && site);
        pump();
    }
    std::vector<Tab> tabList()
    {
        std::vector<BYTE> bytes(sizeof(YQTABBLOCK) + 200 * sizeof(YQTABITEM));
        YQTABBLOCK* block = reinterpret_cast<YQTABBLOCK*>(bytes.data());
        block->cbSize = (DWORD)bytes.size();
        const LONG n = (LONG)SendMessageA(tabs, YQTAB_GETITEMS, 0, (LPARAM)block);
        std::vector<Tab> out;
        for (LONG i = 0; i < n; ++i)
            out.push_back(Tab{block->aItems[i].szText, block->aItems[i].dwData});
        return out;
    }
    // The tabs stand for the chain: its effects in order, by cookie, each
    // named as the installed plug-in list names it.
    void expectTabsMatch(HYQLIST chain, const char* when)
    {
        const std::vector<Tab> shown = tabList();
        const LONG count = chain ? chain->count : 0;
        ASSERT_EQ((size_t)count, shown.size()) << when;
        const std::string name = catalogueName(CLSID_TalunTestInvert);
        for (LONG i = 0; i < count; ++i) {
            const tYQVIDEOFILTERCACHE* fx = reinterpret_cast<tYQVIDEOFILTERCACHE**>(chain->storage)[i];
            EXPECT_EQ((DWORD)fx->cookie, shown[(size_t)i].data) << when << " tab " << i;
            if (!name.empty())
                EXPECT_EQ(name, shown[(size_t)i].text) << when << " tab " << i;
            else
                EXPECT_FALSE(shown[(size_t)i].text.empty()) << when << " tab " << i;
        }
    }
    void selectTab(LONG index)
    {
        SendMessageA(tabs, YQTAB_SETSEL, (WPARAM)index, 0);
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(FXPANEID_TABS, 0), (LPARAM)tabs);
        pump();
    }
    // A ruler event with the given number of test inverts in its chain.
    YQTRACKEVENT* eventWith(int effects, NANOTIME start, NANOTIME length)
    {
        const tYQVIDEOPLUGINENTRY invert = testPluginEntry(CLSID_TalunTestInvert, 1);
        YQTRACKEVENT* e = nullptr;
        EXPECT_EQ(S_OK, Event_CreateWithLength(&e, doc, ruler, start, length));
        for (int i = 0; e && i < effects; ++i)
            EXPECT_EQ(S_OK, VideoFx_AddEffectToEvent(e, &invert, 0));
        return e;
    }
    LONG undoCount()
    {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    }
    std::vector<LONG> cookies(HYQLIST chain)
    {
        std::vector<LONG> out;
        for (LONG i = 0; chain && i < chain->count; ++i)
            out.push_back(reinterpret_cast<tYQVIDEOFILTERCACHE**>(chain->storage)[i]->cookie);
        return out;
    }

    YQTRACK* ruler = nullptr;
    HWND window = nullptr, tabs = nullptr, site = nullptr;
};

TEST_F(FxChainPane, TabsFollowTheChainAndDeleteEffectIsOneUndoableAction)
{
    NEED_DISPLAY();
    const tYQVIDEOPLUGINENTRY invert = testPluginEntry(CLSID_TalunTestInvert, 1);
    struct Case {
        const char* name;
        LONG kind;
    } cases[] = {{"event", FXPANE_KIND_EVENT}, {"track", FXPANE_KIND_TRACK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* owner = nullptr;
        HYQLIST* chain = nullptr;
        tENVELOPESET* lanes = nullptr;
        if (c.kind == FXPANE_KIND_EVENT) {
            YQTRACKEVENT* e = eventWith(3, 0, at(4));
            ASSERT_NE(nullptr, e);
            owner = e;
            chain = &e->Video.hEffects;
            lanes = &e->Envelopes;
        } else {
            ASSERT_NE(nullptr, eventWith(0, at(5), at(2)));
            HYQLIST items = nullptr;
            ASSERT_EQ(S_OK, YqList_CreateExZ(&items, sizeof(void*), 4, 4, 0, nullptr, nullptr, nullptr));
            const tYQVIDEOPLUGINENTRY* p = &invert;
            for (int i = 0; i < 3; ++i)
                YqList_InsertList(items, -1, &p, 1);
            ASSERT_EQ(S_OK, VideoFx_AddTrackEffects(ruler, items, 0, TRUE));
            YqList_Destroy(items);
            owner = ruler;
            chain = &ruler->Video.hEffects[0];
            lanes = &ruler->Envelopes;
        }
        ASSERT_NE(nullptr, *chain);
        ASSERT_EQ(3, (*chain)->count);
        const std::vector<LONG> all = cookies(*chain);

        open(c.kind, owner);
        expectTabsMatch(*chain, "opened");
        EXPECT_EQ(0, SendMessageA(tabs, YQTAB_GETSEL, 0, 0));

        // The middle tab selects the middle effect, whose page shows in the site.
        selectTab(1);
        tYQVIDEOFILTERCACHE* middle = reinterpret_cast<tYQVIDEOFILTERCACHE**>((*chain)->storage)[1];
        EXPECT_EQ(middle, FxChainPane_GetCurrentEffect(window));
        EXPECT_EQ(1, FxChainPane_GetTarget(window).effectIndex);
        EXPECT_NE(nullptr, middle->view.page) << "the invert has a property page";
        EXPECT_TRUE(IsWindowVisible(site));
        EXPECT_NE(nullptr, GetWindow(site, GW_CHILD)) << "the page lives in the site";
        EXPECT_EQ("", guitest::shoot(window, std::string("fxchainpane_") + c.name + "_three", {FXPANEID_TABS}));

        const LONG before = undoCount();
        const LONG gone = all[1];
        ASSERT_NE(nullptr, EnvelopeSet_Find(lanes, gone));
        SendMessageA(window, WM_COMMAND, FXPANECMD_DELETEEFFECT, 0);
        pump();
        if (c.kind == FXPANE_KIND_EVENT) {
            EXPECT_EQ(before + 1, undoCount()) << "one undo action";
        } else {
            // A track's video chains have no undo record (adding to them
            // is not undoable either): the project is marked instead.
            EXPECT_EQ(before, undoCount());
            EXPECT_TRUE(doc->Undo.fForceModified);
        }
        EXPECT_EQ((std::vector<LONG>{all[0], all[2]}), cookies(*chain));
        EXPECT_EQ(nullptr, EnvelopeSet_Find(lanes, gone)) << "the effect's keyframe lane goes with it";
        expectTabsMatch(*chain, "after Delete Effect");
        EXPECT_EQ("", guitest::shoot(window, std::string("fxchainpane_") + c.name + "_deleted", {FXPANEID_TABS}));

        if (c.kind != FXPANE_KIND_EVENT) {
            DestroyWindow(window);
            window = nullptr;
            continue;
        }
        // Undo brings the effect back in its place; the pane shows it again.
        DWORD bits = 0;
        ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits));
        HYQLIST restored = static_cast<YQTRACKEVENT*>(owner)->Video.hEffects;
        EXPECT_EQ(all, cookies(restored));
        EXPECT_EQ(before, undoCount());
        SendMessageA(window, FXPANE_CHAINCHANGED, 0, (LPARAM)owner);
        pump();
        expectTabsMatch(restored, "after Undo");

        DestroyWindow(window);
        window = nullptr;
    }
}

TEST_F(FxChainPane, DeletingTheLastEffectLeavesNoTabsAndNothingToDelete)
{
    NEED_DISPLAY();
    YQTRACKEVENT* e = eventWith(1, 0, at(4));
    ASSERT_NE(nullptr, e);
    open(FXPANE_KIND_EVENT, e);
    ASSERT_EQ(1u, tabList().size());
    const LONG before = undoCount();
    SendMessageA(window, WM_COMMAND, FXPANECMD_DELETEEFFECT, 0);
    pump();
    EXPECT_EQ(0, e->Video.hEffects ? e->Video.hEffects->count : 0);
    EXPECT_TRUE(tabList().empty());
    EXPECT_EQ(nullptr, FxChainPane_GetCurrentEffect(window));
    EXPECT_EQ(before + 1, undoCount());
    EXPECT_EQ("", guitest::shoot(window, "fxchainpane_empty", {FXPANEID_TABS}));
    // An empty chain has nothing to delete: no further action.
    SendMessageA(window, WM_COMMAND, FXPANECMD_DELETEEFFECT, 0);
    EXPECT_EQ(before + 1, undoCount());
    // The owner dropped: the pane answers that it showed it, and lets go.
    EXPECT_EQ(1, SendMessageA(window, FXPANE_OWNERGONE, 0, (LPARAM)e));
    EXPECT_EQ(0, FxChainPane_GetTarget(window).kind);
}

TEST_F(FxChainPane, AnEventDeletedWhileShownIsLetGo)
{
    NEED_DISPLAY();
    YQTRACKEVENT* e = eventWith(2, 0, at(4));
    ASSERT_NE(nullptr, e);
    open(FXPANE_KIND_EVENT, e);
    ASSERT_EQ(2u, tabList().size());
    ASSERT_EQ(S_OK, Event_Delete(doc, e, TRUE));
    const LONG before = undoCount();
    // Delete Effect finds no owner: nothing is read or recorded, the tabs go.
    SendMessageA(window, WM_COMMAND, FXPANECMD_DELETEEFFECT, 0);
    pump();
    EXPECT_EQ(before, undoCount());
    EXPECT_TRUE(tabList().empty());
    EXPECT_EQ(0, FxChainPane_GetTarget(window).kind);
    // A new owner is shown as usual.
    YQTRACKEVENT* next = eventWith(1, 0, at(2));
    ASSERT_NE(nullptr, next);
    const tKEYFRAMETARGET target{FXPANE_KIND_EVENT, next, 0, 400};
    ASSERT_TRUE(FxChainPane_SetTarget(window, &target));
    expectTabsMatch(next->Video.hEffects, "a new owner");
}

TEST_F(FxChainPane, ASmallPaneScrollsThePage)
{
    NEED_DISPLAY();
    YQTRACKEVENT* e = eventWith(1, 0, at(4));
    ASSERT_NE(nullptr, e);
    open(FXPANE_KIND_EVENT, e);
    tYQVIDEOFILTERCACHE* fx = static_cast<tYQVIDEOFILTERCACHE*>(FxChainPane_GetCurrentEffect(window));
    ASSERT_TRUE(fx && fx->view.page);
    const SIZE page = fx->view.info.size;
    ASSERT_GT(page.cy, 30);
    // A pane whose site is shorter than the page: the vertical range is the
    // page's height, one site-height a page.
    SetWindowPos(window, nullptr, 0, 0, 480, 80 + page.cy * 2 / 3, SWP_NOMOVE | SWP_NOZORDER);
    pump();
    RECT c;
    GetClientRect(site, &c);
    ASSERT_LT(c.bottom, page.cy);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(site, SB_VERT, &si));
    EXPECT_EQ(page.cy - 1, si.nMax);
    EXPECT_EQ((UINT)c.bottom, si.nPage);
    // Dragging the thumb moves the page up by the position.
    HWND pageWindow = GetWindow(site, GW_CHILD);
    ASSERT_NE(nullptr, pageWindow);
    SetScrollPos(site, SB_VERT, 12, FALSE);
    SendMessageA(site, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 12), 0);
    pump();
    RECT r;
    GetWindowRect(pageWindow, &r);
    MapWindowPoints(nullptr, site, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(12, GetScrollPos(site, SB_VERT));
    EXPECT_EQ(-12, r.top);
    EXPECT_EQ("", guitest::shoot(window, "fxchainpane_scrolled", {FXPANEID_TABS}));
}

TEST_F(FxChainPane, TheVideoServicesOpenTheChainWindow)
{
    EXPECT_NE(nullptr, Video_GetOwnServices()->FxOpenChainWindow)
        << "a video track header's effects button reaches the pane";
    const tKEYFRAMETARGET none{FXPANE_KIND_EVENT, nullptr, 0, 400};
    EXPECT_EQ(0, VideoFxPane_Open(&none)) << "no owner, no window";
    const tKEYFRAMETARGET unknown{7, ruler, 0, 400};
    HWND w = FxChainPane_Create(nullptr, WS_POPUP, nullptr);
    ASSERT_NE(nullptr, w);
    EXPECT_FALSE(FxChainPane_SetTarget(w, &unknown));
    // The effect buttons' tooltips.
    struct Tip {
        UINT id;
        const char* text;
    } tips[] = {{FXPANECMD_DELETEEFFECT, "Delete Effect"},
                {FXPANECMD_EDITCHAIN, "Edit Effect Chain"},
                {FXPANECMD_PIN, "Keep Visible"}};
    for (const Tip& t : tips) {
        NMTTDISPINFOA info{};
        info.hdr.code = TTN_GETDISPINFOA;
        info.hdr.idFrom = t.id;
        SendMessageA(w, WM_NOTIFY, 0, (LPARAM)&info);
        ASSERT_NE(nullptr, info.lpszText) << t.id;
        EXPECT_STREQ(t.text, info.lpszText);
    }
    DestroyWindow(w);
}

}  // namespace
