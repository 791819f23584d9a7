// mainframereach.h - what the tests call of the application state and the
// menus (defined in app/shell; nothing in the program calls them)
#pragma once
#include "talun/mainframe.h"

/* Runs fn(context) under the plug-in exception filter: S_OK, or
 * E_UNEXPECTED when an exception abandoned the call. */
HRESULT    App_CallGuarded(APPGUARDEDPROC fn, void* context, BOOL passOn);
HMENU      Menu_FindItem(HMENU menu, UINT commandId, int* position);
