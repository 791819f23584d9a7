// trackpopup.cpp - a track's effect chain, or the plug-in chooser on it,
// opened as a popup at a track header's button.  The track headers reach
// this through the frame's table (TrackPopup_Run); the chain window itself
// guards against a second popup and runs the popup loop.
//
// Threads: UI thread only; no lock is taken.
#include "frameimpl.h"
#include "talun/fxchain.h"

void shell::runTrackPopup(HTRACKVIEW view, YQTRACK* track, const RECT* anchor, SIZE, LONG flag)
{
    // The chain window measures the track's label itself.
    FxChainWindow_ShowTrackChain(view, track, anchor, flag == TRACKPOPUP_CHOOSER);
}
