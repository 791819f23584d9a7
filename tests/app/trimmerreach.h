// trimmerreach.h - what the tests ask of the Trimmer (defined in
// app/trackview; nothing in the program calls them)
#pragma once
#include "talun/trimmer.h"

/* The number of entries of the Trimmer's history. */
LONG     TrimmerHistory_Count(YQPROJECT* doc);
/* The media the Trimmer shows, or null. */
YQMEDIA* Trimmer_GetMedia(void);
