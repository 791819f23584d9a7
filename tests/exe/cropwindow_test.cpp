// The Windows half of interop/cropwindow_test.py: talun.exe opens the
// script's project with a video file beside it on the command line (its
// video goes on the video ruler) and pictures the Tracks window; the
// script says where the ruler event lies.  A click selects it, "&Crop..."
// opens the pan/crop window, which must still be there a second and a
// half later with the focus inside it; its selection area and keyframe
// strip are pictured, then the window is worked as each of the script's
// steps says, the area and the strip pictured after each (stepN.pic,
// stepN-strip.pic).  A step is one line:
//   button BAR COMMAND      a click on the command's button of the toolbar
//                           with the child id BAR
//   drag x0 y0 x1 y1        a left-button drag in the selection area (a
//                           click when the points are one)
//   doubleclick x y         a double click on the keyframe strip
//   altclick x y            a click in the selection area with Alt held
// A click outside closes the window and Ctrl+S saves.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <string>
#include "cropdriver.h"

using namespace programdriver;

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

    HWND strip = GetDlgItem(body, kStripId);
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(writePicture(strip, "crop-strip.pic"));

    ASSERT_NO_FATAL_FAILURE(runScriptedSteps(program, body));
    ASSERT_NO_FATAL_FAILURE(closeByClickOutside(body, tracks));
    Sleep(500);
    SetForegroundWindow(frame);
    guitest::typeKeys({VK_CONTROL, 'S'});
    Sleep(2000);
    EXPECT_TRUE(CopyFileA(project, outPath("cropped.tal").c_str(), FALSE));
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}
