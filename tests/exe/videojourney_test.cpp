// The Windows half of interop/videojourney_test.py: talun.exe started on
// its new project shows the Video Preview first, then opens the script's
// AVI of video and sound with File > Open (Ctrl+O, its name typed into the
// Open dialog).  The Tracks window scrolled up to the video ruler's lane
// is pictured (tracks.pic), and the preview's output window once it shows
// (preview.pic, the frame at the cursor, 0).  The project is saved with Ctrl+S into TALUN_SAVED and the
// program closed.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string>
#include "programdriver.h"

using namespace programdriver;

namespace {
constexpr UINT kCmdVideoPreview = 40416;
}  // namespace

TEST(DISABLED_ProgramVideoJourney, OpensShowsAndSaves)
{
    const char* clip = getenv("TALUN_CLIP");
    const char* saved = getenv("TALUN_SAVED");
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(saved, nullptr);
    Program program("");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForSettledTracks(program, &frame, &tracks));
    SendMessageA(frame, WM_COMMAND, kCmdVideoPreview, 0);
    HWND pane = nullptr, output = nullptr;
    ASSERT_TRUE(dialogtest::waitFor(
        [&] {
            pane = paneTitled(paneWindows(program, frame), "Video Preview");
            output = pane ? childOfClass(pane, "Talun.Class.VideoPreview.Output") : nullptr;
            return output != nullptr;
        },
        30000))
        << "the Video Preview opens";
    ASSERT_TRUE(answerFileDialog(program, frame, {VK_CONTROL, 'O'}, clip)) << "the Open dialog takes the name";
    // The preview opened before the file connects to it once it is placed.
    EXPECT_TRUE(dialogtest::waitFor([&] { return IsWindowVisible(output) != FALSE; }, 30000))
        << "the Video Preview shows its output window";
    RECT area;
    GetClientRect(tracks, &area);
    SetForegroundWindow(frame);
    clickWith(tracks, POINT{area.right / 2, area.bottom - 80}, {});
    Sleep(300);
    guitest::typeKeys({VK_HOME});
    for (int i = 0; i < 6; ++i) {
        Sleep(200);
        guitest::typeKeys({VK_UP});
    }
    EXPECT_TRUE(pictureSettles(tracks));
    ASSERT_TRUE(writePicture(tracks, "tracks.pic"));
    Sleep(1000);
    EXPECT_TRUE(pictureSettles(output));
    ASSERT_TRUE(writePicture(output, "preview.pic"));
    ASSERT_TRUE(answerFileDialog(program, frame, {VK_CONTROL, 'S'}, saved)) << "the save dialog takes the name";
    EXPECT_TRUE(dialogtest::waitFor([&] { return GetFileAttributesA(saved) != INVALID_FILE_ATTRIBUTES; }, 30000));
    Sleep(1000);
    // A close while the new media's peaks are made asks whether to cancel
    // them: No lets them finish and the close is tried again.
    for (int attempt = 0; attempt < 30 && program.waitForExit(0) == STILL_ACTIVE; ++attempt) {
        PostMessageA(frame, WM_CLOSE, 0, 0);
        HWND box = dialogtest::waitForDialog(program.uiThread(), nullptr, 3000);
        if (!box)
            break;
        dialogtest::pressButton(box, IDNO);
        dialogtest::waitFor([&] { return !IsWindow(box); }, 5000);
        Sleep(1000);
    }
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}
