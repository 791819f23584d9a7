// The Windows half of interop/videotrack_test.py: talun.exe opens the
// script's project (a tone on an audio track, a clip on a video track
// below it) and pictures the Tracks window (videotrack-open.pic).  The
// script says where the video track's header row lies ("row y right":
// the middle of its number box and the header column's right end); the
// half clicks along that line from the right, a click every 3 pixels, as a
// user hunting for the header's buttons would, and notes each window a
// click opens: the video effect-chain pane (the track's composite chain,
// then its effects) and the pan/crop window.  Each is closed again before
// the next click.  The finds go to buttons.txt ("pane x" / "motion x", in
// the order found); the program is closed without saving.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string>
#include "programdriver.h"

using namespace programdriver;

namespace {

const char kPaneClass[] = "Talun.VFxViewParent";
const char kMotionClass[] = "Talun.Class.VideoMotion";

// The window a click opened, closed again.
bool closeOpened(const Program& program, HWND body)
{
    HWND top = GetAncestor(body, GA_ROOT);
    PostMessageA(top, WM_CLOSE, 0, 0);
    if (dialogtest::waitFor([&] { return !IsWindow(body) || !IsWindowVisible(body); }, 3000))
        return true;
    guitest::typeKeys({VK_ESCAPE});
    return dialogtest::waitFor([&] { return !visibleChildOfClass(program, kPaneClass) &&
                                            !visibleChildOfClass(program, kMotionClass); },
                               3000);
}

}  // namespace

TEST(DISABLED_ProgramVideoTrack, HeaderButtonsOpenTheirWindows)
{
    const char* project = getenv("TALUN_PROJECT");
    ASSERT_NE(project, nullptr);
    Program program(std::string("\"/OPEN:") + project + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForSettledTracks(program, &frame, &tracks));
    EXPECT_TRUE(pictureSettles(tracks));
    ASSERT_TRUE(writePicture(tracks, "videotrack-open.pic"));
    const std::string row = waitForScript("row.txt");
    int y = 0, right = 0;
    ASSERT_EQ(2, sscanf(row.c_str(), "row %d %d", &y, &right)) << row;
    // One line per run of clicks that opened the same window: a button
    // spans several clicks, and the gaps between the buttons (6 pixels)
    // take at least one click that opens nothing.
    std::string found, last;
    for (int x = right - 2; x > right - 200 && x > 0 && last != "motion"; x -= 5) {
        SetForegroundWindow(frame);
        clickWith(tracks, POINT{x, y}, {});
        HWND body = nullptr;
        const char* kind = "";
        dialogtest::waitFor(
            [&] {
                if ((body = visibleChildOfClass(program, kPaneClass)))
                    kind = "pane";
                else if ((body = visibleChildOfClass(program, kMotionClass)))
                    kind = "motion";
                return body != nullptr;
            },
            400);
        if (body) {
            Sleep(200);
            EXPECT_TRUE(closeOpened(program, body)) << kind << " at " << x << " closes";
            Sleep(200);
        }
        if (kind != last && *kind)
            found += std::string(kind) + " " + std::to_string(x) + "\n";
        last = kind;
    }
    FILE* f = fopen(outPath("buttons.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(found.c_str(), f);
    fclose(f);
    printf("found:\n%s", found.c_str());
    closeProgram(program, frame);
}
