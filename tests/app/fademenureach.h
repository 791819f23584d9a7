// fademenureach.h - what the tests read of the fade menu's read-out (defined
// in app/trackview; nothing in the program calls them)
#pragma once
#include "talun/fademenu.h"

/* The box as last drawn (empty when none is shown). */
RECT    EventPaint_GetInfoBoxRect(void);

/* Nonzero when the code has a read-out text (the handle's tooltip). */
BOOL    EventPaint_GetInfoText(const YQTRACKEVENT* event, DWORD_PTR unused1, DWORD_PTR unused2, LPSTR buffer, int size,
                               DWORD code);
