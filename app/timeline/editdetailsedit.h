// editdetailsedit.h - typed values of the Edit Details list that change the
// project: a track number typed into the Track column moves every selected
// event onto that track (a number one past the last track makes a new
// track), as one undoable action.
//
// Threads: the UI thread only; the project's own calls take its lock.
#ifndef TIMELINE_EDITDETAILSEDIT_H
#define TIMELINE_EDITDETAILSEDIT_H

#include <windows.h>
#include "talun/records.h"

// Undo actions of the Track column.
#define EDUNDO_MOVEEVENT  55   // "Move Event"
#define EDUNDO_MOVEEVENTS 56   // "Move Events"

// Moves the events (pointers) onto track n read from the text (0 to the
// track count + 1; unreadable text is 0, which does nothing: S_FALSE).
// The first failure stops the walk; the action is marked changed when the
// last move succeeded.  E_INVALIDARG for a number out of range.
HRESULT EditDetails_SetTrack(struct YQPROJECT* project, HYQLIST events, LPCSTR text);

#endif
