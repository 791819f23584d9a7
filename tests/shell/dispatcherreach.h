// dispatcherreach.h - what the tests ask of the command dispatcher (defined
// in app/shell; nothing in the program calls it)
#pragma once
#include "talun/dispatcher.h"

/* TRUE when the command has an action in the dispatcher. */
BOOL Command_HasAction(UINT command);
