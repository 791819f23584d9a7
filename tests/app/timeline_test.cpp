// Tests of the Tracks window's view without a window: the hit test of the
// event area (edge zones of narrow and wide events, the edges of the time
// selection, locked events, recording), the rows' geometry, the range Play
// and a re-target ask of the transport, the selection of events with their
// groups, Shift ranges and rubber bands, the availability of Cut, Copy and
// Paste, and the focus and selection of tracks.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "appfixture.h"
#include "talun/timeline.h"
#include "talun/eventpaint.h"
#include "talun/undo.h"
#include "talun/projectcmd.h"

#include "timelinereach.h"
#include "trackcmdreach.h"
namespace {

constexpr NANOTIME kPixel = 10000;  // the view below: one pixel is 1 ms
constexpr NANOTIME kSecond = YQ_NT_SECOND;
constexpr LONG kWidth = 1000, kHeight = 300;

// A null list or an index outside it gives null, so a selection shorter than a test expects shows
// up as a failed comparison and not as a read past the storage. The cast takes the list to hold
// event pointers; nothing here checks that.
YQTRACKEVENT* ptrAtList(HYQLIST list, LONG i)
{
    return list && i >= 0 && i < list->count ? reinterpret_cast<YQTRACKEVENT**>(list->storage)[i] : nullptr;
}

// Builds a Tracks view by hand on top of the document fixture: one pixel is kPixel of time across
// and one height unit down, so the tests can name positions in pixels. The view's state is shared
// by the helpers: a hit test leaves its result there, and the selection calls of the tests take it
// from there.
class TimelineView : public AppDocument {
protected:
    void SetUp() override
    {
        // The base goes first because doc is used right below.
        AppDocument::SetUp();
        appdoubles::shell().currentProject = doc;
        // Change bits raised in the document collect in the refresh member. They add up until a
        // test sets it back to 0, which is why the tests clear it before each step they want to
        // observe.
        doc->pfdwRefresh = &refresh;
        Timeline_InitTracksView(&window, nullptr);
        // A fatal failure here makes gtest skip the test body, so no test runs with v still null.
        // TearDown runs even then, and it gets by with &window for that reason.
        ASSERT_EQ(Timeline_CreateTracksPanes(&window), 0);
        v = &window.view;
        v->project = doc;
        // No window supplies a size, so the geometry is set directly. 1000 pixels over a span of
        // 1000 * kPixel give kPixel per pixel, and a vertical span equal to the pane's height
        // gives one unit per pixel. A test that changes only one of such a pair changes the scale.
        v->dataRect = RECT{0, 0, kWidth, kHeight};
        v->dataPane.paneRect = v->dataRect;
        v->dataWidth = v->scaleWidth = kWidth;
        v->dataHeight = v->vScaleHeight = kHeight;
        v->vSpan = kHeight;
        v->vScroll = 0;
        v->leftTime = 0;
        v->viewSpan = kWidth * kPixel;
        v->projectLength = 200 * kSecond;
    }
    // Undoes SetUp in reverse: the view is freed while its document still exists, and the shell
    // lets go of the project before the base tears the document down.
    void TearDown() override
    {
        Timeline_FreeTracksView(&window);
        appdoubles::shell().currentProject = nullptr;
        AppDocument::TearDown();
    }
    // With the default height the first row covers y 0 to 99 and the second 100 to 199, so the
    // tests press at y 50 and y 150 to hit the middle of each.
    YQTRACK* track(LONG type, LONG height = 100)
    {
        YQTRACK* t = addTrack(type);
        if (t)
            t->cvSize = height;
        return t;
    }
    // An event from pixel x for w pixels.
    YQTRACKEVENT* eventAt(YQTRACK* t, LONG x, LONG w) { return addEvent(t, x * kPixel, w * kPixel); }
    // Besides answering the code, the call records the row, track and event it found in
    // state()->hit. Several tests call it just for that and ignore the code.
    DWORD hit(int x, int y) { return Timeline_DataPaneHitTest(v, &v->dataPane, x, y); }
    struct HitCase {
        int x;
        DWORD code;
    };
    // Presses along a row: each x against the code the hit test answers.
    void expectRow(int y, const std::vector<HitCase>& cases, const char* what)
    {
        // Every case overwrites state()->hit, so after the loop it describes the last x of the
        // list; press again before reading it.
        for (const HitCase& c : cases)
            EXPECT_EQ(hit(c.x, y), c.code) << what << " at x " << c.x;
    }
    tTIMELINESTATE* state() { return Timeline_State(v); }

    tTRACKSWINDOW window;
    tTRACKVIEW* v = nullptr;
    DWORD refresh = 0;
};

}  // namespace

using TimelineHitTest = TimelineView;

// On a MIDI row the inner zone at each end of an event is (width - 3) / 2 pixels, at most 5, so at
// least 3 pixels of body remain. The zones also reach past the event on both sides, which keeps
// even the narrowest event's edges within reach.
TEST_F(TimelineHitTest, EdgeZonesOfNarrowAndWideEventsOnARowOfOtherMedia)
{
    YQTRACK* midi = track(YQMT_MIDI);
    eventAt(midi, 100, 8);   // (8 - 3) / 2 = 2-pixel zones
    eventAt(midi, 200, 3);   // no inner zone
    eventAt(midi, 300, 13);  // zones of 5 pixels
    eventAt(midi, 500, 40);  // zones stay 5 pixels
    // The event covers 100 to 107. Its zones are 100-101 and 106-107 with the body 102-105 between
    // them; 99 and 108 lie outside the event and still take the edges.
    expectRow(50,
              {{99, TLHIT_LEFTEDGE}, {100, TLHIT_LEFTEDGE}, {101, TLHIT_LEFTEDGE}, {102, TLHIT_BODY},
               {105, TLHIT_BODY}, {106, TLHIT_RIGHTEDGE}, {107, TLHIT_RIGHTEDGE}, {108, TLHIT_RIGHTEDGE}},
              "8-pixel event");
    // (3 - 3) / 2 = 0: all of 200 to 202 is body, and the edges can be grabbed only from outside,
    // at 199 and from 203 on.
    expectRow(50,
              {{199, TLHIT_LEFTEDGE}, {200, TLHIT_BODY}, {202, TLHIT_BODY}, {203, TLHIT_RIGHTEDGE},
               {206, TLHIT_RIGHTEDGE}},
              "3-pixel event");
    // (13 - 3) / 2 = 5 is the width at which the zones reach their limit: 300-304 left, 305-307
    // body, 308-312 right.
    expectRow(50,
              {{304, TLHIT_LEFTEDGE}, {305, TLHIT_BODY}, {307, TLHIT_BODY}, {308, TLHIT_RIGHTEDGE}},
              "13-pixel event");
    // (40 - 3) / 2 would be 18; the limit of 5 leaves 505 to 534 as body. 560 is 20 pixels past
    // the event's end, too far for its edge.
    expectRow(50,
              {{504, TLHIT_LEFTEDGE}, {505, TLHIT_BODY}, {534, TLHIT_BODY}, {535, TLHIT_RIGHTEDGE},
               {560, TLHIT_ROW}},
              "40-pixel event");
    // Beyond the reach of every event the row itself is hit.
    expectRow(50, {{50, TLHIT_ROW}, {150, TLHIT_ROW}, {250, TLHIT_ROW}}, "row");
    EXPECT_EQ(hit(102, 150), (DWORD)TLHIT_NONE) << "below the last row";
    // The press below the last row was the latest one, so an event has to be hit again before the
    // recorded result is read.
    hit(102, 50);
    EXPECT_EQ(state()->hit.ixTrack, 0);
    EXPECT_EQ(state()->hit.ixEvent, 0);
    EXPECT_EQ(state()->hit.track, midi);
}

// The same rule as for other media but with 5 pixels kept for the body: (width - 5) / 2 on each
// side, again at most 5.
TEST_F(TimelineHitTest, EdgeZonesOnAnAudioRowLeaveFivePixelsOfTheEvent)
{
    YQTRACK* audio = track(YQMT_AUDIO);
    eventAt(audio, 100, 9);   // (9 - 5) / 2 = 2-pixel zones
    eventAt(audio, 300, 30);  // zones of 5 pixels
    // The event covers 100 to 108: left zone 100-101, body 102-106, right zone 107-108. With the 3
    // pixels of a MIDI row, 102 would belong to the left edge.
    expectRow(50,
              {{101, TLHIT_LEFTEDGE}, {102, TLHIT_BODY}, {106, TLHIT_BODY}, {107, TLHIT_RIGHTEDGE}}, "9-pixel event");
    expectRow(50, {{304, TLHIT_LEFTEDGE}, {305, TLHIT_BODY}, {324, TLHIT_BODY}, {325, TLHIT_RIGHTEDGE}},
              "30-pixel event");
}

// The inner zone of a selection edge is a third of the selection's width, at most 4 pixels, so
// that a middle part stays free. Outside the selection the zone reaches 4 pixels.
TEST_F(TimelineHitTest, SelectionEdgesAreAThirdOfASixPixelSelection)
{
    track(YQMT_AUDIO);
    TrackView_SetSelection(v, 400 * kPixel, 6 * kPixel, 0);
    // The selection covers 400 to 405 and 6 / 3 = 2, so 400-401 belong to the start and 404-405 to
    // the end. The outer parts are 396-399 and 406-409; 395 and 410 are the first pixels beyond
    // them.
    expectRow(50,
              {{395, TLHIT_ROW}, {396, TLHIT_SELSTART}, {401, TLHIT_SELSTART}, {402, TLHIT_ROW}, {403, TLHIT_ROW},
               {404, TLHIT_SELEND}, {409, TLHIT_SELEND}, {410, TLHIT_ROW}},
              "6-pixel selection");
    // A wide selection keeps 4-pixel zones.
    TrackView_SetSelection(v, 600 * kPixel, 60 * kPixel, 0);
    // 60 / 3 = 20 is cut to 4: the start zone ends at 603 and the end zone begins at 656.
    expectRow(50, {{603, TLHIT_SELSTART}, {604, TLHIT_ROW}, {655, TLHIT_ROW}, {656, TLHIT_SELEND}},
              "60-pixel selection");
}

// The order of precedence is event edge, selection edge, then body or locked event. Changing it
// would make either trimming an event or dragging a selection edge impossible where the two
// coincide.
TEST_F(TimelineHitTest, SelectionEdgesWinOverBodiesButNotOverEventEdges)
{
    YQTRACK* midi = track(YQMT_MIDI);
    eventAt(midi, 500, 100);
    YQTRACKEVENT* locked = eventAt(midi, 700, 100);
    locked->fdwState |= YQES_LOCKED;
    // The selection covers 540 to 559, well inside the first event and away from its edges, so 541
    // can only be a contest between selection edge and body. 550 is outside both selection zones.
    TrackView_SetSelection(v, 540 * kPixel, 20 * kPixel, 0);
    EXPECT_EQ(hit(541, 50), (DWORD)TLHIT_SELSTART) << "a body inside the selection's edge zone";
    EXPECT_EQ(hit(550, 50), (DWORD)TLHIT_BODY);
    // Now the selection starts exactly where the event does, so x 501 lies in the left zones of
    // both.
    TrackView_SetSelection(v, 500 * kPixel, 50 * kPixel, 0);
    EXPECT_EQ(hit(501, 50), (DWORD)TLHIT_LEFTEDGE) << "the event's edge keeps its priority";
    EXPECT_EQ(hit(750, 50), (DWORD)TLHIT_LOCKED) << "a locked event";
    TrackView_SetSelection(v, 740 * kPixel, 20 * kPixel, 0);
    EXPECT_EQ(hit(741, 50), (DWORD)TLHIT_SELSTART) << "a locked event inside the selection's edge zone";
}

// While recording, an audio row answers as if it were empty, edges included, whereas a MIDI row at
// the same position is unaffected. The flag is set directly in the view's state; no transport
// runs.
TEST_F(TimelineHitTest, RecordingHitsTheAudioRowAndNeverItsEvents)
{
    YQTRACK* audio = track(YQMT_AUDIO);
    YQTRACK* midi = track(YQMT_MIDI);
    eventAt(audio, 100, 50);
    eventAt(midi, 100, 50);
    state()->recording = TRUE;
    for (int x : {100, 101, 120, 149, 150})
        EXPECT_EQ(hit(x, 50), (DWORD)TLHIT_ROW) << "audio row at x " << x;
    EXPECT_EQ(hit(120, 150), (DWORD)TLHIT_BODY) << "rows of other media still hit their events";
    state()->recording = FALSE;
    EXPECT_EQ(hit(120, 50), (DWORD)TLHIT_BODY);
}

// The events cover 100 to 199 and 150 to 249, so 150 to 199 belongs to both. x 170 is 20 pixels
// from the nearest event edge, which leaves only bodies to choose from.
TEST_F(TimelineHitTest, OverlappingEventsPreferTheSelectedOneAndGrabTheOtherOnesEdge)
{
    YQTRACK* midi = track(YQMT_MIDI);
    YQTRACKEVENT* a = eventAt(midi, 100, 100);
    YQTRACKEVENT* b = eventAt(midi, 150, 100);
    EXPECT_EQ(hit(170, 50), (DWORD)TLHIT_BODY);
    EXPECT_EQ(state()->hit.event, b) << "without a selection the last candidate";
    // Setting the bit is enough for the preference; the view's list of selected events is not
    // touched here.
    a->fdwState |= YQES_SELECTED;
    EXPECT_EQ(hit(170, 50), (DWORD)TLHIT_BODY);
    EXPECT_EQ(state()->hit.event, a) << "the selected one is preferred";
    // x 151 is deep in the body of the selected event but within the 5-pixel left zone of the
    // other. An edge therefore outranks the preference for the selected event.
    EXPECT_EQ(hit(151, 50), (DWORD)TLHIT_LEFTEDGE);
    EXPECT_EQ(state()->hit.event, b) << "a press near the other one's edge grabs that edge";
}

TEST_F(TimelineHitTest, HiddenAndMinimisedRows)
{
    YQTRACK* first = track(YQMT_AUDIO, 80);
    YQTRACK* hidden = track(YQMT_AUDIO, 60);
    YQTRACK* small = track(YQMT_AUDIO, 90);
    // The bits are written straight into the tracks, so the rows are 80, 0 and 24 units high and
    // end at 104. The view has to read the state afresh, as nothing tells it of the change.
    hidden->fdwState |= YQTS_NOTNUMBERED;
    small->fdwState |= YQTS_MINIMISED;
    EXPECT_EQ(Timeline_GetRowHeight(v, 0), 80);
    EXPECT_EQ(Timeline_GetRowHeight(v, 1), 0) << "a hidden track has no row";
    EXPECT_EQ(Timeline_GetRowHeight(v, 2), 24) << "a minimised track is 24 units high";
    EXPECT_EQ(Timeline_TrackIndexAtY(v, 79), 0);
    // Row 1 has no height, so y 80 falls directly to index 2. Track indices keep counting hidden
    // tracks.
    EXPECT_EQ(Timeline_TrackIndexAtY(v, 80), 2);
    EXPECT_EQ(Timeline_TrackIndexAtY(v, 103), 2);
    EXPECT_EQ(Timeline_TrackIndexAtY(v, 104), TLROW_NONE);
    // Outside the pane the answer says on which side the position lies; TLROW_NONE is kept for the
    // empty space between the last row and the pane's bottom.
    EXPECT_EQ(Timeline_TrackIndexAtY(v, -1), TLROW_ABOVE);
    EXPECT_EQ(Timeline_TrackIndexAtY(v, kHeight), TLROW_BELOW);
    LONG tallest = 0;
    EXPECT_EQ(Timeline_SumTrackHeights(v, &tallest), 104);
    EXPECT_EQ(tallest, 80);
    LONG top = 0, height = 0;
    ASSERT_TRUE(Timeline_RowExtent(v, 2, &top, &height));
    EXPECT_EQ(top, 80);
    EXPECT_EQ(height, 24);
    // The offset is both input and output: 90 goes in as a position within row 2, and that row's
    // top, 80, comes back.
    LONG offset = 90, rowHeight = 0;
    EXPECT_EQ(Timeline_RowAtOffset(v, &offset, &rowHeight), 2);
    EXPECT_EQ(offset, 80);
    // Half the scale: the rows take half the pixels.
    v->vSpan = 2 * kHeight;
    // The row boundaries at 80 and 104 units move to pixels 40 and 52.
    EXPECT_EQ(Timeline_TrackIndexAtY(v, 39), 0);
    EXPECT_EQ(Timeline_TrackIndexAtY(v, 40), 2);
    EXPECT_EQ(Timeline_TrackIndexAtY(v, 52), TLROW_NONE);
    // The scale goes back to one unit per pixel before the checks below, which again use unscaled
    // positions.
    v->vSpan = kHeight;
    // A video track carries the same bit from its creation, as its mark of
    // having no number: it keeps its row, its events are hit, and the
    // hidden command leaves it as it is.
    YQTRACK* pictures = track(YQMT_VIDEO, 70);
    ASSERT_NE(pictures->fdwState & YQTS_NOTNUMBERED, 0u);
    EXPECT_EQ(pictures->nNumber, -2) << "not numbered";
    EXPECT_EQ(Timeline_GetRowHeight(v, 3), 70) << "a video track has its row";
    YQTRACKEVENT* e = eventAt(pictures, 10, 50);
    // The new row begins where the others end, at 104, and is 70 high, so 104 + 35 is its middle.
    EXPECT_EQ(Timeline_TrackIndexAtY(v, 104 + 35), 3);
    EXPECT_EQ(hit(30, 104 + 35), (DWORD)TLHIT_BODY);
    EXPECT_EQ(state()->hit.event, e);
    EXPECT_GE(TrackCmd_SetHidden(doc, pictures, FALSE), 0);
    EXPECT_NE(pictures->fdwState & YQTS_NOTNUMBERED, 0u) << "never numbered";
    // Hiding the first track takes its 80 units away: the minimised row now begins at 0 and the
    // video row at 24, hence 24 + 35 below.
    EXPECT_GE(TrackCmd_SetHidden(doc, first, TRUE), 0);
    EXPECT_EQ(Timeline_GetRowHeight(v, 0), 0) << "an audio track is hidden";
    EXPECT_EQ(Timeline_GetRowHeight(v, 3), 70);
    EXPECT_EQ(Timeline_TrackIndexAtY(v, 24 + 35), 3);
}

TEST_F(TimelineHitTest, CursorsAndHelpTopicsOfTheHitCodes)
{
    const struct {
        DWORD code;
        UINT cursor;
        DWORD topic;
        BOOL context;
    } rows[] = {
        {TLHIT_LEFTEDGE, 116, 37100, FALSE}, {TLHIT_RIGHTEDGE, 117, 37100, FALSE},
        {TLHIT_SNAPOFFSET, 224, 37300, TRUE}, {TLHIT_SELSTART, 112, 37000, FALSE},
        {TLHIT_SELEND, 112, 37000, FALSE},    {TLHIT_BODY, 0x7F00, 37100, FALSE},
        {TLHIT_ROW, 0x7F00, 37050, FALSE},    {TLHIT_LOCKED, 0x7F00, 37100, FALSE},
        {TLHIT_NONE, 0x7F00, 37000, FALSE},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Timeline_DataPaneCursor(v, &v->dataPane, r.code), r.cursor) << r.code;
        // Starts as the opposite of the expected value, so the check fails if the function leaves
        // the flag unwritten.
        BOOL context = !r.context;
        EXPECT_EQ(Timeline_HelpTopic(r.code, &context), r.topic) << r.code;
        EXPECT_EQ(context, r.context) << r.code;
    }
    BOOL context = FALSE;
    // Envelope and fade codes are a base plus an offset; offsets of 3 and 2 show that the topic
    // belongs to the whole family and not just to the base code.
    EXPECT_EQ(Timeline_HelpTopic(TLHIT_TRACKENV + 3, &context), 37200u);
    EXPECT_EQ(Timeline_HelpTopic(TLHIT_FADE + 2, &context), 37250u);
    // With these tools chosen the cursor over an event's edge is the tool's own and no longer the
    // 116 of the table above.
    TrackView_SetEditTool(v, 2);
    EXPECT_EQ(Timeline_DataPaneCursor(v, &v->dataPane, TLHIT_LEFTEDGE), 234u) << "the Selection tool";
    TrackView_SetEditTool(v, 3);
    EXPECT_EQ(Timeline_DataPaneCursor(v, &v->dataPane, TLHIT_LEFTEDGE), 103u) << "the Zoom tool";
}

// ---- The range Play asks for ---------------------------------------------------

using TimelinePlay = TimelineView;

TEST_F(TimelinePlay, RangesFromTheCursorSelectionAndLoopRegion)
{
    // Both preferences are set because the end of a range without a selection is the larger of
    // project length plus post-roll and the minimum length.
    appdoubles::setPref<LONGLONG>(TLPREF_POSTROLL, 2 * kSecond);
    appdoubles::setPref<LONGLONG>(TLPREF_MINLENGTH, 20 * kSecond);
    YQTRACK* t = track(YQMT_AUDIO);
    addEvent(t, 0, 30 * kSecond);
    // Brings the document's length up to the new event's end, 30 s. The range follows this length:
    // the 200 s that SetUp put into the view's projectLength do not appear in any expected end.
    ASSERT_EQ(Project_UpdateLength(doc), S_OK);
    const NANOTIME end = 32 * kSecond;  // length and post-roll
    tTIMELINEPLAYRANGE r{};

    // A selection of [5 s, 8 s) with the cursor at 9 s plays the selection.
    TrackView_SetSelection(v, 5 * kSecond, 3 * kSecond, 0);
    // The cursor lies past the selection, so the start falls back to the selection's own start.
    Timeline_ComputePlayRange(v, 9 * kSecond, &r);
    EXPECT_EQ(r.start, 5 * kSecond);
    EXPECT_EQ(r.end, 8 * kSecond);
    EXPECT_FALSE(r.loop);
    // -1 marks the loop fields as unused, which tells them apart from a loop starting at 0.
    EXPECT_EQ(r.loopStart, -1);
    EXPECT_EQ(r.loopLength, -1);
    // The cursor inside it starts there.
    Timeline_ComputePlayRange(v, 6 * kSecond, &r);
    EXPECT_EQ(r.start, 6 * kSecond);
    EXPECT_EQ(r.end, 8 * kSecond);
    // A selection drawn from its end plays the same.
    TrackView_SetSelection(v, 8 * kSecond, -3 * kSecond, 0);
    Timeline_ComputePlayRange(v, 9 * kSecond, &r);
    EXPECT_EQ(r.start, 5 * kSecond);
    EXPECT_EQ(r.end, 8 * kSecond);

    // Without a selection from the cursor to the end and post-roll.
    TrackView_SetSelection(v, 4 * kSecond, 0, 0);
    Timeline_ComputePlayRange(v, 4 * kSecond, &r);
    EXPECT_EQ(r.start, 4 * kSecond);
    EXPECT_EQ(r.end, end);

    // Loop on with an empty loop region loops [0, length + post-roll).
    v->flags |= TVF_LOOPON;
    // A start other than 0 shows that an empty region's position is dropped along with it.
    v->loopStart = 3 * kSecond;
    v->loopLength = 0;
    Timeline_ComputePlayRange(v, 4 * kSecond, &r);
    EXPECT_TRUE(r.loop);
    EXPECT_EQ(r.loopStart, 0);
    EXPECT_EQ(r.loopLength, end);
    v->loopStart = 2 * kSecond;
    v->loopLength = 5 * kSecond;
    Timeline_ComputePlayRange(v, 4 * kSecond, &r);
    EXPECT_EQ(r.loopStart, 2 * kSecond);
    EXPECT_EQ(r.loopLength, 5 * kSecond);

    // A short project plays to the minimum timeline length.
    appdoubles::setPref<LONGLONG>(TLPREF_MINLENGTH, 60 * kSecond);
    v->flags &= ~TVF_LOOPON;
    Timeline_ComputePlayRange(v, 0, &r);
    EXPECT_EQ(r.end, 60 * kSecond);
}

// A re-target to exactly the end of the range would leave nothing to play, so it is moved back by
// 2 s and then held at the range's start.
TEST_F(TimelinePlay, ARetargetToTheEndRestartsTwoSecondsEarlierButNotBeforeTheSelection)
{
    appdoubles::setPref<LONGLONG>(TLPREF_POSTROLL, 2 * kSecond);
    appdoubles::setPref<LONGLONG>(TLPREF_MINLENGTH, 20 * kSecond);
    tTIMELINEPLAYRANGE r{};
    TrackView_SetSelection(v, 5 * kSecond, 5 * kSecond, 0);
    Timeline_ComputePlayRange(v, 0, &r);
    // The range is 5 s to 10 s, and 10 - 2 = 8 s is still inside it.
    EXPECT_EQ(Timeline_RetargetStart(v, 10 * kSecond, &r), 8 * kSecond);
    EXPECT_EQ(Timeline_RetargetStart(v, 7 * kSecond, &r), 7 * kSecond) << "other positions stand";
    EXPECT_EQ(Timeline_RetargetStart(v, -1, &r), -1) << "a negative position keeps the play position";
    TrackView_SetSelection(v, 5 * kSecond, kSecond, 0);
    // The re-target works on the range handed to it, so the range must be computed again after
    // every change of the selection.
    Timeline_ComputePlayRange(v, 0, &r);
    // 6 - 2 = 4 s would lie before the selection, so the start of 5 s is taken.
    EXPECT_EQ(Timeline_RetargetStart(v, 6 * kSecond, &r), 5 * kSecond) << "never before the selection's start";
    TrackView_SetSelection(v, 0, 0, 0);
    Timeline_ComputePlayRange(v, 0, &r);
    // The result is checked against r.end, so it does not depend on how that end came about.
    EXPECT_EQ(Timeline_RetargetStart(v, r.end, &r), r.end - 2 * kSecond);
}

// Record without an armed audio track records onto a new one: "Add Track"
// (one undo step) at the end, armed; the next Record finds it armed.
TEST_F(TimelinePlay, RecordWithoutAnArmedTrackAddsOneArmed)
{
    YQTRACK* video = track(YQMT_VIDEO);
    YQTRACK* unarmed = track(YQMT_AUDIO);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(unarmed, nullptr);
    // There is an audio track, but it is not armed, and the video track is no candidate either, so
    // a third track is needed.
    Timeline_HostRecord(v, 0);
    ASSERT_EQ(doc->hTracks->count, 3);
    YQTRACK* added = reinterpret_cast<YQTRACK**>(doc->hTracks->storage)[2];
    EXPECT_EQ(added->eMediaType, YQMT_AUDIO);
    EXPECT_TRUE(added->fdwState & YQTS_ARMED);
    EXPECT_FALSE(unarmed->fdwState & YQTS_ARMED) << "the other tracks stay as they were";
    LONG code = 0;
    ASSERT_EQ(UndoHist_GetNewestActionCode(doc, &code), S_OK);
    EXPECT_EQ(code, 30) << "Add Track";
    // The first recording has to end before Record can be pressed anew; stopping leaves the added
    // track armed.
    Timeline_HostStop(v, 0);
    Timeline_HostRecord(v, 0);
    EXPECT_EQ(doc->hTracks->count, 3) << "an armed track is the target";
}

// ---- Event selection ------------------------------------------------------------

using TimelineSelection = TimelineView;

TEST_F(TimelineSelection, GroupsAreSelectedAndToggledTogether)
{
    YQTRACK* t1 = track(YQMT_AUDIO);
    YQTRACK* t2 = track(YQMT_AUDIO);
    YQTRACKEVENT* a = eventAt(t1, 100, 50);
    YQTRACKEVENT* b = eventAt(t2, 100, 50);
    YQTRACKEVENT* c = eventAt(t2, 300, 50);
    YQEVENTGROUP* g = nullptr;
    ASSERT_EQ(Group_Create(&g, doc, Project_GetGroupList(doc), -1, "pair"), S_OK);
    ASSERT_EQ(Group_AddEvent(doc, g, a), S_OK);
    ASSERT_EQ(Group_AddEvent(doc, g, b), S_OK);

    // Fills state()->hit with the event under the press, which the next call selects.
    hit(120, 50);
    EXPECT_TRUE(Timeline_SelectOnly(v, &state()->hit, 120 * kPixel));
    EXPECT_EQ(Timeline_CountSelectedEvents(v), 2) << "selecting one member selects the group";
    EXPECT_TRUE(b->fdwState & YQES_SELECTED);
    EXPECT_FALSE(c->fdwState & YQES_SELECTED);
    EXPECT_TRUE(Timeline_IsEventSelected(v, 1, 0));
    // Arguments are track index and event index: (1, 1) is c and (1, 0) is b. The count goes from
    // 2 to 3, then b's group takes both its members out and leaves 1.
    EXPECT_TRUE(Timeline_ToggleEventSelection(v, 1, 1));
    EXPECT_EQ(Timeline_CountSelectedEvents(v), 3);
    EXPECT_TRUE(Timeline_ToggleEventSelection(v, 1, 0));
    EXPECT_EQ(Timeline_CountSelectedEvents(v), 1) << "toggling a member off deselects the group";
    EXPECT_FALSE(a->fdwState & YQES_SELECTED);
    EXPECT_EQ(ptrAtList(Timeline_GetSelectedEvents(v), 0), c);
    EXPECT_FALSE(Timeline_ToggleEventSelection(v, 1, 5)) << "no such event";
    // Selecting only the row without an event clears the selection.
    hit(500, 50);
    EXPECT_FALSE(Timeline_SelectOnly(v, &state()->hit, 500 * kPixel));
    EXPECT_EQ(Timeline_CountSelectedEvents(v), 0);
    EXPECT_FALSE(c->fdwState & YQES_SELECTED);
    EXPECT_EQ(Timeline_GetFocusTrack(v), 0) << "the hit track is focused";
}

TEST_F(TimelineSelection, ShiftRangesFromTheAnchorAcrossTracks)
{
    YQTRACK* t1 = track(YQMT_AUDIO);
    YQTRACK* t2 = track(YQMT_AUDIO);
    YQTRACK* t3 = track(YQMT_AUDIO);
    eventAt(t1, 100, 50);
    YQTRACKEVENT* b = eventAt(t2, 200, 50);
    YQTRACKEVENT* c = eventAt(t3, 400, 50);
    YQTRACKEVENT* late = eventAt(t3, 700, 50);
    hit(120, 50);
    // Selecting one event also sets the anchor, here track 0 at pixel 120, from which the ranges
    // below extend.
    Timeline_SelectOnly(v, &state()->hit, 120 * kPixel);
    // The range spans rows 0 to 2 and pixels 120 to 420: the events at 100, 200 and 400 overlap
    // it, the one at 700 does not.
    Timeline_SelectEventRange(v, 2, 420 * kPixel);
    EXPECT_EQ(Timeline_CountSelectedEvents(v), 3);
    EXPECT_TRUE(b->fdwState & YQES_SELECTED);
    EXPECT_TRUE(c->fdwState & YQES_SELECTED);
    EXPECT_FALSE(late->fdwState & YQES_SELECTED);
    // The same track and time again does nothing, even after the list changed.
    Timeline_DeselectEvents(v, b, FALSE);
    Timeline_SelectEventRange(v, 2, 420 * kPixel);
    EXPECT_EQ(Timeline_CountSelectedEvents(v), 2) << "the second identical Shift-click changes nothing";
    // A different track makes the call work again. It replaces the former range and does not add
    // to it: b comes back and c drops out.
    Timeline_SelectEventRange(v, 1, 420 * kPixel);
    EXPECT_EQ(Timeline_CountSelectedEvents(v), 2) << "tracks 1 and 2 from the anchor";
    EXPECT_FALSE(c->fdwState & YQES_SELECTED);
}

TEST_F(TimelineSelection, RubberBandsToggleAndLeaveEventsThatOnlyTouchTheirStart)
{
    YQTRACK* t1 = track(YQMT_AUDIO);
    YQTRACK* t2 = track(YQMT_AUDIO);
    YQTRACKEVENT* touching = eventAt(t1, 100, 100);  // ends at 200
    YQTRACKEVENT* inside = eventAt(t1, 250, 20);
    YQTRACKEVENT* other = eventAt(t2, 260, 20);
    // The arguments are two times and two row indices, then whether to toggle. The first event
    // ends at 200, exactly where the band starts, and so does not overlap it.
    Timeline_SelectEventsInBand(v, 200 * kPixel, 300 * kPixel, 0, 0, FALSE);
    EXPECT_FALSE(touching->fdwState & YQES_SELECTED) << "an event ending at the band's start";
    EXPECT_TRUE(inside->fdwState & YQES_SELECTED);
    EXPECT_FALSE(other->fdwState & YQES_SELECTED) << "a row outside the band";
    // Times and rows are both given backwards, as when a band is drawn up and to the left, and row
    // 5 does not exist. They amount to 200 to 300 on rows 0 to 1.
    Timeline_SelectEventsInBand(v, 300 * kPixel, 200 * kPixel, 5, 0, TRUE);
    EXPECT_FALSE(inside->fdwState & YQES_SELECTED) << "toggled off";
    EXPECT_TRUE(other->fdwState & YQES_SELECTED) << "toggled on; the rows clamp to the last track";
    // The band's memory restores the bits of before.
    Timeline_SaveBandSelection(v);
    Timeline_SelectEventsInBand(v, 0, 900 * kPixel, 0, 1, FALSE);
    EXPECT_TRUE(touching->fdwState & YQES_SELECTED);
    Timeline_RestoreBandSelection(v);
    EXPECT_FALSE(touching->fdwState & YQES_SELECTED);
    EXPECT_TRUE(other->fdwState & YQES_SELECTED);
}

TEST_F(TimelineSelection, TheListIsRebuiltFromTheBitsWithoutVideoTracks)
{
    YQTRACK* audio = track(YQMT_AUDIO);
    YQTRACK* video = track(YQMT_VIDEO);
    YQTRACKEVENT* a = eventAt(audio, 100, 50);
    YQTRACKEVENT* b = eventAt(audio, 300, 50);
    YQTRACKEVENT* pictures = eventAt(video, 100, 50);
    // Writing the bits directly bypasses the view's list, which is out of step until it is
    // rebuilt.
    b->fdwState |= YQES_SELECTED;
    pictures->fdwState |= YQES_SELECTED;
    Timeline_RebuildEventSelection(v);
    ASSERT_EQ(Timeline_CountSelectedEvents(v), 1);
    EXPECT_EQ(ptrAtList(Timeline_GetSelectedEvents(v), 0), b);
    EXPECT_TRUE(pictures->fdwState & YQES_SELECTED) << "the video event keeps its bit";
    Timeline_SelectAll(v, TRUE);
    // The two counts follow different rules: both audio events are in the list and the video event
    // is not, while the video track does count as a selected track.
    EXPECT_EQ(Timeline_CountSelectedEvents(v), 2);
    EXPECT_EQ(Timeline_CountSelectedTracks(v), 2);
    Timeline_SelectAll(v, FALSE);
    EXPECT_EQ(Timeline_CountSelectedEvents(v), 0);
    EXPECT_EQ(Timeline_CountSelectedTracks(v), 0);
    EXPECT_FALSE(a->fdwState & YQES_SELECTED);
}

TEST_F(TimelineSelection, CutCopyAndPasteFollowTheSelectionAndRecording)
{
    EXPECT_FALSE(Timeline_CanCutCopy(v)) << "no tracks";
    YQTRACK* t = track(YQMT_AUDIO);
    YQTRACKEVENT* e = eventAt(t, 100, 50);
    EXPECT_FALSE(Timeline_CanCutCopy(v)) << "nothing selected";
    EXPECT_FALSE(Timeline_HasTimeSelection(v));
    TrackView_SetSelection(v, 10 * kPixel, 5 * kPixel, 0);
    EXPECT_TRUE(Timeline_HasTimeSelection(v));
    EXPECT_TRUE(Timeline_CanCutCopy(v)) << "a time selection alone";
    TrackView_SetSelection(v, 10 * kPixel, 0, 0);
    EXPECT_FALSE(Timeline_CanCutCopy(v));
    Timeline_SelectEvent(v, e);
    EXPECT_TRUE(Timeline_CanCutCopy(v)) << "a selected event";
    state()->recording = TRUE;
    EXPECT_FALSE(Timeline_CanCutCopy(v)) << "while recording";
    // Recording hides a time selection from this query as well, so commands depending on it are
    // unavailable without the selection being cleared.
    EXPECT_FALSE(Timeline_HasTimeSelection(v));
    state()->recording = FALSE;

    // The private format on the clipboard makes Paste available, except while recording.
    const UINT format = RegisterClipboardFormatA(TIMELINE_CLIPFORMAT);
    ASSERT_NE(format, 0u);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The clipboard has to be closed again before the query, since only one opener can hold it at
    // a time.
    CloseClipboard();
    EXPECT_FALSE(Timeline_CanPaste(v)) << "an empty clipboard";
    // SetClipboardData requires movable memory, and once it succeeds the system owns the block, so
    // it is not freed here. The block is never filled: the presence of the format alone makes
    // Paste available.
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, 64);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(format, data), nullptr);
    CloseClipboard();
    EXPECT_TRUE(Timeline_CanPaste(v));
    state()->recording = TRUE;
    EXPECT_FALSE(Timeline_CanPaste(v)) << "even with events on the clipboard";
    state()->recording = FALSE;
    // Leaves the clipboard empty, so the block does not make Paste available in a later test.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

// ---- Track focus and selection ----------------------------------------------------

using TimelineTracks = TimelineView;

namespace {
// Reads the bits in the document's tracks and not the view's own count, and returns the indices in
// rising order, so the tests can compare with a sorted list. No track list gives an empty result.
std::vector<LONG> selectedTracks(tTRACKVIEW* v)
{
    std::vector<LONG> out;
    HYQLIST list = Project_GetTrackList(v->project);
    for (LONG i = 0; list && i < list->count; ++i)
        if (reinterpret_cast<YQTRACK**>(list->storage)[i]->fdwState & YQTS_SELECTED)
            out.push_back(i);
    return out;
}
}  // namespace

TEST_F(TimelineTracks, FocusMovesAndShiftRangesKeepTheAnchor)
{
    for (int i = 0; i < 5; ++i)
        track(YQMT_AUDIO, 40);
    TrackHeader_SetFocusTrack(v, 99, 0, FALSE);
    EXPECT_EQ(Timeline_GetFocusTrack(v), 4) << "focusing 99 focuses the last track";
    EXPECT_EQ(selectedTracks(v), std::vector<LONG>({4}));

    TrackHeader_SetFocusTrack(v, 1, 0, FALSE);
    // The selection becomes everything between the anchor, 1, and the new focus, 2.
    TrackHeader_MoveFocus(v, 1, TRUE);  // Shift+Down
    EXPECT_EQ(selectedTracks(v), std::vector<LONG>({1, 2}));
    EXPECT_EQ(Timeline_GetFocusTrack(v), 2);
    EXPECT_EQ(Timeline_GetAnchorTrack(v), 1) << "the anchor stays";
    // A plain move starts from the focus and not from the anchor: 2 + 1 = 3.
    TrackHeader_MoveFocus(v, 1, FALSE);  // Down
    EXPECT_EQ(selectedTracks(v), std::vector<LONG>({3}));
    EXPECT_EQ(Timeline_GetAnchorTrack(v), 3) << "the anchor moves with a plain move";
    TrackHeader_MoveFocus(v, -10, FALSE);
    EXPECT_EQ(Timeline_GetFocusTrack(v), 0) << "clamped to the first";

    // Ctrl on a selected track deselects it but focuses it.
    TrackHeader_SetFocusTrack(v, 0, 0, FALSE);
    TrackHeader_SetFocusTrack(v, 2, 2, FALSE);
    EXPECT_EQ(selectedTracks(v), std::vector<LONG>({0, 2}));
    TrackHeader_SetFocusTrack(v, 0, 2, FALSE);
    EXPECT_EQ(selectedTracks(v), std::vector<LONG>({2}));
    EXPECT_EQ(Timeline_GetFocusTrack(v), 0);
    // Ctrl+Shift adds a range to the selection.
    TrackHeader_SetFocusTrack(v, 4, 3, FALSE);
    EXPECT_EQ(selectedTracks(v), std::vector<LONG>({0, 1, 2, 3, 4}));

    EXPECT_EQ(Timeline_RemapFocusTrack(v, 4, 12), 4) << "clamped into the list";
    EXPECT_EQ(Timeline_RemapFocusTrack(v, 4, -3), 0);
}

TEST_F(TimelineTracks, OnlyAChangedSelectionSetsItsChangeBit)
{
    YQTRACK* a = track(YQMT_AUDIO);
    track(YQMT_AUDIO);
    EXPECT_EQ(TrackHeader_SelectOnlyTrack(v, a), 2);
    EXPECT_TRUE(refresh & YQPR_TRACKSELECT);
    // The bits only accumulate, so without this reset the earlier call's bit would still be there
    // and the next check would fail.
    refresh = 0;
    TrackHeader_SelectOnlyTrack(v, a);
    EXPECT_FALSE(refresh & YQPR_TRACKSELECT) << "selecting the only selected track again";
    Timeline_SelectAllTracks(v);
    EXPECT_TRUE(refresh & YQPR_TRACKSELECT);
    EXPECT_EQ(Timeline_CountSelectedTracks(v), 2);
    refresh = 0;
    // Both tracks are selected at this point, so focusing one of them also changes the selection
    // and raises both bits.
    TrackHeader_SetFocusTrack(v, 1, 0, FALSE);
    EXPECT_TRUE(refresh & YQPR_FOCUSTRACK);
    EXPECT_TRUE(refresh & YQPR_TRACKSELECT);
    refresh = 0;
    TrackHeader_SetFocusTrack(v, 1, 0, FALSE);
    EXPECT_EQ(refresh & (YQPR_FOCUSTRACK | YQPR_TRACKSELECT), 0u) << "nothing changed";
}
