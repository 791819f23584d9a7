// timedisplay.cpp - the program without the time display pane: there is no
// read-out to update.
#include "talun/shell.h"

void TimeDisplay_Update(void) {}
