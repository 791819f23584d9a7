// timedisplayreach.h - what the tests read of the large time display
// (defined in app/shell; nothing in the program calls it)
#pragma once
#include "talun/timedisplay.h"

/* The display's state in its pane's tail. */
tTIMEDISPLAY* TimeDisplay_GetState(tDOCPANE* pane);
