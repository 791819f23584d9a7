// The program run with /NOWINDOW, as the command line starts it: this test
// program runs itself again with that switch (the suite to run is named in
// the environment, so that the command line holds only the program's own
// switches).  The child shows a frame that is a caption 60 character widths
// of UI font 100 wide without a menu, runs in batch mode and ends with
// exit code 0.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "talunk.h"
#include "talun/mainframe.h"
#include "windowcapture.h"
#include "childrun.h"
#include "nowindowframe.h"

TEST(NoWindowRun, FrameIsACaptionSixtyCharactersWide)
{
    int ran = 0;
    EXPECT_EQ(runShellChild("DISABLED_NoWindowChild.*", " /NOWINDOW", &ran), 0u) << "the child's checks and its run";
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
