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

TEST(NoWindowRun, FrameIsACaptionSixtyCharactersWide)
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof(exe));
    std::string cl = "\"" + std::string(exe) + "\" /NOWINDOW";
    SetEnvironmentVariableA("GTEST_FILTER", "DISABLED_NoWindowChild.*");
    SetEnvironmentVariableA("GTEST_ALSO_RUN_DISABLED_TESTS", "1");
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    const BOOL started = CreateProcessA(exe, &cl[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA("GTEST_FILTER", nullptr);
    SetEnvironmentVariableA("GTEST_ALSO_RUN_DISABLED_TESTS", nullptr);
    ASSERT_TRUE(started);
    const DWORD waited = WaitForSingleObject(pi.hProcess, 120000);
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "the child ends on its own";
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 0xDEAD);
        WaitForSingleObject(pi.hProcess, 10000);
    }
    DWORD code = 0xDEAD;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    EXPECT_EQ(code, 0u) << "the child's checks and its run";
}

TEST(DISABLED_NoWindowChild, MinimalFrameAndBatchRun)
{
    HWND frame = App_Init(GetModuleHandleA(nullptr));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(App_GetFlags() & (APPF_NOWINDOW | APPF_EXIT), (DWORD)(APPF_NOWINDOW | APPF_EXIT));
    RECT r;
    GetWindowRect(frame, &r);
    const SIZE* font = YqGetUIFontSize(100);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(r.right - r.left, 60 * font->cx);
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME));
    EXPECT_EQ(GetMenu(frame), nullptr);
    EXPECT_TRUE(IsWindowVisible(frame));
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
