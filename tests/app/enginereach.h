// enginereach.h - what the tests ask of the engine connection and the transport (defined in app/engine and app/playback; nothing
// in the program calls it)
#pragma once
#include "talun/engine.h"

tMIXUSERVALUE* Engine_SetCallbackProject(YQPROJECT* project);

/* Opens the given transport and makes it the program's (TransportCtl_Create
 * does so with the kernel's); on failure nothing is kept. */
const tTRANSPORTRESUME* TransportCtl_GetResumeRecord(void);
