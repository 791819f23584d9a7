// viewslots.h - the registered tables of the windows' services (see
// talun/viewservices.h) and how every entry point dispatches through them.
//
// Threads and locks: a slot is one atomic pointer, written by its window's
// owner on the UI thread and read by any thread without a lock.  The track
// views' handle list has one lock (trackViewLock), a leaf: nothing is
// called while it is held.  The program's thread map is app/threads.md.
#pragma once
#include <atomic>
#include "talun/viewservices.h"

namespace viewservices {

extern std::atomic<const FRAMESERVICES*> frame;
extern std::atomic<const STATUSBARSERVICES*> statusBar;
extern std::atomic<const TIMEDISPLAYSERVICES*> timeDisplay;
extern std::atomic<const SPLASHSERVICES*> splash;
extern std::atomic<const BUSYOVERLAYSERVICES*> busyOverlay;
extern std::atomic<const TRIMMERSERVICES*> trimmer;
extern std::atomic<const TIMELINESERVICES*> timeline;
extern std::atomic<const MIXERWINDOWSERVICES*> mixerWindow;
extern std::atomic<const VIDEOSERVICES*> video;
extern std::atomic<const PLAYBACKSERVICES*> playback;

// The table registered in a slot, or null.
template <class Table> const Table* registered(const std::atomic<const Table*>& slot)
{
    return slot.load(std::memory_order_acquire);
}

// Puts a table in a slot; returns the one it replaces.
template <class Table> const Table* exchange(std::atomic<const Table*>& slot, const Table* table)
{
    return slot.exchange(table, std::memory_order_acq_rel);
}

// The table registered for a track view, or null.
const TRACKVIEWSERVICES* trackViewTable(HTRACKVIEW view);
// Sets (null: removes) a track view's table.
HRESULT setTrackViewTable(HTRACKVIEW view, const TRACKVIEWSERVICES* table, const TRACKVIEWSERVICES** previous);

}  // namespace viewservices

// The definition of one entry point of a table's list (a row of
// TALUN_..._SERVICES in talun/viewservices.h): it calls the member of the
// table that `lookup` finds, or runs the row's answer when there is no
// table or it leaves the member null.  Each list is expanded once in its
// file of this library, as
//     #define ENTRY(...) TALUN_SERVICE_ENTRY(registered(frame), FRAMESERVICES, __VA_ARGS__)
//     TALUN_FRAME_SERVICES(ENTRY)
#define TALUN_SERVICE_ENTRY(lookup, Table, member, entry, ret, params, args, none) \
    ret entry params                                                                \
    {                                                                               \
        const Table* const table_ = lookup;                                         \
        if (const auto member_ = table_ ? table_->member : nullptr)                 \
            return member_ args;                                                    \
        none                                                                        \
    }
