// The Tracks window's video event commands on effects: "&Effects..." opens
// the effect-chain window on the video event hit, else on the Video
// Ruler's event; "Delete E&ffects" takes all of that event's effects and
// their keyframe lanes away as one undoable action (the open effect-chain
// window letting go of them first), which Undo brings back byte for byte;
// and the "Video Event" context menu offers both beside "&Crop...".
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "display_check.h"
#include "talun/docpane.h"
#include "talun/envelope.h"
#include "talun/fxchainpane.h"
#include "talun/projstream.h"
#include "talun/tabcontrol.h"
#include "talun/timeline.h"
#include "talun/trackheaders.h"
#include "talun/undo.h"
#include "talun/videofx.h"
#include "talun/viewservices.h"
#include "tracksviewwindow.h"
#include "fxpanefixture.h"

#include "fxchainpanereach.h"
namespace {

constexpr NANOTIME kSecond = YQ_NT_SECOND;
constexpr UINT kEffects = 42881, kDeleteEffects = 42929;

// The frame's pane the effect-chain window lives in: found, so that an
// open re-targets the test's own body instead of making a popup.
tDOCPANE g_pane{};
const PANESERVICES kPanes = {
    .CreateFloating = nullptr,
    .Find = [](LONG id) -> tDOCPANE* { return id == FXPANE_PANE_ID && g_pane.hwnd ? &g_pane : nullptr; },
    .SavePlacement = nullptr,
    .LoadPlacement = nullptr,
    .SetDockState = nullptr,
    .ResizeFloatingToClient = nullptr,
    .RunPopup = nullptr,
    .BringToFront = nullptr,
};

// The event's stream form (its record, takes, lanes and video part with
// each effect's state and keyframes).
std::vector<BYTE> bytesOf(YQTRACKEVENT* e)
{
    std::vector<BYTE> out;
    IStream* s = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &s)))
        return out;
    if (SUCCEEDED(Event_Persist(e, s, TRUE))) {
        STATSTG st{};
        s->Stat(&st, STATFLAG_NONAME);
        HGLOBAL g = nullptr;
        GetHGlobalFromStream(s, &g);
        const BYTE* p = static_cast<const BYTE*>(GlobalLock(g));
        out.assign(p, p + (size_t)st.cbSize.QuadPart);
        GlobalUnlock(g);
    }
    s->Release();
    return out;
}

// Where two stream forms part: "" when they are equal.
std::string difference(const std::vector<BYTE>& a, const std::vector<BYTE>& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size())
        return "";
    char text[96];
    snprintf(text, sizeof text, "at byte %zu of %zu and %zu: %02x / %02x", i, a.size(), b.size(),
             i < a.size() ? a[i] : 0, i < b.size() ? b[i] : 0);
    return text;
}

LONG effectLanes(const tENVELOPESET& set)
{
    LONG n = 0;
    for (LONG i = 0; set.envelopes && i < set.envelopes->count; ++i)
        n += reinterpret_cast<tENVELOPE**>(set.envelopes->storage)[i]->envType == VIDEOFX_LANE_TYPE ? 1 : 0;
    return n;
}

LONG effectCount(const YQTRACKEVENT* e) { return e->Video.hEffects ? e->Video.hEffects->count : 0; }

class TimelineVideoEffects : public EffectPaneDocument {
protected:
    void TearDown() override
    {
        tracks.close();
        if (previousPanes)
            Panes_RegisterServices(previousPanes);
        VideoFxPane_SetWindow(previousBody);
        if (body)
            DestroyWindow(body);
        if (g_pane.hwnd)
            DestroyWindow(g_pane.hwnd);
        g_pane = tDOCPANE{};
        EffectPaneDocument::TearDown();
    }
    // An event of the track with the given number of test inverts, each
    // with a second keyframe of its own.
    YQTRACKEVENT* eventWith(YQTRACK* track, int effects, NANOTIME start)
    {
        const tYQVIDEOPLUGINENTRY invert = testPluginEntry(CLSID_TalunTestInvert, 1);
        YQTRACKEVENT* e = nullptr;
        EXPECT_EQ(S_OK, Event_CreateWithLength(&e, doc, track, start, 4 * kSecond));
        for (int i = 0; e && i < effects; ++i) {
            EXPECT_EQ(S_OK, VideoFx_AddEffectToEvent(e, &invert, 0));
            void* fx = reinterpret_cast<void**>(e->Video.hEffects->storage)[i];
            EXPECT_EQ(1, VideoFx_InsertKeyframe((i + 1) * kSecond, fx, &e->Envelopes, TRUE, FALSE, FALSE, FALSE));
        }
        return e;
    }
    // The Tracks window bound to the document, and an effect-chain window
    // in the frame's pane for the commands to re-target.
    void openWindows()
    {
        ASSERT_TRUE(tracks.open(doc, 640, 240, 10 * kSecond));
        g_pane.hwnd = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 40, 300, 500, 380, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, g_pane.hwnd);
        RECT r{0, 0, 480, 360};
        body = FxChainPane_Create(g_pane.hwnd, WS_CHILD | WS_VISIBLE, &r);
        ASSERT_NE(nullptr, body);
        previousBody = VideoFxPane_SetWindow(body);
        previousPanes = Panes_RegisterServices(&kPanes);
    }
    LONG undoCount()
    {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    }

    TracksViewWindow tracks;
    HWND body = nullptr, previousBody = nullptr;
    const PANESERVICES* previousPanes = nullptr;
};

}  // namespace

TEST_F(TimelineVideoEffects, EffectsOpensTheChainWindowOnTheVideoEventHitElseOnTheRulersEvent)
{
    NEED_DISPLAY();
    YQTRACKEVENT* rulerEvent = eventWith(ruler, 2, 0);
    YQTRACK* video = nullptr;
    ASSERT_EQ(S_OK, Project_AddTrack(&video, doc, YQMT_VIDEO, -1, nullptr));
    YQTRACKEVENT* videoEvent = eventWith(video, 1, 0);
    YQTRACK* audio = nullptr;
    ASSERT_EQ(S_OK, Project_AddTrack(&audio, doc, YQMT_AUDIO, -1, nullptr));
    YQTRACKEVENT* audioEvent = nullptr;
    ASSERT_EQ(S_OK, Event_CreateWithLength(&audioEvent, doc, audio, 0, 4 * kSecond));
    ASSERT_TRUE(rulerEvent && videoEvent && audioEvent);
    ASSERT_EQ(YQMT_VIDEO, videoEvent->eMediaType);
    ASSERT_NO_FATAL_FAILURE(openWindows());

    struct Case {
        const char* name;
        YQTRACK* track;
        YQTRACKEVENT* hit;
        YQTRACKEVENT* shown;
    } const cases[] = {
        {"a video event hit", video, videoEvent, videoEvent},
        {"an audio event hit", audio, audioEvent, rulerEvent},
        {"nothing hit", nullptr, nullptr, rulerEvent},
        {"the video event again", video, videoEvent, videoEvent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tTIMELINEHIT hit{c.track ? 0 : -1, c.track, c.hit ? 0 : -1, c.hit};
        const LONG before = undoCount();
        EXPECT_EQ(1, Timeline_OnCommand(tracks.view, &hit, kEffects));
        const tKEYFRAMETARGET shown = FxChainPane_GetTarget(body);
        EXPECT_EQ(FXPANE_KIND_EVENT, shown.kind);
        EXPECT_EQ((void*)c.shown, shown.owner);
        std::vector<BYTE> items(sizeof(YQTABBLOCK) + 16 * sizeof(YQTABITEM));
        YQTABBLOCK* block = reinterpret_cast<YQTABBLOCK*>(items.data());
        block->cbSize = (DWORD)items.size();
        EXPECT_EQ(effectCount(c.shown), SendMessageA(GetDlgItem(body, FXPANEID_TABS), YQTAB_GETITEMS, 0, (LPARAM)block))
            << "a tab per effect of the event";
        EXPECT_EQ(before, undoCount()) << "opening records nothing";
    }
}

TEST_F(TimelineVideoEffects, DeleteEffectsIsOneUndoableActionThatUndoBringsBackByteForByte)
{
    NEED_DISPLAY();
    YQTRACKEVENT* e = eventWith(ruler, 2, 0);
    ASSERT_NE(nullptr, e);
    ASSERT_EQ(2, effectCount(e));
    ASSERT_EQ(2, effectLanes(e->Envelopes));
    ASSERT_NO_FATAL_FAILURE(openWindows());
    ASSERT_EQ(1, Timeline_OnCommand(tracks.view, nullptr, kEffects));
    ASSERT_EQ((void*)e, FxChainPane_GetTarget(body).owner);
    const std::vector<BYTE> with = bytesOf(e);
    ASSERT_FALSE(with.empty());

    const LONG before = undoCount();
    EXPECT_EQ(1, Timeline_OnCommand(tracks.view, nullptr, kDeleteEffects));
    EXPECT_EQ(0, effectCount(e));
    EXPECT_EQ(0, effectLanes(e->Envelopes)) << "the keyframe lanes go with the effects";
    EXPECT_EQ(before + 1, undoCount()) << "one action";
    EXPECT_EQ(nullptr, FxChainPane_GetTarget(body).owner) << "the effect window let go of the chain";
    const std::vector<BYTE> without = bytesOf(e);
    EXPECT_NE(with, without);
    // Nothing left to delete: no further action.
    EXPECT_EQ(1, Timeline_OnCommand(tracks.view, nullptr, kDeleteEffects));
    EXPECT_EQ(before + 1, undoCount());

    DWORD bits = 0;
    ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits));
    EXPECT_EQ(2, effectCount(e));
    EXPECT_EQ(2, effectLanes(e->Envelopes)) << "the lanes come back with their effects";
    EXPECT_EQ("", difference(with, bytesOf(e))) << "Undo brings the effects back as they were";
    ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_REDO, &bits));
    EXPECT_EQ(0, effectCount(e));
    EXPECT_EQ("", difference(without, bytesOf(e)));
}

TEST_F(TimelineVideoEffects, TheVideoEventMenuOffersEffectsCropAndDeleteEffects)
{
    HMENU menus = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(125));
    ASSERT_NE(nullptr, menus);
    HMENU videoEvent = nullptr;
    for (int i = 0; i < GetMenuItemCount(menus) && !videoEvent; ++i) {
        char text[64] = "";
        GetMenuStringA(menus, (UINT)i, text, sizeof text, MF_BYPOSITION);
        if (std::string(text) == "Video Event")
            videoEvent = GetSubMenu(menus, i);
    }
    ASSERT_NE(nullptr, videoEvent);
    struct Item {
        UINT id;
        const char* text;
    } const items[] = {{42881, "&Effects..."}, {42882, "&Crop..."}, {42929, "Delete E&ffects"}, {42889, "&Properties..."}};
    for (const Item& item : items) {
        char text[64] = "";
        EXPECT_GT(GetMenuStringA(videoEvent, item.id, text, sizeof text, MF_BYCOMMAND), 0) << item.id;
        EXPECT_STREQ(item.text, text);
    }
    DestroyMenu(menus);
}

// The "Video Event" menu's keyframe views: one item per effect of the
// event hit (the head item greyed, the effect whose lane shows checked);
// choosing one shows that effect's lane alone.  Without a selected event
// the submenu is greyed.
TEST_F(TimelineVideoEffects, KeyframeViewsListTheEventsEffectsAndShowTheChosenLaneAlone)
{
    NEED_DISPLAY();
    YQTRACK* video = nullptr;
    ASSERT_EQ(S_OK, Project_AddTrack(&video, doc, YQMT_VIDEO, -1, nullptr));
    YQTRACKEVENT* e = eventWith(video, 2, 0);
    ASSERT_NE(nullptr, e);
    ASSERT_EQ(2, effectLanes(e->Envelopes));
    ASSERT_NO_FATAL_FAILURE(openWindows());
    auto fx = [&](int i) { return reinterpret_cast<tYQVIDEOFILTERCACHE**>(e->Video.hEffects->storage)[i]; };
    auto laneShown = [&](int i) {
        const tENVELOPE* lane = EnvelopeSet_Find(&e->Envelopes, fx(i)->cookie);
        return lane && !(lane->envFlags & 0x4);
    };
    const tTIMELINEHIT hit{0, video, 0, e};
    // The menu as the Tracks window shows it for the event: its keyframe
    // submenu's items as "id text state" lines.
    auto keyframeViews = [&](bool* greyedAsAWhole) {
        HMENU root = nullptr;
        HMENU menu = Timeline_LoadContextMenu(3, &root);
        std::vector<std::string> rows;
        if (!menu)
            return rows;
        DWORD flags = 0;
        Timeline_PrepareEventMenu(tracks.view, &hit, menu, &flags, 3);
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            HMENU sub = GetSubMenu(menu, i);
            if (!sub || GetMenuState(sub, 41857, MF_BYCOMMAND) == (UINT)-1)
                continue;
            *greyedAsAWhole = (GetMenuState(menu, (UINT)i, MF_BYPOSITION) & MF_GRAYED) != 0;
            for (int k = 0; k < GetMenuItemCount(sub); ++k) {
                char text[300] = "";
                GetMenuStringA(sub, (UINT)k, text, sizeof text, MF_BYPOSITION);
                const UINT state = GetMenuState(sub, (UINT)k, MF_BYPOSITION);
                rows.push_back(std::to_string(GetMenuItemID(sub, k)) + " " + text +
                               ((state & MF_GRAYED) ? " grey" : "") + ((state & MF_CHECKED) ? " checked" : ""));
            }
        }
        DestroyMenu(root);
        return rows;
    };

    Timeline_SelectEvent(tracks.view, e);
    ASSERT_GT(Timeline_CountSelectedEvents(tracks.view), 0);
    // The lane added last shows; the first effect's is hidden.
    ASSERT_FALSE(laneShown(0));
    ASSERT_TRUE(laneShown(1));
    bool greyed = true;
    const std::string first = std::to_string(41857 + fx(0)->cookie), second = std::to_string(41857 + fx(1)->cookie);
    std::vector<std::string> rows = keyframeViews(&greyed);
    EXPECT_FALSE(greyed);
    EXPECT_EQ((std::vector<std::string>{"41857 Effect Keyframes grey", first + " Talun Test Invert",
                                        second + " Talun Test Invert checked"}),
              rows);

    const LONG before = undoCount();
    EXPECT_EQ(1, Timeline_OnCommand(tracks.view, &hit, (UINT)std::stoul(first)));
    EXPECT_TRUE(laneShown(0));
    EXPECT_FALSE(laneShown(1)) << "one lane shows at a time";
    EXPECT_EQ(before, undoCount()) << "showing a lane records nothing";
    rows = keyframeViews(&greyed);
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ(first + " Talun Test Invert checked", rows[1]);
    EXPECT_EQ(second + " Talun Test Invert", rows[2]);
    // The head item's own command changes nothing.
    Timeline_OnCommand(tracks.view, &hit, 41857);
    EXPECT_TRUE(laneShown(0));
    EXPECT_FALSE(laneShown(1));

    Timeline_ClearEventSelection(tracks.view);
    rows = keyframeViews(&greyed);
    EXPECT_TRUE(greyed) << "no selected event: the submenu is greyed";
    EXPECT_EQ((std::vector<std::string>{"41857 Effect Keyframes"}), rows) << "and holds no effects";
}
