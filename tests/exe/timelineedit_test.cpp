// The Windows half of interop/timelineedit_test.py: talun.exe opens the
// script's project and works its Tracks window through the system's input
// queue, one gesture a line of the script's answer (drags, clicks, keys,
// pictures of the window), then closes.  Each gesture is waited for until
// the window shows it (its picture changes and then holds still), so that
// a busy machine cannot let the next gesture or picture overtake it; a
// gesture that shows nothing in the window is marked "unseen" and waited
// for otherwise ("saved": until the project file is written again).
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "programdriver.h"

using namespace programdriver;

TEST(DISABLED_ProgramEdits, GesturesOnTheTracksWindow)
{
    const char* project = getenv("TALUN_PROJECT");
    ASSERT_NE(project, nullptr);
    Program program(std::string("\"/OPEN:") + project + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForSettledTracks(program, &frame, &tracks));
    ASSERT_TRUE(writePicture(tracks, "edit-open.pic"));
    std::string script;
    ASSERT_TRUE(dialogtest::waitFor(
        [&] {
            script = readWholeText(outPath("gestures.txt"));
            return script.find("end") != std::string::npos;
        },
        60000))
        << "the script answers with the gestures";
    const FILETIME opened = writeTime(project);
    int done = 0;
    for (const char* p = script.c_str(); p && *p; p = strchr(p, '\n') ? strchr(p, '\n') + 1 : nullptr) {
        const std::string line(p, strcspn(p, "\n"));
        char arg[64] = "";
        SetForegroundWindow(frame);
        const std::vector<uint32_t> before = guitest::capture(tracks).pixels;
        const bool gesture = scriptGesture(tracks, p);
        if (gesture) {
            // waited for below
        } else if (sscanf(p, "picture %63s", arg) == 1) {
            EXPECT_TRUE(pictureSettles(tracks));
            EXPECT_TRUE(writePicture(tracks, arg)) << arg;
        } else if (line == "saved") {
            EXPECT_TRUE(writtenSince(project, opened)) << "the project file is written again";
        } else if (line == "end") {
            break;
        } else {
            ADD_FAILURE() << "a line the Windows half does not know: " << line;
            continue;
        }
        ++done;
        if (!gesture)
            continue;
        if (line.size() > 7 && line.compare(line.size() - 7, 7, " unseen") == 0)
            Sleep(700);
        else
            EXPECT_TRUE(pictureChangesAndSettles(tracks, before)) << "the window shows the gesture: " << line;
    }
    EXPECT_GT(done, 0);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}
