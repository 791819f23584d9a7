// mixerwindow.cpp - the program without the mixer window and the effect
// chain windows: no strip shows a meter and no effect window is open.
#include "talun/mixerwindow.h"
#include "talun/shell.h"

void MixerWindow_UpdateMeters(NANOTIME, NANOTIME) {}
void FxChainWindow_CloseAssignable(LONG) {}

// With no effect window open there is no pending effect change to record:
// the refreshes waiting for it are applied now.
void FxChainWindow_RecordUndo(void) { MainFrame_FlushPendingRefresh(); }
