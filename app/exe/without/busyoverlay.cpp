// busyoverlay.cpp - the main frame without its busy overlay window: while
// background jobs run the frame stays as it is, and refresh bits are
// applied as they come (no overlay holds them back).
#include "talun/shell.h"

void MainFrame_ShowBusyOverlay(void) {}
void MainFrame_HideBusyOverlay(void) {}
