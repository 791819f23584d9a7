// The Windows half of interop/videojourney_test.py: talun.exe started on
// its new project shows the Video Preview first, then opens the script's
// AVI of video and sound with File > Open (Ctrl+O, its name typed into the
// Open dialog).  The Tracks window scrolled up to the video ruler's lane
// is pictured (tracks.pic), and the preview's output window once it shows
// (preview.pic, the frame at the cursor, 0), then twice from the screen
// while Space plays from the cursor (play1.pic, play2.pic a second of the
// sound card's sink later; the sink's sizes at each in play.txt).  After
// Ctrl+S, File > Render As renders the project to AVI (TALUN_RENDER).  The project is saved with Ctrl+S into TALUN_SAVED and the
// program closed.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string>
#include "programdriver.h"
#include "renderasdriver.h"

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
    // Play from the cursor (0): Space in the Tracks window; the output
    // pictured from the screen half a second in and a second later, the
    // preview's pane in front; Space again stops.
    SetForegroundWindow(frame);
    clickWith(tracks, POINT{area.right / 2, area.bottom - 80}, {});
    Sleep(300);
    guitest::typeKeys({VK_HOME});
    Sleep(300);
    guitest::typeKeys({VK_SPACE});
    HWND front = GetAncestor(pane, GA_ROOT);
    if (front != frame)
        SetWindowPos(front, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    // The timeline's seconds are the sound card's (the sink's bytes): the
    // first picture once it took a fifth of a second, the second one a
    // second of sound later.
    const char* perSecond = getenv("TALUN_SINK_BYTES_PER_SECOND");
    const LONGLONG bytesPerSecond = perSecond ? _atoi64(perSecond) : 0;
    ASSERT_GT(bytesPerSecond, 0);
    const DWORD start = GetTickCount();
    while (sinkSize() < bytesPerSecond / 5 && GetTickCount() - start < 20000)
        Sleep(1);
    const LONGLONG s1 = sinkSize();
    ASSERT_TRUE(writeScreenPicture(output, "play1.pic"));
    while (sinkSize() < s1 + bytesPerSecond && GetTickCount() - start < 20000)
        Sleep(1);
    const LONGLONG s2 = sinkSize();
    ASSERT_TRUE(writeScreenPicture(output, "play2.pic"));
    if (FILE* f = fopen(outPath("play.txt").c_str(), "w")) {
        fprintf(f, "%.0f %.0f\n", (double)s1, (double)s2);
        fclose(f);
    }
    SetForegroundWindow(frame);
    guitest::typeKeys({VK_SPACE});
    Sleep(500);
    // The floating preview out of the way of the dialogs to come.
    if (front != frame)
        SetWindowPos(front, HWND_NOTOPMOST, GetSystemMetrics(SM_CXSCREEN) - 60, GetSystemMetrics(SM_CYSCREEN) - 60,
                     0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_TRUE(answerFileDialog(program, frame, {VK_CONTROL, 'S'}, saved)) << "the save dialog takes the name";
    EXPECT_TRUE(dialogtest::waitFor([&] { return GetFileAttributesA(saved) != INVALID_FILE_ATTRIBUTES; }, 30000));
    Sleep(1000);
    // File > Render As: the AVI type and the name TALUN_RENDER; the
    // progress goes once the file is there, and no message follows.
    const char* render = getenv("TALUN_RENDER");
    ASSERT_NE(render, nullptr);
    HWND name = nullptr;
    HWND dlg = openRenderAs(program, frame, &name);
    ASSERT_NE(dlg, nullptr);
    HWND types = descendantWithId(dlg, 0x470);
    bool avi = false;
    for (int attempt = 0; attempt < 3 && !avi; ++attempt) {
        SetForegroundWindow(dlg);
        Sleep(300);
        avi = chooseInList(types, "(*.avi)");
        printf("type chosen: %s\n", selectionOf(types).c_str());
    }
    ASSERT_TRUE(avi) << "the type list offers and takes AVI";
    confirmName(program, dlg, name, render);
    HWND bar = statusBarOf(frame);
    EXPECT_TRUE(dialogtest::waitFor(
        [&] { return GetFileAttributesA(render) != INVALID_FILE_ATTRIBUTES && !progressShown(bar); }, 120000))
        << "the render ends with its file";
    Sleep(500);
    EXPECT_EQ(dialogtest::waitForDialog(program.uiThread(), nullptr, 0), nullptr) << "no message after the render";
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
