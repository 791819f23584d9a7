// The Windows half of the journey's drag (interop/journey_test.py):
// talun.exe opens TALUN_PROJECT; in the docked Explorer a click into its
// path box, TALUN_PATTERN typed and Return list the one file; the file's
// row is dragged with the mouse onto the Tracks window below its last
// track, which puts it on a new track; the close asks whether to save the
// changed project and Yes saves it.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <vector>
#include "explorerdriver.h"

using namespace programdriver;

TEST(DISABLED_ProgramExplorerDrag, DragsAFileOntoANewTrack)
{
    const char* project = getenv("TALUN_PROJECT");
    const char* pattern = getenv("TALUN_PATTERN");
    ASSERT_TRUE(project && pattern);
    Program program(std::string("\"/OPEN:") + project + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForSettledTracks(program, &frame, &tracks));
    HWND list = listInExplorer(program, frame, pattern, 1);
    ASSERT_NE(list, nullptr) << "the Explorer lists the one file";
    Sleep(500);
    const POINT from = explorerRowCentre(program, list, 0);
    ASSERT_GE(from.x, 0);
    RECT area;
    GetClientRect(tracks, &area);
    POINT to{area.right / 2, area.bottom - 60};
    ClientToScreen(tracks, &to);
    const FILETIME opened = writeTime(project);
    const std::vector<uint32_t> before = guitest::capture(tracks).pixels;
    dragRow(from, to);
    auto modified = [&] {
        const std::string caption = guitest::windowText(frame);
        return caption.size() > 2 && caption.compare(caption.size() - 2, 2, " *") == 0;
    };
    EXPECT_TRUE(dialogtest::waitFor(modified, 20000)) << "the drop changes the project";
    EXPECT_TRUE(pictureSettles(tracks));
    EXPECT_NE(guitest::capture(tracks).pixels, before) << "the Tracks window shows the dropped file";
    EXPECT_TRUE(writePicture(tracks, "j-dropped.pic"));
    // The close asks whether to save the changed project: Yes saves it.
    // (A question about background work, the new file's peaks, is
    // answered No: the work finishes and the close is tried again.)
    bool askedToSave = false;
    for (int attempt = 0; attempt < 30 && program.waitForExit(0) == STILL_ACTIVE; ++attempt) {
        PostMessageA(frame, WM_CLOSE, 0, 0);
        HWND ask = dialogtest::waitForDialog(program.uiThread(), nullptr, 3000);
        if (!ask)
            break;
        const std::string texts = childTexts(ask);
        const bool background = texts.find("background operation") != std::string::npos;
        if (!background) {
            askedToSave = true;
            EXPECT_EQ(guitest::shoot(ask, "program_close_savequestion"), "");
        }
        dialogtest::pressButton(ask, background ? IDNO : IDYES);
        dialogtest::waitFor([&] { return !IsWindow(ask); }, 5000);
        Sleep(1000);
    }
    EXPECT_TRUE(askedToSave) << "the close asks whether to save the changed project";
    const FILETIME now = writeTime(project);
    EXPECT_NE(CompareFileTime(&opened, &now), 0) << "Yes saved the project";
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}
