// videosubsystemreach.h - what the tests ask of the video side's services
// (defined in app/video; nothing in the program calls it)
#pragma once
#include "talun/videosubsystem.h"

/* The video side's table, for a test program that registers it for a while. */
const struct VIDEOSERVICES* Video_GetOwnServices(void);
