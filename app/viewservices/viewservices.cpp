// viewservices.cpp - the entry points of the track views, the Trimmer, the
// Tracks window, the mixer window and the frame's panes, and what each
// answers while its window does not exist: rows of their lists in
// talun/viewservices.h.
#include "viewslots.h"

namespace viewservices {

// Null means that no table is registered, and the entry points below then run their row's own
// answer. The slots are constant-initialized, so a call made during static start-up already reads
// null.
std::atomic<const STATUSBARSERVICES*> statusBar{nullptr};
std::atomic<const TIMEDISPLAYSERVICES*> timeDisplay{nullptr};
std::atomic<const SPLASHSERVICES*> splash{nullptr};
std::atomic<const BUSYOVERLAYSERVICES*> busyOverlay{nullptr};
std::atomic<const TRIMMERSERVICES*> trimmer{nullptr};
std::atomic<const TIMELINESERVICES*> timeline{nullptr};
std::atomic<const MIXERWINDOWSERVICES*> mixerWindow{nullptr};

namespace {

// ---- the track views' handles ----
constexpr int kTrackViewSlots = 8;
// A null view marks a free row, which is why neither function below accepts a null handle. Only
// the pointer to the table is kept, so the table must outlive its registration.
struct TrackViewSlot {
    HTRACKVIEW view;
    const TRACKVIEWSERVICES* table;
};
SRWLOCK g_trackViewLock = SRWLOCK_INIT;
TrackViewSlot g_trackViews[kTrackViewSlots] = {};

}  // namespace

// Lookups take the lock shared and may run side by side. The lock is released before the caller
// uses the table, so the table must stay valid for as long as a call through it can run.
const TRACKVIEWSERVICES* trackViewTable(HTRACKVIEW view)
{
    if (!view)
        return nullptr;
    const TRACKVIEWSERVICES* table = nullptr;
    AcquireSRWLockShared(&g_trackViewLock);
    for (const TrackViewSlot& s : g_trackViews)
        if (s.view == view) {
            table = s.table;
            break;
        }
    ReleaseSRWLockShared(&g_trackViewLock);
    return table;
}

// Replaces, adds or removes the view's row. With 8 rows, a ninth view gets E_OUTOFMEMORY until a
// row is cleared, while the registered eight can still change their tables. Removing a view that
// has no row returns S_OK.
HRESULT setTrackViewTable(HTRACKVIEW view, const TRACKVIEWSERVICES* table, const TRACKVIEWSERVICES** previous)
{
    // Cleared before the first check, so the caller reads null after a failure and when the view
    // had no table.
    if (previous)
        *previous = nullptr;
    if (!view)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    AcquireSRWLockExclusive(&g_trackViewLock);
    TrackViewSlot* mine = nullptr;
    TrackViewSlot* free = nullptr;
    // The walk goes on past a free row, because the view's own row can lie behind it: with row 0
    // cleared, a view in row 3 must be found there and not added a second time.
    for (TrackViewSlot& s : g_trackViews) {
        if (s.view == view)
            mine = &s;
        else if (!s.view && !free)
            free = &s;
    }
    if (mine) {
        if (previous)
            *previous = mine->table;
        if (table)
            mine->table = table;
        else
            *mine = {};
    } else if (table) {
        if (free)
            *free = {view, table};
        else
            hr = E_OUTOFMEMORY;
    }
    ReleaseSRWLockExclusive(&g_trackViewLock);
    return hr;
}

}  // namespace viewservices

using viewservices::registered;

// ---- track views: a view's own services, and the Tracks window's view's ----
#define TRACKVIEW_ENTRY(...) TALUN_SERVICE_ENTRY(viewservices::trackViewTable(view), TRACKVIEWSERVICES, __VA_ARGS__)
// These entry points look the view up on each call. A null view makes trackViewTable return null,
// which leads to the row's own answer. The local named view is visible to the row's arguments,
// which expand inside the body.
#define TRACKSVIEW_ENTRY(member, entry, ret, memberParams, params, args, none)                  \
    ret entry params                                                                             \
    {                                                                                            \
        const HTRACKVIEW view = MainFrame_GetTracksView();                                       \
        const TRACKVIEWSERVICES* const table_ = viewservices::trackViewTable(view);              \
        if (const auto member_ = table_ ? table_->member : nullptr)                              \
            return member_ args;                                                                 \
        none                                                                                     \
    }
// TRACKVIEW_ENTRY needs a parameter named view in each row it expands, since its lookup uses that
// name.
TALUN_TRACKVIEW_SERVICES(TRACKVIEW_ENTRY, TRACKSVIEW_ENTRY)
#undef TRACKVIEW_ENTRY
#undef TRACKSVIEW_ENTRY

// ---- the Trimmer ----
#define TRIMMER_ENTRY(...) TALUN_SERVICE_ENTRY(registered(viewservices::trimmer), TRIMMERSERVICES, __VA_ARGS__)
TALUN_TRIMMER_SERVICES(TRIMMER_ENTRY)
#undef TRIMMER_ENTRY

// ---- the Tracks window ----
#define TIMELINE_ENTRY(...) TALUN_SERVICE_ENTRY(registered(viewservices::timeline), TIMELINESERVICES, __VA_ARGS__)
TALUN_TIMELINE_SERVICES(TIMELINE_ENTRY)
#undef TIMELINE_ENTRY

// ---- the mixer window and the effect chain windows ----
#define MIXERWINDOW_ENTRY(...) \
    TALUN_SERVICE_ENTRY(registered(viewservices::mixerWindow), MIXERWINDOWSERVICES, __VA_ARGS__)
TALUN_MIXERWINDOW_SERVICES(MIXERWINDOW_ENTRY)
#undef MIXERWINDOW_ENTRY

// ---- the frame's panes ----
#define STATUSBAR_ENTRY(...) TALUN_SERVICE_ENTRY(registered(viewservices::statusBar), STATUSBARSERVICES, __VA_ARGS__)
TALUN_STATUSBAR_SERVICES(STATUSBAR_ENTRY)
#undef STATUSBAR_ENTRY
#define TIMEDISPLAY_ENTRY(...) \
    TALUN_SERVICE_ENTRY(registered(viewservices::timeDisplay), TIMEDISPLAYSERVICES, __VA_ARGS__)
TALUN_TIMEDISPLAY_SERVICES(TIMEDISPLAY_ENTRY)
#undef TIMEDISPLAY_ENTRY
#define SPLASH_ENTRY(...) TALUN_SERVICE_ENTRY(registered(viewservices::splash), SPLASHSERVICES, __VA_ARGS__)
TALUN_SPLASH_SERVICES(SPLASH_ENTRY)
#undef SPLASH_ENTRY
#define BUSYOVERLAY_ENTRY(...) \
    TALUN_SERVICE_ENTRY(registered(viewservices::busyOverlay), BUSYOVERLAYSERVICES, __VA_ARGS__)
TALUN_BUSYOVERLAY_SERVICES(BUSYOVERLAY_ENTRY)
#undef BUSYOVERLAY_ENTRY
