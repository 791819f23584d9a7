// renderreach.h - what the tests ask of the render job (defined in app/playback; nothing
// in the program calls it)
#pragma once
#include "talun/render.h"

/* TRUE from Render_QueueJob until the job completes. */
BOOL    Render_IsRunning(void);
