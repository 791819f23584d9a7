// The Windows half of interop/videopreview_test.py: talun.exe opens the
// script's project (a test AVI on the video ruler, a tone under it), shows
// the Video Preview from the View menu's command, sizes the pane so that
// the picture has a 700 x 500 area, clicks the tone's event where the
// script says (the cursor goes there), pictures the output window, then
// plays with Space and pictures it twice, two seconds of the sound card's
// sink apart, each picture with the time and the sink's size.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "programdriver.h"

using namespace programdriver;

namespace {

constexpr UINT kCmdVideoPreview = 40416;

double seconds()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return (double)c.QuadPart / (double)f.QuadPart;
}

}  // namespace

TEST(DISABLED_ProgramPreview, ShowsTheRulerVideo)
{
    const char* project = getenv("TALUN_PROJECT");
    ASSERT_NE(project, nullptr);
    Program program(std::string("\"/OPEN:") + project + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForSettledTracks(program, &frame, &tracks));
    // The cursor to the start and the view zoomed in around it, so that a
    // pixel is a small part of a frame.
    RECT area;
    GetClientRect(tracks, &area);
    clickWith(tracks, POINT{area.right / 2, area.bottom - 80}, {});
    Sleep(300);
    guitest::typeKeys({VK_HOME});
    for (int i = 0; i < 8; ++i) {
        Sleep(200);
        guitest::typeKeys({VK_UP});
    }
    EXPECT_TRUE(pictureSettles(tracks));
    ASSERT_TRUE(writePicture(tracks, "tracks.pic"));

    SendMessageA(frame, WM_COMMAND, kCmdVideoPreview, 0);
    HWND pane = nullptr, output = nullptr, strip = nullptr;
    ASSERT_TRUE(dialogtest::waitFor(
        [&] {
            pane = paneTitled(paneWindows(program, frame), "Video Preview");
            output = pane ? childOfClass(pane, "Talun.Class.VideoPreview.Output") : nullptr;
            strip = pane ? childOfClass(pane, "Talun.Class.VideoPreview.Transport") : nullptr;
            return output && IsWindowVisible(output);
        },
        30000))
        << "the Video Preview shows its output window";
    // The pane's client area: the strip above a 700 x 500 area.
    RECT stripRect{};
    GetWindowRect(strip, &stripRect);
    const LONG stripHeight = IsWindowVisible(strip) ? stripRect.bottom - stripRect.top : 0;
    RECT outer, client;
    GetWindowRect(pane, &outer);
    GetClientRect(pane, &client);
    const LONG extraW = (outer.right - outer.left) - client.right, extraH = (outer.bottom - outer.top) - client.bottom;
    SetWindowPos(pane, HWND_TOPMOST, 560, 440, 700 + extraW, 500 + stripHeight + extraH, SWP_SHOWWINDOW);
    Sleep(800);
    GetClientRect(pane, &client);
    RECT outputRect{};
    GetWindowRect(output, &outputRect);
    MapWindowPoints(nullptr, pane, reinterpret_cast<POINT*>(&outputRect), 2);
    {
        FILE* f = fopen(outPath("layout.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fprintf(f, "area %ld %ld\noutput %ld %ld %ld %ld\nend\n", client.right, client.bottom - stripHeight,
                outputRect.left, outputRect.top - stripHeight, outputRect.right - outputRect.left,
                outputRect.bottom - outputRect.top);
        fclose(f);
    }

    std::string script;
    ASSERT_TRUE(dialogtest::waitFor(
        [&] {
            script = readWholeText(outPath("click.txt"));
            return script.find("end") != std::string::npos;
        },
        60000))
        << "the script says where to click";
    int x = 0, y = 0;
    ASSERT_EQ(2, sscanf(script.c_str(), "click %d %d", &x, &y));
    SetForegroundWindow(frame);
    clickWith(tracks, POINT{x, y}, {});
    Sleep(1500);
    EXPECT_TRUE(pictureSettles(output));
    ASSERT_TRUE(writePicture(output, "cued.pic"));
    EXPECT_EQ("", guitest::shoot(pane, "videopreview_cued"));

    // Play from the cursor: Space in the Tracks window.
    SetForegroundWindow(frame);
    clickWith(tracks, POINT{x, y}, {});
    Sleep(800);
    guitest::typeKeys({VK_SPACE});
    Sleep(300);
    // The pane in front of the frame for the pictures taken from the screen.
    SetWindowPos(pane, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(pane);
    Sleep(400);
    // The timeline's seconds are the sound card's: the second picture is
    // taken once the sink has taken two seconds of sound more.
    const char* perSecond = getenv("TALUN_SINK_BYTES_PER_SECOND");
    const LONGLONG bytesPerSecond = perSecond ? _atoi64(perSecond) : 0;
    ASSERT_GT(bytesPerSecond, 0);
    const double t0 = seconds();
    const LONGLONG s0 = sinkSize();
    ASSERT_TRUE(writeScreenPicture(output, "play1.pic"));
    const LONGLONG s1 = sinkSize();
    const double t1 = seconds();
    while (sinkSize() < s0 + 2 * bytesPerSecond && seconds() < t0 + 20)
        Sleep(1);
    const double t2 = seconds();
    const LONGLONG s2 = sinkSize();
    ASSERT_TRUE(writeScreenPicture(output, "play2.pic"));
    const LONGLONG s3 = sinkSize();
    const double t3 = seconds();
    guitest::typeKeys({VK_SPACE});
    {
        FILE* f = fopen(outPath("play.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fprintf(f, "first %.6f %.6f %.0f %.0f\nsecond %.6f %.6f %.0f %.0f\nend\n", 0.0, t1 - t0, (double)s0,
                (double)s1, t2 - t0, t3 - t0, (double)s2, (double)s3);
        fclose(f);
    }
    Sleep(500);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    // A project the program did not change closes without a question.
    const DWORD code = program.waitForExit(kStartMs);
    EXPECT_EQ(code, 0u);
}

// The Windows half of interop/previewcommands_test.py: on the same
// project the pane takes the 1280 x 720 profile (its output window then
// halves the frame into the 700 x 500 area) and is pictured; output "none"
// hides the output window and "-- No Video --" shows; the first output
// connects again.
TEST(DISABLED_ProgramPreview, TakesItsCommands)
{
    constexpr UINT kCmdProfileWide = 1586 + 13, kCmdOutputNone = 1736;
    const char* project = getenv("TALUN_PROJECT");
    ASSERT_NE(project, nullptr);
    Program program(std::string("\"/OPEN:") + project + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForSettledTracks(program, &frame, &tracks));
    SendMessageA(frame, WM_COMMAND, kCmdVideoPreview, 0);
    HWND pane = nullptr, output = nullptr, strip = nullptr;
    ASSERT_TRUE(dialogtest::waitFor(
        [&] {
            pane = paneTitled(paneWindows(program, frame), "Video Preview");
            output = pane ? childOfClass(pane, "Talun.Class.VideoPreview.Output") : nullptr;
            strip = pane ? childOfClass(pane, "Talun.Class.VideoPreview.Transport") : nullptr;
            return output && IsWindowVisible(output);
        },
        30000))
        << "the Video Preview shows its output window";
    RECT stripRect{};
    GetWindowRect(strip, &stripRect);
    const LONG stripHeight = IsWindowVisible(strip) ? stripRect.bottom - stripRect.top : 0;
    RECT outer, client;
    GetWindowRect(pane, &outer);
    GetClientRect(pane, &client);
    const LONG extraW = (outer.right - outer.left) - client.right, extraH = (outer.bottom - outer.top) - client.bottom;
    SetWindowPos(pane, HWND_TOPMOST, 560, 440, 700 + extraW, 500 + stripHeight + extraH, SWP_SHOWWINDOW);
    Sleep(800);

    SendMessageA(pane, WM_COMMAND, kCmdProfileWide, 0);
    ASSERT_TRUE(dialogtest::waitFor([&] { return IsWindowVisible(output) != FALSE; }, 10000))
        << "the output window shows again after the profile";
    Sleep(1000);
    EXPECT_TRUE(pictureSettles(output));
    RECT wide{};
    GetWindowRect(output, &wide);
    MapWindowPoints(nullptr, pane, reinterpret_cast<POINT*>(&wide), 2);
    ASSERT_TRUE(writePicture(output, "wide.pic"));
    EXPECT_EQ("", guitest::shoot(pane, "videopreview_wide"));

    SendMessageA(pane, WM_COMMAND, kCmdOutputNone, 0);
    const bool hidden = dialogtest::waitFor([&] { return !IsWindowVisible(output); }, 10000);
    Sleep(500);
    EXPECT_TRUE(pictureSettles(pane));
    GetClientRect(pane, &client);
    ASSERT_TRUE(writePicture(pane, "none.pic"));
    EXPECT_EQ("", guitest::shoot(pane, "videopreview_none"));

    SendMessageA(pane, WM_COMMAND, kCmdOutputNone + 1, 0);
    const bool again = dialogtest::waitFor([&] { return IsWindowVisible(output) != FALSE; }, 10000);
    {
        FILE* f = fopen(outPath("commands.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fprintf(f, "wide %ld %ld %ld %ld\nstrip %ld\nhidden %d\nagain %d\nend\n", wide.left, wide.top - stripHeight,
                wide.right - wide.left, wide.bottom - wide.top, stripHeight, hidden ? 1 : 0, again ? 1 : 0);
        fclose(f);
    }
    // The profile changed the project: the program is ended, not asked.
}
