// trackchainreach.h - what the tests ask of the track chains and the plug-in
// catalogue (defined in app/project; nothing in the program calls them)
#pragma once
#include "talun/trackchain.h"

/* Drops the catalogue read so far: the next use reads it again. */
void    PluginCatalogue_Reset(void);
/* Whether an entry of the track's chain holds a plug-in that is not bypassed. */
BOOL    TrackChain_IsActive(YQTRACK* track);
