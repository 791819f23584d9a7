// The program run with /NOWINDOW, as the command line starts it: this test
// program runs itself again with that switch (the suite to run is named in
// the environment, so that the command line holds only the program's own
// switches).  The child shows a frame that is a caption 60 character widths
// of UI font 100 wide without a menu, runs in batch mode and ends with
// exit code 0.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "talun/mainframe.h"
#include "windowcapture.h"
#include "childrun.h"
#include "nowindowframe.h"
#include "test_wav.h"

TEST(NoWindowRun, FrameIsACaptionSixtyCharactersWide)
{
    int ran = 0;
    EXPECT_EQ(runShellChild("DISABLED_NoWindowChild.MinimalFrameAndBatchRun", " /NOWINDOW", &ran), 0u) << "the child's checks and its run";
    EXPECT_EQ(ran, 1);
}

TEST(DISABLED_NoWindowChild, MinimalFrameAndBatchRun)
{
    HWND frame = App_Init(GetModuleHandleA(nullptr));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(App_GetFlags() & (APPF_NOWINDOW | APPF_EXIT), (DWORD)(APPF_NOWINDOW | APPF_EXIT));
    EXPECT_EQ(noWindowFrameProblems(frame), "");
    // The picture is taken before the post-start message runs the batch.
    MSG postStart;
    ASSERT_TRUE(PeekMessageA(&postStart, frame, UM_POSTSTART, UM_POSTSTART, PM_REMOVE));
    EXPECT_EQ(guitest::shoot(frame, "talun_nowindow", {}), "");
    PostMessageA(frame, UM_POSTSTART, postStart.wParam, postStart.lParam);
    // Batch mode: the post-start message runs the command line, waits for
    // the jobs and closes the frame.
    const int code = App_MessageLoop();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(App_Shutdown(code), 0);
}

// The program loses the activation (another program's window comes up)
// after the command line opened its media and before the render runs: the
// render still holds the file's sound.  A program in the background lets
// its media readers go, and a render does not open them again.
TEST(NoWindowRun, BatchRenderKeepsItsMediaWhenTheProgramIsDeactivated)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    const std::string tag = std::to_string(GetCurrentProcessId());
    const std::string media = std::string(temp) + "talun_deactivated_" + tag + ".wav";
    const std::string render = std::string(temp) + "talun_deactivated_" + tag + "_render.wav";
    ASSERT_TRUE(writeStereoSawWav(media, 44100, 44100 * 2, 441, 30));
    DeleteFileA(render.c_str());
    int ran = 0;
    const std::string switches = " /NOWINDOW \"/OPEN:" + media + "\" \"/RENDERAS:" + render + "\" /EXIT";
    EXPECT_EQ(runShellChild("DISABLED_NoWindowChild.DeactivatedBeforeItsRender", switches.c_str(), &ran), 0u);
    EXPECT_EQ(ran, 1);
    const std::vector<BYTE> source = wavDataOf(media);
    const std::vector<BYTE> rendered = wavDataOf(render);
    ASSERT_EQ(source.size(), (size_t)44100 * 2 * 4);
    ASSERT_EQ(rendered.size(), source.size()) << "the render holds every frame of the file";
    size_t silent = 0;
    for (size_t i = 0; i + 1 < rendered.size(); i += 2)
        silent += rendered[i] == 0 && rendered[i + 1] == 0;
    EXPECT_LT(silent, rendered.size() / 2 / 10) << "samples of the render that are silence";
    EXPECT_TRUE(rendered == source) << "the render is the file's samples";
    DeleteFileA(media.c_str());
    DeleteFileA(render.c_str());
}

TEST(DISABLED_NoWindowChild, DeactivatedBeforeItsRender)
{
    HWND frame = App_Init(GetModuleHandleA(nullptr));
    ASSERT_NE(frame, nullptr);
    MSG postStart;
    ASSERT_TRUE(PeekMessageA(&postStart, frame, UM_POSTSTART, UM_POSTSTART, PM_REMOVE));
    // The post-start message runs the command line (the media open, the
    // render queued) and then waits for the jobs in a loop that takes the
    // deactivation next.
    PostMessageA(frame, UM_POSTSTART, postStart.wParam, postStart.lParam);
    PostMessageA(frame, WM_ACTIVATEAPP, FALSE, 0);
    const int code = App_MessageLoop();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(App_Shutdown(code), 0);
}
