// mixerservices.cpp - the mixer window and the effect chain windows
// register the table of their services here when they are made, and
// withdraw it when they go (talun/viewservices.h).
#include "viewslots.h"

const MIXERWINDOWSERVICES* MixerWindow_RegisterServices(const MIXERWINDOWSERVICES* table)
{
    return viewservices::exchange(viewservices::mixerWindow, table);
}
