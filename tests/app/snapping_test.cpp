// snapping_test.cpp - the snapping operations of a track view over the
// cursor, the selection's other end, markers, the grid, neighbouring events
// and the drag origin, with the three switches of the Options menu.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "appfixture.h"
#include "markerlist.h"
#include "snapping.h"
#include "talun/trackview.h"

namespace {

const NANOTIME S = YQ_NT_SECOND;
const NANOTIME T = S / 10;  // the snap tolerance of the tests' view

class Snapping : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        memset(&view, 0, sizeof(view));
        view.snapTolerance = T;
        view.selAnchor = 100 * S;  // the cursor, far from everything unless a test moves it
        ASSERT_TRUE(Marker_CreateLists(&view));
        Marker_GetLists(&view)->ntLength = 200 * S;
        setLong(SNAP_PREF_GRID, 0);
    }
    void TearDown() override
    {
        Timeline_ClearDragOrigin(&view);
        Marker_DestroyLists(&view);
        appdoubles::clearPrefs();
        AppDocument::TearDown();
    }
    static void setLong(LONG setting, LONG value) { appdoubles::setPref(setting, &value, sizeof(value)); }
    void marker(NANOTIME at) { ASSERT_EQ(Marker_AddEntry(&view, 0, FALSE, -1, at, 0, nullptr), S_OK); }

    tTRACKVIEW view;
};

// Every operation that snaps a bare time to markers.
struct TimeOperation {
    const char* name;
    NANOTIME (*snap)(HTRACKVIEW, NANOTIME);
};
const TimeOperation kMarkerOperations[] = {
    {"SnapTimeToMarkersOrGrid", Tracks_SnapTimeToMarkersOrGrid},
    {"SnapSelectionTime", Tracks_SnapSelectionTime},
    {"SnapTime", Tracks_SnapTime},
    {"SnapTimeGridFirst", Timeline_SnapTimeGridFirst},
    {"SnapDropPosition", [](HTRACKVIEW v, NANOTIME t) { return Timeline_SnapDropPosition(v, nullptr, t, S); }},
};

TEST_F(Snapping, AMarkerExactlyTheToleranceAwaySnapsAndOneUnitFartherDoesNot)
{
    marker(10 * S);
    for (const TimeOperation& op : kMarkerOperations) {
        EXPECT_EQ(op.snap(&view, 10 * S + T), 10 * S) << op.name;
        EXPECT_EQ(op.snap(&view, 10 * S - T), 10 * S) << op.name;
        EXPECT_EQ(op.snap(&view, 10 * S + T + 1), 10 * S + T + 1) << op.name;
        EXPECT_EQ(op.snap(&view, 10 * S - T - 1), 10 * S - T - 1) << op.name;
        EXPECT_EQ(op.snap(&view, 10 * S), 10 * S) << op.name;
    }
    // The nearest before wins over a nearer one after.
    marker(10 * S + T + T / 2);
    EXPECT_EQ(Tracks_SnapTimeToMarkersOrGrid(&view, 10 * S + T), 10 * S);
}

TEST_F(Snapping, WithSnappingOffEveryOperationReturnsItsInput)
{
    marker(10 * S);
    view.gridStep = (double)S;
    setLong(SNAP_PREF_GRID, 1);
    setLong(SNAP_PREF_MARKERS, 1);
    setLong(SNAP_PREF_ENABLED, 0);
    view.selAnchor = 10 * S;
    YQTRACK* track = addTrack(YQMT_AUDIO);
    YQTRACKEVENT* e = addEvent(track, 20 * S, 2 * S);
    YQTRACKEVENT* before = addEvent(track, 5 * S, 5 * S);
    const NANOTIME t = 10 * S + T / 2;
    for (const TimeOperation& op : kMarkerOperations)
        EXPECT_EQ(op.snap(&view, t), t) << op.name;
    EXPECT_EQ(Timeline_SnapTimeToEventEdges(&view, t, e), t);
    EXPECT_EQ(Timeline_SnapEventPosition(&view, e, t), t);
    EXPECT_EQ(Timeline_SnapTransitionPosition(&view, e, t), t);
    EXPECT_EQ(Timeline_SnapMovedEventStart(&view, e, t), t);
    EXPECT_EQ(Timeline_SnapMovedEventEnd(&view, e, t), t);
    EXPECT_EQ(Timeline_SnapDropPosition(&view, track, t, S), t);
    // The same calls move it once snapping is on.
    setLong(SNAP_PREF_ENABLED, 1);
    EXPECT_EQ(Tracks_SnapTime(&view, t), 10 * S);
    EXPECT_EQ(Timeline_SnapMovedEventStart(&view, e, t), 10 * S);
    (void)before;
}

TEST_F(Snapping, TheGridRoundsToTheNearestStepHalvesUp)
{
    setLong(SNAP_PREF_GRID, 1);
    setLong(SNAP_PREF_MARKERS, 0);
    view.gridStep = (double)S;
    view.snapTolerance = S;  // wide enough for every case
    struct Case {
        NANOTIME t, expected;
    };
    const Case cases[] = {
        {2 * S + S / 5, 2 * S}, {2 * S + S / 2, 3 * S}, {2 * S + S / 2 - 1, 2 * S}, {3 * S - 1, 3 * S}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Tracks_SnapTimeToMarkersOrGrid(&view, c.t), c.expected) << c.t;
    // The reach still applies.
    view.snapTolerance = T;
    EXPECT_EQ(Tracks_SnapTimeToMarkersOrGrid(&view, 2 * S + S / 5), 2 * S + S / 5);
    // A step of 0 is no grid: the time itself.
    view.gridStep = 0;
    view.snapTolerance = S;
    EXPECT_EQ(Tracks_SnapTimeToMarkersOrGrid(&view, 2 * S + S / 5), 2 * S + S / 5);
    // Markers come before the grid here, the grid first for marker drags.
    view.gridStep = (double)S;
    setLong(SNAP_PREF_MARKERS, 1);
    marker(2 * S + S / 2);
    EXPECT_EQ(Tracks_SnapTimeToMarkersOrGrid(&view, 2 * S + S / 5), 2 * S + S / 2);
    EXPECT_EQ(Timeline_SnapTimeGridFirst(&view, 2 * S + S / 5), 2 * S);
}

TEST_F(Snapping, CursorAndTheSelectionsOtherEnd)
{
    // A selection dragged from right to left: the anchor at 10 s, the other end at 6 s.
    view.selAnchor = 10 * S;
    view.selLength = -4 * S;
    EXPECT_EQ(Tracks_SnapTime(&view, 10 * S + T), 10 * S);
    EXPECT_EQ(Tracks_SnapTime(&view, 6 * S + T), 6 * S);
    EXPECT_EQ(Tracks_SnapTime(&view, 6 * S + T + 1), 6 * S + T + 1);
    // Trimming an end near the selection's start snaps there.
    YQTRACK* track = addTrack(YQMT_AUDIO);
    YQTRACKEVENT* e = addEvent(track, 1 * S, 4 * S);
    EXPECT_EQ(Timeline_SnapMovedEventEnd(&view, e, 6 * S + T / 2), 6 * S);
    // The other end is looked for from max(t - T, 0): an end below 0 is out of reach.
    view.selAnchor = 50 * S;
    view.selLength = -(50 * S + T / 2);  // the other end at -T/2
    NANOTIME t = T / 4;
    EXPECT_FALSE(Timeline_SnapToCursorOrSelectionEnd(&view, &t));
    EXPECT_EQ(t, T / 4);
}

TEST_F(Snapping, AMovedEventLandsWithItsSnapPointOnTheCursorExceptDuringPlayback)
{
    YQTRACK* track = addTrack(YQMT_AUDIO);
    YQTRACKEVENT* e = addEvent(track, 0, 3 * S);
    e->ntSnapOffset = S / 2;
    view.selAnchor = 10 * S;
    // The snap point (start + 0.5 s) comes within reach of the cursor at 10 s.
    EXPECT_EQ(Timeline_SnapEventPosition(&view, e, 9 * S + S / 2 + T / 2), 9 * S + S / 2);
    // The end (start + 3 s) within reach of the cursor: the end on the cursor.
    EXPECT_EQ(Timeline_SnapEventPosition(&view, e, 6 * S + S / 2 + T / 2), 10 * S - 3 * S - S / 2);
    // Playing with a live display: no cursor target; frozen: the cursor again.
    view.flags = TVF_PLAYMODE;
    EXPECT_EQ(Timeline_SnapEventPosition(&view, e, 9 * S + S / 2 + T / 2), 9 * S + S / 2 + T / 2);
    view.flags = TVF_PLAYMODE | TVF_FROZEN;
    EXPECT_EQ(Timeline_SnapEventPosition(&view, e, 9 * S + S / 2 + T / 2), 9 * S + S / 2);
}

TEST_F(Snapping, AMovedEventSnapsToItsNeighboursButNotToSelectedOnes)
{
    YQTRACK* track = addTrack(YQMT_AUDIO);
    YQTRACKEVENT* left = addEvent(track, 0, 4 * S);        // ends at 4 s
    YQTRACKEVENT* right = addEvent(track, 10 * S, 2 * S);  // starts at 10 s
    YQTRACKEVENT* moved = addEvent(track, 20 * S, 3 * S);
    moved->fdwState |= YQES_SELECTED;
    // Its start near the left event's end.
    EXPECT_EQ(Timeline_SnapEventPosition(&view, moved, 4 * S + T / 2), 4 * S);
    // Its end near the right event's start.
    EXPECT_EQ(Timeline_SnapEventPosition(&view, moved, 7 * S - T / 2), 7 * S);
    // A selected neighbour moves along: it is no target.
    left->fdwState |= YQES_SELECTED;
    EXPECT_EQ(Timeline_SnapEventPosition(&view, moved, 4 * S + T / 2), 4 * S + T / 2);
    (void)right;
}

TEST_F(Snapping, TrimsSnapToTheNeighbouringEdges)
{
    YQTRACK* track = addTrack(YQMT_AUDIO);
    addEvent(track, 0, 4 * S);
    YQTRACKEVENT* b = addEvent(track, 6 * S, 4 * S);
    YQTRACKEVENT* c = addEvent(track, 12 * S, 4 * S);
    // b's start to a's end, b's start near a's start too (a start offers both).
    EXPECT_EQ(Timeline_SnapMovedEventStart(&view, b, 4 * S - T / 2), 4 * S);
    EXPECT_EQ(Timeline_SnapMovedEventStart(&view, b, T / 2), 0);
    // b's end to c's start, and to c's end.
    EXPECT_EQ(Timeline_SnapMovedEventEnd(&view, b, 12 * S + T / 2), 12 * S);
    EXPECT_EQ(Timeline_SnapMovedEventEnd(&view, b, 16 * S - T / 2), 16 * S);
    // An end offers the previous event's end only, not its start.
    EXPECT_EQ(Timeline_SnapMovedEventEnd(&view, b, T / 2), T / 2);
    // Fade drags: ends of earlier events, starts of later ones.
    EXPECT_EQ(Timeline_SnapTimeToEventEdges(&view, 4 * S + T / 2, b), 4 * S);
    EXPECT_EQ(Timeline_SnapTimeToEventEdges(&view, 12 * S - T / 2, b), 12 * S);
    EXPECT_EQ(Timeline_SnapTimeToEventEdges(&view, 16 * S - T / 2, b), 16 * S - T / 2);
    // Markers: after before before for a trim.
    marker(20 * S - T);
    marker(20 * S + T);
    EXPECT_EQ(Timeline_SnapMovedEventEnd(&view, c, 20 * S), 20 * S + T);
    EXPECT_EQ(Tracks_SnapTime(&view, 20 * S), 20 * S - T);
}

TEST_F(Snapping, DropsSnapToTheEventsAroundTheDropTimeAndTheDragOrigin)
{
    YQTRACK* track = addTrack(YQMT_AUDIO);
    addEvent(track, 0, 4 * S);
    addEvent(track, 10 * S, 2 * S);
    // The dropped start near the end of the event before it.
    EXPECT_EQ(Timeline_SnapDropPosition(&view, track, 4 * S + T / 2, 3 * S), 4 * S);
    // The dropped end near the start of the event after it.
    EXPECT_EQ(Timeline_SnapDropPosition(&view, track, 7 * S - T / 2, 3 * S), 7 * S);
    // No track: no event edges.
    EXPECT_EQ(Timeline_SnapDropPosition(&view, nullptr, 4 * S + T / 2, 3 * S), 4 * S + T / 2);
    // The drag origin, not during playback.
    Timeline_SetDragOrigin(&view, 30 * S);
    EXPECT_EQ(Timeline_SnapDropPosition(&view, nullptr, 30 * S + T, 3 * S), 30 * S);
    view.flags = TVF_PLAYMODE;
    EXPECT_EQ(Timeline_SnapDropPosition(&view, nullptr, 30 * S + T, 3 * S), 30 * S + T);
    view.flags = 0;
    Timeline_ClearDragOrigin(&view);
    EXPECT_EQ(Timeline_SnapDropPosition(&view, nullptr, 30 * S + T, 3 * S), 30 * S + T);
}

TEST_F(Snapping, SnapOffsetTextNamesTheOffset)
{
    char text[64];
    const int n = Tracks_FormatSnapOffsetText(text, sizeof(text), 15 * S / 10);
    EXPECT_EQ(n, (int)strlen(text));
    EXPECT_EQ(std::string(text).rfind("Snap offset ", 0), 0u) << text;
    EXPECT_GT(strlen(text), strlen("Snap offset ")) << text;
    char tiny[6];
    EXPECT_EQ(Tracks_FormatSnapOffsetText(tiny, sizeof(tiny), S), 5);
    EXPECT_STREQ(tiny, "Snap ");
}

}  // namespace

namespace {

// The Tracks window's table points at these operations: through the entry
// points of the services the track view calls, they snap and find markers.
TEST_F(Snapping, TheTracksWindowsTableReachesTheOperations)
{
    marker(10 * S);
    TIMELINESERVICES table = {};
    table.RebuildSnapPoints = Tracks_RebuildSnapPoints;
    table.SnapTimeToMarkersOrGrid = Tracks_SnapTimeToMarkersOrGrid;
    table.SnapSelectionTime = Tracks_SnapSelectionTime;
    table.FindNearestMarkerTime = Tracks_FindNearestMarkerTime;
    table.DrawMarkerLines = Tracks_DrawMarkerLines;
    table.SnapTime = Tracks_SnapTime;
    table.FormatSnapOffsetText = Tracks_FormatSnapOffsetText;
    const TIMELINESERVICES* old = Timeline_RegisterServices(&table);
    EXPECT_EQ(Timeline_SnapTimeToMarkersOrGrid(&view, 10 * S + T), 10 * S);
    EXPECT_EQ(Timeline_SnapSelectionTime(&view, 10 * S - T), 10 * S);
    EXPECT_EQ(Timeline_SnapTime(&view, 10 * S + T / 2), 10 * S);
    NANOTIME found = 0;
    EXPECT_TRUE(Marker_FindNearestTime(&view, 3 * S, 1, &found));
    EXPECT_EQ(found, 10 * S);
    char text[64] = "";
    EXPECT_GT(Timeline_FormatSnapOffsetText(text, sizeof(text), S), 0);
    // The main view's snap list is rebuilt from its markers.
    appdoubles::setTracksView(&view);
    YqList_DeleteList(Marker_GetLists(&view)->snapTimes, 0, -1, FALSE);
    Timeline_RebuildSnapPoints();
    EXPECT_EQ(Marker_GetLists(&view)->snapTimes->count, 1);
    appdoubles::setTracksView(nullptr);
    Timeline_RegisterServices(old);
    // Without the table: the time as it is.
    EXPECT_EQ(Timeline_SnapTimeToMarkersOrGrid(&view, 10 * S + T), 10 * S + T);
}

}  // namespace
