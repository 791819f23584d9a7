// The Windows half of interop/cropwindow_test.py: talun.exe opens the
// script's project with a video file beside it on the command line (its
// video goes on the video ruler) and pictures the Tracks window; the
// script says where the ruler event lies.  A click selects it, "&Crop..."
// opens the pan/crop window, which must still be there a second and a
// half later with the focus inside it; its selection area is pictured,
// the script says where to drag, the drag is made with the mouse, a click
// outside closes the window and Ctrl+S saves.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string>
#include "programdriver.h"

using namespace programdriver;

namespace {

const WPARAM kCropCommand = 42882;
const char kMotionClass[] = "Talun.Class.VideoMotion";
const int kAreaId = 1000;

struct Found {
    HWND body = nullptr;
};

BOOL CALLBACK findBody(HWND w, LPARAM data)
{
    if (guitest::className(w) == kMotionClass && IsWindowVisible(w)) {
        reinterpret_cast<Found*>(data)->body = w;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK findInTopLevel(HWND w, LPARAM data)
{
    if (IsWindowVisible(w))
        EnumChildWindows(w, findBody, data);
    return reinterpret_cast<Found*>(data)->body ? FALSE : TRUE;
}

// The pan/crop window's body among the program's floating windows.
HWND cropBody(const Program& program)
{
    Found found;
    EnumThreadWindows(program.uiThread(), findInTopLevel, reinterpret_cast<LPARAM>(&found));
    return found.body;
}

// The focus of the program's user-interface thread.
HWND programFocus(const Program& program)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(program.uiThread(), &info) ? info.hwndFocus : nullptr;
}

}  // namespace

TEST(DISABLED_ProgramCrop, OpensDragsAndSavesThePanCropWindow)
{
    const char* project = getenv("TALUN_PROJECT");
    const char* clip = getenv("TALUN_CLIP");
    ASSERT_NE(project, nullptr);
    ASSERT_NE(clip, nullptr);
    Program program(std::string("\"/OPEN:") + project + "\" \"" + clip + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(showRulerLane(program, &frame, &tracks));

    const std::string select = waitForScript("select.txt");
    int x = 0, y = 0;
    ASSERT_EQ(2, sscanf(select.c_str(), "click %d %d", &x, &y));
    SetForegroundWindow(frame);
    clickWith(tracks, POINT{x, y}, {});
    Sleep(500);
    PostMessageA(tracks, WM_COMMAND, kCropCommand, 0);
    HWND body = nullptr;
    ASSERT_TRUE(dialogtest::waitFor([&] { return (body = cropBody(program)) != nullptr; }, 10000))
        << "\"&Crop...\" opens the pan/crop window";
    Sleep(1500);
    ASSERT_TRUE(IsWindow(body) && IsWindowVisible(body)) << "the pan/crop window stays open with no input";
    const HWND focus = programFocus(program);
    EXPECT_TRUE(focus == body || IsChild(body, focus)) << "the focus is inside the pan/crop window";
    HWND selection = GetDlgItem(body, kAreaId);
    ASSERT_NE(selection, nullptr);
    EXPECT_TRUE(pictureSettles(selection));
    ASSERT_TRUE(writePicture(body, "crop-window.pic"));
    ASSERT_TRUE(writePicture(selection, "crop-area.pic"));
    EXPECT_EQ(guitest::shoot(body, "program_cropwindow", {kAreaId}), "");

    const std::string drag = waitForScript("drag.txt");
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(4, sscanf(drag.c_str(), "drag %d %d %d %d", &x0, &y0, &x1, &y1));
    dragFromTo(selection, POINT{x0, y0}, POINT{x1, y1});
    Sleep(700);
    ASSERT_TRUE(IsWindow(body)) << "a drag inside leaves the window open";
    ASSERT_TRUE(writePicture(selection, "crop-dragged.pic"));
    // A click on the frame's menu bar row, outside the window, closes it.
    RECT window;
    GetWindowRect(GetAncestor(body, GA_ROOT), &window);
    RECT tracksOnScreen;
    GetWindowRect(tracks, &tracksOnScreen);
    POINT outside{tracksOnScreen.right - 20, tracksOnScreen.bottom - 20};
    if (PtInRect(&window, outside))
        outside = POINT{tracksOnScreen.left + 20, tracksOnScreen.bottom - 20};
    clickAt(outside);
    EXPECT_TRUE(dialogtest::waitFor([&] { return !IsWindow(body) || !IsWindowVisible(body); }, 5000))
        << "a click outside closes the pan/crop window";
    Sleep(500);
    SetForegroundWindow(frame);
    guitest::typeKeys({VK_CONTROL, 'S'});
    Sleep(2000);
    EXPECT_TRUE(CopyFileA(project, outPath("cropped.tal").c_str(), FALSE));
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}
