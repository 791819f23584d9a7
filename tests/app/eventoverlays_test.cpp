// eventoverlays_test.cpp - what the event area paints over the events:
// snap-offset handles and track envelopes, each shown only while its
// setting is on, in the painted data area and in a track view window.
#include "display_check.h"
#include "eventpaintfixture.h"
#include "windowcapture.h"
#include "talun/envelope.h"
#include "talun/envlane.h"

namespace {

const NANOTIME kSec = YQ_NT_SECOND;

// Counts pixels by exact colour in the picture of the last paint, so a test has to paint again
// after each change of a setting before it counts.
class EventOverlays : public PaintedProject {
protected:
    // Pixels of a colour in column x, and in the whole picture.
    int inColumn(LONG x, uint32_t colour) const
    {
        int n = 0;
        for (LONG y = 0; y < ph; ++y)
            n += at(x, y) == colour;
        return n;
    }
    int inPicture(uint32_t colour) const
    {
        int n = 0;
        for (LONG x = 0; x < pw; ++x)
            n += inColumn(x, colour);
        return n;
    }
};

TEST_F(EventOverlays, SnapHandlesAndTrackEnvelopesFollowTheirSettings)
{
    EnvLane_CreateHandleSprite();
    YQTRACK* t = addTrack(100);
    YQTRACKEVENT* e = addEvent(t, nullptr, 2 * kSec, 4 * kSec);
    e->ntSnapOffset = kSec;
    // Each point holds a time, a value and a curve. On the envelope's scale of 0 to 2 the last
    // value, 0.5, is a quarter of the height.
    const tENVPOINT points[] = {{0, 1.0f, 1}, {5 * kSec, 0.5f, 1}};
    // The 1 is widened before the shift, since shifting a 32-bit int by 61 is undefined.
    ASSERT_EQ(EnvelopeSet_AddEnvelope(&t->Envelopes, t, 0, (NANOTIME)1 << 61, 0.0f, 2.0f, 1.0f, 0, 2, points), S_OK);
    setUpView(400, 120, 0, 10 * kSec);
    const uint32_t blue = 0x0000FF;
    // All four combinations, so that each setting is shown to switch its own overlay and not the
    // other.
    struct { LONG snapMarks, trackEnvelopes; bool line, envelope; } cases[] = {
        {1, 1, true, true}, {0, 1, false, true}, {1, 0, true, false}, {0, 0, false, false},
    };
    // Later cases overwrite these, so the values compared at the end come from the last two cases,
    // where no envelope is painted over the line.
    int withLine = -1, withoutLine = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.snapMarks << "," << c.trackEnvelopes);
        appdoubles::setPref<LONG>(10098, c.snapMarks);
        appdoubles::setPref<LONG>(10097, c.trackEnvelopes);
        paint();
        // The snap point 3 s into the 10 s view: a black line through the event.
        const tEVENTPAINTITEM* item = itemOf(e);
        // The item is looked up again after each paint instead of being kept from the case before.
        ASSERT_NE(item, nullptr);
        const RECT& vr = item->viewState->visibleRect;
        // The event covers 2 s to 6 s, 80 to 240 at 40 pixels a second, so the snap point falls at
        // 80 + 160 * 1 / 4 = 120. The double keeps the fraction until the final cast.
        const LONG x = vr.left + (LONG)((double)(vr.right - vr.left) * (3 * kSec - item->viewState->visibleStart) /
                                        item->viewState->visibleLength);
        const int black = inColumn(x, 0x000000);
        (c.line ? withLine : withoutLine) = black;
        EXPECT_EQ(inPicture(blue) > 300, c.envelope) << inPicture(blue) << " blue pixels";
        // The tail after the last point at 0.5 lies a quarter up the lane.
        if (c.envelope) {
            // Column 380 is 9.5 s, past both the last point and the event's end at 6 s: the
            // envelope belongs to the track and holds its last value there.
            EXPECT_GE(inColumn(380, blue), 2);
        }
    }
    // The column may hold other black pixels, such as the line under the lane, so the two counts
    // are compared instead of testing one alone.
    EXPECT_GT(withLine, withoutLine + (LONG)(100 - 10)) << "the line runs through the event";
}

TEST_F(EventOverlays, TimelinePictureWithSnapHandlesAndEnvelopeLanes)
{
    NEED_DISPLAY();
    appdoubles::setPref<LONG>(EVPREF_SNAPMARKS, 1);
    YQTRACK* t1 = addTrack(110);
    YQTRACK* t2 = addTrack(110);
    t2->ixColor = 4;
    YQTRACKEVENT* a = addEvent(t1, nullptr, kSec, 5 * kSec);
    a->ntSnapOffset = 2 * kSec;
    setFade(a, kSec, 2, kSec, -2);
    YQTRACKEVENT* b = addEvent(t2, nullptr, 3 * kSec, 6 * kSec);
    b->ntSnapOffset = kSec / 2;
    b->fdwState |= YQES_SELECTED;
    const tENVPOINT volume[] = {{0, 1.0f, 1}, {2 * kSec, 0.3f, 2}, {6 * kSec, 1.6f, -2}, {9 * kSec, 1.0f, 1}};
    ASSERT_EQ(EnvelopeSet_AddEnvelope(&t1->Envelopes, t1, 0, (NANOTIME)1 << 61, 0.0f, 2.0f, 1.0f, 0, 4, volume), S_OK);
    const tENVPOINT pan[] = {{0, 0.0f, 1}, {4 * kSec, 0.8f, -2}, {8 * kSec, -0.6f, 1}};
    // Pan runs from -1 to 1 around 0, unlike the volume's 0 to 2 around 1, so this lane also tests
    // a scale with negative values.
    ASSERT_EQ(EnvelopeSet_AddEnvelope(&t2->Envelopes, t2, 0, (NANOTIME)1 << 61, -1.0f, 1.0f, 0.0f, 1, 3, pan), S_OK);
    HWND w = openView(640, 300, 11 * kSec);
    ASSERT_NE(w, nullptr);
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_EQ(guitest::shoot(w, "eventarea_snap_envelopes"), "");
    const guitest::Shot shot = guitest::capture(w);
    ASSERT_FALSE(shot.empty());
    int blue = 0, red = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            // Each comparison adds 0 or 1, so only pixels of exactly these colours count, and the
            // two lanes can be told apart in one picture.
            blue += shot.at(x, y) == 0x0000FF;
            red += shot.at(x, y) == 0xFF0000;
        }
    EXPECT_GT(blue, 600) << "the volume lane of the first track";
    EXPECT_GT(red, 300) << "the pan lane of the second";
    DestroyWindow(w);
}

}  // namespace
