// trackviewservices.cpp - a track-view control and the Trimmer register the
// tables of their services here when their windows are made, and withdraw
// them when the windows go (talun/viewservices.h).
#include "viewslots.h"

HRESULT TrackView_RegisterServices(HTRACKVIEW view, const TRACKVIEWSERVICES* table, const TRACKVIEWSERVICES** previous)
{
    return viewservices::setTrackViewTable(view, table, previous);
}

const TRIMMERSERVICES* Trimmer_RegisterServices(const TRIMMERSERVICES* table)
{
    return viewservices::exchange(viewservices::trimmer, table);
}
