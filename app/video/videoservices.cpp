// videoservices.cpp - video preview and motion editing register the table
// of their services here when the video subsystem starts, and withdraw it
// when it stops (talun/viewservices.h).
#include "viewslots.h"

const VIDEOSERVICES* Video_RegisterServices(const VIDEOSERVICES* table)
{
    return viewservices::exchange(viewservices::video, table);
}
