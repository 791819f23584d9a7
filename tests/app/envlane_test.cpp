// envlane_test.cpp - envelope lanes: the curves as drawn and as valued, hit
// tests of points and segments, point status texts, and editing with the
// mouse in a track view window (dragging, Escape, Shift-click, bands) with
// the project's undo history.
#include <math.h>
#include <string.h>
#include <initializer_list>
#include <string>
#include <vector>
#include "appfixture.h"
#include "display_check.h"
#include "laneowner.h"
#include "windowcapture.h"
#include "talun/envelope.h"
#include "talun/envlane.h"
#include "talun/faderamps.h"
#include "talun/videosubsystem.h"
#include "talun/viewservices.h"
#include "talunk/videoplugin.h"
#include "talun/undo.h"

#include "videosubsystemreach.h"
namespace {

// Times in these tests are multiples of this unit count. Differences of a single unit matter:
// dragging and shifting stop one unit before a limit, so times are compared as exact integers and
// not within a tolerance.
const NANOTIME kSec = YQ_NT_SECOND;
// The colours in which the envelopes with key 0 (volume) and key 1 (pan) are expected. A COLORREF
// keeps red in its low byte, so these constants do not fit the captured window pictures, which
// have red in the high byte.
const COLORREF kBlue = RGB(0, 0, 255), kRed = RGB(255, 0, 0);

// Reads the list's storage as a plain array of points. The tests call this again after an edit
// instead of keeping the pointer, so that an insertion or deletion between two reads cannot leave
// them with a stale address.
tENVPOINT* pointsOf(tENVELOPE* e) { return reinterpret_cast<tENVPOINT*>(e->points->storage); }
LONG countOf(tENVELOPE* e) { return e->points->count; }
// The envelope list stores pointers, not envelopes, so there is one more indirection here than in
// pointsOf. The index must be below the list's count, as nothing checks it.
tENVELOPE* envAt(tENVELOPESET* s, LONG i) { return reinterpret_cast<tENVELOPE**>(s->envelopes->storage)[i]; }

// The y of a value in a lane from `top` to `bottom` (drawing rows), as the
// lane places points: the bottom row is the minimum.
int drawnY(double value, double lo, double hi, int top, int bottom)
{
    // The factor (top - bottom + 2) is negative, so higher values get smaller rows. With value 0.5
    // in 0..2 and a lane from 0 to 202 this is 201 + (int)(0.5 * -200 / 2) = 151; the maximum 2.0
    // gives row 1, one below the lane's top. lo and hi must differ.
    return bottom - 1 + (int)((value - lo) * (top - bottom + 2) / (hi - lo));
}

// Works on a bare envelope set, without a document, track or window. Drawing goes to a memory
// canvas, and the hit tests then ask about the picture last drawn there.
class EnvelopeLane : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Preferences outlive a test. HitTestsOfPointsAndSegments hides the volume envelope
        // through one of them, and without this reset the tests after it would look for a curve
        // that is not drawn.
        appdoubles::clearPrefs();
        EnvLane_CreateHandleSprite();
    }
    // Tests that loop over cases empty the set themselves, so this also runs on a set that has no
    // envelopes left.
    void TearDown() override { EnvelopeSet_DestroyAll(&set); }
    // Adds an envelope to a set 10 s long and returns the last one of the list, where the new
    // envelope is expected. The key chooses the kind: 0 is volume, 1 and 2 are the two pans, and
    // 17 is matched to an effect's cookie in one test.
    tENVELOPE* add(LONG key, float lo, float hi, float def, std::vector<tENVPOINT> p)
    {
        EXPECT_EQ(EnvelopeSet_AddEnvelope(&set, nullptr, 0, 10 * kSec, lo, hi, def, key, (LONG)p.size(), p.data()),
                  S_OK);
        return envAt(&set, set.envelopes->count - 1);
    }
    tENVELOPESET set{};
};

TEST_F(EnvelopeLane, SlowAndFastSegmentsAtTheirMiddleAsValuedAndAsDrawn)
{
    // The curve word belongs to the point that starts a segment. Halfway from 0.0 to 1.0, the slow
    // curve (-2) has reached a quarter, the fast one (2) three quarters and the linear one (1) a
    // half.
    struct { LONG curve; float middle; } cases[] = {{-2, 0.25f}, {2, 0.75f}, {1, 0.5f}};
    const RECT lane{0, 0, 400, 202};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curve);
        // 0.0 at 1 s to 1.0 at 9 s, drawn from x 40 to x 360.
        tENVELOPE* e = add(0, 0.0f, 2.0f, 1.0f, {{0, 0.0f, 1}, {kSec, 0.0f, c.curve}, {9 * kSec, 1.0f, 1}});
        EXPECT_FLOAT_EQ(Envelope_ValueAt(e, 5 * kSec, -1), c.middle);
        laneowner::Canvas canvas(400, 202);
        // The lane and time span are passed to the drawing alone. The hit tests below take just a
        // pixel, so they depend on this call having been made first with the same geometry.
        EnvelopeSet_Draw(&set, canvas.dc(), nullptr, &lane, 0, 10 * kSec, &lane);
        // 400 pixels for 10 s are 40 per second, so 5 s is column 200. The expected rows are 176
        // for the slow curve, 126 for the fast and 151 for the linear one.
        const int expected = drawnY(c.middle, 0.0, 2.0, lane.top, lane.bottom);
        const std::vector<int> rows = canvas.rowsOf(200, kBlue);
        ASSERT_FALSE(rows.empty()) << "the curve crosses the middle column";
        EXPECT_NEAR((rows.front() + rows.back()) / 2.0, expected, 1.5);
        EXPECT_LE(rows.back() - rows.front(), 3) << "one 2-pixel line of the current envelope";
        // The line hits where it is drawn, not where a straight line would be.
        EXPECT_EQ(EnvelopeSet_HitTest(&set, 200, expected, -1), (DWORD)ENVHIT_LINE);
        // A straight line would pass row 151, which is 25 rows away from both bent curves and so
        // well outside the reach of a hit. The linear case is left out, since there that row is
        // the curve itself.
        if (c.curve != 1) {
            EXPECT_EQ(EnvelopeSet_HitTest(&set, 200, drawnY(0.5, 0.0, 2.0, 0, 202), -1), (DWORD)ENVHIT_NONE);
        }
        // Handles: black squares with a centre in the envelope's colour.
        EXPECT_EQ(canvas.at(40, 200), kBlue);
        EXPECT_EQ(canvas.at(37, 198), 0x000000u);
        // The last point runs on to the right edge of the lane.
        EXPECT_EQ(canvas.rowsOf(395, kBlue).size(), 2u);
        // The next case must start with an empty set. Otherwise the blue curve of this one would
        // also be found in column 200 and spoil the row range.
        EnvelopeSet_DestroyAll(&set);
    }
}

TEST_F(EnvelopeLane, AnEffectsKeyframesShowAsRampsAboveItsFirstPointInTurn)
{
    // The services in force before are kept so that the end of the test can put them back; the
    // registration is shared state that later tests would otherwise inherit.
    const VIDEOSERVICES* previous = Video_RegisterServices(Video_GetOwnServices());
    ASSERT_EQ(FadeRamps_Create(&g_FadeRamps, nullptr), S_OK);
    // An effect's keyframes at 0, 4 and 6 s: slow, linear, then a word no
    // ramp stands for, as a damaged file may give.
    tYQVIDEOFILTERCACHE fx{};
    // The same number is the key of the envelope added below, which is how the envelope and the
    // effect belong together.
    fx.cookie = 17;
    const float state = 1.0f;
    const struct { NANOTIME time; LONG curve; } keys[] = {{0, 2}, {4 * kSec, 0}, {6 * kSec, 9}};
    // The keyframe call takes its time as two 32-bit halves, the low one from the cast and the
    // high one from the shift. Passing the cast alone would lose the upper part of long times.
    for (const auto& k : keys)
        ASSERT_EQ(S_OK, YqVideoKeyframe_Insert(&fx, (DWORD)k.time, (LONG)(k.time >> 32), k.curve, nullptr, &state,
                                               sizeof state, nullptr));
    // The points repeat the keyframe times but have a curve word of 0 throughout, so the different
    // ramps seen below must come from the effect's keyframes. The value 0.0 puts the points at the
    // bottom of the lane, which leaves room for the band above them.
    tENVELOPE* e = add(17, 0.0f, 1.0f, 1.0f, {{0, 0.0f, 0}, {4 * kSec, 0.0f, 0}, {6 * kSec, 0.0f, 0}});
    Envelope_BindEffect(e, &fx, 6, 6);
    const RECT lane{0, 0, 400, 100};
    laneowner::Canvas canvas(400, 100);
    RECT all{0, 0, 400, 100};
    // The canvas starts white, and the ramps run between white and black. A grey ground makes
    // pixels that were never drawn differ from both ends of a ramp.
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(canvas.dc(), &all, grey);
    DeleteObject(grey);
    EnvelopeSet_Draw(&set, canvas.dc(), nullptr, &lane, 0, 10 * kSec, &lane);
    const POINT first = EnvLane_PointToDrawPixel(&set, e, &pointsOf(e)[0]);
    const int row = first.y - 2;  // inside the band [y0 - 8, y0)
    // The ramps are greys with three equal channels, so reading red is enough to get the
    // brightness from 0 to 255.
    auto level = [&](int x) { return (int)GetRValue(canvas.at(x, row)); };
    // 0..4 s (x 0..160): the slow ramp, falling first: 255 (1 - f^3.4).
    for (double f : {0.1, 0.3, 0.5, 0.8}) {
        // At f = 0.5 this is x = 80, where 0.5^3.4 is about 0.095 and the expected level about
        // 231. At f = 0.8 it is x = 128 and about 136, so most of the fall lies in the last part
        // of the ramp.
        const int x = (int)(f * 160);
        EXPECT_NEAR(level(x), 255 * (1 - pow(f, 3.4)), 16) << "slow falling at " << f;
    }
    // 4..6 s (x 160..240): linear, rising after the flip: 255 f.
    for (double f : {0.3, 0.5, 0.75}) {
        const int x = 160 + (int)(f * 80);
        EXPECT_NEAR(level(x), 255 * f, 16) << "linear rising at " << f;
    }
    // From the last keyframe to the edge: flat, in the falling set again (white).
    for (int x : {260, 330, 395})
        EXPECT_EQ(level(x), 255) << x;
    // Nothing above the band: the lane's own line is not drawn for an effect.
    EXPECT_EQ(canvas.at(100, first.y - 20), RGB(128, 128, 128));
    // Round handles over the ramps: white inside, a black edge above.
    EXPECT_EQ(canvas.at(160, first.y - 4), RGB(255, 255, 255));
    EXPECT_EQ(canvas.at(160, first.y - 7), RGB(0, 0, 0));
    // A hidden effect envelope draws nothing.
    e->envFlags |= 0x4;
    // A new canvas is needed, because the earlier picture would still show the ramps after a draw
    // that does nothing.
    laneowner::Canvas hidden(400, 100);
    EnvelopeSet_Draw(&set, hidden.dc(), nullptr, &lane, 0, 10 * kSec, &lane);
    // Both pixels would differ from white if anything were drawn: column 100 lies at f = 0.625 of
    // the slow ramp, a grey of about 203, and the second pixel is on the black edge of a handle.
    EXPECT_EQ(hidden.at(100, row), RGB(255, 255, 255));
    EXPECT_EQ(hidden.at(160, first.y - 7), RGB(255, 255, 255));
    // This cannot wait for TearDown. The envelope is bound to fx, a local that is gone by then, so
    // the set is emptied first, then the effect's cache and the ramps are released, and the
    // services are put back last.
    EnvelopeSet_DestroyAll(&set);
    YqVideoFilterCache_UnInit(&fx);
    FadeRamps_Destroy(&g_FadeRamps);
    Video_RegisterServices(previous);
}

TEST_F(EnvelopeLane, APartRepaintedShowsWhatTheWholeLaneShowsThere)
{
    std::vector<tENVPOINT> p;
    // Makes 60 points a sixth of a second apart, under 7 pixels from one to the next, so handles
    // and lines crowd every update rectangle. The values jump between 0.2 and 1.8 (i = 1 gives 0.2
    // + 1.6 * 7 / 9, about 1.44), and the three curve words take turns.
    for (LONG i = 0; i < 60; ++i)
        p.push_back(tENVPOINT{i * kSec / 6, (float)(0.2 + 1.6 * ((i * 7) % 10) / 9.0), i % 3 == 0 ? 1 : (i % 3 == 1 ? 2 : -2)});
    add(0, 0.0f, 2.0f, 1.0f, p);
    const RECT lane{0, 0, 400, 120};
    laneowner::Canvas whole(400, 120), part(400, 120);
    EnvelopeSet_Draw(&set, whole.dc(), nullptr, &lane, 0, 10 * kSec, &lane);
    // The rectangles cover a strip in the middle, a piece at the left edge that cuts through rows
    // as well as columns, and the last 10 columns. Their borders fall inside curves and handles,
    // where a wrong start of a partial drawing would show.
    for (const RECT update : {RECT{150, 0, 250, 120}, RECT{0, 30, 37, 90}, RECT{390, 0, 400, 120}}) {
        RECT all{0, 0, 400, 120};
        // Wiped to white before each partial drawing, so that any pixel coloured outside the
        // update rectangle counts as an overrun.
        FillRect(part.dc(), &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
        EnvelopeSet_Draw(&set, part.dc(), nullptr, &lane, 0, 10 * kSec, &update);
        int differ = 0, outside = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 400; ++x) {
                const POINT at{x, y};
                // PtInRect leaves out the right and bottom edges, as GDI does for a clip
                // rectangle, so the border pixels are counted on the proper side.
                if (PtInRect(&update, at))
                    differ += part.at(x, y) != whole.at(x, y);
                else
                    outside += part.at(x, y) != RGB(255, 255, 255);
            }
        EXPECT_EQ(differ, 0) << update.left << ".." << update.right;
        EXPECT_EQ(outside, 0) << update.left << ".." << update.right;
    }
    // Two blank canvases would be equal too. These counts make sure that the picture compared
    // above really had lines and handles in it.
    int blue = 0, black = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 400; ++x) {
            blue += whole.at(x, y) == kBlue;
            black += whole.at(x, y) == RGB(0, 0, 0);
        }
    EXPECT_GT(blue, 400) << "the lines";
    EXPECT_GT(black, 60 * 20) << "the handles";
}

TEST_F(EnvelopeLane, APointBeyondTheLengthIsDrawnAtTheLengthAndALaneOfTwoRowsAtItsTop)
{
    // The second point lies at 20 s, though add gives the set a length of 10 s. The view spans 20
    // s over 400 pixels, so the drawn position is cut to x 200 while the unclamped one is 400.
    tENVELOPE* e = add(1, -1.0f, 1.0f, 0.0f, {{0, 0.0f, 1}, {20 * kSec, 1.0f, 1}});
    // With two rows, the height term of drawnY becomes 10 - 12 + 2 = 0 and the helper would give
    // row 11 for any value. The lane is expected to use its top row 10 here, so the row is written
    // out instead.
    const RECT lane{0, 10, 400, 12};
    laneowner::Canvas canvas(400, 30);
    EnvelopeSet_Draw(&set, canvas.dc(), nullptr, &lane, 0, 20 * kSec, &lane);
    const POINT drawn = EnvLane_PointToDrawPixel(&set, e, &pointsOf(e)[1]);
    EXPECT_EQ(drawn.x, 200) << "at the set's length of 10 s";
    EXPECT_EQ(drawn.y, 10);
    EXPECT_EQ(EnvLane_PointToPixel(&set, e, &pointsOf(e)[1]).x, 400) << "hit positions are not clamped";
    EXPECT_EQ(canvas.rowsOf(100, kRed), (std::vector<int>{10})) << "the line along the lane's top row";
}

TEST_F(EnvelopeLane, HitTestsOfPointsAndSegments)
{
    tENVELOPE* volume = add(0, 0.0f, 2.0f, 1.0f, {{0, 1.0f, 1}, {5 * kSec, 0.5f, 1}, {10 * kSec, 1.0f, 1}});
    add(1, -1.0f, 1.0f, 0.0f, {{0, 0.0f, 1}, {5 * kSec, 0.8f, 1}});
    set.currentEnvelope = 0;
    const RECT lane{0, 0, 400, 202};
    laneowner::Canvas canvas(400, 202);
    // Sets up the geometry the hit tests rely on. Volume 0.5 falls on row 151 and pan 0.8 on 201 -
    // 1.8 * 200 / 2 = 21, so the two points at 5 s share a column but are far apart.
    EnvelopeSet_Draw(&set, canvas.dc(), nullptr, &lane, 0, 10 * kSec, &lane);
    // Volume: (0, 101) (200, 151) (400, 101); pan: (0, 101) (200, 21).
    struct Case { int x, y; DWORD code; LONG hot; LONG selStart; DWORD selCount; };
    // At x 100 the volume line is on row 126, halfway from 101 to 151, so row 131 is 5 away and
    // row 132 is 6. With selStart 1 and selCount 2 the points at x 200 and 400 are selected: x 300
    // is inside the span and x 100 is not.
    const Case cases[] = {
        {200, 151, ENVHIT_POINT, 0, -1, 0},
        {205, 155, ENVHIT_POINT, 0, -1, 0},       // the box reaches 5 pixels right of the mouse
        {196, 147, ENVHIT_POINT, 0, -1, 0},       // and 4 left of it
        {195, 146, ENVHIT_LINE, 0, -1, 0},        // past the box, on the segment
        {206, 150, ENVHIT_LINE, 0, -1, 0},
        {100, 126, ENVHIT_LINE, 0, -1, 0},
        {100, 131, ENVHIT_LINE, 0, -1, 0},        // 5 pixels off still hits
        {100, 121, ENVHIT_LINE, 0, -1, 0},
        {100, 132, ENVHIT_NONE, 0, -1, 0},        // 6 do not
        {200, 21, ENVHIT_POINT, 1, -1, 0},        // the other envelope becomes hot
        {300, 24, ENVHIT_LINE, 1, -1, 0},         // its tail after the last point
        {200, 151, ENVHIT_SELECTED, 0, 1, 2},
        {300, 126, ENVHIT_SELECTED, 0, 1, 2},     // the line within the selected span
        {100, 126, ENVHIT_LINE, 0, 1, 2},         // outside it
        {200, 21, ENVHIT_POINT, 1, 1, 2},         // a selection indexes only the current envelope
    };
    for (const Case& c : cases) {
        set.selStart = c.selStart;
        set.selCount = c.selCount;
        // Set to -1 so that the value checked afterwards was written by this call. Even the miss
        // at row 132 is expected to leave 0, the current envelope, and not -1.
        set.hotEnvelope = -1;
        EXPECT_EQ(EnvelopeSet_HitTest(&set, c.x, c.y, -1), c.code) << c.x << "," << c.y;
        EXPECT_EQ(set.hotEnvelope, c.hot) << c.x << "," << c.y;
    }
    // An explicit envelope that misses leaves the current one hot.
    set.selCount = 0;
    // Envelope 1 has its point on row 21, so asking for it alone at the volume point's pixel must
    // miss, although a search through the whole set would hit there.
    EXPECT_EQ(EnvelopeSet_HitTest(&set, 200, 151, 1), (DWORD)ENVHIT_NONE);
    EXPECT_EQ(set.hotEnvelope, 0);
    // A hidden envelope is neither drawn nor hit.
    appdoubles::setPref<DWORD>(10156, 0xFFFFFFFE);
    // The preference just set has bit 0 clear, the bit of the volume envelope's key. The lane is
    // drawn again before the test looks for flag 0x4 on the envelope and for the missing hit.
    EnvelopeSet_Draw(&set, canvas.dc(), nullptr, &lane, 0, 10 * kSec, &lane);
    EXPECT_EQ(EnvelopeSet_HitTest(&set, 200, 151, -1), (DWORD)ENVHIT_NONE);
    EXPECT_NE(volume->envFlags & 0x4, 0u);

    // 0x7F00 is the system arrow (IDC_ARROW). It is expected both for no hit and for a code past
    // the known ones.
    struct { DWORD hit; UINT cursor; } cursors[] = {{0, 0x7F00}, {1, 176}, {2, 223}, {3, 225}, {4, 0x7F00}};
    for (const auto& c : cursors)
        EXPECT_EQ(EnvLane_CursorForHit(c.hit), c.cursor) << c.hit;
}

TEST_F(EnvelopeLane, StatusTextsOfPointsByKind)
{
    // Volume texts are 20 * log10(value): 0.5 gives -6.02 and shows as -6.0. The value 0.0005
    // would be about -66 dB and already reads as -Inf. Signs depend on the kind: positive is Left
    // for key 1, Front for key 2, and negative is Bottom Color for key 30.
    struct { LONG key; float value; const char* name; const char* text; } cases[] = {
        {0, 0.5f, "Volume at ", " is -6.0 dB"},
        {0, 1.0f, "Volume at ", " is 0.0 dB"},
        {0, 2.0f, "Volume at ", " is 6.0 dB"},
        {0, 0.0f, "Volume at ", " is -Inf. dB"},
        {0, 0.0005f, "Volume at ", " is -Inf. dB"},
        {1, 0.8f, "Pan at ", " is 80 % Left"},
        {1, -0.25f, "Pan at ", " is 25 % Right"},
        {1, 0.0f, "Pan at ", " is Center"},
        {2, 0.5f, "Pan at ", " is 50 % Front"},
        {2, -1.0f, "Pan at ", " is 100 % Rear"},
        {5, 1.0f, "Aux Send Bus C at ", " is 0.0 dB"},
        {66, 1.0f, "FX Send 3 at ", " is 0.0 dB"},
        {29, 0.5f, "Composite Strength at ", " is 50 %"},
        {30, -1.0f, "Fade at ", " is 100 % Bottom Color"},
        {30, 0.0f, "Fade at ", " is No Color"},
    };
    for (const auto& c : cases) {
        // Nothing but the key is filled in, so the name and unit must follow from the key, without
        // points, range or a set.
        tENVELOPE e{};
        e.key = c.key;
        const tENVPOINT p{kSec, c.value, 1};
        char text[160];
        const int n = EnvLane_FormatStatusText(text, sizeof text, &p, &e);
        const std::string s(text);
        // The result is the length without the terminating zero, which lets a caller append to the
        // text.
        EXPECT_EQ(n, (int)s.size());
        EXPECT_EQ(s.rfind(c.name, 0), 0u) << s;
        ASSERT_GE(s.size(), strlen(c.text)) << s;
        EXPECT_EQ(s.substr(s.size() - strlen(c.text)), c.text) << s;
        // The time itself is not compared; it is enough that something stands between the name and
        // the value.
        EXPECT_GT(s.size(), strlen(c.name) + strlen(c.text)) << "a time between: " << s;
    }
    tENVELOPE other{};
    other.key = 200;
    const tENVPOINT p{0, 1.0f, 1};
    // The buffer starts with a character in it, so the check below shows that an unknown key
    // clears the text and does not merely return 0.
    char text[80] = "x";
    EXPECT_EQ(EnvLane_FormatStatusText(text, sizeof text, &p, &other), 0);
    EXPECT_STREQ(text, "");

    // The tooltip text of the point under the mouse goes through the
    // context's routine, with the time cut at the set's length.
    add(0, 0.0f, 2.0f, 1.0f, {{0, 1.0f, 1}, {5 * kSec, 0.5f, 1}});
    tENVEDITCONTEXT context{};
    context.statusTextProc = EnvLane_FormatStatusText;
    const RECT lane{0, 0, 400, 202};
    laneowner::Canvas canvas(400, 202);
    // HitTestPoints gets neither the context nor its routine as an argument. Both reach it through
    // this drawing, so a context set up after the draw would not be used.
    EnvelopeSet_Draw(&set, canvas.dc(), &context, &lane, 0, 10 * kSec, &lane);
    // The hit code is handed on to HitTestPoints, which gives a text for a point and FALSE for a
    // line.
    const DWORD hit = EnvelopeSet_HitTest(&set, 200, 151, -1);
    ASSERT_EQ(hit, (DWORD)ENVHIT_POINT);
    EXPECT_TRUE(EnvelopeSet_HitTestPoints(&set, 200, 151, hit, text, sizeof text));
    EXPECT_NE(std::string(text).find("is -6.0 dB"), std::string::npos) << text;
    EXPECT_FALSE(EnvelopeSet_HitTestPoints(&set, 100, 126, ENVHIT_LINE, text, sizeof text));
}

// Runs one shift on a fresh envelope per case. A shift is cut to what the whole selection can
// take, so the distances between the selected points stay as they were, while unselected points
// that are crossed disappear.
TEST_F(EnvelopeLane, ShiftingASelectionKeepsItsShapeInsideTheBounds)
{
    struct Case {
        const char* name;
        LONG selStart;
        DWORD selCount;
        NANOTIME dt;
        double dv;
        BOOL moved;
        std::vector<tENVPOINT> after;
        LONG selStartAfter;
    };
    const std::vector<tENVPOINT> start = {
        {0, 1.0f, 1}, {kSec, 1.0f, 1}, {2 * kSec, 1.5f, 1}, {3 * kSec, 1.0f, 1}, {4 * kSec, 1.0f, 1}};
    // In the first case 1.5 may rise by just 0.5 to reach 2.0, so the asked 1.0 is cut to 0.5 for
    // both points. In the fourth, the point at 4 s can go to 10 s - 1 unit, which makes the shift
    // 6 s - 1 and puts its neighbour at 9 s - 1.
    const Case cases[] = {
        {"value stops at the maximum for all points", 2, 2, 0, 1.0, TRUE,
         {{0, 1.0f, 1}, {kSec, 1.0f, 1}, {2 * kSec, 2.0f, 1}, {3 * kSec, 1.5f, 1}, {4 * kSec, 1.0f, 1}}, 2},
        {"moving left across a point deletes it", 2, 1, -kSec * 3 / 2, 0, TRUE,
         {{0, 1.0f, 1}, {kSec / 2, 1.5f, 1}, {3 * kSec, 1.0f, 1}, {4 * kSec, 1.0f, 1}}, 1},
        {"moving right across a point deletes it", 3, 1, kSec * 3 / 2, 0, TRUE,
         {{0, 1.0f, 1}, {kSec, 1.0f, 1}, {2 * kSec, 1.5f, 1}, {4 * kSec + kSec / 2, 1.0f, 1}}, 3},
        {"time stops one unit before the length", 3, 2, 20 * kSec, 0, TRUE,
         {{0, 1.0f, 1}, {kSec, 1.0f, 1}, {2 * kSec, 1.5f, 1}, {9 * kSec - 1, 1.0f, 1}, {10 * kSec - 1, 1.0f, 1}}, 3},
        {"a selection from the first point keeps its times", 0, 2, kSec, 0, FALSE, start, 0},
        {"values stop at the minimum", 1, 3, 0, -5.0, TRUE,
         {{0, 1.0f, 1}, {kSec, 0.0f, 1}, {2 * kSec, 0.5f, 1}, {3 * kSec, 0.0f, 1}, {4 * kSec, 1.0f, 1}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tENVELOPE* e = add(0, 0.0f, 2.0f, 1.0f, start);
        set.selStart = c.selStart;
        set.selCount = c.selCount;
        EXPECT_EQ(EnvLane_ShiftSelection(&set, e, c.dt, c.dv), c.moved);
        // Must stop the test on a mismatch, because the loop below indexes the envelope's points
        // by the expected count.
        ASSERT_EQ(countOf(e), (LONG)c.after.size());
        for (size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(pointsOf(e)[i].time, c.after[i].time) << i;
            EXPECT_FLOAT_EQ(pointsOf(e)[i].value, c.after[i].value) << i;
        }
        // The start index falls when a point before the selection is deleted: moving point 2 from
        // 2 s to 0.5 s removes the one at 1 s, so the selection begins at 1.
        EXPECT_EQ(set.selStart, c.selStartAfter);
        EnvelopeSet_DestroyAll(&set);
    }
}

TEST_F(EnvelopeLane, PointCommandsByKind)
{
    // The point is at 0.7 before each command.
    struct { LONG key; float lo, hi, def; UINT command; float value; LONG curve; BOOL changed; } cases[] = {
        {0, 0.0f, 2.0f, 1.0f, IDM_ENV_PLUS6DB, 2.0f, 1, TRUE},
        {0, 0.0f, 2.0f, 1.0f, IDM_ENV_MINUSINF, 0.0f, 1, TRUE},
        {0, 0.0f, 2.0f, 1.0f, IDM_ENV_0DB, 1.0f, 1, TRUE},
        {1, -1.0f, 1.0f, 0.0f, IDM_ENV_LEFT, 1.0f, 1, TRUE},
        {1, -1.0f, 1.0f, 0.0f, IDM_ENV_RIGHT, -1.0f, 1, TRUE},
        {2, -1.0f, 1.0f, 0.0f, IDM_ENV_CENTER, 0.0f, 1, TRUE},
        {2, -1.0f, 1.0f, 0.7f, IDM_ENV_CENTER, 0.7f, 1, FALSE},
        {29, 0.0f, 1.0f, 1.0f, IDM_ENV_COMPOSITE0, 0.0f, 1, TRUE},
        {30, -1.0f, 1.0f, 0.0f, IDM_ENV_BOTTOMCOLOR, -1.0f, 1, TRUE},
        {0, 0.0f, 2.0f, 1.0f, IDM_ENV_SLOW, 0.7f, -2, TRUE},
        {0, 0.0f, 2.0f, 1.0f, IDM_ENV_FAST, 0.7f, 2, TRUE},
        {0, 0.0f, 2.0f, 1.0f, IDM_ENV_LINEAR, 0.7f, 1, FALSE},
        {0, 0.0f, 2.0f, 1.0f, IDM_ENV_SELECTALL, 0.7f, 1, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        tENVELOPE* e = add(c.key, c.lo, c.hi, c.def, {{0, 1.0f, 1}, {kSec, 0.7f, 1}});
        // A command on a selected point works on the whole selection, so the selection is emptied
        // to make the case act on point 1 alone.
        set.selStart = -1;
        set.selCount = 0;
        // The result tells whether the envelope changed, not whether the command was known: Linear
        // on a linear point, Center on a point already at its default, and Select All give FALSE.
        // The 0.7 default shows that Center takes the envelope's default and not a fixed zero.
        EXPECT_EQ(EnvLane_ApplyPointCommand(&set, c.command, e, 1, 0, 0), c.changed);
        EXPECT_FLOAT_EQ(pointsOf(e)[1].value, c.value);
        EXPECT_EQ(pointsOf(e)[1].curve, c.curve);
        EnvelopeSet_DestroyAll(&set);
    }
    // "Select All" selects every point, and again selects none.
    tENVELOPE* all = add(0, 0.0f, 2.0f, 1.0f, {{0, 1.0f, 1}, {kSec, 0.5f, 1}});
    set.selStart = -1;
    set.selCount = 0;
    EnvLane_ApplyPointCommand(&set, IDM_ENV_SELECTALL, all, 1, 0, 0);
    EXPECT_EQ(set.selStart, 0);
    EXPECT_EQ(set.selCount, 2u);
    EnvLane_ApplyPointCommand(&set, IDM_ENV_SELECTALL, all, 1, 0, 0);
    EXPECT_EQ(set.selCount, 0u);
    EnvelopeSet_DestroyAll(&set);
    // Delete never takes the first point; a selected point takes the selection.
    tENVELOPE* e = add(0, 0.0f, 2.0f, 1.0f, {{0, 1.0f, 1}, {kSec, 0.5f, 1}, {2 * kSec, 0.7f, 1}, {3 * kSec, 1.2f, 1}});
    EXPECT_FALSE(EnvLane_ApplyPointCommand(&set, IDM_ENV_DELETE, e, 0, 0, 0));
    set.selStart = 1;
    set.selCount = 2;
    // Point 2 lies in the selection of points 1 and 2, so both go. Of 1.0, 0.5, 0.7 and 1.2 the
    // first and last remain, which is why index 1 then holds 1.2.
    EXPECT_TRUE(EnvLane_ApplyPointCommand(&set, IDM_ENV_DELETE, e, 2, 0, 0));
    ASSERT_EQ(countOf(e), 2);
    EXPECT_FLOAT_EQ(pointsOf(e)[1].value, 1.2f);
    EXPECT_EQ(set.selCount, 0u);
    EXPECT_TRUE(EnvLane_ApplyPointCommand(&set, IDM_ENV_RESETALL, e, 1, 0, 0));
    ASSERT_EQ(countOf(e), 1);
    EXPECT_FLOAT_EQ(pointsOf(e)[0].value, 1.0f);
}

// ---- editing in a window ----

class EnvelopeLaneEditing : public AppDocument {
protected:
    // Adds a volume envelope to a real track of a document, with a linear segment first and a slow
    // one after it. A test that needs the window calls open itself, after any changes the first
    // painting should show.
    void SetUp() override
    {
        AppDocument::SetUp();
        track = addTrack(YQMT_AUDIO, "Lane");
        const std::vector<tENVPOINT> p = {{0, 1.0f, 1}, {4 * kSec, 0.5f, -2}, {8 * kSec, 1.5f, 1}};
        ASSERT_EQ(EnvelopeSet_AddEnvelope(&track->Envelopes, track, 0, 10 * kSec, 0.0f, 2.0f, 1.0f, 0, 3, p.data()),
                  S_OK);
        envelope = envAt(&track->Envelopes, 0);
        // A copy of the values, not a pointer, so that it still holds the old points after drags,
        // deletions and undo.
        original = std::vector<tENVPOINT>(pointsOf(envelope), pointsOf(envelope) + 3);
        // Adding the track and envelope is preparation. Clearing the history lets the tests count
        // undo steps from zero.
        UndoHist_Clear(doc);
    }
    void TearDown() override
    {
        // The window goes before the document, since its paint and mouse callbacks use the track's
        // envelope set. It is null when a test ended before calling open.
        if (owner.window)
            DestroyWindow(owner.window);
        AppDocument::TearDown();
    }
    // A view window whose data pane shows the track's lane over its whole
    // data area and hands the mouse to it, as the envelope tool does.
    void open()
    {
        tENVELOPESET* s = &track->Envelopes;
        owner.paint = [this, s](HDC dc, const RECT* clip) {
            EnvelopeSet_Draw(s, dc, &owner.view.envEditContext, &owner.view.dataRect, 0, 10 * kSec, clip);
        };
        // A press is hit-tested first, so that the set knows which envelope is hot when the
        // message procedure acts on it. Moves and releases skip this, or a drag passing over
        // another curve could change envelopes. The casts to short keep coordinates negative when
        // a captured mouse leaves the window.
        owner.mouse = [s](UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDOWN)
                EnvelopeSet_HitTest(s, (short)LOWORD(l), (short)HIWORD(l), -1);
            return EnvLane_MessageProc(s, m, w, l);
        };
        ASSERT_TRUE(laneowner::create(owner, doc, 440, 260, 10 * kSec));
        // Paints at once instead of waiting for the message loop. Until the lane has been drawn,
        // the pixel positions from at and the hit tests have no geometry to work with.
        UpdateWindow(owner.window);
        lane = owner.view.dataRect;
        ASSERT_GT(lane.bottom - lane.top, 100);
    }
    POINT at(LONG i) { return EnvLane_PointToDrawPixel(&track->Envelopes, envelope, &pointsOf(envelope)[i]); }
    // Moves the real cursor as well as delivering the message, so code that asks the system for
    // the mouse position sees the same place as code that reads the message.
    void input(UINT m, int x, int y, WPARAM keys = 0)
    {
        POINT screen{x, y};
        ClientToScreen(owner.window, &screen);
        SetCursorPos(screen.x, screen.y);
        laneowner::mouse(owner.window, m, x, y, keys);
    }
    // A right click that opens the menu, and the keys the user then types
    // into it (they wait in the queue the menu reads).
    void menu(int x, int y, std::initializer_list<WPARAM> keys)
    {
        POINT screen{x, y};
        ClientToScreen(owner.window, &screen);
        SetCursorPos(screen.x, screen.y);
        // Posted, not sent: sending would not return until the menu closes, and the keys could
        // then never be queued. Posted in this order, the click is handled first and the menu's
        // own loop takes the keys.
        PostMessageA(owner.window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
        for (WPARAM k : keys)
            PostMessageA(owner.window, WM_KEYDOWN, k, 1);
        laneowner::pump();
    }
    LONG undoCount()
    {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    }
    // The point a pixel of the lane stands for.
    NANOTIME timeAt(int x) { return (NANOTIME)((double)(x - lane.left) * 10 * kSec / (lane.right - lane.left)); }
    // Maps the lane's full height to 0..2, unlike drawnY, which insets the range by a pixel or so.
    // In a lane 200 rows high, 50 rows above the bottom is 0.5. It suits the volume envelope's
    // range alone.
    float valueAt(int y) { return (float)(2.0 * (y - lane.bottom) / (lane.top - lane.bottom)); }

    YQTRACK* track = nullptr;
    tENVELOPE* envelope = nullptr;
    std::vector<tENVPOINT> original;
    laneowner::Owner owner;
    RECT lane{};
};

TEST_F(EnvelopeLaneEditing, DraggingAPointMovesItAndRecordsOneUndoStep)
{
    NEED_DISPLAY();
    open();
    const POINT p = at(1);
    input(WM_LBUTTONDOWN, p.x, p.y);
    EXPECT_EQ(GetCapture(), owner.window);
    input(WM_MOUSEMOVE, p.x + 20, p.y - 10);
    // Two moves in one press must still end as a single undo step, which is checked after the
    // release.
    input(WM_MOUSEMOVE, p.x + 40, p.y - 30);
    // The feedback box tells the point as it now is, 20 pixels below it.
    const RECT feedback = owner.view.envEditContext.feedbackRect;
    ASSERT_FALSE(IsRectEmpty(&feedback));
    const POINT now = EnvLane_PointToPixel(&track->Envelopes, envelope, &pointsOf(envelope)[1]);
    EXPECT_EQ(feedback.left, now.x - 3);
    EXPECT_EQ(feedback.top, now.y + 18);
    HDC windowDC = GetDC(owner.window);
    EXPECT_EQ(GetPixel(windowDC, feedback.left, feedback.top + 2), RGB(0, 0, 0)) << "its black frame";
    ReleaseDC(owner.window, windowDC);
    EXPECT_EQ(guitest::shoot(owner.window, "envlane_point_drag"), "");
    input(WM_LBUTTONUP, p.x + 40, p.y - 30);
    EXPECT_NE(GetCapture(), owner.window);
    EXPECT_TRUE(IsRectEmpty(&owner.view.envEditContext.feedbackRect)) << "the box goes with the release";
    ASSERT_EQ(countOf(envelope), 3);
    // The point takes the time of the pixel under the mouse exactly, not its old time plus a
    // converted distance, so no rounding from the starting position enters.
    EXPECT_EQ(pointsOf(envelope)[1].time, timeAt(p.x + 40));
    EXPECT_NEAR(pointsOf(envelope)[1].value, valueAt(p.y - 30), 1e-5);
    EXPECT_EQ(pointsOf(envelope)[1].curve, -2);
    EXPECT_EQ(memcmp(&pointsOf(envelope)[0], &original[0], sizeof(tENVPOINT)), 0);
    EXPECT_EQ(memcmp(&pointsOf(envelope)[2], &original[2], sizeof(tENVPOINT)), 0);
    EXPECT_EQ(undoCount(), 1);

    // The first point moves only vertically.
    const POINT first = at(0);
    input(WM_LBUTTONDOWN, first.x + 1, first.y);
    input(WM_MOUSEMOVE, first.x + 60, first.y + 20);
    input(WM_LBUTTONUP, first.x + 60, first.y + 20);
    EXPECT_EQ(pointsOf(envelope)[0].time, 0);
    EXPECT_NEAR(pointsOf(envelope)[0].value, valueAt(first.y + 20), 1e-5);
    EXPECT_EQ(undoCount(), 2);

    // Onto the neighbour's time it stops one unit before it.
    const POINT moved = at(1), next = at(2);
    // A dragged point is held back by its neighbour, whereas a shifted selection deletes the
    // points it crosses. The target is 30 pixels past the next point, and the time ends at 8 s
    // less one unit.
    input(WM_LBUTTONDOWN, moved.x, moved.y);
    input(WM_MOUSEMOVE, next.x + 30, moved.y);
    input(WM_LBUTTONUP, next.x + 30, moved.y);
    EXPECT_EQ(pointsOf(envelope)[1].time, original[2].time - 1);
    ASSERT_EQ(undoCount(), 3);
    DWORD bits = 0;
    ASSERT_EQ(UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits), S_OK);

    // Undo puts the envelope back step by step.
    ASSERT_EQ(UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits), S_OK);
    ASSERT_EQ(UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits), S_OK);
    // Looked up again by key, because an undo may replace the envelope object. The fixture's
    // pointer is not used from here on.
    tENVELOPE* restored = EnvelopeSet_Find(&track->Envelopes, 0);
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(countOf(restored), 3);
    EXPECT_EQ(memcmp(pointsOf(restored), original.data(), 3 * sizeof(tENVPOINT)), 0);
}

TEST_F(EnvelopeLaneEditing, PictureShowsEnvelopesTheirCurvesAndTheSelection)
{
    NEED_DISPLAY();
    const std::vector<tENVPOINT> pan = {{0, 0.5f, 2}, {3 * kSec, -0.5f, 1}, {6 * kSec, 0.0f, -2}};
    ASSERT_EQ(EnvelopeSet_AddEnvelope(&track->Envelopes, track, 0, 10 * kSec, -1.0f, 1.0f, 0.0f, 1, 3, pan.data()),
              S_OK);
    // The current envelope and its selection are set before open, so the first painting already
    // shows them.
    track->Envelopes.currentEnvelope = 0;
    track->Envelopes.selStart = 1;
    track->Envelopes.selCount = 2;
    open();
    EXPECT_EQ(guitest::shoot(owner.window, "envlane_volume_pan_selection"), "");
    const guitest::Shot shot = guitest::capture(owner.window);
    ASSERT_FALSE(shot.empty());
    // The captured picture has its colours as 0xRRGGBB, the reverse of a COLORREF, so kBlue and
    // kRed cannot be used here.
    const uint32_t blue = 0x0000FF, red = 0xFF0000, white = 0xFFFFFF, black = 0x000000;
    // Unselected handle: black ring, coloured centre; selected: white ring.
    const POINT p0 = at(0), p1 = at(1);
    EXPECT_EQ(shot.at(p0.x + 3, p0.y - 4), black);
    EXPECT_EQ(shot.at(p0.x, p0.y), blue);
    EXPECT_EQ(shot.at(p1.x - 4, p1.y - 4), white);
    EXPECT_EQ(shot.at(p1.x - 1, p1.y), blue);
    // The current envelope is 2 pixels wide, the other 1, in its own colour.
    tENVELOPE* panEnvelope = envAt(&track->Envelopes, 1);
    // The pan tail runs at 0.0, the middle of the lane, and the volume tail at 1.5, a quarter
    // below the top. Neither covers the other, so counting one colour down a column gives the
    // width of one line.
    const POINT q0 = EnvLane_PointToDrawPixel(&track->Envelopes, panEnvelope, &pointsOf(panEnvelope)[2]);
    int redRows = 0;
    for (int y = lane.top; y < lane.bottom; ++y)
        redRows += shot.at(q0.x + 40, y) == red;
    EXPECT_EQ(redRows, 1) << "the pan tail after its last point";
    int blueRows = 0;
    for (int y = lane.top; y < lane.bottom; ++y)
        blueRows += shot.at(at(2).x + 20, y) == blue;
    EXPECT_EQ(blueRows, 2) << "the volume tail after its last point";
}

TEST_F(EnvelopeLaneEditing, EscapeDuringADragRestoresThePointsAndRecordsNothing)
{
    NEED_DISPLAY();
    open();
    const POINT p = at(1);
    input(WM_LBUTTONDOWN, p.x, p.y);
    input(WM_MOUSEMOVE, p.x + 50, p.y + 40);
    // Without this check the comparison after Escape would also pass if the drag had never done
    // anything.
    ASSERT_NE(pointsOf(envelope)[1].time, original[1].time) << "the drag moved the point";
    SendMessageA(owner.window, WM_KEYDOWN, VK_ESCAPE, 1);
    laneowner::pump();
    EXPECT_NE(GetCapture(), owner.window);
    ASSERT_EQ(countOf(envelope), 3);
    EXPECT_EQ(memcmp(pointsOf(envelope), original.data(), 3 * sizeof(tENVPOINT)), 0);
    EXPECT_EQ(owner.view.envEditContext.editFlags, 0u);
    EXPECT_EQ(undoCount(), 0);
    // A later release does nothing more.
    input(WM_LBUTTONUP, p.x + 50, p.y + 40);
    EXPECT_EQ(memcmp(pointsOf(envelope), original.data(), 3 * sizeof(tENVPOINT)), 0);
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(EnvelopeLaneEditing, ShiftClickOnALineAddsAPointAndDragsIt)
{
    NEED_DISPLAY();
    open();
    // The middle of the straight segment from point 0 to point 1.
    const POINT a = at(0), b = at(1);
    // Straight interpolation finds the line because point 0 has curve word 1. On the slow segment
    // that follows, the same sum would miss the curve.
    const int x = (a.x + b.x) / 2, y = a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
    input(WM_LBUTTONDOWN, x, y, MK_SHIFT | MK_LBUTTON);
    ASSERT_EQ(countOf(envelope), 4);
    EXPECT_EQ(pointsOf(envelope)[1].curve, 1) << "the curve word of the point before";
    EXPECT_EQ(pointsOf(envelope)[2].curve, -2);
    input(WM_MOUSEMOVE, x, y - 25, MK_LBUTTON);
    input(WM_LBUTTONUP, x, y - 25);
    const float perPixel = 2.0f / (lane.bottom - lane.top);
    EXPECT_NEAR(pointsOf(envelope)[1].value, valueAt(y - 25), 2 * perPixel);
    // The new point was placed by a mouse pixel, so its time is allowed to be off by the time one
    // pixel stands for.
    EXPECT_NEAR((double)pointsOf(envelope)[1].time, (double)timeAt(x), 10.0 * kSec / (lane.right - lane.left));
    EXPECT_EQ(undoCount(), 1);
    // A press on a line without Shift drags the segment's two points in value.
    const POINT c = at(2), d = at(3);
    const int mx = (c.x + d.x) / 2;
    const LONG before = countOf(envelope);
    const float v2 = pointsOf(envelope)[2].value, v3 = pointsOf(envelope)[3].value;
    LONG offset = 0;
    int my = c.y;
    // The segment is a slow curve, so its row is searched for rather than computed. A hit returns
    // the index of the segment's first point, and offset leads from the tested row to the line: a
    // row 5 above the line gives offset 5. Adding it places the press on the curve itself.
    for (int yy = lane.top; yy < lane.bottom; ++yy)
        if (EnvLane_HitTestLine(&track->Envelopes, envelope, mx, yy, &offset) == 2) {
            my = yy + offset;
            break;
        }
    input(WM_LBUTTONDOWN, mx, my);
    input(WM_MOUSEMOVE, mx + 30, my + 20);
    input(WM_LBUTTONUP, mx + 30, my + 20);
    ASSERT_EQ(countOf(envelope), before);
    const float dv = pointsOf(envelope)[2].value - v2;
    EXPECT_LT(dv, 0.0f);
    EXPECT_NEAR(pointsOf(envelope)[3].value - v3, dv, 1e-5);
    // The point that was number 1 is number 2 since the insertion. The 30 pixels of sideways
    // movement must not change its time.
    EXPECT_EQ(pointsOf(envelope)[2].time, original[1].time) << "a segment moves only in value";
    EXPECT_EQ(track->Envelopes.selCount, 0u);
    EXPECT_EQ(undoCount(), 2);
}

TEST_F(EnvelopeLaneEditing, DoubleClicksResetOrDeleteAPoint)
{
    NEED_DISPLAY();
    open();
    // The cases build on each other in one envelope, so their order matters: the deletion comes
    // last, as it would shift what the point numbers mean.
    struct { LONG point; WPARAM keys; LONG count; float value; } cases[] = {
        {1, 0, 3, 1.0f},             // the default value
        {0, MK_SHIFT, 3, 1.0f},      // Shift on the first point resets it too
        {2, MK_SHIFT, 2, 1.0f},      // Shift deletes another point
    };
    // Moves the first point off its default of 1.0, so that the reset in the second case can be
    // seen. Written straight into the storage, it adds no undo step.
    pointsOf(envelope)[0].value = 0.3f;
    LONG steps = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        const POINT p = at(c.point);
        input(WM_LBUTTONDBLCLK, p.x, p.y, c.keys);
        ASSERT_EQ(countOf(envelope), c.count);
        // After the last case index 2 no longer exists in a list of 2 points, so the first point
        // is checked instead; it holds 1.0 from the case before.
        EXPECT_FLOAT_EQ(pointsOf(envelope)[c.point < c.count ? c.point : 0].value, c.value);
        EXPECT_EQ(undoCount(), ++steps);
    }
}

TEST_F(EnvelopeLaneEditing, ThePointMenuSetsTheValueAsOneUndoStep)
{
    NEED_DISPLAY();
    open();
    // Windows expects the owner of a popup menu to be the foreground window; otherwise the menu
    // may not behave normally with input and closing.
    SetForegroundWindow(owner.window);
    const POINT p = at(1);
    // The first item of a volume point's menu is "Set to 6.0 dB".
    menu(p.x, p.y, {VK_DOWN, VK_RETURN});
    EXPECT_FLOAT_EQ(pointsOf(envelope)[1].value, 2.0f);
    EXPECT_EQ(undoCount(), 1);
    // The line menu's first item adds a point where it was opened.
    const POINT a = at(1), b = at(2);
    const int x = (a.x + b.x) / 2;
    LONG offset = 0;
    int y = -1;
    // Segment 1 is a slow curve too, so its row at the middle column is searched for. The loop
    // ends at the first hit, when y stops being negative.
    for (int yy = lane.top; yy < lane.bottom && y < 0; ++yy)
        if (EnvLane_HitTestLine(&track->Envelopes, envelope, x, yy, &offset) == 1)
            y = yy + offset;
    ASSERT_GE(y, 0);
    menu(x, y, {VK_DOWN, VK_RETURN});
    ASSERT_EQ(countOf(envelope), 4);
    EXPECT_EQ(pointsOf(envelope)[2].time, timeAt(x));
    EXPECT_EQ(undoCount(), 2);
    // Escape closes a menu without a change or a step.
    menu(p.x, p.y, {VK_ESCAPE});
    EXPECT_EQ(undoCount(), 2);
}

TEST_F(EnvelopeLaneEditing, ABandSelectsThePointsInsideIt)
{
    NEED_DISPLAY();
    open();
    const POINT p = at(1);
    // A band without points leaves selStart at -1 and selCount at 0. The starting corners are
    // chosen more than 5 pixels from the curve, as a press nearer to it would start a drag instead
    // of a band.
    struct { int x0, y0, x1, y1; LONG selStart; DWORD selCount; } cases[] = {
        {p.x - 10, lane.top + 2, p.x + 10, lane.top + 4, -1, 0},  // touches no point
        {p.x - 10, p.y - 10, p.x + 10, p.y + 10, 1, 1},
        {lane.left, lane.top + 1, lane.right - 2, lane.bottom - 2, 0, 3},  // the left edge is inside
    };
    for (const auto& c : cases) {
        // Start where no point or line is.
        input(WM_LBUTTONDOWN, c.x0, c.y0);
        ASSERT_NE(owner.view.envEditContext.editFlags & ENVEDIT_BAND, 0u) << "a press off the envelope draws a band";
        input(WM_MOUSEMOVE, c.x1, c.y1);
        input(WM_LBUTTONUP, c.x1, c.y1);
        EXPECT_EQ(track->Envelopes.selStart, c.selStart) << c.x0 << "," << c.y0;
        EXPECT_EQ(track->Envelopes.selCount, c.selCount) << c.x0 << "," << c.y0;
    }
    EXPECT_EQ(undoCount(), 0) << "selecting is no edit";
    EXPECT_EQ(memcmp(pointsOf(envelope), original.data(), 3 * sizeof(tENVPOINT)), 0);
}

}  // namespace
