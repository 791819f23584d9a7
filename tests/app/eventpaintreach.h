// eventpaintreach.h - what the tests ask of the event painter (defined in
// app/trackview; nothing in the program calls them)
#pragma once
#include "talun/eventpaint.h"

/* Whether a handle drag is under way (pressed or dragging). */
BOOL     EventFade_IsDragging(void);

/* Peak bars go straight into the pixels of a 32-bit DIB section (on at
 * start); off, every DC takes the same pixels through GDI strokes. */
void     WavePaint_UseDirectPixels(BOOL on);
