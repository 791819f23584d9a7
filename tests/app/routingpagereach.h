// routingpagereach.h - what the tests read of the Routing page (defined in
// app/mixer; nothing in the program calls it)
#pragma once
#include "talun/routingpage.h"

/* The dialog's current routing record (null while none is open). */
const tROUTINGRECORD* RoutingPage_GetRecord(HWND dialog);
