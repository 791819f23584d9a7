// The program's start-up, frame and shut-down suites (mainframe_test.cpp,
// mainframejobs_test.cpp, panes_test.cpp, dispatcher_test.cpp,
// droptarget_test.cpp), each run
// in a child whose command line is the
// program's own, empty one: the post-start message runs it as the
// program's command line.
#include <gtest/gtest.h>
#include "windowcapture.h"
#include "childrun.h"

TEST(ShellRuns, FrameStartUpCommandsAndShutDown)
{
    int ran = 0;
    EXPECT_EQ(runShellChild("DISABLED_MainFrame.*", "", &ran), 0u);
    EXPECT_EQ(ran, 6);
}

TEST(ShellRuns, FrameWithBackgroundJobs)
{
    int ran = 0;
    EXPECT_EQ(runShellChild("DISABLED_MainFrameJobs.*", "", &ran), 0u);
    EXPECT_EQ(ran, 6);
}

TEST(ShellRuns, CommandsFromTheMenuAndTheirMenuState)
{
    int ran = 0;
    EXPECT_EQ(runShellChild("DISABLED_Dispatcher.*", "", &ran), 0u);
    EXPECT_EQ(ran, 10);
}

TEST(ShellRuns, PanesDockingAndLayout)
{
    int ran = 0;
    EXPECT_EQ(runShellChild("DISABLED_Panes.*", "", &ran), 0u);
    EXPECT_EQ(ran, 14);
}

TEST(ShellRuns, DroppedFilesAndDragsBetweenPanes)
{
    int ran = 0;
    EXPECT_EQ(runShellChild("DISABLED_DropTarget.*", "", &ran), 0u);
    EXPECT_EQ(ran, 4);
}
