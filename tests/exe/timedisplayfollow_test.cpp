// The Windows half of interop/timedisplayfollow_test.py: talun.exe started
// on its new project, no tracks yet.  Clicks in the Tracks window's data
// area where the script's clicks.txt says ("x y" lines) move the cursor,
// the window pictured after each (empty-N.pic); then the script's MJPEG
// AVI (a codec this Wine has no decoder for) is opened with File > Open,
// each message shown written to boxes.txt and answered, and the same
// clicks made again (video-N.pic).
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <sstream>
#include <string>
#include <vector>
#include "programdriver.h"

using namespace programdriver;

namespace {

// Every message box of the program shown within the time, its texts
// appended to boxes.txt, answered with OK.
void answerBoxes(const Program& program, int timeoutMs)
{
    while (HWND box = dialogtest::waitForDialog(program.uiThread(), nullptr, timeoutMs)) {
        if (FILE* f = fopen(outPath("boxes.txt").c_str(), "a")) {
            fprintf(f, "%s\n----\n", childTexts(box).c_str());
            fclose(f);
        }
        dialogtest::pressButton(box, IDOK);
        dialogtest::waitFor([&] { return !IsWindow(box); }, 5000);
        Sleep(300);
    }
}

void clickAndPicture(HWND frame, HWND tracks, const std::vector<POINT>& clicks, const char* prefix)
{
    for (size_t i = 0; i < clicks.size(); ++i) {
        SetForegroundWindow(frame);
        clickWith(tracks, clicks[i], {});
        Sleep(600);
        ASSERT_TRUE(writePicture(tracks, (std::string(prefix) + "-" + std::to_string(i + 1) + ".pic").c_str()));
    }
}

}  // namespace

TEST(DISABLED_ProgramTimeDisplay, FollowsTheCursor)
{
    const char* clip = getenv("TALUN_CLIP");
    ASSERT_NE(clip, nullptr);
    Program program("");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForSettledTracks(program, &frame, &tracks));
    ASSERT_TRUE(writePicture(tracks, "empty-0.pic"));
    std::vector<POINT> clicks;
    std::istringstream lines(waitForScript("clicks.txt"));
    for (POINT p; lines >> p.x >> p.y;)
        clicks.push_back(p);
    ASSERT_FALSE(clicks.empty());
    ASSERT_NO_FATAL_FAILURE(clickAndPicture(frame, tracks, clicks, "empty"));
    ASSERT_TRUE(answerFileDialog(program, frame, {VK_CONTROL, 'O'}, clip)) << "the Open dialog takes the name";
    Sleep(1000);
    answerBoxes(program, 5000);
    EXPECT_TRUE(pictureSettles(tracks));
    ASSERT_NO_FATAL_FAILURE(clickAndPicture(frame, tracks, clicks, "video"));
    closeProgram(program, frame);
}
