// shortcutsreach.h - what the tests read of the keyboard shortcut tables
// (defined in app/shell; nothing in the program calls it)
#pragma once
#include "talun/shortcuts.h"

/* The command table of context 1 to 8, or for -1 the "Main" one; else null. */
YQKEYENTRY* Keys_GetTable(int context);
