// The Windows half of interop/fxpane_test.py: talun.exe opens the script's
// project, whose Video Ruler event carries two video effects, and pictures
// the Tracks window; the script says where the ruler event lies.  A click
// selects it and "&Effects..." opens the effect-chain pane, which must show
// a tab per effect and keep the focus; "Keep Visible" keeps it open while
// the frame is used.  A click on "Delete Effect" leaves one tab, Ctrl+Z in
// the frame and a click back on the pane show two again; the keyframe
// strip is pictured, the script says where to double-click, the
// double-click is made with the mouse and Ctrl+S saves.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "programdriver.h"
#include "talun/tabcontrol.h"

using namespace programdriver;

namespace {

const WPARAM kEffectsCommand = 42881;
const char kPaneClass[] = "Talun.VFxViewParent";
const int kTabsId = 1000, kEffectBarId = 1003, kStripId = 1009;
const int kDeleteEffect = 1205, kKeepVisible = 1218;

// The tab texts of the pane's tab control, read from the program.
std::vector<std::string> tabTexts(const Program& program, HWND tabs)
{
    const size_t room = 16;
    std::vector<unsigned char> buffer(sizeof(YQTABBLOCK) + room * sizeof(YQTABITEM), 0);
    reinterpret_cast<YQTABBLOCK*>(buffer.data())->cbSize = (DWORD)buffer.size();
    const LRESULT n = sendWithBuffer(program, tabs, YQTAB_GETITEMS, 0, buffer);
    std::vector<std::string> out;
    const YQTABBLOCK* block = reinterpret_cast<const YQTABBLOCK*>(buffer.data());
    for (LRESULT i = 0; i < n && (size_t)i < room; ++i)
        out.emplace_back(block->aItems[i].szText, strnlen(block->aItems[i].szText, sizeof block->aItems[i].szText));
    return out;
}

}  // namespace

TEST(DISABLED_ProgramFxPane, ShowsDeletesUndoesAndKeysTheRulerEventsEffects)
{
    const char* project = getenv("TALUN_PROJECT");
    ASSERT_NE(project, nullptr);
    Program program(std::string("\"/OPEN:") + project + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(showRulerLane(program, &frame, &tracks));

    HWND body = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFromRulerEvent(program, frame, tracks, kEffectsCommand, kPaneClass, &body));
    HWND tabs = GetDlgItem(body, kTabsId), bar = GetDlgItem(body, kEffectBarId), strip = GetDlgItem(body, kStripId);
    ASSERT_TRUE(tabs && bar && strip);
    const std::vector<std::string> two = tabTexts(program, tabs);
    ASSERT_EQ(2u, two.size()) << "a tab per effect of the ruler event";
    EXPECT_FALSE(two[0].empty());
    EXPECT_EQ(two[0], two[1]) << "two effects of one plug-in";
    EXPECT_EQ(guitest::shoot(body, "program_fxpane_two", {kTabsId, kStripId}), "");

    // Kept visible, the pane stays while the frame is used.
    const POINT keep = buttonCentre(program, bar, kKeepVisible);
    ASSERT_GT(keep.x, 0);
    const HWND popupBody = body;
    clickWith(bar, keep, {});
    Sleep(1000);
    ASSERT_TRUE(dialogtest::waitFor([&] { return (body = visibleChildOfClass(program, kPaneClass)) != nullptr; }, 5000))
        << "Keep Visible keeps the pane";
    EXPECT_FALSE(IsWindow(popupBody)) << "the popup gave way to the kept pane";
    // Kept above the frame, which the tests keep on top.
    SetWindowPos(GetAncestor(body, GA_ROOT), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    tabs = GetDlgItem(body, kTabsId);
    bar = GetDlgItem(body, kEffectBarId);
    strip = GetDlgItem(body, kStripId);
    ASSERT_TRUE(tabs && bar && strip);

    const POINT remove = buttonCentre(program, bar, kDeleteEffect);
    ASSERT_GT(remove.x, 0);
    clickWith(bar, remove, {});
    EXPECT_TRUE(dialogtest::waitFor([&] { return tabTexts(program, tabs).size() == 1; }, 5000))
        << "Delete Effect leaves one tab (" << tabTexts(program, tabs).size() << ")";
    EXPECT_EQ(guitest::shoot(body, "program_fxpane_one", {kTabsId}), "");

    // Undo in the frame; the pane shows the chain again when the user comes
    // back to it (a click on its empty top-left corner).
    SetForegroundWindow(frame);
    Sleep(500);
    guitest::typeKeys({VK_CONTROL, 'Z'});
    Sleep(1500);
    ASSERT_TRUE(IsWindow(body) && IsWindowVisible(body)) << "the kept pane outlasts the frame's use";
    clickWith(body, POINT{2, 2}, {});
    EXPECT_TRUE(dialogtest::waitFor([&] { return tabTexts(program, tabs).size() == 2; }, 5000))
        << "Ctrl+Z brings the effect back (" << tabTexts(program, tabs).size() << " tabs)";
    EXPECT_EQ(tabTexts(program, tabs), two);

    ASSERT_TRUE(pictureSettles(strip));
    ASSERT_TRUE(writePicture(strip, "strip.pic"));
    const std::string where = waitForScript("strip.txt");
    int sx = 0, sy = 0;
    ASSERT_EQ(2, sscanf(where.c_str(), "dblclick %d %d", &sx, &sy));
    doubleClickAt(strip, POINT{sx, sy});
    Sleep(1000);
    ASSERT_TRUE(writePicture(strip, "strip-keyed.pic"));

    SetForegroundWindow(frame);
    Sleep(500);
    guitest::typeKeys({VK_CONTROL, 'S'});
    Sleep(2000);
    EXPECT_TRUE(CopyFileA(project, outPath("fxpane-saved.tal").c_str(), FALSE));
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}
