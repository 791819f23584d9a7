// cropdriver.h - the pan/crop window of talun.exe worked as a user works
// it for the program's test halves: the window's class and parts, and one
// step of a script's gestures in it, a line of
//   button BAR COMMAND      a click on the command's button of the toolbar
//                           with the child id BAR
//   drag x0 y0 x1 y1        a left-button drag in the selection area (a
//                           click when the points are one)
//   doubleclick x y         a double click on the keyframe strip
//   altclick x y            a click in the selection area with Alt held
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string>
#include "programdriver.h"

namespace programdriver {

inline constexpr WPARAM kCropCommand = 42882;
inline constexpr char kMotionClass[] = "Talun.Class.VideoMotion";
inline constexpr int kAreaId = 1000;
inline constexpr int kStripId = 1007;

// A click with Alt held.  The pointer is put in place first: moving it
// into a window makes the display's keyboard state the program's again,
// and the display knows nothing of a key sent as input here.
inline void altClickAt(HWND w, POINT client)
{
    POINT pt = client;
    ClientToScreen(w, &pt);
    SetCursorPos(pt.x, pt.y);
    Sleep(200);
    INPUT in[4] = {};
    in[0].type = in[3].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[3].ki.wVk = VK_MENU;
    in[0].ki.wScan = in[3].ki.wScan = (WORD)MapVirtualKeyA(VK_MENU, MAPVK_VK_TO_VSC);
    in[3].ki.dwFlags = KEYEVENTF_KEYUP;
    in[1].type = in[2].type = INPUT_MOUSE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    for (INPUT& i : in) {
        SendInput(1, &i, sizeof(INPUT));
        Sleep(100);
    }
}

inline void runStep(const Program& program, HWND body, const std::string& script, const std::string& step)
{
    char verb[16] = "";
    int a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(1, sscanf(script.c_str(), "%15s", verb)) << step;
    const std::string v = verb;
    if (v == "button") {
        ASSERT_EQ(2, sscanf(script.c_str(), "%*s %d %d", &a, &b)) << step;
        HWND bar = GetDlgItem(body, a);
        ASSERT_NE(bar, nullptr) << step;
        const POINT centre = buttonCentre(program, bar, b);
        ASSERT_GT(centre.x, 0) << "the button " << b << " shows (" << step << ")";
        clickWith(bar, centre, {});
    } else if (v == "drag") {
        ASSERT_EQ(4, sscanf(script.c_str(), "%*s %d %d %d %d", &a, &b, &c, &d)) << step;
        dragFromTo(GetDlgItem(body, kAreaId), POINT{a, b}, POINT{c, d});
    } else if (v == "altclick") {
        ASSERT_EQ(2, sscanf(script.c_str(), "%*s %d %d", &a, &b)) << step;
        altClickAt(GetDlgItem(body, kAreaId), POINT{a, b});
    } else if (v == "doubleclick") {
        ASSERT_EQ(2, sscanf(script.c_str(), "%*s %d %d", &a, &b)) << step;
        doubleClickAt(GetDlgItem(body, kStripId), POINT{a, b});
    } else {
        FAIL() << "unknown step " << script;
    }
}

// The script's steps (step1.txt, step2.txt, ... up to one that says
// "done"), each made in the open window, after which the selection area
// and the strip are pictured (stepN.pic, stepN-strip.pic).
inline void runScriptedSteps(const Program& program, HWND body)
{
    HWND selection = GetDlgItem(body, kAreaId), strip = GetDlgItem(body, kStripId);
    ASSERT_TRUE(selection && strip);
    for (int n = 1;; ++n) {
        const std::string step = "step" + std::to_string(n);
        const std::string script = waitForScript((step + ".txt").c_str());
        if (script.rfind("done", 0) == 0)
            break;
        ASSERT_NO_FATAL_FAILURE(runStep(program, body, script, step));
        Sleep(700);
        ASSERT_TRUE(IsWindow(body) && IsWindowVisible(body)) << "the window stays open through " << script;
        ASSERT_TRUE(writePicture(strip, (step + "-strip.pic").c_str()));
        ASSERT_TRUE(writePicture(selection, (step + ".pic").c_str()));
    }
}

// The open window closed by a click outside it, on the Tracks window.
inline void closeByClickOutside(HWND body, HWND tracks)
{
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
}

}  // namespace programdriver
