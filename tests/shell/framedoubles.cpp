// framedoubles.cpp - the shell test program's doubles of the frame's parts
// that the project and job system call and that the frame under test does
// not hold: busy overlay, splash, status bar and time display.  They note
// what they were told in framedoubles::log().
#include <string>
#include <vector>
#include <windows.h>
#include "talun/shell.h"
#include "framedoubles.h"

namespace framedoubles {

Log& log()
{
    static Log l;
    return l;
}

}  // namespace framedoubles

using framedoubles::log;

void MainFrame_ShowBusyOverlay(void) { ++log().overlayShown; }
void MainFrame_HideBusyOverlay(void) { ++log().overlayHidden; }
void Splash_Close(void) {}
void StatusBar_ShowProgress(BOOL on, LPCSTR text) { log().progress.push_back(on ? (text ? text : "") : "<off>"); }
void StatusBar_SetProgress(int, int, int) {}
BOOL StatusBar_IsProgressShown(void) { return FALSE; }
void TimeDisplay_Update(void) {}
void StatusBar_UpdateResourceInfo(void) {}
