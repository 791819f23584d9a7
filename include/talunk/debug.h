/* talunk/debug.h - the kernel's debug output. */
#ifndef TALUNK_DEBUG_H
#define TALUNK_DEBUG_H

#include "talunk/base.h"

#define YQDEBUG_TARGET_LOG 2 /* the system's debug output; any other target: the screen */

/* Writes the text, followed by a line end when newLine is set, to the
 * target: 2 the system's debug output, anything else a log area drawn at
 * the bottom of the screen. */
YQEXPORT void YQAPI YqDebugString(LPCSTR text, BOOL newLine, int target);

#endif
