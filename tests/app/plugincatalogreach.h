// plugincatalogreach.h - what the tests put into the plug-in catalogue
// (defined in app/mixer/plugincatalog.cpp; nothing in the program calls it).
#pragma once
#include "talun/plugintree.h"

/* Puts an audio list in place of the host's (a test's own list; the
 * catalogue frees neither it nor the one it replaces). Null restores. */
void PlugInCatalog_SetAudioListForTest(tPLUGINNODE* list);
