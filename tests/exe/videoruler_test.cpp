// The Windows half of interop/videoruler_test.py: talun.exe opens the
// script's project with a video file beside it on the command line (its
// video goes on the video ruler), pictures the Tracks window, then drags
// the ruler event's right edge where the script says and saves with
// Ctrl+S, twice (a copy of the first save kept), and closes.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <initializer_list>
#include <string>
#include <vector>
#include "programdriver.h"

using namespace programdriver;

namespace {

void pressKeys(std::initializer_list<WORD> keys)
{
    std::vector<INPUT> in;
    for (WORD k : keys) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = k;
        i.ki.wScan = (WORD)MapVirtualKeyA(k, MAPVK_VK_TO_VSC);
        in.push_back(i);
    }
    for (auto it = keys.end(); it != keys.begin();) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = *--it;
        i.ki.wScan = (WORD)MapVirtualKeyA(*it, MAPVK_VK_TO_VSC);
        i.ki.dwFlags = KEYEVENTF_KEYUP;
        in.push_back(i);
    }
    SendInput((UINT)in.size(), in.data(), sizeof(INPUT));
}

std::string waitForScript(const char* name)
{
    std::string script;
    dialogtest::waitFor(
        [&] {
            script = readWholeText(outPath(name));
            return script.find("end") != std::string::npos;
        },
        60000);
    return script;
}

}  // namespace

TEST(DISABLED_ProgramRuler, TrimsTheRulerEvent)
{
    const char* project = getenv("TALUN_PROJECT");
    const char* clip = getenv("TALUN_CLIP");
    ASSERT_NE(project, nullptr);
    ASSERT_NE(clip, nullptr);
    Program program(std::string("\"/OPEN:") + project + "\" \"" + clip + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForSettledTracks(program, &frame, &tracks));
    RECT area;
    GetClientRect(tracks, &area);
    clickWith(tracks, POINT{area.right / 2, area.bottom - 80}, {});
    Sleep(300);
    pressKeys({VK_HOME});
    for (int i = 0; i < 6; ++i) {
        Sleep(200);
        pressKeys({VK_UP});
    }
    EXPECT_TRUE(pictureSettles(tracks));
    ASSERT_TRUE(writePicture(tracks, "ruler-open.pic"));
    for (const char* step : {"drag1.txt", "drag2.txt"}) {
        const std::string script = waitForScript(step);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_EQ(4, sscanf(script.c_str(), "drag %d %d %d %d", &x0, &y0, &x1, &y1)) << step;
        SetForegroundWindow(frame);
        dragFromTo(tracks, POINT{x0, y0}, POINT{x1, y1});
        Sleep(700);
        pressKeys({VK_CONTROL, 'S'});
        Sleep(2000);
        EXPECT_TRUE(pictureSettles(tracks));
        const std::string copy = std::string(step).substr(0, 5) + ".tal";
        EXPECT_TRUE(CopyFileA(project, outPath(copy.c_str()).c_str(), FALSE)) << copy;
        ASSERT_TRUE(writePicture(tracks, (std::string(step).substr(0, 5) + ".pic").c_str()));
    }
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}
