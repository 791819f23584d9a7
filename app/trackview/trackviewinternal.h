// trackviewinternal.h - what the track view's files share.
//
// Threads and locks: every routine here runs on the UI thread that owns the
// view's window and takes no lock.  The services the window registers
// (talun/viewservices.h) reach the view through its handle; the handle list
// is a leaf lock of app/viewservices, never held while the view runs
// (app/threads.md).
#pragma once
#include "talun/trackview.h"

namespace trackview {

// Program settings the view reads (their numbers in the settings store).
enum : LONG {
    kSetGrid = 10063,
    kSetSnapCursor = 10064,
    kSetDefaultZoom = 10065,
    kSetScrollWindowEx = 10078,
    kSetSnapWidth = 10148,
    kSetLoopFollows = 10158,
    kSetDragScrollRate = 10205,
    kSetGridSolidA = 10190,
    kSetGridSolidB = 10062,
    kSetMinimumVisibleGrid = 10194,
};

// One-pixel grid columns at every step over the rectangle (nothing when
// the step is under 8 time units): dotted ones inverted inside the time
// selection, solid ones with the UI brush given.
void drawGridColumns(tTRACKVIEW* view, HDC dc, const RECT* rect, double step, bool dotted, int solidBrush);

// The time-format menu (menu 120, its first submenu) with the view's
// format radio-checked; the caller tracks and destroys it.
HMENU formatMenu(tTRACKVIEW* v);
// The first submenu of a menu of the program's language resources,
// detached from its menu (null when there is none).
HMENU loadSubMenu(UINT menuId, int position);
// The time format a new view starts with.
void defaultTimeFormat(_yqposfmt* format);

// The pane of a slot, and the pane a hit code names.
inline tTVPANE* pane(tTRACKVIEW* v, int index) { return v->panes[index & 0xF]; }
inline tTVPANE* hitPane(tTRACKVIEW* v, DWORD hit) { return v->panes[(hit >> 16) & 0xF]; }

inline bool inPlayFollow(const tTRACKVIEW* v)
{
    return (v->flags & TVF_PLAYMODE) && !(v->flags & TVF_EDITCURSOR);
}
// The time scrolling and zoom keep in view: the play position while
// following playback, else the edit cursor.
NANOTIME referenceTime(tTRACKVIEW* v);

inline NANOTIME clampTime(const tTRACKVIEW* v, NANOTIME t)
{
    return t < 0 ? 0 : (t > v->projectLength ? v->projectLength : t);
}

// Marks the current document's toolbar and time display for refresh.
void addPendingRefresh(DWORD bits);

// The services table every view window registers under its handle.
extern const TRACKVIEWSERVICES kServices;

}  // namespace trackview
