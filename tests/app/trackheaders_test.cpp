// The track headers of the Tracks window: the geometry of a header row's
// controls with fixed font measures, the pane's width, the headers as a
// user sees them at several heights, and what presses, drags and keys on
// them do to the project: mute over the selection in one undo action, a
// ganged fader drag as one undo step, typed volumes, moving tracks by
// dragging their headers, the envelope keys, the rate scale of the
// transport strip and the commands of the context menus.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include "appfixture.h"
#include "windowcapture.h"
#include "../kernel/dialogdriver.h"
#include "talun/timeline.h"
#include "headerview.h"
#include "talun/trackheaders.h"
#include "talun/envelope.h"
#include "talun/eventpaint.h"
#include "talun/undo.h"
#include "talunk/controls.h"

#include "timelinereach.h"
#include "trackheadersreach.h"
namespace {

constexpr NANOTIME kSecond = YQ_NT_SECOND;

tHEADERMETRICS fixedMetrics()
{
    tHEADERMETRICS m{};
    m.cw = 6;
    m.ch = 13;
    m.button = 16;
    m.volumeSample = 80;
    m.fxSample = 78;
    m.rateSample = 60;
    m.sliderThumb = 14;
    m.scrubThumbW = m.normalThumbW = 12;
    m.scrubThumbH = m.normalThumbH = 14;
    m.grooveInset = 2;
    return m;
}

bool emptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

struct Named {
    const char* name;
    const RECT* rect;
};
std::vector<Named> controlsOf(const tHEADERCONTROLS& c)
{
    return {{"number", &c.number},         {"minimise", &c.minimise},     {"maximise", &c.maximise},
            {"scribble", &c.scribble},     {"mute", &c.mute},             {"solo", &c.solo},
            {"arm", &c.arm},               {"channel", &c.channel},       {"fx", &c.fx},
            {"surround", &c.surround},     {"fader label", &c.faderLabel}, {"fader", &c.fader},
            {"slider label", &c.sliderLabel}, {"slider", &c.slider},      {"meter", &c.meter}};
}

tHEADERCONTROLS layOut(LONG height, DWORD flags, BOOL armed = FALSE, LONG input = 1, LONG targets = 2)
{
    const tHEADERMETRICS m = fixedMetrics();
    tHEADERROWINPUT in{10, 210, 100, height, flags, armed, input, targets, 200};
    tHEADERCONTROLS c{};
    TrackHeader_LayoutAudioRow(&m, &in, &c);
    return c;
}

}  // namespace

// ---- Geometry ---------------------------------------------------------------------------

TEST(TrackHeaderGeometry, EveryControlLiesInItsRowAndNoneOverlap)
{
    const DWORD flags = THF_HASINPUTS | THF_BUSBUTTON | THF_STEREO | THF_HASFX;
    // Heights from the smallest row that has controls to one with four lines.
    for (LONG h : {19L, 24L, 36L, 48L, 60L, 100L, 160L}) {
        for (BOOL armed : {FALSE, TRUE}) {
            const tHEADERCONTROLS c = layOut(h, flags, armed);
            const std::vector<Named> all = controlsOf(c);
            for (const Named& n : all) {
                if (emptyRect(*n.rect))
                    continue;
                EXPECT_GE(n.rect->left, 10) << n.name << " at height " << h;
                EXPECT_LE(n.rect->right, 210) << n.name << " at height " << h;
                EXPECT_GE(n.rect->top, 100) << n.name << " at height " << h;
                EXPECT_LE(n.rect->bottom, 100 + h) << n.name << " at height " << h << (armed ? " armed" : "");
            }
            for (size_t i = 0; i < all.size(); ++i)
                for (size_t j = i + 1; j < all.size(); ++j) {
                    RECT overlap;
                    if (!emptyRect(*all[i].rect) && !emptyRect(*all[j].rect)) {
                        EXPECT_FALSE(IntersectRect(&overlap, all[i].rect, all[j].rect))
                            << all[i].name << " and " << all[j].name << " overlap at height " << h
                            << (armed ? " armed" : "");
                    }
                }
            EXPECT_FALSE(emptyRect(c.mute)) << "height " << h;
            EXPECT_FALSE(emptyRect(c.solo)) << "height " << h;
            // The volume fader, or while armed the input meter, shows in every row.
            EXPECT_FALSE(emptyRect(armed ? c.meter : c.fader)) << "height " << h;
        }
    }
}

TEST(TrackHeaderGeometry, RowsBelowTheButtonSizeShowNothing)
{
    // The button size is 16: a row of 19 pixels is laid out, one of 18 is not.
    const tHEADERCONTROLS laid = layOut(19, THF_HASINPUTS);
    const tHEADERCONTROLS bare = layOut(18, THF_HASINPUTS);
    EXPECT_FALSE(emptyRect(laid.number));
    for (const Named& n : controlsOf(bare))
        EXPECT_TRUE(emptyRect(*n.rect)) << n.name;
}

TEST(TrackHeaderGeometry, LinesFollowTheRowHeight)
{
    const tHEADERMETRICS m = fixedMetrics();
    const LONG unit = (m.ch + 2 > m.button ? m.ch + 2 : m.button) + 6;  // 22
    // The number box is four characters and seven pixels wide on the first line.
    const tHEADERCONTROLS c48 = layOut(48, THF_STEREO);
    EXPECT_EQ(c48.number.left, 10);
    EXPECT_EQ(c48.number.right - c48.number.left, 4 * m.cw + 7);
    EXPECT_EQ(c48.number.top, 101);
    // A compact row (height + 3 below two lines) keeps its fader on the first line.
    const tHEADERCONTROLS compact = layOut(2 * unit - 4, THF_STEREO);
    EXPECT_EQ(compact.fader.top, 104);
    EXPECT_TRUE(emptyRect(compact.scribble)) << "no room for the name in a compact row";
    // Two lines with room for the name below them (height - 2 lines at
    // least the font height + 8): the scribble strip fills the second line
    // across the column and the fader follows it.
    const tHEADERCONTROLS two = layOut(2 * unit + m.ch + 8, THF_STEREO);
    EXPECT_EQ(two.scribble.left, 15);
    EXPECT_EQ(two.scribble.right, 207);
    EXPECT_GE(two.scribble.top, two.number.bottom);
    EXPECT_GE(two.fader.top, two.scribble.bottom);
    // One pixel less and the name shares the first line with the buttons.
    const tHEADERCONTROLS one = layOut(2 * unit + m.ch + 7, THF_STEREO);
    EXPECT_EQ(one.scribble.left, one.maximise.right + 6);
    EXPECT_LT(one.scribble.bottom, one.number.bottom + 2);
    // Four lines and more: the slider gets a line of its own under the fader.
    const tHEADERCONTROLS tall = layOut(160, THF_STEREO);
    EXPECT_EQ(tall.sliderLabel.left, 12);
    EXPECT_GT(tall.sliderLabel.top, tall.faderLabel.top);
    EXPECT_EQ(tall.fader.right, 209);
    EXPECT_EQ(tall.slider.right, 210);
}

TEST(TrackHeaderGeometry, ArmedRowsShowTheMeterAndTheRecordFaderInTheSlidersPlace)
{
    const DWORD flags = THF_HASINPUTS | THF_STEREO;
    const tHEADERCONTROLS plain = layOut(160, flags, FALSE);
    const tHEADERCONTROLS armed = layOut(160, flags, TRUE);
    EXPECT_TRUE(emptyRect(plain.meter));
    EXPECT_FALSE(emptyRect(armed.meter));
    EXPECT_EQ(armed.meter.left, plain.faderLabel.left + 5);
    EXPECT_EQ(armed.meter.right, plain.fader.right - 5);
    EXPECT_TRUE(EqualRect(&armed.fader, &plain.slider)) << "the record fader takes the slider's place";
    EXPECT_TRUE(EqualRect(&armed.faderLabel, &plain.sliderLabel));
    EXPECT_TRUE(emptyRect(armed.slider));
    // An armed track's channel button shows the input: two digits need a character more.
    const tHEADERCONTROLS one = layOut(60, flags, TRUE, 3);
    const tHEADERCONTROLS twelve = layOut(60, flags, TRUE, 12);
    EXPECT_EQ((twelve.channel.right - twelve.channel.left) - (one.channel.right - one.channel.left), 6);
    // Without input ports there is no arm button.
    EXPECT_TRUE(emptyRect(layOut(60, THF_STEREO).arm));
}

TEST(TrackHeaderGeometry, PaneWidthFromTheStoredWidth)
{
    struct Case {
        LONG stored, area, width;
    } cases[] = {
        {0, 800, 8},            // never dragged: the collapsed pane
        {1, 800, 8},
        {0x7FFFFFFA, 800, 8},   // outside the stored range
        {150, 800, 156},        // the splitter's 6 pixels beside the column
        {2, 800, 8},
        {1000, 500, 400},       // the data area keeps 100 pixels
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrackHeader_PaneWidth(c.stored, c.area), c.width) << "stored " << c.stored;
}

// ---- Values ------------------------------------------------------------------------------

TEST(TrackHeaderValues, GainsAndPositions)
{
    struct Case {
        double gain;
        LONG position;
    } cases[] = {{1.0, 0}, {0.0, -600}, {2.0, 60}, {0.5, -60}, {1e-7, -600}, {4.0, 120}};
    for (const Case& c : cases) {
        EXPECT_EQ(TrackHeader_GainToPosition(c.gain), c.position) << c.gain;
        // 200 log10(g) with the nudge of a tenth away from zero, truncated.
        if (c.gain > 1e-3 && c.gain != 1.0) {
            const double v = 200.0 * log10(c.gain) + (c.gain > 1.0 ? 0.1 : -0.1);
            EXPECT_EQ(TrackHeader_GainToPosition(c.gain), (LONG)v);
        }
    }
    EXPECT_DOUBLE_EQ(TrackHeader_PositionToGain(0), 1.0);
    EXPECT_DOUBLE_EQ(TrackHeader_PositionToGain(-600), 0.0);
    EXPECT_NEAR(TrackHeader_PositionToGain(120), pow(10.0, 0.6), 1e-12);
}

TEST(TrackHeaderRate, TheScaleFollowsTheFloatBitsAt256PositionsAnOctave)
{
    // Rates of the form 2^k (1 + m / 256) sit at 1280 + 256 k + m.
    for (int k = -4; k <= 1; ++k)
        for (int m = 0; m < 256; m += 5) {
            const float rate = (float)ldexp(1.0 + m / 256.0, k);
            const LONG expected = 1280 + 256 * k + m;
            EXPECT_EQ(RateSlider_RateToPosition(rate), expected) << rate;
            EXPECT_EQ(RateSlider_RateToPosition(-rate), -expected);
            const bool detent = expected >= 1153 && expected <= 1536;
            if (!detent && expected > 0) {
                EXPECT_EQ(RateSlider_PositionToRate(expected), rate) << expected;
                EXPECT_EQ(RateSlider_PositionToRate(-expected), -rate);
            }
        }
    EXPECT_EQ(RateSlider_RateToPosition(0.0f), 0);
    EXPECT_EQ(RateSlider_PositionToRate(0), 0.0f);
    // The detents at 1.0, 1.5 and 2.0.
    for (LONG p = 1153; p <= 1344; ++p)
        EXPECT_EQ(RateSlider_PositionToRate(p), 1.0f) << p;
    for (LONG p = 1345; p <= 1472; ++p)
        EXPECT_EQ(RateSlider_PositionToRate(p), 1.5f) << p;
    for (LONG p = 1473; p <= 1536; ++p)
        EXPECT_EQ(RateSlider_PositionToRate(-p), -2.0f) << p;
    // The normal-rate slider's positions 2..12, in half octaves.
    const float normal[] = {0.0625f, 0.09375f, 0.125f, 0.1875f, 0.25f, 0.375f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f};
    for (LONG p = 2; p <= 12; ++p)
        EXPECT_EQ(RateSlider_PositionToRate(p * 128), normal[p - 2]) << p;
}

// ---- The headers in a window ---------------------------------------------------------------

namespace {

class TrackHeaders : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        appdoubles::shell().currentProject = doc;
        UndoHist_Clear(doc);
        const char* names[3] = {"Drums", "Bass", "Vox"};
        for (int i = 0; i < 3; ++i) {
            YQTRACK* t = addTrack(YQMT_AUDIO, names[i]);
            t->cvSize = 72;
            tracks.push_back(t);
            addEvent(t, (1 + 2 * i) * kSecond, 3 * kSecond);
        }
        ASSERT_EQ(Project_UpdateLength(doc), S_OK);
        Timeline_InitTracksView(&window, nullptr);
        v = &window.view;
        TrackView_RegisterClass(GetModuleHandleA(nullptr));
        hwnd = CreateWindowExA(0, TRACKVIEW_CLASSNAME, "Tracks", WS_POPUP | WS_VISIBLE, 0, 0, 760, 330, nullptr,
                               nullptr, GetModuleHandleA(nullptr), v);
        ASSERT_NE(hwnd, nullptr);
        Timeline_BindProject(v, doc);
        const tHEADERMETRICS m = fixedMetrics();
        TrackHeader_SetMetrics(v, &m);
        TrackHeader_SetPaneWidth(v, 220, FALSE);
        TrackView_ScrollTo(v, 0, 12 * kSecond, 1);
        TrackView_SetVerticalScroll(v, 0, v->dataHeight, 0x4);
        settle();
    }
    void TearDown() override
    {
        if (hwnd)
            DestroyWindow(hwnd);
        Timeline_FreeTracksView(&window);
        appdoubles::shell().currentProject = nullptr;
        AppDocument::TearDown();
    }
    void settle()
    {
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    tHEADERCONTROLS* controls(LONG i) { return TrackHeader_GetControls(v, tracks[(size_t)i]); }
    static POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    void mouse(UINT message, POINT p, WPARAM keys)
    {
        SendMessageA(hwnd, message, keys, MAKELPARAM(p.x, p.y));
    }
    void click(POINT p, WPARAM keys = 0)
    {
        mouse(WM_MOUSEMOVE, p, keys);
        mouse(WM_LBUTTONDOWN, p, keys | MK_LBUTTON);
        mouse(WM_LBUTTONUP, p, keys);
    }
    void drag(POINT from, POINT to)
    {
        mouse(WM_MOUSEMOVE, from, 0);
        mouse(WM_LBUTTONDOWN, from, MK_LBUTTON);
        const int steps = 6;
        for (int i = 1; i <= steps; ++i)
            mouse(WM_MOUSEMOVE, POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps},
                  MK_LBUTTON);
        mouse(WM_LBUTTONUP, to, 0);
    }
    void selectAll()
    {
        for (YQTRACK* t : tracks)
            t->fdwState |= YQTS_SELECTED;
    }
    LONG undoCount()
    {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    }
    LONG newestCode()
    {
        LONG code = -1;
        UndoHist_GetNewestActionCode(doc, &code);
        return code;
    }
    std::string newestName()
    {
        char name[128] = "";
        UndoHist_GetActionName(newestCode(), name, sizeof name);
        return name;
    }
    void undo()
    {
        DWORD bits = 0;
        ASSERT_EQ(UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits), S_OK);
    }
    std::vector<YQTRACK*> order()
    {
        std::vector<YQTRACK*> out;
        for (LONG i = 0; i < doc->hTracks->count; ++i)
            out.push_back(trackAt(i));
        return out;
    }

    tTRACKSWINDOW window;
    tTRACKVIEW* v = nullptr;
    HWND hwnd = nullptr;
    std::vector<YQTRACK*> tracks;
};

}  // namespace

TEST_F(TrackHeaders, HeadersAtEachHeightAsShown)
{
    const LONG heights[3] = {30, 72, 160};
    for (int i = 0; i < 3; ++i)
        tracks[(size_t)i]->cvSize = heights[i];
    tracks[1]->fdwState |= YQTS_SELECTED;
    Track_SetStateBits(tracks[0], YQTS_MUTE, YQTS_MUTESOLO);
    TrackHeader_SetPaneWidth(v, 220, FALSE);
    TrackView_SetContentHeight(v, Timeline_ContentHeight(v));
    settle();
    ASSERT_EQ(TrackHeader_RowCount(v), 3);
    for (int i = 0; i < 3; ++i) {
        tHEADERCONTROLS* c = controls(i);
        ASSERT_NE(c, nullptr) << "row " << i;
        EXPECT_NE(c->faderInst, nullptr) << "every audio row has its fader";
        EXPECT_FALSE(emptyRect(c->fader)) << "row " << i;
        EXPECT_FALSE(emptyRect(c->mute)) << "row " << i;
    }
    EXPECT_FALSE(emptyRect(controls(2)->slider)) << "a tall row shows the assignable slider";
    EXPECT_FALSE(emptyRect(controls(2)->scribble));
    guitest::Shot shot = guitest::capture(hwnd);
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(guitest::savePng(shot, "trackheaders_heights"));
    EXPECT_EQ(guitest::check(shot), "");
    // The muted track's mute button is lit, the others' are not.
    const POINT m0 = centre(controls(0)->mute), m1 = centre(controls(1)->mute);
    EXPECT_NE(shot.at(m0.x - 3, m0.y - 3), shot.at(m1.x - 3, m1.y - 3));
    // The selected row's background differs from an unselected one.
    const RECT r1 = TrackHeader_Row(v, 1)->rect, r2 = TrackHeader_Row(v, 2)->rect;
    EXPECT_NE(shot.at(r1.right - 30, r1.bottom - 6), shot.at(r2.right - 30, r2.bottom - 6));
    // The name shows in the scribble strip: it is not one colour.
    const RECT& s = controls(2)->scribble;
    std::set<uint32_t> colours;
    for (LONG x = s.left + 3; x < s.left + 40; ++x)
        colours.insert(shot.at(x, (s.top + s.bottom) / 2));
    EXPECT_GT(colours.size(), 1u);
}

TEST_F(TrackHeaders, MuteOnOneOfThreeSelectedTracksMutesAllInOneAction)
{
    selectAll();
    settle();
    const LONG before = undoCount();
    click(centre(controls(1)->mute));
    for (YQTRACK* t : tracks)
        EXPECT_EQ(t->fdwState & YQTS_MUTESOLO, (DWORD)YQTS_MUTE) << t->pszName;
    EXPECT_EQ(undoCount(), before + 1) << "one action for the three tracks";
    undo();
    for (YQTRACK* t : tracks)
        EXPECT_EQ(t->fdwState & YQTS_MUTESOLO, 0u) << t->pszName << " unmuted by one undo";
    // A press released outside the button runs nothing.
    const RECT& b = controls(0)->mute;
    mouse(WM_MOUSEMOVE, centre(b), 0);
    mouse(WM_LBUTTONDOWN, centre(b), MK_LBUTTON);
    mouse(WM_MOUSEMOVE, POINT{b.left - 30, b.top}, MK_LBUTTON);
    mouse(WM_LBUTTONUP, POINT{b.left - 30, b.top}, 0);
    EXPECT_EQ(tracks[0]->fdwState & YQTS_MUTESOLO, 0u);
    // On an unselected track only that track changes.
    tracks[1]->fdwState &= ~YQTS_SELECTED;
    TrackHeader_OnCommand(v, v->panes[TVPANE_HEADERS], THHIT_SOLO, tracks[1]->fdwState, tracks[1]);
    EXPECT_EQ(tracks[1]->fdwState & YQTS_MUTESOLO, (DWORD)YQTS_SOLO);
    EXPECT_EQ(tracks[0]->fdwState & YQTS_MUTESOLO, 0u);
    EXPECT_EQ(tracks[2]->fdwState & YQTS_MUTESOLO, 0u);
}

TEST_F(TrackHeaders, GangedFaderDragIsOneUndoStep)
{
    selectAll();
    tracks[0]->Audio.flLevel = 1.0f;
    tracks[1]->Audio.flLevel = 0.5f;   // -60
    tracks[2]->Audio.flLevel = 2.0f;   // +60
    settle();
    const LONG before = undoCount();
    // A drag of track 2's fader by +30 positions.
    TrackHeader_ControlGesture(v, tracks[1], FALSE, YQSB_PRESS, -60);
    for (LONG p = -55; p <= -30; p += 5)
        TrackHeader_ControlGesture(v, tracks[1], FALSE, YQSB_THUMBTRACK, p);
    TrackHeader_ControlGesture(v, tracks[1], FALSE, YQSB_ENDSCROLL, 0);
    EXPECT_EQ(TrackHeader_GetControlValue(tracks[1], THT_VOLUME), -30);
    EXPECT_EQ(TrackHeader_GetControlValue(tracks[0], THT_VOLUME), 30) << "the gang moves every selected fader";
    EXPECT_EQ(TrackHeader_GetControlValue(tracks[2], THT_VOLUME), 90);
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(newestName(), "Track Volume Level Change");
    // A second drag of the same control over the same tracks joins that step.
    TrackHeader_ControlGesture(v, tracks[1], FALSE, YQSB_PRESS, -30);
    TrackHeader_ControlGesture(v, tracks[1], FALSE, YQSB_THUMBTRACK, -20);
    TrackHeader_ControlGesture(v, tracks[1], FALSE, YQSB_ENDSCROLL, 0);
    EXPECT_EQ(undoCount(), before + 1);
    undo();
    EXPECT_FLOAT_EQ(tracks[0]->Audio.flLevel, 1.0f);
    EXPECT_FLOAT_EQ(tracks[1]->Audio.flLevel, 0.5f);
    EXPECT_FLOAT_EQ(tracks[2]->Audio.flLevel, 2.0f);
    // The same fader on another track alone is a step of its own.
    for (YQTRACK* t : tracks)
        t->fdwState &= ~YQTS_SELECTED;
    const LONG again = undoCount();
    TrackHeader_ControlGesture(v, tracks[0], FALSE, YQSB_PRESS, 0);
    TrackHeader_ControlGesture(v, tracks[0], FALSE, YQSB_THUMBTRACK, -10);
    TrackHeader_ControlGesture(v, tracks[0], FALSE, YQSB_ENDSCROLL, 0);
    TrackHeader_ControlGesture(v, tracks[2], FALSE, YQSB_PRESS, 60);
    TrackHeader_ControlGesture(v, tracks[2], FALSE, YQSB_THUMBTRACK, 50);
    TrackHeader_ControlGesture(v, tracks[2], FALSE, YQSB_ENDSCROLL, 0);
    EXPECT_EQ(undoCount(), again + 2);
    EXPECT_EQ(TrackHeader_GetControlValue(tracks[1], THT_VOLUME), -60) << "an unselected drag moves no other fader";
}

TEST_F(TrackHeaders, TypedVolumes)
{
    YQTRACK* t = tracks[0];
    struct Case {
        const char* text;
        HRESULT result;
        float gain;
    } cases[] = {
        {"-70", S_OK, 0.0f},                           // below -60 dB: silence
        {"-60", S_FALSE, 0.0f},                        // silence already
        {"20", S_OK, (float)pow(10.0, 0.6)},           // limited to +12 dB
        {"-6", S_OK, (float)pow(10.0, -60 * 0.005)},
        {"letters", S_FALSE, (float)pow(10.0, -60 * 0.005)},  // not a number: the value stays
    };
    for (const Case& c : cases) {
        const LONG before = undoCount();
        EXPECT_EQ(TrackHeader_ApplyTypedVolume(v, t, c.text), c.result) << c.text;
        EXPECT_FLOAT_EQ(t->Audio.flLevel, c.gain) << c.text;
        EXPECT_EQ(undoCount(), before + (c.result == S_OK ? 1 : 0)) << c.text;
        if (c.result == S_OK) {
            EXPECT_EQ(newestCode(), THU_VOLUME);
        }
    }
}

TEST_F(TrackHeaders, DraggingTrackThreeAboveTrackOneReorders)
{
    settle();
    const LONG before = undoCount();
    const RECT r0 = TrackHeader_Row(v, 0)->rect, r2 = TrackHeader_Row(v, 2)->rect;
    // From an empty spot of the third header to the upper half of the first.
    drag(POINT{r2.left + 140, r2.bottom - 8}, POINT{r0.left + 140, r0.top + 6});
    EXPECT_EQ(order(), std::vector<YQTRACK*>({tracks[2], tracks[0], tracks[1]}));
    EXPECT_EQ(newestCode(), THU_MOVETRACK);
    EXPECT_EQ(newestName(), "Move Track");
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(trackAt(0)->nNumber, 1) << "renumbered";
    undo();
    EXPECT_EQ(order(), tracks);
    // Dropping onto the upper half of the dragged track itself changes nothing.
    settle();
    const LONG kept = undoCount();
    const RECT r1 = TrackHeader_Row(v, 1)->rect;
    drag(POINT{r1.left + 140, r1.bottom - 8}, POINT{r1.left + 140, r1.top + 4});
    EXPECT_EQ(order(), tracks);
    EXPECT_EQ(undoCount(), kept);
}

TEST_F(TrackHeaders, VolumeKeyOnTwoTracksAddsThenDeletesTheirEnvelopes)
{
    tracks[0]->fdwState |= YQTS_SELECTED;
    tracks[1]->fdwState |= YQTS_SELECTED;
    TrackHeader_SetFocusTrack(v, 0, 3, FALSE);
    TrackView_SetFocusPane(v, TVPANE_HEADERS);
    SendMessageA(hwnd, WM_KEYDOWN, 'V', 0);
    EXPECT_EQ(newestName(), "Add Track Envelopes");
    for (int i = 0; i < 2; ++i) {
        const tENVELOPE* e = EnvelopeSet_Find(&tracks[(size_t)i]->Envelopes, 0);
        ASSERT_NE(e, nullptr) << "track " << i;
        EXPECT_FLOAT_EQ(Envelope_ValueAt(e, 2 * kSecond, -1), 1.0f) << "a new volume envelope is flat at unity";
    }
    EXPECT_EQ(EnvelopeSet_Find(&tracks[2]->Envelopes, 0), nullptr) << "the unselected track keeps none";
    SendMessageA(hwnd, WM_KEYDOWN, 'V', 0);
    EXPECT_EQ(newestName(), "Delete Track Envelopes");
    EXPECT_EQ(EnvelopeSet_Find(&tracks[0]->Envelopes, 0), nullptr);
    EXPECT_EQ(EnvelopeSet_Find(&tracks[1]->Envelopes, 0), nullptr);
    // P adds a pan envelope centred at 0.
    SendMessageA(hwnd, WM_KEYDOWN, 'P', 0);
    const tENVELOPE* pan = EnvelopeSet_Find(&tracks[0]->Envelopes, 1);
    ASSERT_NE(pan, nullptr);
    EXPECT_FLOAT_EQ(Envelope_ValueAt(pan, 2 * kSecond, -1), 0.0f);
}

TEST_F(TrackHeaders, EnvelopeKindsOnTracksOfTheirMedia)
{
    // Composite belongs to video tracks: with audio tracks selected nothing changes.
    selectAll();
    EXPECT_TRUE(TrackEnvelope_AllHave(doc, nullptr, 29));
    const LONG before = undoCount();
    EXPECT_EQ(TrackEnvelope_Toggle(doc, nullptr, 29), 1);
    EXPECT_EQ(undoCount(), before);
    // One track with volume, one without: the other gets one.
    for (YQTRACK* t : tracks)
        t->fdwState &= ~YQTS_SELECTED;
    tracks[0]->fdwState |= YQTS_SELECTED;
    tracks[1]->fdwState |= YQTS_SELECTED;
    ASSERT_GE(TrackEnvelope_AddToTrack(doc, tracks[0], 0), 0);
    EXPECT_FALSE(TrackEnvelope_AllHave(doc, nullptr, 0));
    EXPECT_GE(TrackEnvelope_Toggle(doc, nullptr, 0), 0);
    EXPECT_NE(EnvelopeSet_Find(&tracks[1]->Envelopes, 0), nullptr);
    // A hidden kind that every selected track has only becomes visible.
    TrackEnvelope_SetKindVisible(0, FALSE);
    EXPECT_EQ(TrackEnvelope_Toggle(doc, nullptr, 0), 0);
    EXPECT_TRUE(TrackEnvelope_IsKindVisible(0));
    EXPECT_NE(EnvelopeSet_Find(&tracks[0]->Envelopes, 0), nullptr) << "the envelopes stay";
    // An unknown kind is refused.
    EXPECT_EQ(TrackEnvelope_AddToTrack(doc, tracks[2], 40), E_INVALIDARG);
}

// The open "Track Color" menu of a track's header shows one swatch of the
// track palette per item with a bullet on the track's colour, and the
// number box shows the same swatch; choosing the fourth item stores colour
// index 3 in one undo action.
TEST_F(TrackHeaders, TheColourMenuShowsThePaletteAndChoosingStoresTheColourInOneAction)
{
    for (YQTRACK* t : tracks)
        t->fdwState &= ~YQTS_SELECTED;
    tracks[1]->ixColor = 5;
    const LONG others[2] = {tracks[0]->ixColor, tracks[2]->ixColor};
    ASSERT_EQ(TrackHeader_SwatchCount(v), (LONG)EV_TRACKCOLORS) << "a swatch per palette entry in the strip";
    auto rgb = [](COLORREF c) { return (uint32_t)(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)); };
    // The number box: the track's swatch behind its white number.
    settle();
    const RECT box = controls(1)->number;
    ASSERT_FALSE(emptyRect(box));
    const guitest::Shot header = guitest::capture(hwnd);
    ASSERT_FALSE(header.empty());
    EXPECT_EQ(header.at(box.left + 2, box.top + 2), rgb(g_TrackColors[5][0])) << "the number box's swatch";

    const LONG before = undoCount();
    POINT screen = centre(box);
    ClientToScreen(hwnd, &screen);
    std::vector<uint32_t> seen;
    std::vector<bool> bullets;
    UINT checkedItems = 0;
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD) {
        HWND top = nullptr;
        if (!d.expect(dialogtest::waitFor([&] { return (top = FindWindowA("#32768", nullptr)) && IsWindowVisible(top); },
                                          10000),
                      "the track menu opens"))
            return;
        // The last item is the colour submenu: up from nothing reaches it, right opens it.
        PostMessageA(top, WM_KEYDOWN, VK_UP, 0);
        PostMessageA(top, WM_KEYDOWN, VK_RIGHT, 0);
        HWND colours = nullptr;
        HMENU items = nullptr;
        d.expect(dialogtest::waitFor(
                     [&] {
                         for (HWND w = FindWindowExA(nullptr, nullptr, "#32768", nullptr); w;
                              w = FindWindowExA(nullptr, w, "#32768", nullptr)) {
                             HMENU m = (HMENU)SendMessageA(w, MN_GETHMENU, 0, 0);
                             if (IsWindowVisible(w) && m && GetMenuItemID(m, 0) == THCOLOR_FIRSTID) {
                                 colours = w;
                                 items = m;
                                 return true;
                             }
                         }
                         return false;
                     },
                     10000),
                 "the colour submenu opens");
        if (!colours) {
            HMENU m = (HMENU)SendMessageA(top, MN_GETHMENU, 0, 0);
            d.fail("the open menu has " + std::to_string(GetMenuItemCount(m)) + " items");
            for (int i = 0; i < 3; ++i)
                PostMessageA(top, WM_KEYDOWN, VK_ESCAPE, 0);
            return;
        }
        Sleep(200);
        const guitest::Shot shot = guitest::captureFromScreen(colours);
        d.expect(!shot.empty(), "a picture of the open menu");
        d.expect(guitest::savePng(shot, "trackheader_colormenu"), "the screenshot is saved");
        const int n = GetMenuItemCount(items);
        const LONG check = GetSystemMetrics(SM_CXMENUCHECK);
        for (int i = 0; i < n && !shot.empty(); ++i) {
            if (GetMenuState(items, (UINT)i, MF_BYPOSITION) & MF_CHECKED)
                ++checkedItems;
            RECT r{};
            if (!GetMenuItemRect(nullptr, items, (UINT)i, &r)) {
                d.fail("no rectangle for item " + std::to_string(i));
                continue;
            }
            const int x = r.left + check + (r.bottom - r.top) - shot.origin.x;  // the swatch's middle
            const int y = (r.top + r.bottom) / 2 - shot.origin.y;
            seen.push_back(x >= 0 && y >= 0 && x < shot.width && y < shot.height ? shot.at(x, y) : 0xFFFFFFFFu);
            // The bullet: dark ink in the check-mark place.
            bool ink = false;
            for (int yy = r.top + 2; yy < r.bottom - 2; ++yy)
                for (int xx = r.left + 1; xx < r.left + check - 1; ++xx) {
                    const int px = xx - shot.origin.x, py = yy - shot.origin.y;
                    if (px >= 0 && py >= 0 && px < shot.width && py < shot.height && shot.at(px, py) == 0)
                        ink = true;
                }
            bullets.push_back(ink);
        }
        // Keys from the first item: three down is the fourth, colour 3.
        PostMessageA(colours, WM_KEYDOWN, VK_HOME, 0);
        for (int i = 0; i < 3; ++i)
            PostMessageA(colours, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(colours, WM_KEYDOWN, VK_RETURN, 0);
    });
    mouse(WM_MOUSEMOVE, centre(box), 0);
    SendMessageA(hwnd, WM_CONTEXTMENU, (WPARAM)hwnd, MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(driver.failures(), "");
    ASSERT_EQ(seen.size(), (size_t)EV_TRACKCOLORS) << "one item per swatch";
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], rgb(g_TrackColors[i][0])) << "swatch of item " << i;
        EXPECT_EQ(bullets[i], i == 5) << "bullet of item " << i;
    }
    EXPECT_EQ(checkedItems, 1u);
    EXPECT_EQ(tracks[1]->ixColor, 3);
    EXPECT_EQ(tracks[0]->ixColor, others[0]) << "the unselected tracks keep theirs";
    EXPECT_EQ(tracks[2]->ixColor, others[1]);
    EXPECT_EQ(undoCount(), before + 1) << "one undo action";
    EXPECT_EQ(newestName(), "Track Color Change");
    undo();
    EXPECT_EQ(tracks[1]->ixColor, 5) << "undo restores the colour";
}

TEST_F(TrackHeaders, CommandsReachTheirActionsFromMenusAndTheOwner)
{
    // Every item of the track header and video track menus is a command
    // the header's command handler knows.
    for (int kind : {1, 4}) {
        HMENU root = nullptr;
        HMENU menu = Timeline_LoadContextMenu(kind, &root);
        ASSERT_NE(menu, nullptr) << "popup " << kind;
        std::vector<UINT> ids;
        std::vector<HMENU> todo{menu};
        while (!todo.empty()) {
            HMENU m = todo.back();
            todo.pop_back();
            for (int i = 0; i < GetMenuItemCount(m); ++i) {
                if (HMENU sub = GetSubMenu(m, i))
                    todo.push_back(sub);
                else if (GetMenuItemID(m, i) && GetMenuItemID(m, i) != (UINT)-1)
                    ids.push_back(GetMenuItemID(m, i));
            }
        }
        DestroyMenu(root);
        for (UINT id : {41153u, 41154u, 41155u, 41156u, 41158u, 41152u})
            EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << "popup " << kind << " offers " << id;
        if (kind == 1) {
            for (UINT id : {40210u, 41650u, 41651u})
                EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << "track header menu offers " << id;
        }
    }
    // Through the view's command routing, as the main menu and the keys send them.
    const LONG tracksBefore = doc->hTracks->count;
    TrackHeader_SetFocusTrack(v, 1, 0, FALSE);
    tTIMELINESTATE* s = Timeline_State(v);
    s->hit.track = tracks[1];
    s->hit.ixTrack = 1;
    SendMessageA(hwnd, WM_COMMAND, 41153, 0);
    EXPECT_EQ(tracks[1]->fdwState & YQTS_MUTESOLO, (DWORD)YQTS_MUTE) << "Mute";
    SendMessageA(hwnd, WM_COMMAND, 41154, 0);
    EXPECT_EQ(tracks[1]->fdwState & YQTS_MUTESOLO, (DWORD)YQTS_SOLO) << "Solo";
    SendMessageA(hwnd, WM_COMMAND, 41650, 0);
    EXPECT_NE(EnvelopeSet_Find(&tracks[1]->Envelopes, 0), nullptr) << "Volume envelope";
    SendMessageA(hwnd, WM_COMMAND, 40210, 0);
    EXPECT_EQ(doc->hTracks->count, tracksBefore + 1) << "Insert Audio Track";
    EXPECT_EQ(newestName(), "Add Track");
    YQTRACK* added = trackAt(1);
    EXPECT_TRUE(added->fdwState & YQTS_SELECTED) << "the new track is the only selected one";
    s->hit.track = added;
    SendMessageA(hwnd, WM_COMMAND, 41152, 0);
    EXPECT_EQ(doc->hTracks->count, tracksBefore) << "Delete";
    s->hit.track = tracks[0];
    s->hit.ixTrack = 0;
    tracks[0]->fdwState &= ~YQTS_SELECTED;
    SendMessageA(hwnd, WM_COMMAND, 41158, 0);
    EXPECT_EQ(doc->hTracks->count, tracksBefore + 1) << "Duplicate";
    EXPECT_EQ(newestName(), "Duplicate Track");
    // While recording only the allowed commands run.
    s->recording = TRUE;
    const LONG count = doc->hTracks->count;
    SendMessageA(hwnd, WM_COMMAND, 41158, 0);
    EXPECT_EQ(doc->hTracks->count, count) << "Duplicate does nothing while recording";
    EXPECT_TRUE(Timeline_AllowedWhileRecording(41153));
    EXPECT_FALSE(Timeline_AllowedWhileRecording(41158));
    s->recording = FALSE;
}

TEST_F(TrackHeaders, HeaderKeysMoveTheFocusAndStepTheHeights)
{
    TrackView_SetFocusPane(v, TVPANE_HEADERS);
    TrackHeader_SetFocusTrack(v, 0, 0, FALSE);
    SendMessageA(hwnd, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(Timeline_GetFocusTrack(v), 1);
    SendMessageA(hwnd, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(Timeline_GetFocusTrack(v), 2);
    SendMessageA(hwnd, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(Timeline_GetFocusTrack(v), 0);
    // Stepping the heights: from a common 48 up to 100, from 100 down to 48.
    for (YQTRACK* t : tracks)
        t->cvSize = 48;
    TrackHeader_StepAllTrackHeights(v, 1);
    for (YQTRACK* t : tracks)
        EXPECT_EQ(t->cvSize, 100);
    TrackHeader_StepAllTrackHeights(v, -1);
    for (YQTRACK* t : tracks)
        EXPECT_EQ(t->cvSize, 48);
    TrackHeader_StepAllTrackHeights(v, -1);
    EXPECT_TRUE(TrackHeader_AreAllMinimized(v)) << "from 48 down to minimised";
}

TEST_F(TrackHeaders, SendsGoBeforeOrAfterTheVolumeInOneAction)
{
    // With pan on the slider there is no send to set.
    EXPECT_EQ(TrackHeader_SetSendPost(v, tracks[0], TRUE), S_FALSE);
    TrackHeader_SetSliderTarget(v, THT_AUX + 1);
    tracks[0]->fdwState |= YQTS_SELECTED;
    tracks[1]->fdwState |= YQTS_SELECTED;
    for (YQTRACK* t : tracks)
        ASSERT_EQ(t->Audio.aBusSends[1].fdwSend & YQSEND_POSTFADER, 0u) << "aux sends start before the volume";
    const LONG before = undoCount();
    EXPECT_EQ(TrackHeader_SetSendPost(v, tracks[1], TRUE), S_OK);
    EXPECT_NE(tracks[0]->Audio.aBusSends[1].fdwSend & YQSEND_POSTFADER, 0u);
    EXPECT_NE(tracks[1]->Audio.aBusSends[1].fdwSend & YQSEND_POSTFADER, 0u);
    EXPECT_EQ(tracks[2]->Audio.aBusSends[1].fdwSend & YQSEND_POSTFADER, 0u) << "the unselected track keeps its send";
    EXPECT_EQ(tracks[0]->Audio.aBusSends[0].fdwSend & YQSEND_POSTFADER, 0u) << "only the shown send";
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(newestName(), "Track Aux Send Pre/Post Change");
    EXPECT_EQ(TrackHeader_SetSendPost(v, tracks[0], TRUE), S_FALSE) << "the same choice records nothing";
    EXPECT_EQ(undoCount(), before + 1);
    undo();
    EXPECT_EQ(tracks[0]->Audio.aBusSends[1].fdwSend & YQSEND_POSTFADER, 0u);
    EXPECT_EQ(tracks[1]->Audio.aBusSends[1].fdwSend & YQSEND_POSTFADER, 0u);
    // An FX send on an unselected track alone.
    TrackHeader_SetSliderTarget(v, THT_FX + 0);
    EXPECT_EQ(TrackHeader_SetSendPost(v, tracks[2], FALSE), S_OK);
    EXPECT_EQ(tracks[2]->Audio.aFxSends[0].fdwSend & YQSEND_POSTFADER, 0u);
    EXPECT_NE(tracks[0]->Audio.aFxSends[0].fdwSend & YQSEND_POSTFADER, 0u);
    EXPECT_EQ(newestName(), "Track FX Send Pre/Post Change");
}

TEST_F(TrackHeaders, RemovedBusesAndEffectsTakeTheirSendsAlong)
{
    // Two buses become one: every track goes to bus A, the sends to bus B
    // and its envelopes go, and the slider that showed bus B shows Pan.
    tracks[0]->Audio.ixOut = 1;
    tracks[1]->Audio.aBusSends[1] = YQSEND{0x1 | YQSEND_POSTFADER, 0.5f};
    ASSERT_GE(TrackEnvelope_AddToTrack(doc, tracks[2], 4), 0);
    TrackHeader_SetSliderTarget(v, THT_AUX + 1);
    ASSERT_EQ(Undo_BeginProjectAction(doc, 502), S_OK);
    Timeline_RemoveBusSends(v, 1, 1);
    Undo_MarkProjectActionChanged(doc);
    Undo_EndProjectAction(doc, FALSE);
    EXPECT_EQ(tracks[0]->Audio.ixOut, 0);
    EXPECT_EQ(tracks[1]->Audio.aBusSends[1].flLevel, 0.0f);
    EXPECT_EQ(tracks[1]->Audio.aBusSends[1].fdwSend & YQSEND_POSTFADER, 0u) << "cleared to pre-volume";
    EXPECT_EQ(EnvelopeSet_Find(&tracks[2]->Envelopes, 4), nullptr);
    EXPECT_EQ(TrackHeader_GetSliderTarget(v), THT_PAN);
    // Effects 1..3 with the slider on effect 3; effect 2 goes: the sends of
    // effect 3 move to effect 2, and so do the slider and the envelope.
    YQSEND* fx = tracks[0]->Audio.aFxSends;
    fx[0] = YQSEND{0x2, 0.2f};
    fx[1] = YQSEND{0x2, 0.4f};
    fx[2] = YQSEND{0x2 | YQSEND_POSTFADER, 0.6f};
    ASSERT_GE(TrackEnvelope_AddToTrack(doc, tracks[0], 65), 0);
    ASSERT_GE(TrackEnvelope_AddToTrack(doc, tracks[0], 66), 0);
    const tENVELOPE* third = EnvelopeSet_Find(&tracks[0]->Envelopes, 66);
    TrackHeader_SetSliderTarget(v, THT_FX + 2);
    Timeline_RemoveFxSendFromTracks(v, 1, 3);
    EXPECT_FLOAT_EQ(fx[0].flLevel, 0.2f);
    EXPECT_FLOAT_EQ(fx[1].flLevel, 0.6f);
    EXPECT_NE(fx[1].fdwSend & YQSEND_POSTFADER, 0u) << "the moved send keeps its choice";
    EXPECT_FLOAT_EQ(fx[2].flLevel, 0.0f);
    EXPECT_EQ(EnvelopeSet_Find(&tracks[0]->Envelopes, 65), third) << "effect 3's envelope is effect 2's now";
    EXPECT_EQ(EnvelopeSet_Find(&tracks[0]->Envelopes, 66), nullptr);
    EXPECT_EQ(TrackHeader_GetSliderTarget(v), THT_FX + 1);
}

TEST_F(TrackHeaders, DraggingARowsBottomEdgeSizesTheTrack)
{
    settle();
    const RECT r0 = TrackHeader_Row(v, 0)->rect;
    const LONG x = r0.left + 100;
    // The row's bottom follows the pointer 30 pixels down.
    drag(POINT{x, r0.bottom}, POINT{x, r0.bottom + 30});
    settle();
    LONG top = 0, bottom = 0;
    ASSERT_TRUE(Timeline_GetRowPixels(v, 0, &top, &bottom));
    EXPECT_NEAR(bottom - top, (r0.bottom - r0.top) + 30, 1);
    EXPECT_GT(tracks[0]->cvSize, 72);
    EXPECT_FALSE(tracks[0]->fdwState & YQTS_MINIMISED);
    const LONG sized = tracks[0]->cvSize;
    // Below 36 units the track is minimised and keeps its height for later.
    const RECT r1 = TrackHeader_Row(v, 0)->rect;
    drag(POINT{x, r1.bottom}, POINT{x, r1.top + 10});
    EXPECT_TRUE(tracks[0]->fdwState & YQTS_MINIMISED);
    EXPECT_EQ(tracks[0]->cvSize, sized);
    // The minimise button restores it.
    TrackHeader_OnCommand(v, v->panes[TVPANE_HEADERS], THHIT_MINIMISE, tracks[0]->fdwState, tracks[0]);
    EXPECT_FALSE(tracks[0]->fdwState & YQTS_MINIMISED);
    EXPECT_EQ(Timeline_GetRowHeight(v, 0), sized);
}

// ---- The headers beside their rows ---------------------------------------------------------

namespace {

// Ten tracks of 72 units: more than the 330-pixel view shows.
class TrackHeaderRows : public TrackHeaders {
protected:
    RowServices rowServices;
    void SetUp() override
    {
        TrackHeaders::SetUp();
        for (int i = 3; i < 10; ++i) {
            YQTRACK* t = addTrack(YQMT_AUDIO, ("Row " + std::to_string(i + 1)).c_str());
            t->cvSize = 72;
            tracks.push_back(t);
            addEvent(t, kSecond, 3 * kSecond);
        }
        ASSERT_EQ(Project_UpdateLength(doc), S_OK);
        TrackView_SetContentHeight(v, Timeline_ContentHeight(v));
        TrackView_SetVerticalScroll(v, 0, v->dataHeight, 0x4);
        settle();
    }
    // Every header row where its track's row is, and the event area's rows
    // as the paint laid them out; the problems as text.
    std::string misplaced()
    {
        std::string out;
        const LONG n = doc->hTracks->count;
        if (TrackHeader_RowCount(v) != n)
            out += "rows " + std::to_string(TrackHeader_RowCount(v)) + " for " + std::to_string(n) + " tracks; ";
        for (LONG i = 0; i < n && i < TrackHeader_RowCount(v); ++i) {
            LONG top = 0, bottom = 0;
            Timeline_GetRowPixels(v, i, &top, &bottom);
            const tHEADERROW* row = TrackHeader_Row(v, i);
            if (row->track != trackAt(i) || row->rect.top != top || row->rect.bottom != bottom)
                out += "header " + std::to_string(i) + " at " + std::to_string(row->rect.top) + ".." +
                       std::to_string(row->rect.bottom) + ", row at " + std::to_string(top) + ".." +
                       std::to_string(bottom) + "; ";
            const RECT painted = TrackRow_Get(trackAt(i))->rect;
            if (i >= v->firstRow && top < v->dataRect.bottom && bottom > v->dataRect.top && painted.top != top)
                out += "row " + std::to_string(i) + " painted at " + std::to_string(painted.top) + " not " +
                       std::to_string(top) + "; ";
        }
        return out;
    }
    // The track whose header is hit at a client point, or null.
    YQTRACK* headerTrackAt(POINT p)
    {
        TrackHeader_HitTest(v, v->panes[TVPANE_HEADERS], p.x, p.y);
        return TrackHeader_HitTrack(v, nullptr);
    }
    void wheel(int delta, POINT at)
    {
        SendMessageA(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)delta), MAKELPARAM(at.x, at.y));
    }
};

}  // namespace

TEST_F(TrackHeaderRows, EveryHeaderStandsBesideItsRowAtEveryScroll)
{
    ASSERT_EQ(misplaced(), "") << "at the top";
    const POINT inRows{v->dataRect.left + 100, v->dataRect.top + 50};
    // The scroll bar's arrows and page parts step the offset; the thumb sets it.
    struct Step {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"an arrow down", [&] { TrackView_EnsureTimeVisible(v, 0, v->topRowHeight); }},
        {"two more arrows", [&] { TrackView_EnsureTimeVisible(v, 0, v->topRowHeight); TrackView_EnsureTimeVisible(v, 0, v->topRowHeight); }},
        {"a page down", [&] { TrackView_EnsureTimeVisible(v, 0, v->vSpan); }},
        {"half a row up", [&] { TrackView_EnsureTimeVisible(v, 0, -36); }},
        {"the thumb", [&] { TrackView_SetVerticalScroll(v, 150, v->vSpan, 0); }},
        {"the wheel down", [&] { wheel(-WHEEL_DELTA, inRows); }},
        {"the wheel up twice", [&] { wheel(2 * WHEEL_DELTA, inRows); }},
        {"the last row shown", [&] { TrackView_EnsureTrackVisible(v, 9, FALSE); }},
        {"a click on a header", [&] { click(POINT{v->pane1.paneRect.left + 150, v->dataRect.top + 5}); }},
        {"the first row shown", [&] { TrackView_EnsureTrackVisible(v, 0, FALSE); }},
    };
    LONG lastScroll = -1;
    int moved = 0;
    for (const Step& s : steps) {
        s.act();
        settle();
        moved += v->vScroll != lastScroll;
        lastScroll = v->vScroll;
        EXPECT_EQ(misplaced(), "") << "after " << s.what << " (offset " << v->vScroll << ")";
        // The header at the middle of each row shown names that row's track.
        for (LONG i = 0; i < doc->hTracks->count; ++i) {
            LONG top = 0, bottom = 0;
            Timeline_GetRowPixels(v, i, &top, &bottom);
            const LONG y = (top + bottom) / 2;
            if (y < v->dataRect.top || y >= v->dataRect.bottom)
                continue;
            EXPECT_EQ(Timeline_TrackIndexAtY(v, y), i);
            EXPECT_EQ(headerTrackAt(POINT{v->pane1.paneRect.left + 100, y}), trackAt(i))
                << "row " << i << " after " << s.what;
        }
    }
    EXPECT_GE(moved, 8) << "the steps scrolled";
    // The wheel moves by rows: one notch down from the top shows the second row first.
    TrackView_SetVerticalScroll(v, 0, v->vSpan, 0);
    wheel(-WHEEL_DELTA, inRows);
    EXPECT_EQ(v->firstRow, 1);
    EXPECT_EQ(v->vScroll, 72);
}

TEST_F(TrackHeaderRows, AFaderDragAfterAScrollChangesTheTrackBesideIt)
{
    TrackView_EnsureTimeVisible(v, 0, 3 * 72 + 20);
    settle();
    ASSERT_EQ(misplaced(), "");
    const LONG row = Timeline_TrackIndexAtY(v, v->dataRect.top + 60);
    ASSERT_GE(row, 3);
    tHEADERCONTROLS* c = TrackHeader_GetControls(v, trackAt(row));
    ASSERT_NE(c, nullptr);
    ASSERT_FALSE(emptyRect(c->fader));
    // The thumb, found in the picture by its grip: three light lines, each
    // a grey pixel beside a white one, a few pixels apart.
    const LONG y = (c->fader.top + c->fader.bottom) / 2;
    guitest::Shot shot = guitest::capture(hwnd);
    ASSERT_FALSE(shot.empty());
    std::vector<LONG> grips;
    for (LONG x = c->fader.left; x + 1 < c->fader.right; ++x)
        if (shot.at(x, y) == 0xA6A6A6 && shot.at(x + 1, y) == 0xFFFFFF)
            grips.push_back(x);
    LONG thumbX = -1;
    for (size_t i = 0; i + 2 < grips.size() && thumbX < 0; ++i)
        if (grips[i + 2] - grips[i] <= 8)
            thumbX = grips[i + 1];
    ASSERT_GE(thumbX, 0) << "the fader's thumb shows";
    drag(POINT{thumbX, y}, POINT{c->fader.left - 40, y});
    for (LONG i = 0; i < doc->hTracks->count; ++i)
        if (i == row)
            EXPECT_LT(trackAt(i)->Audio.flLevel, 0.5f) << "the dragged track " << i;
        else
            EXPECT_EQ(trackAt(i)->Audio.flLevel, 1.0f) << "track " << i;
}

TEST_F(TrackHeaderRows, InsertsDeletesUndoAndResizesKeepTheHeadersInStep)
{
    // A track added at the top shows its header at the next paint.
    YQTRACK* added = nullptr;
    ASSERT_EQ(Project_AddTrack(&added, doc, YQMT_AUDIO, 0, "Added"), S_OK);
    added->cvSize = 72;
    TrackView_SetContentHeight(v, Timeline_ContentHeight(v));
    settle();
    EXPECT_EQ(misplaced(), "") << "after the insert";
    EXPECT_NE(TrackHeader_GetControls(v, added), nullptr) << "the new track's header has its controls";
    // Deleted again.
    ASSERT_EQ(Project_DeleteTrack(doc, added, TRUE), S_OK);
    TrackView_SetContentHeight(v, Timeline_ContentHeight(v));
    settle();
    EXPECT_EQ(misplaced(), "") << "after the delete";
    // A row made taller moves the headers below it.
    trackAt(1)->cvSize = 140;
    settle();
    EXPECT_EQ(misplaced(), "") << "after a height change";
    // The view made short for a moment and tall again keeps its rows' size.
    LONG top = 0, bottom = 0;
    Timeline_GetRowPixels(v, 2, &top, &bottom);
    const LONG height = bottom - top;
    RECT r;
    GetWindowRect(hwnd, &r);
    MoveWindow(hwnd, r.left, r.top, r.right - r.left, 120, TRUE);
    settle();
    MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    settle();
    Timeline_GetRowPixels(v, 2, &top, &bottom);
    EXPECT_EQ(bottom - top, height) << "the rows keep their height in pixels";
    EXPECT_EQ(misplaced(), "") << "after the resize";
    tHEADERCONTROLS* c = TrackHeader_GetControls(v, trackAt(2));
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(emptyRect(c->fader)) << "the header still shows its controls";
}

// A normal rate other than 1 stays in sight under the headers after its
// slider is let go ("Normal Rate: 0.75"); back at 1 the label goes.
TEST_F(TrackHeaders, ANormalRateOtherThanOneStaysShown)
{
    const tTVPANE* pane = v->panes[TVPANE_HEADERS];
    const RECT strip{pane->paneRect.left + 2, v->dataRect.bottom + 1, pane->paneRect.left + 120,
                     pane->paneRect.top + pane->paneHeight - 1};
    auto stripColours = [&] {
        settle();
        guitest::Shot shot = guitest::capture(hwnd);
        std::set<uint32_t> colours;
        for (LONG y = strip.bottom - 18; y < strip.bottom; ++y)
            for (LONG x = strip.left; x < strip.left + 60; ++x)
                colours.insert(shot.at(x, y));
        return colours.size();
    };
    const size_t atOne = stripColours();
    // A click on the normal-rate slider at its position for 0.75, let go.
    RateSlider_NormalRate(v, YQSB_PRESS, 9);
    RateSlider_NormalRate(v, YQSB_ENDSCROLL, 0);
    EXPECT_DOUBLE_EQ(RateSlider_GetNormalRate(v), 0.75);
    char text[64] = "";
    RateSlider_FormatNormalRate(v, text, sizeof text);
    EXPECT_STREQ(text, "Normal Rate: 0.75");
    EXPECT_GT(stripColours(), atOne) << "the label shows the rate after the click";
    guitest::Shot shot = guitest::capture(hwnd);
    EXPECT_TRUE(guitest::savePng(shot, "trackheaders_normalrate"));
    RateSlider_NormalRate(v, YQSB_PRESS, 10);
    RateSlider_NormalRate(v, YQSB_ENDSCROLL, 0);
    EXPECT_DOUBLE_EQ(RateSlider_GetNormalRate(v), 1.0);
    EXPECT_EQ(stripColours(), atOne) << "at 1 the label goes";
}
