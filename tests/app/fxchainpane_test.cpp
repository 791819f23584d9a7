// The video effect-chain pane as a user meets it: a tab per effect of the
// chain shown (an event's chain or the video track's), named as the
// installed plug-in list names them, the selected effect's property page
// in the site, and Delete Effect taking the selected effect and its
// keyframe lane out as one undoable action that Undo brings back (an
// event's chain and the video track's).
// The preset row loads the invert's own presets and saved ones, saves and
// deletes saved ones and refuses the name of one of its own.  The page
// shows the state the pane loads into the plug-in (a preset, the state at
// the keyframe strip's cursor).
// Screenshots through the capture helper.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "display_check.h"
#include "talun/envelope.h"
#include "talun/docpane.h"
#include "talun/fxchainpane.h"
#include "talun/pluginchooser.h"
#include "talun/tabcontrol.h"
#include "talun/undo.h"
#include "talun/videofx.h"
#include "talun/viewservices.h"
#include "talunk/msgbox.h"
#include "fxpanefixture.h"
#include "windowcapture.h"

#include "fxchainpanereach.h"
#include "videosubsystemreach.h"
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

// The invert's amount, as its stream persistence saves it.
float amountOf(tYQVIDEOFILTERCACHE* fx)
{
    IPersistStreamInit* persist = nullptr;
    if (!fx || FAILED(reinterpret_cast<IUnknown*>(fx->transform)->QueryInterface(IID_IPersistStreamInit,
                                                                                reinterpret_cast<void**>(&persist))))
        return -1;
    IStream* s = nullptr;
    float amount = -1;
    if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &s))) {
        persist->Save(s, FALSE);
        LARGE_INTEGER zero{};
        s->Seek(zero, STREAM_SEEK_SET, nullptr);
        ULONG got = 0;
        s->Read(&amount, sizeof amount, &got);
        s->Release();
    }
    persist->Release();
    return amount;
}

// Gives the invert an amount through its stream persistence.
void setAmount(tYQVIDEOFILTERCACHE* fx, float amount)
{
    IPersistStreamInit* persist = nullptr;
    if (!fx || FAILED(reinterpret_cast<IUnknown*>(fx->transform)->QueryInterface(IID_IPersistStreamInit,
                                                                                reinterpret_cast<void**>(&persist))))
        return;
    IStream* s = nullptr;
    if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &s))) {
        s->Write(&amount, sizeof amount, nullptr);
        LARGE_INTEGER zero{};
        s->Seek(zero, STREAM_SEEK_SET, nullptr);
        persist->Load(s);
        s->Release();
    }
    persist->Release();
}

struct Tab {
    std::string text;
    DWORD data;
};

class FxChainPane : public EffectPaneDocument {
protected:
    void TearDown() override
    {
        if (window)
            DestroyWindow(window);
        EffectPaneDocument::TearDown();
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
    // The chain's effects by their amounts: what a chain read back keeps
    // (its effects' cookies are given anew as they are read).
    std::vector<float> amounts(HYQLIST chain)
    {
        std::vector<float> out;
        for (LONG i = 0; chain && i < chain->count; ++i)
            out.push_back(amountOf(reinterpret_cast<tYQVIDEOFILTERCACHE**>(chain->storage)[i]));
        return out;
    }
    // The keyframe times of the chain's effects, each checked against the
    // lane its cookie keys: bound to the effect, a point per keyframe at its
    // time; and no effect lane without its effect.
    std::vector<std::vector<NANOTIME>> times(HYQLIST chain, tENVELOPESET* lanes)
    {
        std::vector<std::vector<NANOTIME>> out;
        for (LONG i = 0; chain && i < chain->count; ++i) {
            tYQVIDEOFILTERCACHE* fx = reinterpret_cast<tYQVIDEOFILTERCACHE**>(chain->storage)[i];
            std::vector<NANOTIME> keys, points;
            for (LONG k = 0; k < VideoFx_GetKeyframeCount(fx); ++k)
                keys.push_back(reinterpret_cast<tYQVIDEOKEYFRAME*>(fx->keyframes->storage +
                                                                  (size_t)k * fx->keyframes->itemSize)
                                   ->time);
            const tENVELOPE* lane = EnvelopeSet_Find(lanes, fx->cookie);
            EXPECT_NE(nullptr, lane) << "lane of effect " << i;
            if (lane) {
                EXPECT_EQ((void*)fx, lane->effect) << "lane of effect " << i;
                for (LONG k = 0; k < lane->points->count; ++k)
                    points.push_back(reinterpret_cast<tENVPOINT*>(lane->points->storage)[k].time);
            }
            EXPECT_EQ(keys, points) << "lane of effect " << i;
            out.push_back(keys);
        }
        LONG effectLanes = 0;
        for (LONG i = 0; lanes->envelopes && i < lanes->envelopes->count; ++i)
            effectLanes += reinterpret_cast<tENVELOPE**>(lanes->envelopes->storage)[i]->envType == 6 ? 1 : 0;
        EXPECT_EQ(chain ? chain->count : 0, effectLanes) << "one lane per effect";
        return out;
    }
    std::vector<LONG> cookies(HYQLIST chain)
    {
        std::vector<LONG> out;
        for (LONG i = 0; chain && i < chain->count; ++i)
            out.push_back(reinterpret_cast<tYQVIDEOFILTERCACHE**>(chain->storage)[i]->cookie);
        return out;
    }

    static constexpr LONG kStripMargin = 16;  // the strip's data area keeps it free at the right
    static void mouse(HWND w, UINT msg, LONG x, LONG y, WPARAM keys = 0)
    {
        SendMessageA(w, msg, keys, MAKELPARAM(x, y));
    }
    tYQVIDEOFILTERCACHE* only(YQTRACKEVENT* e) { return reinterpret_cast<tYQVIDEOFILTERCACHE**>(e->Video.hEffects->storage)[0]; }
    static LONG keyCount(const tYQVIDEOFILTERCACHE* fx) { return fx && fx->keyframes ? fx->keyframes->count : 0; }
    static const tYQVIDEOKEYFRAME& keyOf(const tYQVIDEOFILTERCACHE* fx, LONG i)
    {
        return *reinterpret_cast<const tYQVIDEOKEYFRAME*>(fx->keyframes->storage + (size_t)i * fx->keyframes->itemSize);
    }
    LONG lanePoints(YQTRACKEVENT* e)
    {
        const tENVELOPE* lane = EnvelopeSet_Find(&e->Envelopes, only(e)->cookie);
        return lane && lane->points ? lane->points->count : -1;
    }
    // The strip's context menu on the keyframe at x, its nth enabled or
    // grayed item (separators are passed over) chosen with the keyboard.
    void menuItem(HWND strip, LONG x, LONG y, int nth)
    {
        for (int i = 0; i < nth; ++i)
            PostMessageA(strip, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(strip, WM_KEYDOWN, VK_RETURN, 0);
        POINT p{x, y};
        ClientToScreen(strip, &p);
        SendMessageA(strip, WM_CONTEXTMENU, (WPARAM)strip, MAKELPARAM(p.x, p.y));
        pump();
    }

    // What the invert's page shows as its amount (its edit's text).
    std::string pageText()
    {
        HWND page = site ? GetWindow(site, GW_CHILD) : nullptr;
        HWND edit = page ? GetDlgItem(page, VIDEOTESTFX_ID_AMOUNT) : nullptr;
        return edit ? guitest::windowText(edit) : std::string("<no page>");
    }
    static std::string shown(float amount)
    {
        char text[32];
        snprintf(text, sizeof text, "%.2f", amount);
        return text;
    }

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
        for (LONG i = 0; i < 3; ++i)
            setAmount(reinterpret_cast<tYQVIDEOFILTERCACHE**>((*chain)->storage)[i], 0.25f * (float)(i + 1));
        const std::vector<float> three{0.25f, 0.5f, 0.75f}, two{0.25f, 0.75f};
        ASSERT_EQ(three, amounts(*chain));
        // Effect i gets i + 1 keyframes more, at times of its own, so that a
        // lane bound to another effect shows.
        for (LONG i = 0; i < 3; ++i)
            for (LONG k = 0; k <= i; ++k)
                ASSERT_EQ(k + 1, VideoFx_InsertKeyframe(at(0.5 * (i + 1) + 0.1 * k),
                                                        reinterpret_cast<tYQVIDEOFILTERCACHE**>((*chain)->storage)[i],
                                                        lanes, TRUE, FALSE, FALSE, FALSE));
        const std::vector<std::vector<NANOTIME>> timesThree = times(*chain, lanes);
        const std::vector<std::vector<NANOTIME>> timesTwo{timesThree[0], timesThree[2]};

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
        EXPECT_EQ(before + 1, undoCount()) << "one undo action";
        EXPECT_EQ((std::vector<LONG>{all[0], all[2]}), cookies(*chain));
        EXPECT_EQ(two, amounts(*chain));
        EXPECT_EQ(timesTwo, times(*chain, lanes));
        EXPECT_EQ(nullptr, EnvelopeSet_Find(lanes, gone)) << "the effect's keyframe lane goes with it";
        expectTabsMatch(*chain, "after Delete Effect");
        EXPECT_EQ("", guitest::shoot(window, std::string("fxchainpane_") + c.name + "_deleted", {FXPANEID_TABS}));

        // Undo brings the effect back in its place with its lane, every lane
        // bound to its effect; the pane shows the chain again.  Redo takes
        // it out again.
        for (LONG command : {IDM_EDIT_UNDO, IDM_EDIT_REDO}) {
            SCOPED_TRACE(command == IDM_EDIT_UNDO ? "undo" : "redo");
            DWORD bits = 0;
            ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, command, &bits));
            EXPECT_EQ(command == IDM_EDIT_UNDO ? three : two, amounts(*chain));
            EXPECT_EQ(command == IDM_EDIT_UNDO ? before : before + 1, undoCount());
            // Each lane has its own effect's points, and none is left over.
            EXPECT_EQ(command == IDM_EDIT_UNDO ? timesThree : timesTwo, times(*chain, lanes));
            if (command == IDM_EDIT_UNDO) {
                EXPECT_NE(nullptr, EnvelopeSet_Find(lanes, gone)) << "the lane comes back with its effect";
            }
            // The user's way back to the pane shows the chain as it now is.
            SetFocus(nullptr);
            SetFocus(window);
            pump();
            expectTabsMatch(*chain, command == IDM_EDIT_UNDO ? "after Undo" : "after Redo");
            tYQVIDEOFILTERCACHE* shown = static_cast<tYQVIDEOFILTERCACHE*>(FxChainPane_GetCurrentEffect(window));
            ASSERT_NE(nullptr, shown);
            EXPECT_NE(nullptr, shown->view.page) << "the page of an effect of the chain read back";
        }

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

std::vector<std::string> comboItems(HWND box)
{
    std::vector<std::string> out;
    const LONG n = (LONG)SendMessageA(box, CB_GETCOUNT, 0, 0);
    for (LONG i = 0; i < n; ++i) {
        char text[260] = "";
        SendMessageA(box, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
        out.push_back(text);
    }
    return out;
}

std::vector<std::string> g_boxes;
int CALLBACK noteBox(LPARAM, HWND, LPCSTR text, LPCSTR, UINT)
{
    g_boxes.push_back(text ? text : "");
    return IDOK;
}

TEST_F(FxChainPane, PresetsLoadSaveDeleteAndKeepThePluginsOwn)
{
    NEED_DISPLAY();
    YqMsgBoxSetAppData(GetModuleHandleA(nullptr), nullptr, "Talun");
    ASSERT_TRUE(YqMsgBoxSetHook(noteBox, 0));
    g_boxes.clear();
    YQTRACKEVENT* e = eventWith(1, 0, at(4));
    ASSERT_NE(nullptr, e);
    open(FXPANE_KIND_EVENT, e);
    HWND box = GetDlgItem(window, FXPANEID_PRESETBOX);
    ASSERT_NE(nullptr, box);
    tYQVIDEOFILTERCACHE* fx = static_cast<tYQVIDEOFILTERCACHE*>(FxChainPane_GetCurrentEffect(window));
    ASSERT_NE(nullptr, fx);
    const char* mine = "Pane Test Quarter";
    auto command = [&](int id) {
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        pump();
    };
    auto choose = [&](const char* name) {
        const LONG at = (LONG)SendMessageA(box, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
        ASSERT_GE(at, 0) << name;
        SendMessageA(box, CB_SETCURSEL, (WPARAM)at, 0);
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(FXPANEID_PRESETBOX, CBN_SELCHANGE), (LPARAM)box);
        pump();
    };
    // A saved preset a failed run left behind goes first.
    if (SendMessageA(box, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)mine) >= 0) {
        SetWindowTextA(box, mine);
        command(FXPANECMD_DELETEPRESET);
    }
    EXPECT_TRUE(IsWindowEnabled(box));
    EXPECT_EQ((std::vector<std::string>{"Full", "Half"}), comboItems(box)) << "the plug-in's own presets first";

    choose("Half");
    EXPECT_FLOAT_EQ(0.5f, amountOf(fx)) << "a built-in preset is applied by the plug-in";
    EXPECT_EQ("0.50", pageText()) << "the page shows the preset loaded";

    // A saved preset keeps the state it was saved with.
    setAmount(fx, 0.25f);
    ASSERT_FLOAT_EQ(0.25f, amountOf(fx));
    SetWindowTextA(box, mine);
    command(FXPANECMD_SAVEPRESET);
    EXPECT_EQ((std::vector<std::string>{"Full", "Half", mine}), comboItems(box));
    EXPECT_EQ(2, SendMessageA(box, CB_GETCURSEL, 0, 0)) << "the saved name is selected";
    choose("Full");
    EXPECT_FLOAT_EQ(1.0f, amountOf(fx));
    EXPECT_EQ("1.00", pageText());
    choose(mine);
    EXPECT_FLOAT_EQ(0.25f, amountOf(fx)) << "the saved preset loads its state";
    EXPECT_EQ("0.25", pageText());
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ("", guitest::shoot(window, "fxchainpane_presets", {FXPANEID_TABS}));

    // The plug-in's own names cannot be saved over or deleted, whatever
    // their case: the message says so, nothing changes.
    struct Refusal {
        int command;
        const char* name;
        const char* text;
    } refusals[] = {
        {FXPANECMD_SAVEPRESET, "half",
         "The preset 'half' is part of the plug-in and cannot be saved or replaced. Please enter a unique name for "
         "the custom preset."},
        {FXPANECMD_DELETEPRESET, "Full", "The preset 'Full' is part of the plug-in and cannot be deleted."},
    };
    for (const Refusal& r : refusals) {
        g_boxes.clear();
        SetWindowTextA(box, r.name);
        command(r.command);
        ASSERT_EQ(1u, g_boxes.size()) << r.name;
        EXPECT_EQ(r.text, g_boxes[0]);
        EXPECT_EQ((std::vector<std::string>{"Full", "Half", mine}), comboItems(box)) << r.name;
    }
    EXPECT_FLOAT_EQ(0.25f, amountOf(fx));

    // Deleting the saved one takes it out of the list and the store.
    SetWindowTextA(box, mine);
    command(FXPANECMD_DELETEPRESET);
    EXPECT_EQ((std::vector<std::string>{"Full", "Half"}), comboItems(box));
    DestroyWindow(window);
    window = nullptr;
    open(FXPANE_KIND_EVENT, e);
    EXPECT_EQ((std::vector<std::string>{"Full", "Half"}), comboItems(GetDlgItem(window, FXPANEID_PRESETBOX)))
        << "the store no longer holds it";
    YqMsgBoxSetHook(nullptr, 0);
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
                {FXPANECMD_PIN, "Keep Visible"},
                {FXPANECMD_SAVEPRESET, "Save Preset"},
                {FXPANECMD_DELETEPRESET, "Delete Preset"},
                {FXPANECMD_HELP, "Plug-In Help"}};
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

// The selected effect's keyframes in the pane's strip: a double-click adds
// one (the effect's state there recorded), a click elsewhere moves the
// cursor and loads the interpolated state, a drag moves a keyframe up to
// the event's end, the menu sets a keyframe's interpolation and deletes
// it; each edit is one undoable action, and the keyframe lane follows.
TEST_F(FxChainPane, EffectKeyframesAreAddedMovedAndDeletedAsUndoableActions)
{
    NEED_DISPLAY();
    YQTRACKEVENT* e = eventWith(1, 0, at(4));
    ASSERT_NE(nullptr, e);
    open(FXPANE_KIND_EVENT, e);
    HWND strip = GetDlgItem(window, FXPANEID_STRIP);
    ASSERT_NE(nullptr, strip);
    EXPECT_TRUE(IsWindowVisible(strip));
    RECT r;
    GetClientRect(strip, &r);
    const LONG width = r.right - kStripMargin;
    ASSERT_GT(width, 100);
    auto xOf = [&](double s) { return (LONG)(s / 4.0 * width); };
    const double pixel = 4.0 * YQ_NT_SECOND / width + 1;
    const LONG y = r.bottom / 2;
    ASSERT_EQ(1, keyCount(only(e))) << "a new effect has its first keyframe";

    ASSERT_NE(nullptr, only(e)->ownerSink) << "the invert's changes reach its keyframes";
    auto currentTime = [&] { return (NANOTIME)(((ULONGLONG)only(e)->user2 << 32) | only(e)->user1); };
    auto click = [&](LONG x) {
        mouse(strip, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        mouse(strip, WM_LBUTTONUP, x, y);
    };
    // The cursor at 0, the plug-in's change there makes keyframe 0's state.
    click(0);
    EXPECT_EQ(0, currentTime());
    setAmount(only(e), 0.5f);
    ASSERT_EQ(S_OK, VideoFxSink_OnChange(only(e)->ownerSink));

    // Double-click at 2 s: a keyframe there, the cursor on it.
    LONG before = undoCount();
    mouse(strip, WM_LBUTTONDBLCLK, xOf(2), y, MK_LBUTTON);
    ASSERT_EQ(2, keyCount(only(e)));
    const NANOTIME t1 = keyOf(only(e), 1).time;
    EXPECT_NEAR((double)at(2), (double)t1, pixel);
    EXPECT_EQ(t1, currentTime());
    EXPECT_EQ(2, lanePoints(e)) << "the lane mirrors the keyframes";
    EXPECT_EQ(before + 1, undoCount());
    setAmount(only(e), 0.25f);
    ASSERT_EQ(S_OK, VideoFxSink_OnChange(only(e)->ownerSink));
    // A second double-click 3 pixels away finds it: nothing added.
    mouse(strip, WM_LBUTTONDBLCLK, xOf(2) + 3, y, MK_LBUTTON);
    EXPECT_EQ(2, keyCount(only(e)));
    EXPECT_EQ(before + 1, undoCount());
    // A click loads the state at the cursor: keyframe 0's, the linear blend
    // half way, and keyframe 1's on a double-click on it.
    click(0);
    EXPECT_FLOAT_EQ(0.5f, amountOf(only(e)));
    click(xOf((double)t1 / YQ_NT_SECOND / 2));
    EXPECT_NEAR(0.375, amountOf(only(e)), 0.01);
    mouse(strip, WM_LBUTTONDBLCLK, xOf(2), y, MK_LBUTTON);
    EXPECT_FLOAT_EQ(0.25f, amountOf(only(e)));
    EXPECT_EQ(t1, currentTime());
    EXPECT_EQ("", guitest::shoot(window, "fxchainpane_strip", {FXPANEID_TABS, FXPANEID_STRIP}));
    // A keyframe changed elsewhere (the plug-in's own page): the recording
    // posts the pane its notice, and the state at the cursor is loaded
    // again once the notice arrives.
    setAmount(only(e), 0.75f);
    const HWND shownPane = VideoFxPane_SetWindow(window);
    ASSERT_EQ(S_OK, VideoFxSink_OnChange(only(e)->ownerSink));
    VideoFxPane_SetWindow(shownPane);
    MSG notice{};
    ASSERT_TRUE(PeekMessageA(&notice, window, FXPANE_KEYCHANGED, FXPANE_KEYCHANGED, PM_NOREMOVE));
    EXPECT_EQ((WPARAM)(1 * 32 + 1), notice.wParam) << "keyframe 1 changed";
    EXPECT_EQ((LPARAM)only(e), notice.lParam);
    setAmount(only(e), 0.0f);
    pump();
    EXPECT_FLOAT_EQ(0.75f, amountOf(only(e)));

    // Dragging keyframe 1 far right, over several moves: one action, and it
    // stops at the event's end; the lane point moves with it.
    before = undoCount();
    const LONG kx = xOf((double)keyOf(only(e), 1).time / YQ_NT_SECOND);
    mouse(strip, WM_LBUTTONDOWN, kx, y, MK_LBUTTON);
    mouse(strip, WM_MOUSEMOVE, kx + 40, y, MK_LBUTTON);
    mouse(strip, WM_MOUSEMOVE, width + 200, y, MK_LBUTTON);
    mouse(strip, WM_LBUTTONUP, width + 200, y);
    EXPECT_EQ(at(4), keyOf(only(e), 1).time);
    const tENVELOPE* lane = EnvelopeSet_Find(&e->Envelopes, only(e)->cookie);
    ASSERT_TRUE(lane && lane->points && lane->points->count == 2);
    EXPECT_EQ(at(4), reinterpret_cast<const tENVPOINT*>(lane->points->storage + lane->points->itemSize)->time);
    EXPECT_EQ(before + 1, undoCount());
    // Dragging the first keyframe moves nothing and records nothing.
    mouse(strip, WM_LBUTTONDOWN, 0, y, MK_LBUTTON);
    mouse(strip, WM_MOUSEMOVE, 60, y, MK_LBUTTON);
    mouse(strip, WM_LBUTTONUP, 60, y);
    EXPECT_EQ(0, keyOf(only(e), 0).time);
    EXPECT_EQ(before + 1, undoCount());

    // Undo puts the keyframe back at 2 s; the pane shows the chain read back.
    DWORD bits = 0;
    ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits));
    SetFocus(nullptr);
    SetFocus(window);
    pump();
    ASSERT_EQ(2, keyCount(only(e)));
    EXPECT_NEAR((double)at(2), (double)keyOf(only(e), 1).time, pixel);

    // The menu: "Hold Keyframe" (the 7th item) on keyframe 1, then "Delete" (the 5th).
    const LONG k1 = xOf((double)keyOf(only(e), 1).time / YQ_NT_SECOND);
    before = undoCount();
    menuItem(strip, k1, y, 7);
    EXPECT_EQ(1, keyOf(only(e), 1).curve);
    EXPECT_EQ(before + 1, undoCount());
    menuItem(strip, k1, y, 5);
    EXPECT_EQ(1, keyCount(only(e)));
    EXPECT_EQ(1, lanePoints(e));
    EXPECT_EQ(before + 2, undoCount());
    // "Delete" on the first keyframe leaves it.
    menuItem(strip, 0, y, 5);
    EXPECT_EQ(1, keyCount(only(e)));
    EXPECT_EQ(before + 2, undoCount());
}

// The page shows the state loaded into the plug-in: a click on the strip
// that moves the cursor, a double-click on a keyframe and a keyframe's
// change arriving (1647) each leave the page showing the plug-in's values,
// at the site's scroll position; a change made on the page itself leaves
// the page as the user typed it.
TEST_F(FxChainPane, ThePageShowsTheStateLoadedAtTheCursor)
{
    NEED_DISPLAY();
    YQTRACKEVENT* e = eventWith(1, 0, at(4));
    ASSERT_NE(nullptr, e);
    open(FXPANE_KIND_EVENT, e);
    tYQVIDEOFILTERCACHE* fx = only(e);
    ASSERT_TRUE(fx->view.page && fx->ownerSink);
    HWND strip = GetDlgItem(window, FXPANEID_STRIP);
    ASSERT_NE(nullptr, strip);
    RECT r;
    GetClientRect(strip, &r);
    const LONG width = r.right - kStripMargin;
    const LONG y = r.bottom / 2;
    auto xOf = [&](double s) { return (LONG)(s / 4.0 * width); };
    auto click = [&](LONG x) {
        mouse(strip, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        mouse(strip, WM_LBUTTONUP, x, y);
        pump();
    };
    EXPECT_EQ("1.00", pageText()) << "a new invert's page";
    // Keyframe 0 at 0.5, keyframe 1 near 2 s at 0.25, made as the plug-in's
    // changes at the cursor; the page is not told of them.
    click(0);
    setAmount(fx, 0.5f);
    ASSERT_EQ(S_OK, VideoFxSink_OnChange(fx->ownerSink));
    mouse(strip, WM_LBUTTONDBLCLK, xOf(2), y, MK_LBUTTON);
    ASSERT_EQ(2, keyCount(fx));
    const double t1 = (double)keyOf(fx, 1).time / YQ_NT_SECOND;
    setAmount(fx, 0.25f);
    ASSERT_EQ(S_OK, VideoFxSink_OnChange(fx->ownerSink));
    pump();

    struct Case {
        const char* what;
        LONG x;
        bool doubleClick;
        float amount;
    } const cases[] = {
        {"a click at keyframe 0", 0, false, 0.5f},
        {"a double-click on keyframe 1", xOf(t1), true, 0.25f},
        {"a click half way", xOf(t1 / 2), false, 0.375f},
        {"a click at keyframe 0 again", 0, false, 0.5f},
    };
    for (const Case& c : cases) {
        if (c.doubleClick) {
            mouse(strip, WM_LBUTTONDBLCLK, c.x, y, MK_LBUTTON);
            pump();
        } else {
            click(c.x);
        }
        EXPECT_NEAR(c.amount, amountOf(fx), 0.01) << c.what;
        EXPECT_EQ(shown(amountOf(fx)), pageText()) << c.what << ": the page shows the state loaded";
        EXPECT_TRUE(IsWindowVisible(GetWindow(site, GW_CHILD))) << c.what;
    }
    EXPECT_EQ("", guitest::shoot(window, "fxchainpane_page_loaded", {FXPANEID_TABS, FXPANEID_STRIP}));

    // A change typed on the page and applied: its keyframe is recorded and
    // the notice comes back, and the page keeps the text as typed.
    const HWND shownPane = VideoFxPane_SetWindow(window);
    HWND edit = GetDlgItem(GetWindow(site, GW_CHILD), VIDEOTESTFX_ID_AMOUNT);
    ASSERT_NE(nullptr, edit);
    SetWindowTextA(edit, "0.6");
    ASSERT_EQ(S_OK, fx->view.page->Apply());
    MSG notice{};
    EXPECT_TRUE(PeekMessageA(&notice, window, FXPANE_KEYCHANGED, FXPANE_KEYCHANGED, PM_NOREMOVE));
    pump();
    EXPECT_FLOAT_EQ(0.6f, amountOf(fx));
    EXPECT_EQ(edit, GetDlgItem(GetWindow(site, GW_CHILD), VIDEOTESTFX_ID_AMOUNT)) << "the same page";
    EXPECT_EQ("0.6", pageText());

    // A keyframe changed elsewhere while the page is scrolled: the state at
    // the cursor is loaded, the page shows it at the same scroll position.
    const SIZE page = fx->view.info.size;
    SetWindowPos(window, nullptr, 0, 0, 480, 80 + page.cy * 2 / 3, SWP_NOMOVE | SWP_NOZORDER);
    pump();
    SetScrollPos(site, SB_VERT, 12, FALSE);
    SendMessageA(site, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 12), 0);
    ASSERT_EQ(12, GetScrollPos(site, SB_VERT)) << "the page scrolls in the small pane";
    setAmount(fx, 0.9f);
    SendMessageA(window, FXPANE_KEYCHANGED, 0 * 32 + 1, (LPARAM)fx);
    pump();
    VideoFxPane_SetWindow(shownPane);
    EXPECT_FLOAT_EQ(0.6f, amountOf(fx)) << "keyframe 0's state at the cursor, as the page set it";
    EXPECT_EQ("0.60", pageText()) << "a page made again";
    HWND pageWindow = GetWindow(site, GW_CHILD);
    ASSERT_NE(nullptr, pageWindow);
    RECT pr;
    GetWindowRect(pageWindow, &pr);
    MapWindowPoints(nullptr, site, reinterpret_cast<POINT*>(&pr), 2);
    EXPECT_EQ(12, GetScrollPos(site, SB_VERT));
    EXPECT_EQ(-12, pr.top) << "the page at the scroll position";
}

TEST_F(FxChainPane, DeletingTheLastEffectLeavesTheStripWithoutKeyframes)
{
    NEED_DISPLAY();
    YQTRACKEVENT* e = eventWith(1, 0, at(4));
    ASSERT_NE(nullptr, e);
    open(FXPANE_KIND_EVENT, e);
    HWND strip = GetDlgItem(window, FXPANEID_STRIP);
    ASSERT_NE(nullptr, strip);
    SendMessageA(window, WM_COMMAND, FXPANECMD_DELETEEFFECT, 0);
    pump();
    // Nothing to add to: a double-click records no action.
    const LONG before = undoCount();
    RECT r;
    GetClientRect(strip, &r);
    mouse(strip, WM_LBUTTONDBLCLK, r.right / 2, r.bottom / 2, MK_LBUTTON);
    EXPECT_EQ(before, undoCount());
    EXPECT_EQ("", guitest::shoot(window, "fxchainpane_strip_empty", {FXPANEID_STRIP}));
}

// The project's output effects: their tabs, Delete Effect taking one out
// (outside the undo history, as the output's effects are the project's
// settings), the tabs following a change told to the registered pane, and
// no keyframes to edit.
TEST_F(FxChainPane, TheOutputsEffectsAreShownAndFollowTheirChanges)
{
    NEED_DISPLAY();
    const tYQVIDEOPLUGINENTRY invert = testPluginEntry(CLSID_TalunTestInvert, 1);
    HYQLIST items = nullptr;
    ASSERT_EQ(S_OK, YqList_CreateExZ(&items, sizeof(void*), 4, 4, 0, nullptr, nullptr, nullptr));
    const tYQVIDEOPLUGINENTRY* p = &invert;
    YqList_InsertList(items, -1, &p, 1);
    YqList_InsertList(items, -1, &p, 1);
    ASSERT_EQ(S_OK, VideoFx_AddOutputEffects(doc, items));
    HYQLIST* chain = &doc->hVideoFilterCache;
    ASSERT_TRUE(*chain && (*chain)->count == 2);
    open(FXPANE_KIND_OUTPUT, doc);
    const HWND previous = VideoFxPane_SetWindow(window);
    expectTabsMatch(*chain, "opened");
    EXPECT_EQ(FXPANE_KIND_OUTPUT, FxChainPane_GetTarget(window).kind);
    EXPECT_EQ((void*)doc, FxChainPane_GetTarget(window).owner);
    EXPECT_EQ("", guitest::shoot(window, "fxchainpane_output", {FXPANEID_TABS}));

    // No keyframes: a double-click on the strip adds none and records nothing.
    const LONG before = undoCount();
    HWND strip = GetDlgItem(window, FXPANEID_STRIP);
    ASSERT_NE(nullptr, strip);
    RECT r;
    GetClientRect(strip, &r);
    mouse(strip, WM_LBUTTONDBLCLK, r.right / 2, r.bottom / 2, MK_LBUTTON);
    EXPECT_EQ(0, keyCount(reinterpret_cast<tYQVIDEOFILTERCACHE**>((*chain)->storage)[0]));

    SendMessageA(window, WM_COMMAND, FXPANECMD_DELETEEFFECT, 0);
    pump();
    ASSERT_TRUE(*chain);
    EXPECT_EQ(1, (*chain)->count);
    expectTabsMatch(*chain, "after Delete Effect");
    EXPECT_EQ(before, undoCount());
    // Effects added to the output show at once.
    ASSERT_EQ(S_OK, VideoFx_AddOutputEffects(doc, items));
    EXPECT_EQ(3, (*chain)->count);
    expectTabsMatch(*chain, "after adding two");
    // A notice for another owner leaves the output shown; the output's own
    // owner-gone notice lets it go.
    EXPECT_EQ(0, SendMessageA(window, FXPANE_OWNERGONE, 0, (LPARAM)ruler));
    EXPECT_EQ(FXPANE_KIND_OUTPUT, FxChainPane_GetTarget(window).kind);
    EXPECT_EQ(1, SendMessageA(window, FXPANE_OWNERGONE, 0, 1));
    EXPECT_EQ(0, FxChainPane_GetTarget(window).kind);
    EXPECT_TRUE(tabList().empty());
    VideoFxPane_SetWindow(previous);
    YqList_Destroy(items);
}

// Plug-ins dragged onto the pane: the first item decides by the chain
// shown (a filter for an event's, the track's or the output's effects, a
// transition only for a transition carrier, a compositor only for the
// compositor); a refused drop changes nothing, an accepted one adds the
// fitting items as one undoable action and shows them.
TEST_F(FxChainPane, DroppedPluginsJoinTheChainTheyFit)
{
    NEED_DISPLAY();
    const tYQVIDEOPLUGINENTRY filter = testPluginEntry(CLSID_TalunTestInvert, 1);
    const tYQVIDEOPLUGINENTRY transition = testPluginEntry(CLSID_TalunTestInvert, 5);
    const tYQVIDEOPLUGINENTRY compositor = testPluginEntry(CLSID_TalunTestInvert, 10);
    auto requests = [](std::vector<std::pair<const tYQVIDEOPLUGINENTRY*, DWORD>> items) {
        HYQLIST list = nullptr;
        for (const auto& item : items) {
            tPLUGINDRAG d{};
            d.flags = item.second;
            d.installed = const_cast<tYQVIDEOPLUGINENTRY*>(item.first);
            EXPECT_EQ(S_OK, PlugInChooser_AddPluginRequest(&list, &d));
        }
        return list;
    };
    YQTRACKEVENT* e = eventWith(1, 0, at(4));
    ASSERT_NE(nullptr, e);
    struct Case {
        const char* name;
        LONG kind;
        void* owner;
        const tYQVIDEOPLUGINENTRY* first;
        DWORD flags;
        bool accepted;
    } cases[] = {
        {"filter on an event", FXPANE_KIND_EVENT, e, &filter, PCDRAG_VIDEO, true},
        {"transition on an event", FXPANE_KIND_EVENT, e, &transition, PCDRAG_VIDEO, false},
        {"compositor on an event", FXPANE_KIND_EVENT, e, &compositor, PCDRAG_VIDEO, false},
        {"audio plug-in on an event", FXPANE_KIND_EVENT, e, &filter, 0, false},
        {"folder on an event", FXPANE_KIND_EVENT, e, &filter, PCDRAG_VIDEO | PCDRAG_FOLDER, false},
        {"filter on the track", FXPANE_KIND_TRACK, ruler, &filter, PCDRAG_VIDEO, true},
        {"transition on the track", FXPANE_KIND_TRACK, ruler, &transition, PCDRAG_VIDEO, false},
        {"filter on the compositor", FXPANE_KIND_COMPOSITOR, ruler, &filter, PCDRAG_VIDEO, false},
        {"filter on the output", FXPANE_KIND_OUTPUT, doc, &filter, PCDRAG_VIDEO, true},
        {"compositor on the output", FXPANE_KIND_OUTPUT, doc, &compositor, PCDRAG_VIDEO, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.kind, c.owner);
        // The first item decides; a second filter rides along.
        HYQLIST list = requests({{c.first, c.flags}, {&filter, PCDRAG_VIDEO}});
        ASSERT_NE(nullptr, list);
        HYQLIST* chain = c.kind == FXPANE_KIND_EVENT       ? &e->Video.hEffects
                         : c.kind == FXPANE_KIND_TRACK      ? &ruler->Video.hEffects[0]
                         : c.kind == FXPANE_KIND_COMPOSITOR ? &ruler->Video.hEffects[1]
                                                            : &doc->hVideoFilterCache;
        const LONG count = *chain ? (*chain)->count : 0;
        const LONG before = undoCount();
        EXPECT_EQ(c.accepted ? 201 : 32648, FxChainPane_Drop(window, list, DPDROP_OVER));
        EXPECT_EQ(c.accepted ? 1 : 0, FxChainPane_Drop(window, list, DPDROP_QUERY));
        EXPECT_EQ(c.accepted ? 1 : 0, FxChainPane_Drop(window, list, DPDROP_DROP));
        pump();
        EXPECT_EQ(count + (c.accepted ? 2 : 0), *chain ? (*chain)->count : 0);
        expectTabsMatch(*chain, "after the drop");
        // The output's effects are outside the undo history.
        EXPECT_EQ(before + (c.accepted && c.kind != FXPANE_KIND_OUTPUT ? 1 : 0), undoCount());
        PlugInChooser_FreeDragList(list);
        DestroyWindow(window);
        window = nullptr;
    }
    // Nothing shown: nothing accepted.
    HWND empty = FxChainPane_Create(nullptr, WS_POPUP, nullptr);
    ASSERT_NE(nullptr, empty);
    HYQLIST list = requests({{&filter, PCDRAG_VIDEO}});
    EXPECT_EQ(32648, FxChainPane_Drop(empty, list, DPDROP_OVER));
    EXPECT_EQ(0, FxChainPane_Drop(empty, list, DPDROP_DROP));
    EXPECT_EQ(0, FxChainPane_Drop(empty, nullptr, DPDROP_DROP));
    PlugInChooser_FreeDragList(list);
    DestroyWindow(empty);
}

// "Keep Visible" and "Revert To Popup" through the frame's pane calls: the
// first makes the popup a kept (floating, no longer plain popup) pane and
// the button's tip says so; the second closes it and opens the pane anew
// as a popup of 480 x 360 for the same chain.
namespace {
struct PinPanes {
    tDOCPANE pane{};
    LONG dockCalls = 0;
    DWORD dockPosition = 0;
    LONG floatingId = 0;
    RECT floatingRect{};
};
PinPanes* g_pin = nullptr;
const PANESERVICES kPinPanes = {
    .CreateFloating = [](const tDOCPANECLASS*, LONG id, LPCSTR, const WINDOWPLACEMENT* placement, LONG, BOOL,
                         LPARAM) -> tDOCPANE* {
        g_pin->floatingId = id;
        g_pin->floatingRect = placement ? placement->rcNormalPosition : RECT{};
        return nullptr;  // the test's frame makes no pane: the open fails cleanly
    },
    .Find = [](LONG id) -> tDOCPANE* {
        return g_pin && id == FXPANE_PANE_ID && g_pin->pane.hwnd ? &g_pin->pane : nullptr;
    },
    .SavePlacement = nullptr,
    .LoadPlacement = nullptr,
    .SetDockState = [](tDOCPANE*, DWORD, DWORD position, BOOL) -> LONG {
        ++g_pin->dockCalls;
        g_pin->dockPosition = position;
        return 0;
    },
    .ResizeFloatingToClient = nullptr,
    .RunPopup = nullptr,
    .BringToFront = nullptr,
};
}  // namespace

// Shows the event's chain in a pane body held by a pop-up pane of the
// services above (the pane's pin works on it); `previous` and `before`
// receive the services and the effect pane to put back.
static void openInPinPane(PinPanes& panes, YQTRACKEVENT* e, HWND& window, const PANESERVICES*& previous, HWND& before)
{
    g_pin = &panes;
    panes.pane.hwnd = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 30, 30, 500, 380, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, panes.pane.hwnd);
    panes.pane.fdwDock = DPF_POPUP;
    previous = Panes_RegisterServices(&kPinPanes);
    RECT r{0, 0, 480, 360};
    window = FxChainPane_Create(panes.pane.hwnd, WS_CHILD | WS_VISIBLE, &r);
    ASSERT_NE(nullptr, window);
    before = VideoFxPane_SetWindow(window);
    const tKEYFRAMETARGET target{FXPANE_KIND_EVENT, e, 0, 400};
    ASSERT_TRUE(FxChainPane_SetTarget(window, &target));
}

TEST_F(FxChainPane, KeepVisibleKeepsThePaneAndRevertToPopupOpensItAgain)
{
    NEED_DISPLAY();
    YQTRACKEVENT* e = eventWith(1, 0, at(4));
    ASSERT_NE(nullptr, e);
    PinPanes panes;
    const PANESERVICES* previous = nullptr;
    HWND before = nullptr;
    openInPinPane(panes, e, window, previous, before);
    ASSERT_FALSE(HasFatalFailure());
    auto tip = [&] {
        NMTTDISPINFOA info{};
        info.hdr.code = TTN_GETDISPINFOA;
        info.hdr.idFrom = FXPANECMD_PIN;
        SendMessageA(window, WM_NOTIFY, 0, (LPARAM)&info);
        return std::string(info.lpszText ? info.lpszText : "");
    };
    EXPECT_EQ("Keep Visible", tip());
    SendMessageA(window, WM_COMMAND, FXPANECMD_PIN, 0);
    EXPECT_EQ(1, panes.dockCalls);
    EXPECT_EQ(4u, panes.dockPosition);
    EXPECT_EQ(0u, panes.pane.fdwDock & DPF_POPUP) << "kept: no longer a plain popup";
    EXPECT_EQ("Revert To Popup", tip());
    // Kept, OK or Cancel leaves it open.
    SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    pump();
    EXPECT_TRUE(IsWindow(panes.pane.hwnd));

    SendMessageA(window, WM_COMMAND, FXPANECMD_PIN, 0);
    EXPECT_FALSE(IsWindow(panes.pane.hwnd)) << "the kept pane is closed";
    EXPECT_FALSE(IsWindow(window));
    window = nullptr;
    panes.pane.hwnd = nullptr;
    EXPECT_EQ(FXPANE_PANE_ID, panes.floatingId) << "opened again as a popup";
    EXPECT_EQ(480, panes.floatingRect.right - panes.floatingRect.left);
    EXPECT_EQ(360, panes.floatingRect.bottom - panes.floatingRect.top);
    EXPECT_EQ(nullptr, VideoFxPane_GetWindow());
    VideoFxPane_SetWindow(before);
    Panes_RegisterServices(previous);
    g_pin = nullptr;
}

// "Keep Visible" while the pane's popup loop runs: the loop takes the
// popup down as it ends, and the pane comes back kept (no longer a plain
// popup, "Revert To Popup" on its button) where the popup was, on the same
// chain with the same tab selected.  A click on the kept pane shows the
// chain as it now is after an Undo changed it behind the pane's back.
namespace {
struct LoopPanes {
    std::vector<std::vector<unsigned char>> blocks;  // each a pane record and its tail
    std::vector<tDOCPANE*> made;
    std::vector<RECT> rects;
    tDOCPANE* live = nullptr;
    int loops = 0;
    LONG pinTab = 0;  // the tab selected before the loop's pin
};
LoopPanes* g_loop = nullptr;

// The shell's floating pane as far as the pane uses it: a popup window, the
// class told of it, found while it lives; the loop pins the pane and, as
// the shell's does, ends once the popup is hidden and destroys it.
const PANESERVICES kLoopPanes = {
    .CreateFloating = [](const tDOCPANECLASS* cls, LONG id, LPCSTR, const WINDOWPLACEMENT* placement, LONG extra, BOOL,
       LPARAM) -> tDOCPANE* {
        g_loop->blocks.emplace_back(sizeof(tDOCPANE) + (size_t)extra, 0);
        tDOCPANE* pane = reinterpret_cast<tDOCPANE*>(g_loop->blocks.back().data());
        pane->pClass = cls;
        pane->idPane = id;
        pane->fdwDock = DPF_DOCKABLE | DPF_POPUP;
        WINDOWPLACEMENT wp = *placement;
        if (cls->Create && cls->Create(pane, &wp, 0) < 0)
            return nullptr;
        const RECT& r = wp.rcNormalPosition;
        pane->hwnd = CreateWindowExA(0, "STATIC", "", WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                     nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        cls->WindowAttach(pane, pane->hwnd);
        g_loop->made.push_back(pane);
        g_loop->rects.push_back(r);
        g_loop->live = pane;
        return pane;
    },
    .Find = [](LONG id) -> tDOCPANE* {
        return g_loop && g_loop->live && id == FXPANE_PANE_ID && IsWindow(g_loop->live->hwnd) ? g_loop->live : nullptr;
    },
    .SavePlacement = nullptr,
    .LoadPlacement = nullptr,
    .SetDockState = nullptr,
    .ResizeFloatingToClient = nullptr,
    .RunPopup = [](HWND popup, BOOL, BOOL, const RECT*, BOOL*, HWND) -> int {
        ++g_loop->loops;
        HWND body = VideoFxPane_GetWindow();
        HWND tabs = GetDlgItem(body, FXPANEID_TABS);
        SendMessageA(tabs, YQTAB_SETSEL, (WPARAM)g_loop->pinTab, 0);
        SendMessageA(body, WM_COMMAND, MAKEWPARAM(FXPANEID_TABS, 0), (LPARAM)tabs);
        SendMessageA(body, WM_COMMAND, FXPANECMD_PIN, 0);
        if (IsWindowVisible(popup))
            return 0;  // still shown: the loop would go on
        tDOCPANE* pane = g_loop->live;
        DestroyWindow(popup);
        pane->pClass->Destroy(pane);
        pane->hwnd = nullptr;
        return 1;
    },
    .BringToFront = nullptr,
};
}  // namespace

TEST_F(FxChainPane, KeepVisibleDuringThePopupLoopOpensThePaneAgainKept)
{
    NEED_DISPLAY();
    YQTRACKEVENT* e = eventWith(2, 0, at(4));
    ASSERT_NE(nullptr, e);
    LoopPanes panes;
    panes.pinTab = 1;
    g_loop = &panes;
    const PANESERVICES* previous = Panes_RegisterServices(&kLoopPanes);
    const tKEYFRAMETARGET target{FXPANE_KIND_EVENT, e, 0, 400};
    EXPECT_EQ(1, VideoFxPane_Open(&target));
    EXPECT_EQ(1, panes.loops) << "one popup loop: the kept pane runs none";
    ASSERT_EQ(2u, panes.made.size()) << "the popup, then the kept pane";
    tDOCPANE* kept = panes.made[1];
    ASSERT_TRUE(kept->hwnd && IsWindow(kept->hwnd) && IsWindowVisible(kept->hwnd));
    EXPECT_EQ(0u, kept->fdwDock & DPF_POPUP) << "kept: no longer a plain popup";
    EXPECT_EQ(panes.rects[0].left, panes.rects[1].left) << "where the popup was";
    EXPECT_EQ(panes.rects[0].top, panes.rects[1].top);
    EXPECT_EQ(panes.rects[0].right, panes.rects[1].right);
    HWND body = VideoFxPane_GetWindow();
    ASSERT_NE(nullptr, body);
    EXPECT_TRUE(IsChild(kept->hwnd, body));
    const tKEYFRAMETARGET shown = FxChainPane_GetTarget(body);
    EXPECT_EQ((void*)e, shown.owner);
    EXPECT_EQ(1, shown.effectIndex) << "the tab selected before stays selected";
    NMTTDISPINFOA info{};
    info.hdr.code = TTN_GETDISPINFOA;
    info.hdr.idFrom = FXPANECMD_PIN;
    SendMessageA(body, WM_NOTIFY, 0, (LPARAM)&info);
    EXPECT_STREQ("Revert To Popup", info.lpszText ? info.lpszText : "");

    // Delete Effect, then an Undo the pane is not told of: a click on the
    // pane, which has the focus, shows both tabs again.
    tabs = GetDlgItem(body, FXPANEID_TABS);
    window = body;
    SendMessageA(body, WM_COMMAND, FXPANECMD_DELETEEFFECT, 0);
    pump();
    ASSERT_EQ(1u, tabList().size());
    SetFocus(body);
    DWORD bits = 0;
    ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits));
    ASSERT_EQ(2, e->Video.hEffects->count);
    EXPECT_EQ(1u, tabList().size()) << "not yet shown";
    mouse(body, WM_LBUTTONDOWN, 2, 2, MK_LBUTTON);
    mouse(body, WM_LBUTTONUP, 2, 2);
    pump();
    expectTabsMatch(e->Video.hEffects, "after a click on the kept pane");

    window = nullptr;
    DestroyWindow(kept->hwnd);
    kept->pClass->Destroy(kept);
    EXPECT_EQ(nullptr, VideoFxPane_GetWindow());
    Panes_RegisterServices(previous);
    g_loop = nullptr;
}

// The preset and effect bars show the pane's own pictures, one for each
// part and no label; the pin's picture follows Keep Visible; a click on
// each part still gives the pane its command.
namespace {
// A bar's strip as the program's resource holds it: 0x00RRGGBB, top row first.
struct ArtStrip {
    int width = 0, height = 0;
    std::vector<uint32_t> px;
};
ArtStrip loadArt(int id)
{
    ArtStrip s;
    HBITMAP b = (HBITMAP)LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0,
                                    LR_CREATEDIBSECTION);
    if (!b)
        return s;
    BITMAP bm{};
    GetObjectA(b, sizeof bm, &bm);
    s.width = bm.bmWidth;
    s.height = bm.bmHeight;
    s.px.resize((size_t)s.width * s.height);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = s.width;
    bi.bmiHeader.biHeight = -s.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, b, 0, (UINT)s.height, s.px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    DeleteObject(b);
    for (uint32_t& p : s.px)
        p &= 0xFFFFFF;
    return s;
}
constexpr uint32_t kMagenta = 0xFF00FF;
// Whether picture `index` (`w` wide) of the strip shows, every opaque pixel
// as it is, somewhere inside r of the shot.
bool showsPicture(const guitest::Shot& shot, const RECT& r, const ArtStrip& art, int index, int w)
{
    for (int oy = r.top; oy + art.height <= r.bottom; ++oy)
        for (int ox = r.left; ox + w <= r.right; ++ox) {
            bool all = true;
            for (int y = 0; all && y < art.height; ++y)
                for (int x = 0; all && x < w; ++x) {
                    const uint32_t p = art.px[(size_t)y * art.width + index * w + x];
                    all = p == kMagenta || shot.at(ox + x, oy + y) == p;
                }
            if (all)
                return true;
        }
    return false;
}
std::vector<int>* g_commands = nullptr;
WNDPROC g_paneProc = nullptr;
LRESULT CALLBACK recordCommands(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_COMMAND && g_commands && lp)
        g_commands->push_back(LOWORD(wp));
    return CallWindowProcA(g_paneProc, w, msg, wp, lp);
}
}  // namespace

TEST_F(FxChainPane, TheBarsShowTheirPicturesAndThePinItsState)
{
    NEED_DISPLAY();
    YQTRACKEVENT* e = eventWith(2, 0, at(4));
    ASSERT_NE(nullptr, e);
    PinPanes panes;
    const PANESERVICES* previous = nullptr;
    HWND before = nullptr;
    openInPinPane(panes, e, window, previous, before);
    ASSERT_FALSE(HasFatalFailure());
    pump();
    HWND presetBar = GetDlgItem(window, FXPANEID_PRESETBAR), effectBar = GetDlgItem(window, FXPANEID_EFFECTBAR);
    ASSERT_TRUE(presetBar && effectBar);
    EXPECT_EQ("", guitest::shoot(window, "fxchainpane_bars", {FXPANEID_PRESETBAR, FXPANEID_EFFECTBAR}));

    const ArtStrip presetArt = loadArt(FXPANE_ART_PRESETBAR), effectArt = loadArt(FXPANE_ART_EFFECTBAR);
    for (const ArtStrip* art : {&presetArt, &effectArt}) {
        EXPECT_EQ(84, art->width);
        EXPECT_EQ(18, art->height);
    }
    ASSERT_FALSE(presetArt.px.empty() || effectArt.px.empty());
    struct Part {
        HWND bar;
        int command;
        const ArtStrip* art;
        int picture, width;
    } parts[] = {
        {presetBar, FXPANECMD_SAVEPRESET, &presetArt, 0, 28},   {presetBar, FXPANECMD_DELETEPRESET, &presetArt, 1, 28},
        {presetBar, FXPANECMD_HELP, &presetArt, 2, 28},         {effectBar, FXPANECMD_DELETEEFFECT, &effectArt, 0, 21},
        {effectBar, FXPANECMD_EDITCHAIN, &effectArt, 1, 21},    {effectBar, FXPANECMD_PIN, &effectArt, 2, 21},
    };
    // A part's rectangle on the screen.
    auto rectOf = [](const Part& part) {
        RECT pr{};
        SendMessageA(part.bar, TB_GETITEMRECT, (WPARAM)SendMessageA(part.bar, TB_COMMANDTOINDEX, part.command, 0),
                     (LPARAM)&pr);
        MapWindowPoints(part.bar, nullptr, (POINT*)&pr, 2);
        return pr;
    };
    const guitest::Shot shot = guitest::capture(window);
    ASSERT_FALSE(shot.empty());
    for (const Part& part : parts) {
        SCOPED_TRACE(part.command);
        const LRESULT index = SendMessageA(part.bar, TB_COMMANDTOINDEX, part.command, 0);
        ASSERT_GE(index, 0);
        char text[64] = {};
        EXPECT_LE(SendMessageA(part.bar, TB_GETBUTTONTEXTA, part.command, (LPARAM)text), 0) << "no label: " << text;
        RECT pr{}, client{};
        SendMessageA(part.bar, TB_GETITEMRECT, (WPARAM)index, (LPARAM)&pr);
        GetClientRect(part.bar, &client);
        EXPECT_LE(pr.right, client.right) << "the part shows whole in its bar";
        EXPECT_LE(pr.bottom, client.bottom) << "the part shows whole in its bar";
        POINT centre{(pr.left + pr.right) / 2, (pr.top + pr.bottom) / 2};
        EXPECT_EQ(index, SendMessageA(part.bar, TB_HITTEST, 0, (LPARAM)&centre)) << "hit by its own part";
        EXPECT_TRUE(showsPicture(shot, shot.fromScreen(rectOf(part)), *part.art, part.picture, part.width))
            << "its picture shows";
    }
    const Part& pin = parts[5];
    EXPECT_FALSE(showsPicture(shot, shot.fromScreen(rectOf(pin)), effectArt, 3, 21)) << "not yet pushed in";
    EXPECT_FALSE(SendMessageA(pin.bar, TB_ISBUTTONCHECKED, FXPANECMD_PIN, 0)) << "nor checked";

    // Clicks on each part reach the pane as the part's command.
    std::vector<int> commands;
    g_commands = &commands;
    g_paneProc = (WNDPROC)SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)recordCommands);
    auto click = [&](const Part& part) {
        RECT pr{};
        SendMessageA(part.bar, TB_GETITEMRECT, (WPARAM)SendMessageA(part.bar, TB_COMMANDTOINDEX, part.command, 0),
                     (LPARAM)&pr);
        const LPARAM at = MAKELPARAM((pr.left + pr.right) / 2, (pr.top + pr.bottom) / 2);
        SendMessageA(part.bar, WM_MOUSEMOVE, 0, at);
        SendMessageA(part.bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(part.bar, WM_LBUTTONUP, 0, at);
        pump();
    };
    ASSERT_EQ(2, e->Video.hEffects->count);
    click(parts[3]);
    EXPECT_EQ(1, e->Video.hEffects->count) << "Delete Effect took one effect";
    // The plug-in's own preset is chosen: saving or deleting it is refused with a box.
    YqMsgBoxSetAppData(GetModuleHandleA(nullptr), nullptr, "Talun");
    ASSERT_TRUE(YqMsgBoxSetHook(noteBox, 0));
    g_boxes.clear();
    SetWindowTextA(GetDlgItem(window, FXPANEID_PRESETBOX), "Full");
    for (int i : {0, 1, 2, 4})
        click(parts[i]);
    ASSERT_EQ(2u, g_boxes.size());
    EXPECT_NE(std::string::npos, g_boxes[0].find("'Full' is part of the plug-in and cannot be saved")) << g_boxes[0];
    EXPECT_NE(std::string::npos, g_boxes[1].find("'Full' is part of the plug-in and cannot be deleted")) << g_boxes[1];
    click(pin);
    EXPECT_EQ((std::vector<int>{FXPANECMD_DELETEEFFECT, FXPANECMD_SAVEPRESET, FXPANECMD_DELETEPRESET, FXPANECMD_HELP,
                                FXPANECMD_EDITCHAIN, FXPANECMD_PIN}),
              commands);
    EXPECT_EQ(1, panes.dockCalls) << "the pin's click kept the pane";

    // Kept visible: the pin is pushed in; the other parts keep their pictures.
    const guitest::Shot kept = guitest::capture(window);
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(showsPicture(kept, kept.fromScreen(rectOf(pin)), effectArt, 3, 21)) << "pushed in";
    EXPECT_FALSE(showsPicture(kept, kept.fromScreen(rectOf(pin)), effectArt, 2, 21)) << "no longer out";
    EXPECT_TRUE(SendMessageA(pin.bar, TB_ISBUTTONCHECKED, FXPANECMD_PIN, 0)) << "the pin's button is checked";
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(showsPicture(kept, kept.fromScreen(rectOf(parts[i])), *parts[i].art, parts[i].picture,
                                 parts[i].width))
            << parts[i].command;
    EXPECT_EQ("", guitest::shoot(window, "fxchainpane_bars_kept", {FXPANEID_PRESETBAR, FXPANEID_EFFECTBAR}));

    // The pushed-in pin's click reverts to the popup.
    click(pin);
    EXPECT_FALSE(IsWindow(window)) << "the kept pane is closed";
    EXPECT_EQ(FXPANE_PANE_ID, panes.floatingId) << "opened again as a popup";
    g_commands = nullptr;
    window = nullptr;
    panes.pane.hwnd = nullptr;
    VideoFxPane_SetWindow(before);
    Panes_RegisterServices(previous);
    g_pin = nullptr;
}
