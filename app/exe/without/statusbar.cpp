// statusbar.cpp - the program without the status bar: progress and the
// record-time read-out have no window to show in.
#include "talun/shell.h"

void StatusBar_ShowProgress(BOOL, LPCSTR) {}
void StatusBar_SetProgress(int, int, int) {}
BOOL StatusBar_IsProgressShown(void) { return FALSE; }
void StatusBar_UpdateResourceInfo(void) {}
