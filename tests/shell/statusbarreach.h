// statusbarreach.h - what the tests read of the status bar and the caches
// they reset (defined in app/shell/statusbar.cpp; nothing in the program
// calls them).
#pragma once
#include "talun/statusbar.h"

/* The program's one status bar record. */
tSTATUSBAR* StatusBar_GetRecord(void);
/* The record-time cache is recomputed at most every 5001 ms; this forgets it. */
void    StatusBar_ResetCaches(void);
/* How many times the free space of the record folder was asked. */
LONG    StatusBar_GetFreeSpaceQueries(void);
