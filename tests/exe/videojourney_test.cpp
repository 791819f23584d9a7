// The Windows half of interop/videojourney_test.py: talun.exe started on
// its new project shows the Video Preview first, then opens the script's
// AVI of video and sound with File > Open (Ctrl+O, its name typed into the
// Open dialog).  The Tracks window scrolled up to the video ruler's lane
// is pictured (tracks.pic), and the preview's output window once it shows
// (preview.pic, the frame at the cursor, 0), then twice from the screen
// while Space plays from the cursor (play1.pic, play2.pic a second of the
// sound card's sink later; the sink's sizes at each in play.txt).  The
// project is saved with Ctrl+S into TALUN_SAVED (a copy kept as first.tal)
// and File > Render As renders it to AVI (TALUN_RENDER).  Then the second
// clip (TALUN_PATTERN typed into the Explorer lists it) is dragged from the
// Explorer onto the Tracks window where the script's drop.txt says and the
// project saved again (kept as dropped.tal); the ruler event is selected
// with a click where select.txt says, its pan/crop window opened with
// "&Crop..." and worked by the script's steps; saved once more and
// rendered to AVI (TALUN_RENDER_CROPPED), and the program closed.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string>
#include "cropdriver.h"
#include "explorerdriver.h"
#include "programdriver.h"
#include "renderasdriver.h"

using namespace programdriver;

namespace {
constexpr UINT kCmdVideoPreview = 40416;

// A click in the Tracks window, low in its middle, and Home.
void clickHome(HWND frame, HWND tracks)
{
    RECT area;
    GetClientRect(tracks, &area);
    SetForegroundWindow(frame);
    clickWith(tracks, POINT{area.right / 2, area.bottom - 80}, {});
    Sleep(300);
    guitest::typeKeys({VK_HOME});
}

// The Tracks window scrolled up to the video ruler's lane: a click in it,
// Home and six Up keys.
void scrollToRuler(HWND frame, HWND tracks)
{
    clickHome(frame, tracks);
    for (int i = 0; i < 6; ++i) {
        Sleep(200);
        guitest::typeKeys({VK_UP});
    }
    EXPECT_TRUE(pictureSettles(tracks));
}

// File > Render As: the AVI type and the name; the progress goes once the
// file is there, and no message follows.
void renderAsAvi(const Program& program, HWND frame, const char* render)
{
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
}
// Ctrl+S on a project that has its name: saved with no question.
void saveAgain(HWND frame, const char* saved)
{
    const FILETIME before = writeTime(saved);
    Sleep(1100);  // a write time one can tell from the last one's
    SetForegroundWindow(frame);
    guitest::typeKeys({VK_CONTROL, 'S'});
    EXPECT_TRUE(writtenSince(saved, before)) << "Ctrl+S saves again";
    Sleep(500);
}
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
    ASSERT_NO_FATAL_FAILURE(scrollToRuler(frame, tracks));
    ASSERT_TRUE(writePicture(tracks, "tracks.pic"));
    Sleep(1000);
    EXPECT_TRUE(pictureSettles(output));
    ASSERT_TRUE(writePicture(output, "preview.pic"));
    // Play from the cursor (0): Space in the Tracks window; the output
    // pictured from the screen half a second in and a second later, the
    // preview's pane in front; Space again stops.
    clickHome(frame, tracks);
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
    ASSERT_TRUE(CopyFileA(saved, outPath("first.tal").c_str(), FALSE));
    ASSERT_NO_FATAL_FAILURE(renderAsAvi(program, frame, getenv("TALUN_RENDER")));

    // The second clip dragged from the Explorer onto the Tracks window where
    // the script says, seen before in before-drop.pic; a message the drop
    // shows is written to drop-box.txt and answered.
    const char* pattern = getenv("TALUN_PATTERN");
    ASSERT_NE(pattern, nullptr);
    HWND list = listInExplorer(program, frame, pattern, 1);
    ASSERT_NE(list, nullptr) << "the Explorer lists the second clip";
    ASSERT_NO_FATAL_FAILURE(scrollToRuler(frame, tracks));
    ASSERT_TRUE(writePicture(tracks, "before-drop.pic"));
    int x = 0, y = 0;
    ASSERT_EQ(2, sscanf(waitForScript("drop.txt").c_str(), "drop %d %d", &x, &y));
    const POINT from = explorerRowCentre(program, list, 0);
    ASSERT_GE(from.x, 0);
    POINT to{x, y};
    ClientToScreen(tracks, &to);
    dragRow(from, to);
    auto modified = [&] {
        const std::string caption = guitest::windowText(frame);
        return caption.size() > 2 && caption.compare(caption.size() - 2, 2, " *") == 0;
    };
    EXPECT_TRUE(dialogtest::waitFor(modified, 20000)) << "the drop changes the project";
    if (HWND box = dialogtest::waitForDialog(program.uiThread(), nullptr, 2000)) {
        const std::string texts = childTexts(box);
        if (FILE* f = fopen(outPath("drop-box.txt").c_str(), "w")) {
            fputs(texts.c_str(), f);
            fclose(f);
        }
        dialogtest::pressButton(box, IDOK);
        dialogtest::waitFor([&] { return !IsWindow(box); }, 5000);
    }
    ASSERT_NO_FATAL_FAILURE(scrollToRuler(frame, tracks));
    ASSERT_TRUE(writePicture(tracks, "dropped.pic"));
    // Saved as it stands after the drop (Ctrl+S asks nothing now), a copy
    // kept as dropped.tal.
    ASSERT_NO_FATAL_FAILURE(saveAgain(frame, saved));
    ASSERT_TRUE(CopyFileA(saved, outPath("dropped.tal").c_str(), FALSE));

    // The ruler event's pan/crop window: a click on the event where the
    // script says selects it and "&Crop..." opens the window (the lane's
    // own menu has no such item); its selection area is pictured
    // (crop-area.pic) and worked as the script's steps say; a click outside
    // closes it.
    HWND body = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFromRulerEvent(program, frame, tracks, kCropCommand, kMotionClass, &body));
    HWND selection = GetDlgItem(body, kAreaId);
    ASSERT_NE(selection, nullptr);
    EXPECT_TRUE(pictureSettles(selection));
    ASSERT_TRUE(writePicture(selection, "crop-area.pic"));
    ASSERT_NO_FATAL_FAILURE(runScriptedSteps(program, body));
    ASSERT_NO_FATAL_FAILURE(closeByClickOutside(body, tracks));
    Sleep(500);
    // Saved again under its name (Ctrl+S asks nothing now), and rendered
    // to AVI once more (TALUN_RENDER_CROPPED).
    ASSERT_NO_FATAL_FAILURE(saveAgain(frame, saved));
    ASSERT_NO_FATAL_FAILURE(renderAsAvi(program, frame, getenv("TALUN_RENDER_CROPPED")));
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
