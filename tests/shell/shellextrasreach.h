// shellextrasreach.h - what the tests ask of the splash window (defined in
// app/shell; nothing in the program calls it)
#pragma once
#include "talun/shellextras.h"

/* The splash window while it is shown, or null. */
HWND    Splash_GetWindow(void);
