// editdrag.h - what the Tracks window's edit files share about a running
// gesture: the values of the dragged events at its start, its flags, and
// whether its undo action is open.
//
// Threads and locks: UI thread only.  The document's exclusive lock is
// taken around each change (talun/project.h), never while waiting for the
// user; the undo action stays open across the gesture without the lock.
#pragma once
#include <memory>
#include <vector>
#include "timelineinternal.h"
#include "talun/timelineedit.h"

namespace timeline {

constexpr NANOTIME kMinDelta = -(NANOTIME(1) << 62);
constexpr NANOTIME kMaxTime = NANOTIME(1) << 61;

struct DragStart {
    YQTRACKEVENT* event;
    NANOTIME start;      // the event's start (an offset drag: the take's start)
    NANOTIME takeStart;  // the active take's stream start, -1 without a take
    NANOTIME length;     // the event's length (an offset drag: the take's length)
    double rate;
    LONG layer;
};

// Where the last nudge left the events it moved and the undo history, so
// that the next nudge of the same events joins its undo step.
struct NudgeMemory {
    LONG undoCount = -1;  // the history's undo count after the nudge, -1 none
    LONG code = 0;        // its action code
    struct Place {
        LONG track;
        NANOTIME start, length;
        bool operator==(const Place& o) const { return track == o.track && start == o.start && length == o.length; }
        bool operator<(const Place& o) const
        {
            return track != o.track ? track < o.track : (start != o.start ? start < o.start : length < o.length);
        }
    };
    std::vector<Place> places;  // sorted
};

// Deletes a GDI pen.
struct PenDelete {
    void operator()(HPEN pen) const
    {
        if (pen)
            DeleteObject(pen);
    }
};

struct EditDrag {
    DWORD flags = 0;          // TLDF_*
    DWORD pressKeys = 0;      // MK_* at the press
    BOOL doubleClick = FALSE;
    LONG pressCode = 0;       // the hit code of the press
    int actionFamily = 0;     // 0 none open, 1 track action, 2 event action
    std::vector<DragStart> starts;
    NANOTIME mediaEnd = 0;    // a trim's media end (from the take start), -1 none
    LONG forwardCode = 0;     // the handle whose own procedure has the gesture, 0 none
    RECT band{};              // the rubber band's outline as drawn, empty when none
    std::unique_ptr<std::remove_pointer_t<HPEN>, PenDelete> bandPen;  // its dotted pen while it is held
    LONG bandMode = 0;        // 0 time and rows, 1 time over all rows, 2 rows over all time
    LONG bandAnchorRow = 0;   // the row the band started on (the row count below the last)
    void* envelopes = nullptr;  // the Envelope tool: the set that has the gesture (tENVELOPESET)
    NudgeMemory nudge;        // what the last nudge left, for merging the next one
};

// Appends a pointer to a pointer list.
inline HRESULT appendPtr(HYQLIST list, void* p) { return YqList_InsertList(list, count(list), &p, 1); }

// The view's gesture record (made on first use; null for a view that is
// not the Tracks window's).
EditDrag* editDrag(tTRACKVIEW* v);

inline bool isLocked(const YQTRACKEVENT* e) { return (e->fdwState & (YQES_LOCKED | YQES_RECORDED)) != 0; }
inline bool isTransition(const YQTRACKEVENT* e) { return e->eMediaType == YQMT_VIDEO && e->ixLayer < 0; }
inline NANOTIME clampTime(NANOTIME t, NANOTIME lo, NANOTIME hi) { return t < lo ? lo : (t > hi ? hi : t); }

// The keys of a mouse message with the modifiers the thread holds now
// (input injected into the queue may leave them out of the message).
DWORD mouseKeys(WPARAM wParam);

// Shows a failed edit's result in the program's error box.
void editFailure(HRESULT hr);

// The event selection and the pieces around it after an edit changed the
// document's events (a revert or an undo rebuilds the event records).
void afterEventsChanged(tTRACKVIEW* v);

}  // namespace timeline
