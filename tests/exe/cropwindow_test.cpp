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

    HWND body = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFromRulerEvent(program, frame, tracks, kCropCommand, kMotionClass, &body));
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
