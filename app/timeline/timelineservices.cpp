// timelineservices.cpp - the Tracks window registers the table of its
// services here when it is made, and withdraws it when it goes
// (talun/viewservices.h).
#include "viewslots.h"

const TIMELINESERVICES* Timeline_RegisterServices(const TIMELINESERVICES* table)
{
    return viewservices::exchange(viewservices::timeline, table);
}
