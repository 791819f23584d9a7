// trackheadersreach.h - what the tests ask of the track headers (defined in app/timeline; nothing
// in the program calls it)
#pragma once
#include "talun/trackheaders.h"

/* Where the time display is drawn in the view's window (empty while it is not). */
const RECT* TrackHeader_GetTimeDisplayRect(tTRACKVIEW* view);

/* The rows as the last layout left them (count; null row outside). */
LONG     TrackHeader_RowCount(tTRACKVIEW* view);

/* The measures of the UI font and skin the pane lays out with; tests set
 * fixed ones (null: measure again). */
void     TrackHeader_SetMetrics(tTRACKVIEW* view, const tHEADERMETRICS* metrics);

/* The track and row index of the last hit test (-2: none). */
YQTRACK* TrackHeader_HitTrack(tTRACKVIEW* view, LONG* rowIndex);

/* The mixer lost bus `bus` (now `newCount` buses): tracks routed to it go
 * to the last bus left, their sends to it and its send envelopes are
 * cleared, inside the caller's undo action. */
void     Timeline_RemoveBusSends(tTRACKVIEW* view, LONG bus, LONG newCount);

/* ---- Record arm, inputs and meters ---- */
void     TrackHeader_DisarmAll(tTRACKVIEW* view);

/* The levels an armed track's meter last got (both -1 without a meter). */
BOOL     TrackHeader_GetMeterLevels(tTRACKVIEW* view, YQTRACK* track, float levels[2]);
