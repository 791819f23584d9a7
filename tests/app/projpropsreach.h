// projpropsreach.h - what the tests ask of the Project Properties sheet
// (defined in app/project; nothing in the program calls it)
#pragma once
#include "talun/projprops.h"

/* The window of the open sheet, or null. */
HWND ProjProps_GetSheetWindow(void);
