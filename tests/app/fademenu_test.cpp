// fademenu_test.cpp - the fade-type menu of an event's handles: which menu
// a place of the event gets, choosing from the real popup, the curves each
// command sets as one undo action, and the read-out texts of the handles.
#include <math.h>
#include <string.h>
#include <string>
#include <vector>
#include "display_check.h"
#include "handlefixture.h"
#include "test_paths.h"
#include "talun/envlane.h"
#include "windowcapture.h"
#include "talun/fademenu.h"
#include "talun/eventpaint.h"

#include "fademenureach.h"
namespace {

YQTRACKEVENT* g_neighbour = nullptr;

class FadeTypeMenu : public HandleDocument {
protected:
    void SetUp() override
    {
        HandleDocument::SetUp();
        setUpEvent("Fades", sec(2), sec(6));
        YQFADE f = event->Fade;
        f.ntIn = sec(1);
        f.ntOut = sec(1);
        f.iCurveIn = f.iCurveOut = f.iCurveCrossIn = f.iCurveCrossOut = 1;
        Event_SetFades(event, &f);
        timeline.GetEventMediaInfo = [](HTRACKVIEW, YQTRACKEVENT*) -> YQTRACKEVENT* { return g_neighbour; };
        registerTimeline();
        g_neighbour = nullptr;
    }
    void TearDown() override
    {
        g_neighbour = nullptr;
        TrackPaint_FreeGdiCache(nullptr);
        HandleDocument::TearDown();
    }
    static std::vector<UINT> items(HMENU menu)
    {
        std::vector<UINT> ids;
        for (int i = 0; menu && i < GetMenuItemCount(menu); ++i)
            ids.push_back(GetMenuItemID(menu, i));
        return ids;
    }
};

const std::vector<UINT> kFadeIn = {41260, 41259, 41261};
const std::vector<UINT> kFadeOut = {41264, 41262, 41263};
const std::vector<UINT> kCrossfade = {41255, 41250, 41257, 41254, 41258, 41251, 41252, 41253, 41256};

TEST_F(FadeTypeMenu, EachPlaceOfTheEventGetsItsMenu)
{
    // The neighbour of a crossfade at the start, and one at the end that
    // reaches past the start of the fade-out (7 s) or not.
    YQTRACKEVENT* before = addEvent(track, sec(1.5), sec(1));
    YQTRACKEVENT* afterLong = addEvent(track, sec(7.5), sec(2));
    YQTRACKEVENT* afterShort = addEvent(track, sec(6), sec(0.5));
    struct { NANOTIME t; DWORD code; YQTRACKEVENT* neighbour; const std::vector<UINT>* menu; } cases[] = {
        {sec(0.5), 4, nullptr, &kFadeIn},
        {0, 1, nullptr, &kFadeIn},
        {sec(1), 8, nullptr, &kFadeIn},
        {sec(5.5), 5, nullptr, &kFadeOut},
        {sec(6), 3, nullptr, &kFadeOut},
        {sec(3), 8, nullptr, nullptr},          // between the fades: no menu
        {sec(-1), 4, nullptr, &kFadeIn},        // outside the event: the handle's own
        {sec(-1), 5, nullptr, &kFadeOut},
        {sec(-1), 8, nullptr, nullptr},
        {sec(0.5), 4, before, &kCrossfade},
        {sec(5.5), 5, afterLong, &kCrossfade},
        {sec(5.5), 5, afterShort, &kFadeOut},
    };
    for (const auto& c : cases) {
        g_neighbour = c.neighbour;
        HMENU menu = EventFade_BuildTypeMenu(nullptr, event, c.t, c.code);
        SCOPED_TRACE(::testing::Message() << "t " << c.t << " code " << c.code);
        if (!c.menu) {
            EXPECT_EQ(menu, nullptr);
            continue;
        }
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(items(menu), *c.menu);
        // Every item is a picture of its curves.
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            MENUITEMINFOA info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_TYPE;
            ASSERT_TRUE(GetMenuItemInfoA(menu, (UINT)i, TRUE, &info));
            EXPECT_NE(info.fType & MFT_BITMAP, 0u) << "item " << i;
            HBITMAP picture = reinterpret_cast<HBITMAP>(info.dwTypeData);
            BITMAP bm{};
            ASSERT_EQ(GetObjectA(picture, sizeof bm, &bm), (int)sizeof bm) << "item " << i;
            EXPECT_EQ(bm.bmWidth, 36);
            EXPECT_EQ(bm.bmHeight, 18);
        }
        DestroyMenu(menu);
    }
    // The pictures live only while a menu is up.
    HMENU menu = EventFade_BuildTypeMenu(nullptr, event, sec(0.5), 4);
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_TYPE;
    ASSERT_TRUE(GetMenuItemInfoA(menu, 0, TRUE, &info));
    HBITMAP picture = reinterpret_cast<HBITMAP>(info.dwTypeData);
    BITMAP shown{};
    ASSERT_EQ(GetObjectA(picture, sizeof shown, &shown), (int)sizeof shown);
    DestroyMenu(menu);
    TrackPaint_FreeGdiCache(nullptr);
    BITMAP bm{};
    EXPECT_EQ(GetObjectA(picture, sizeof bm, &bm), 0);
}

TEST_F(FadeTypeMenu, ChoosingFromThePopupChangesTheFadeAndRecordsOneUndoAction)
{
    NEED_DISPLAY();
    ASSERT_TRUE(laneowner::create(owner, doc, 300, 200, sec(10)));
    SetForegroundWindow(owner.window);
    HMENU menu = EventFade_BuildTypeMenu(&owner.view, event, sec(0.5), 4);
    ASSERT_NE(menu, nullptr);
    // The user goes down to the first picture and takes it: the keys wait
    // in the queue that the menu reads.
    PostMessageA(owner.window, WM_KEYDOWN, VK_DOWN, 1);
    PostMessageA(owner.window, WM_KEYUP, VK_DOWN, 0xC0000001);
    PostMessageA(owner.window, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageA(owner.window, WM_KEYUP, VK_RETURN, 0xC0000001);
    POINT at{40, 40};
    ClientToScreen(owner.window, &at);
    const UINT command = Menu_TrackPopupAndDestroy(owner.window, menu, &at, 0);
    TrackPaint_FreeGdiCache(&owner.view);
    ASSERT_EQ(command, 41260u) << "the first picture: fast logarithmic in";
    EventFade_ApplyTypeCommand(event, command, 4);
    EXPECT_EQ(event->Fade.iCurveIn, 2);
    EXPECT_EQ(event->Fade.iCurveOut, 1);
    EXPECT_EQ(undoCount(), 1);
    DWORD bits = 0;
    ASSERT_EQ(UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits), S_OK);
    EXPECT_EQ(event->Fade.iCurveIn, 1);
}

// A right click released on a fade handle: the menu of the place under
// the pointer shows there, the choice changes the curve as one undo
// action.
TEST_F(FadeTypeMenu, ShownAtTheHandleTheChoiceIsOneUndoAction)
{
    NEED_DISPLAY();
    ASSERT_TRUE(laneowner::create(owner, doc, 300, 200, sec(10)));
    SetForegroundWindow(owner.window);
    // The event is painted from x 60 over 120 pixels: 20 pixels a second.
    tEVENTVIEWSTATE* vs = EventView_Get(event);
    vs->visibleRect = RECT{60, 10, 180, 70};
    vs->visibleStart = event->ntStart;
    vs->visibleLength = event->ntLength;
    vs->visibleWidth = 120;
    // In the fade-out (5.5 s of the event): the second picture, linear out.
    const LONG x = EventFade_TimeToX(event, sec(5.5));
    ASSERT_EQ(EventFade_XToTime(event, x), sec(5.5));
    for (int i = 0; i < 2; ++i) {
        PostMessageA(owner.window, WM_KEYDOWN, VK_DOWN, 1);
        PostMessageA(owner.window, WM_KEYUP, VK_DOWN, 0xC0000001);
    }
    PostMessageA(owner.window, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageA(owner.window, WM_KEYUP, VK_RETURN, 0xC0000001);
    event->Fade.iCurveOut = 2;
    EventFade_ShowTypeMenu(&owner.view, event, owner.window, x, 40, 5);
    EXPECT_EQ(event->Fade.iCurveOut, 1) << "41262, linear out";
    EXPECT_EQ(event->Fade.iCurveIn, 1);
    EXPECT_EQ(undoCount(), 1);
    // Between the fades there is no menu and nothing changes.
    EventFade_ShowTypeMenu(&owner.view, event, owner.window, EventFade_TimeToX(event, sec(3)), 40, 8);
    EXPECT_EQ(undoCount(), 1);
}

TEST_F(FadeTypeMenu, CommandsSetTheCurvesOfTheirSide)
{
    struct { UINT command; DWORD code; LONG in, out, crossIn, crossOut; } cases[] = {
        {41251, 4, 1, 1, 2, 1},     // at the start: fade-in and the fade-out meeting it
        {41251, 1, 1, 1, 2, 1},
        {41253, 5, 1, 1, 1, 2},     // at the end: fade-out and the fade-in meeting it
        {41253, 3, 1, 1, 1, 2},
        {41257, 7, 1, 2, 1, -2},
        {41256, 8, -2, 1, 1, 1},
        {41261, 5, -2, 1, 1, 1},
        {41263, 4, 1, 2, 1, 1},
        {41264, 4, 1, -2, 1, 1},
    };
    LONG steps = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.command << " code " << c.code);
        YQFADE f = event->Fade;
        f.iCurveIn = f.iCurveOut = f.iCurveCrossIn = f.iCurveCrossOut = 1;
        Event_SetFadeCurves(event, &f);
        EventFade_ApplyTypeCommand(event, c.command, c.code);
        EXPECT_EQ(event->Fade.iCurveIn, c.in);
        EXPECT_EQ(event->Fade.iCurveOut, c.out);
        EXPECT_EQ(event->Fade.iCurveCrossIn, c.crossIn);
        EXPECT_EQ(event->Fade.iCurveCrossOut, c.crossOut);
        EXPECT_EQ(undoCount(), ++steps);
    }
    // Another command, or no event, changes nothing and records nothing.
    EventFade_ApplyTypeCommand(event, 41265, 4);
    EventFade_ApplyTypeCommand(nullptr, 41250, 4);
    EXPECT_EQ(undoCount(), steps);
    // Choosing the curve the fade already has records no step.
    EventFade_ApplyTypeCommand(event, 41264, 4);
    EXPECT_EQ(undoCount(), steps);
}

TEST_F(FadeTypeMenu, ReadOutTextsOfTheHandles)
{
    // The gain line's text is the word and the gain alone.
    struct { float gain; const char* text; } gains[] = {
        {0.5f, "Gain is -6.0 dB"}, {2.0f, "Gain is 6.0 dB"}, {1.0f, "Gain is 0.0 dB"}, {0.0f, "Gain is -Inf. dB"},
        {0.0011f, "Gain is -59.1 dB"}, {0.001f, "Gain is -Inf. dB"}, {0.7f, "Gain is -3.1 dB"},
    };
    for (const auto& g : gains) {
        event->Fade.dGain = g.gain;
        char text[80] = "";
        EXPECT_EQ(EventPaint_FormatInfoText(text, sizeof text, event, 8), (int)strlen(g.text));
        EXPECT_STREQ(text, g.text) << g.gain;
    }
    // The others add a time before it.
    struct { float gain; DWORD code; const char* start; const char* end; } cases[] = {
        {0.25f, 4, "Gain at ", "is -12.0 dB"},
        {0.5f, 5, "Gain at ", "is -6.0 dB"},
        {0.5f, 1, "Crossfade offset ", ""},
        {0.5f, 2, "Crossfade offset ", ""},
        {0.5f, 3, "Crossfade offset ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.gain << " code " << c.code);
        event->Fade.dGain = c.gain;
        char text[80] = "";
        const int n = EventPaint_FormatInfoText(text, sizeof text, event, c.code);
        const std::string s(text);
        EXPECT_EQ(n, (int)s.size());
        EXPECT_EQ(s.rfind(c.start, 0), 0u) << s;
        EXPECT_EQ(s.size() >= strlen(c.end) ? s.substr(s.size() - strlen(c.end)) : s, c.end) << s;
        EXPECT_GT(s.size(), strlen(c.start) + strlen(c.end)) << s;
        EXPECT_TRUE(EventPaint_GetInfoText(event, 0, 0, text, sizeof text, c.code));
    }
    // The times: fade-in length and where the fade-out starts.
    char in[80], out[80];
    EventPaint_FormatInfoText(in, sizeof in, event, 1);
    EventPaint_FormatInfoText(out, sizeof out, event, 3);
    EXPECT_STRNE(in, out);
    for (DWORD code : {0u, 6u, 7u, 9u}) {
        char text[80] = "x";
        EXPECT_EQ(EventPaint_FormatInfoText(text, sizeof text, event, code), 0) << code;
        EXPECT_STREQ(text, "");
        EXPECT_FALSE(EventPaint_GetInfoText(event, 0, 0, text, sizeof text, code));
    }
    // A short buffer cuts the text.
    char small[8];
    event->Fade.dGain = 0.5f;
    EXPECT_EQ(EventPaint_FormatInfoText(small, sizeof small, event, 8), 7);
    EXPECT_STREQ(small, "Gain is");
}

TEST_F(FadeTypeMenu, TheReadOutBoxFollowsTheMouseInsideTheRow)
{
    NEED_DISPLAY();
    owner.paint = [this](HDC dc, const RECT*) { EventPaint_DrawInfoBox(&owner.view, dc); };
    // The pointer rests away from the window: a hit test of the view would
    // take the code of the data area, where the drag has set the handle's.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2);
    ASSERT_TRUE(laneowner::create(owner, doc, 400, 200, sec(10)));
    const RECT data = owner.view.dataRect;
    event->Fade.dGain = 0.5f;
    owner.view.hitCode = 8;  // the gain line
    char text[80];
    EventPaint_FormatInfoText(text, sizeof text, event, 8);
    HDC screen = GetDC(owner.window);
    HGDIOBJ font = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
    SIZE ext{};
    GetTextExtentPoint32A(screen, text, (int)strlen(text), &ext);
    SelectObject(screen, font);
    ReleaseDC(owner.window, screen);

    struct { RECT row; POINT mouse; RECT box; } cases[] = {
        // 28 pixels below the mouse on the gain line.
        {{data.left, data.top + 4, data.right, data.top + 60}, {60, data.top + 10},
         {57, data.top + 36, 63 + ext.cx, data.top + 40 + ext.cy}},
        // At the right edge it moves left into the row.
        {{data.left, data.top + 4, data.right, data.top + 60}, {data.right - 5, data.top + 10},
         {data.right - ext.cx - 6, data.top + 36, data.right, data.top + 40 + ext.cy}},
        // At the bottom of the data area it flips above the mouse, but never
        // above the row's top.
        {{data.left, data.bottom - 3, data.right, data.bottom}, {60, data.bottom + 5},
         {57, data.bottom - 5, 63 + ext.cx, data.bottom - 1 + ext.cy}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mouse.x << "," << c.mouse.y);
        owner.view.hitCode = 8;
        owner.view.lastMouseX = c.mouse.x;
        owner.view.lastMouseY = c.mouse.y;
        EventPaint_ShowInfoBox(&owner.view, event, &c.row);
        EventPaint_UpdateInfoBox(&owner.view);
        const RECT box = EventPaint_GetInfoBoxRect();
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.top, c.box.top);
        EXPECT_EQ(box.right, c.box.right);
        EXPECT_EQ(box.bottom, c.box.bottom);
        // Drawn as a user sees it: a black frame around a tooltip box with the text.
        InvalidateRect(owner.window, nullptr, FALSE);
        UpdateWindow(owner.window);
        owner.view.hitCode = 8;
        const guitest::Shot shot = guitest::capture(owner.window);
        ASSERT_FALSE(shot.empty());
        const COLORREF back = GetSysColor(COLOR_INFOBK);
        EXPECT_EQ(shot.at(box.left, box.top + 3), 0x000000u);
        EXPECT_EQ(shot.at(box.right - 1, box.top + 3), 0x000000u);
        EXPECT_EQ(shot.at(box.left + 1, box.top + 1),
                  (uint32_t)(GetRValue(back) << 16 | GetGValue(back) << 8 | GetBValue(back)));
        EXPECT_GE(shot.colours(RECT{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2}, 2), 2)
            << "the text inside";
        EventPaint_HideInfoBox(&owner.view);
        const RECT hidden = EventPaint_GetInfoBoxRect();
        EXPECT_TRUE(IsRectEmpty(&hidden));
    }
    owner.view.lastMouseX = 60;
    owner.view.lastMouseY = data.top + 10;
    const RECT row{data.left, data.top + 4, data.right, data.top + 60};
    owner.view.hitCode = 8;
    EventPaint_ShowInfoBox(&owner.view, event, &row);
    InvalidateRect(owner.window, nullptr, FALSE);
    EXPECT_EQ(guitest::shoot(owner.window, "fade_readout_gain"), "");
    EventPaint_HideInfoBox(&owner.view);
    // A code without a text arms no box.
    owner.view.hitCode = 6;
    EventPaint_ShowInfoBox(&owner.view, event, &row);
    EventPaint_UpdateInfoBox(&owner.view);
    const RECT none = EventPaint_GetInfoBoxRect();
    EXPECT_TRUE(IsRectEmpty(&none));
}

// The Windows half of interop/gaintexts_test.py: the gain texts of the gain
// line and of volume envelope points for gains across the range, one line
// each: the gain's float bits in hex, the read-out, the point's status text.
TEST(DISABLED_GainTexts, Dump)
{
    const std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    FILE* f = fopen((out + "\\gains.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::vector<float> gains = {0.0f, 1.0f, 0.5f, 2.0f, 4.0f, 0.001f, 0.0011f, 0.99f, 1.01f, 0.999f, 1.001f};
    for (int i = 0; i <= 400; ++i)
        gains.push_back((float)(0.0004 * pow(10000.0 / 0.0004 / 2500.0, i / 400.0)));
    YQTRACKEVENT event{};
    tENVELOPE volume{};
    for (float g : gains) {
        event.Fade.dGain = g;
        char readout[80], status[160];
        EventPaint_FormatInfoText(readout, sizeof readout, &event, 8);
        const tENVPOINT point{0, g, 1};
        EnvLane_FormatStatusText(status, sizeof status, &point, &volume);
        DWORD bits;
        memcpy(&bits, &g, sizeof bits);
        fprintf(f, "%08lX\t%s\t%s\n", (unsigned long)bits, readout, status);
    }
    fclose(f);
}

}  // namespace
