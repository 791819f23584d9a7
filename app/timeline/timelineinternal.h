// timelineinternal.h - what the Tracks window's files share: list walks,
// the window's state from a view, the refresh word and the pixel mapping.
//
// Threads and locks: every function runs on the UI thread and takes no
// lock; the transport wrapper is called without any lock held, and it
// never calls back into the timeline while holding one (app/threads.md).
#pragma once
#include <math.h>
#include "talunk.h"
#include "talun/timeline.h"
#include "talun/eventpaint.h"
#include "talun/project.h"
#include "talun/viewservices.h"

namespace timeline {

inline LONG count(HYQLIST list) { return list ? list->count : 0; }
template <typename T> T* ptrAt(HYQLIST list, LONG i)
{
    return (list && i >= 0 && i < list->count) ? reinterpret_cast<T**>(list->storage)[i] : nullptr;
}

inline HYQLIST tracksOf(tTRACKVIEW* v) { return v && v->project ? Project_GetTrackList(v->project) : nullptr; }
inline YQTRACK* trackAt(tTRACKVIEW* v, LONG i) { return ptrAt<YQTRACK>(tracksOf(v), i); }
inline LONG trackCount(tTRACKVIEW* v) { return count(tracksOf(v)); }

inline NANOTIME eventEnd(const YQTRACKEVENT* e) { return e->ntStart + (e->ntLength > 0 ? e->ntLength : 0); }

// ORs bits into the program's pending-refresh word.
inline void addRefresh(DWORD bits)
{
    if (DWORD* word = MainFrame_GetPendingRefreshWord())
        InterlockedOr(reinterpret_cast<volatile LONG*>(word), (LONG)bits);
}
// ORs bits into the view's project's change word.
inline void projectChanged(tTRACKVIEW* v, DWORD bits)
{
    if (v && v->project)
        Project_AddRefresh(v->project, bits);
}

// Time of one pixel of the view, and of n pixels.
inline double pixelTime(const tTRACKVIEW* v) { return v->scaleWidth > 0 ? (double)v->viewSpan / v->scaleWidth : 0; }
inline NANOTIME pixelsToTime(const tTRACKVIEW* v, LONG n) { return (NANOTIME)floor(n * pixelTime(v) + 0.5); }

// Pixel ends of a time span: the start rounded, the end rounded up, both
// clamped to the drawable range.
LONG startPixel(const tTRACKVIEW* v, NANOTIME t);
LONG endPixel(const tTRACKVIEW* v, NANOTIME t);

// Whether a recording runs (the window's test switch, else the transport).
bool isRecording(tTRACKVIEW* v);

// The Edit Details list and the menus follow the selection.
void selectionNotice(tTRACKVIEW* v);
// Whether a press finds the event selected: its bit is set and it is in the
// list (or flagged only, on the Video Ruler track).  An event of a video
// track keeps its bit when the list is rebuilt without it; a press treats
// it as unselected so that selecting it lists it again.
bool heldSelected(tTRACKVIEW* v, const YQTRACKEVENT* e);

// The header pane's rectangle (repainted when the track selection changes).
void invalidateHeaders(tTRACKVIEW* v);

}  // namespace timeline
