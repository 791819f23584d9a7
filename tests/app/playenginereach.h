// playenginereach.h - what the tests ask of the play engine (defined in app/playback; nothing
// in the program calls it)
#pragma once
#include "talun/playengine.h"

/* The number of blocks whose mixing a fault stopped since start-up: each
 * counted as mixed, silent where it was stored (the first of a playback
 * leaves an error detail). */
LONG    PlayEngine_GetKernelFaults(void);
