// The events of a project painted into a 32-bit DIB section without a
// window: the rows and items of the paint list, the fade curves and gain
// lines against their formulas, what missing media and peaks still being
// built show, and the picture of a timeline in a track view window.
#include <math.h>
#include "eventpaintfixture.h"
#include "display_check.h"
#include "mediafixture.h"
#include "talun/fademenu.h"
#include "talun/skin.h"
#include "windowcapture.h"
#include "talun/undo.h"

#include "eventpaintreach.h"
#include "fademenureach.h"
namespace {

const NANOTIME kSecond = YQ_NT_SECOND;
const uint32_t kFadePixel = 0x0000FF;  // the fade pen, COLORREF 0xFF0000

// The level of a fade piece from l0 to l1 at fraction u of its length.
double curveLevel(LONG curve, double l0, double l1, double u)
{
    if (curve == 2)
        return l1 - (l1 - l0) * (1 - u) * (1 - u);
    if (curve == -2)
        return l0 + (l1 - l0) * u * u;
    return l0 + (l1 - l0) * u;
}

// The y of a level on the gain scale of an event's rectangle.
LONG levelToY(const RECT& r, double level) { return r.bottom - (LONG)floor((r.bottom - r.top - 2) * level + 0.5) - 2; }

// A mono WAV of a ramp of values, at 8000 Hz.
std::vector<unsigned char> rampSamples(LONG frames)
{
    std::vector<unsigned char> v((size_t)frames * 2);
    short* p = reinterpret_cast<short*>(v.data());
    for (LONG i = 0; i < frames; ++i)
        p[i] = (short)((i * 37) % 20000 - 10000);
    return v;
}

}  // namespace

using EventPaintList = PaintedProject;

TEST_F(EventPaintList, RowsTakeTheirTrackHeights)
{
    struct Row {
        LONG height;
        DWORD state;
        LONG top, bottom;  // as laid out
        bool lane;
    };
    const Row rows[] = {
        {40, 0, 0, 40, true},
        {55, TRKS_HIDDEN, 40, 40, false},           // no height
        {80, TRKS_MINIMISED, 40, 64, true},         // 24 pixels whatever its height
        {30, YQTS_SILENCED, 64, 94, true},
    };
    std::vector<YQTRACK*> tracks;
    for (const Row& r : rows) {
        YQTRACK* t = addTrack(r.height);
        t->fdwState |= r.state;
        tracks.push_back(t);
    }
    setUpView(300, 200, 0, 10 * kSecond);
    paint();
    ASSERT_NE(view.paintList, nullptr);
    LONG lanes = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const tTRACKROWSTATE* row = TrackRow_Get(tracks[i]);
        EXPECT_EQ(row->rect.top, rows[i].top) << "row " << i;
        EXPECT_EQ(row->rect.bottom, rows[i].bottom) << "row " << i;
        EXPECT_EQ(row->leftTime, 0);
        EXPECT_EQ(row->span, 10 * kSecond);
        const tEVENTPAINTITEM* lane = nullptr;
        for (LONG k = 0; k < view.paintList->count; ++k)
            if (view.paintList->items[k].object == tracks[i])
                lane = &view.paintList->items[k];
        EXPECT_EQ(lane != nullptr, rows[i].lane) << "row " << i;
        if (lane) {
            ++lanes;
            EXPECT_EQ(lane->rect.bottom, rows[i].bottom - 1);
            EXPECT_EQ((lane->flags & EPI_SILENCED) != 0, (rows[i].state & YQTS_SILENCED) != 0);
            // The lane's last row is the black line under it.
            EXPECT_EQ(at(150, rows[i].bottom - 1), 0x000000u) << "row " << i;
        }
    }
    EXPECT_EQ(lanes, 3);
    EXPECT_NE(view.paintList->listFlags & EPL_SILENCEDLANE, 0u);
    EXPECT_EQ(view.paintList->lastRowBottom, 94);
    // Below the rows the grey pattern, not the picture's fill.
    EXPECT_NE(at(150, 150), 0x5A5A5Au);
}

TEST_F(EventPaintList, EventPiecesCarryTheirEdgesAndSelectionMarks)
{
    YQTRACK* t = addTrack(60);
    YQTRACKEVENT* cut = addEvent(t, nullptr, 0, 4 * kSecond);
    YQTRACKEVENT* whole = addEvent(t, nullptr, 6 * kSecond, 2 * kSecond);
    // 300 pixels over 10 s from 2 s: the first event starts left of the area.
    setUpView(300, 100, 2 * kSecond, 10 * kSecond);
    paint();
    const tEVENTPAINTITEM* a = itemOf(cut);
    const tEVENTPAINTITEM* b = itemOf(whole);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->flags & (EPI_CUTLEFT | EPI_STARTS | EPI_ENDS | EPI_FIRSTPIECE), (DWORD)(EPI_CUTLEFT | EPI_ENDS |
                                                                                           EPI_FIRSTPIECE));
    EXPECT_EQ(b->flags & (EPI_CUTLEFT | EPI_CUTRIGHT | EPI_STARTS | EPI_ENDS), (DWORD)(EPI_STARTS | EPI_ENDS));
    // The cut event's visible part starts 6 pixels left of the data area.
    const NANOTIME sixPixels = (NANOTIME)floor(6 * (10.0 * kSecond / 300) + 0.5);
    EXPECT_EQ(EventView_Get(cut)->visibleStart, 2 * kSecond - sixPixels);
    EXPECT_EQ(EventView_Get(cut)->visibleRect.left, -6);
    EXPECT_EQ(EventView_Get(whole)->visibleRect.left, 120);
    EXPECT_EQ(EventView_Get(whole)->visibleRect.right, 180);
    EXPECT_EQ(EventView_Get(whole)->startX, 120);
    EXPECT_EQ(EventView_Get(whole)->endX, 180);
    // Rows 2 pixels inside the lane at the top and the bottom.
    EXPECT_EQ(a->rect.top, 2);
    EXPECT_EQ(a->rect.bottom, 59 - 2);

    // A time selection from 3 s to 7 s: the first event inside it in part,
    // the second cut by its right end.
    view.selPixelX = 30;
    view.selPixelWidth = 120;
    paint();
    a = itemOf(cut);
    b = itemOf(whole);
    EXPECT_EQ(a->flags & (EPI_INSEL | EPI_PARTSEL), (DWORD)(EPI_INSEL | EPI_PARTSEL));
    EXPECT_EQ(a->selLeft, 30);
    EXPECT_EQ(a->selRight, 60);
    EXPECT_EQ(b->selLeft, 120);
    EXPECT_EQ(b->selRight, 150);
    EXPECT_NE(b->flags & EPI_PARTSEL, 0u);
    // Inside the band the event body is black, outside it white.
    EXPECT_EQ(at(45, 30), 0x000000u);
    EXPECT_EQ(at(10, 30), 0xFFFFFFu);
    EXPECT_EQ(at(165, 30), 0xFFFFFFu);
}

using EventFades = PaintedProject;

TEST_F(EventFades, CurvesFollowTheirFormulas)
{
    struct Case {
        const char* name;
        bool fadeIn;
        LONG curve;
    };
    const Case cases[] = {
        {"linear in", true, 1}, {"fast in", true, 2}, {"slow in", true, -2},
        {"linear out", false, 1}, {"fast out", false, 2}, {"slow out", false, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        YQTRACK* t = addTrack(140);
        YQTRACKEVENT* e = addEvent(t, nullptr, 0, 8 * kSecond);
        if (c.fadeIn)
            setFade(e, 5 * kSecond, c.curve, 0, 1);
        else
            setFade(e, 0, 1, 5 * kSecond, c.curve);
        setUpView(400, 150, 0, 8 * kSecond);
        paint();
        const RECT r = EventView_Get(e)->visibleRect;
        const LONG x0 = c.fadeIn ? 0 : 150, x1 = c.fadeIn ? 250 : 400;
        const double l0 = c.fadeIn ? 0 : 1, l1 = c.fadeIn ? 1 : 0;
        LONG columns = 0, off = 0;
        for (LONG x = x0 + 2; x < x1 - 2 && x < pw; ++x) {
            // The curve's y over the column's width, one pixel either side.
            const double ua = (x - 0.5 - x0) / (double)(x1 - x0), ub = (x + 0.5 - x0) / (double)(x1 - x0);
            LONG ya = levelToY(r, curveLevel(c.curve, l0, l1, ua)), yb = levelToY(r, curveLevel(c.curve, l0, l1, ub));
            const LONG lo = (ya < yb ? ya : yb) - 1, hi = (ya > yb ? ya : yb) + 1;
            bool seen = false;
            for (LONG y = r.top; y < r.bottom; ++y) {
                if (at(x, y) != kFadePixel)
                    continue;
                seen = true;
                if (y < lo || y > hi) {
                    ++off;
                    ADD_FAILURE() << "column " << x << ": curve pixel at y " << y << ", formula " << lo + 1 << ".."
                                  << hi - 1;
                    break;
                }
            }
            // Where the curve runs along the event's top edge the outline covers it.
            if (!seen && lo <= r.top && at(x, r.top) == pixelOf(0x404040))
                seen = true;
            EXPECT_TRUE(seen) << "column " << x << " has no curve pixel";
            ++columns;
        }
        EXPECT_GT(columns, 200);
        EXPECT_EQ(off, 0);
        Project_DeleteTrack(doc, t, TRUE);
    }
}

TEST_F(EventFades, GainLineLiesAtTheEventsLevel)
{
    struct Case {
        float gain;
        LONG xfadeMode;
        bool drawn;
    };
    const Case cases[] = {{0.5f, 2, true}, {0.25f, 2, true}, {1.0f, 2, false}, {0.5f, 1, false}, {0.5f, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gain " << c.gain << " mode " << c.xfadeMode);
        appdoubles::setPref<LONG>(EVPREF_XFADEMODE, c.xfadeMode);
        YQTRACK* t = addTrack(100);
        YQTRACKEVENT* e = addEvent(t, nullptr, 2 * kSecond, 4 * kSecond);
        setFade(e, 0, 1, 0, 1, c.gain);
        setUpView(400, 120, 0, 8 * kSecond);
        paint();
        const RECT r = EventView_Get(e)->visibleRect;
        ASSERT_EQ(r.left, 100);
        ASSERT_EQ(r.right, 300);
        // Halfway: "-6.0 dB" sits midway between the event's bottom and top lines.
        const LONG y = levelToY(r, c.gain);
        if (c.gain == 0.5f) {
            EXPECT_LE(fabs(y - (r.bottom - 2 - (r.bottom - r.top - 2) / 2.0)), 0.5);
        }
        LONG onLine = 0, elsewhere = 0;
        for (LONG x = r.left + 1; x < r.right; ++x)
            for (LONG yy = r.top; yy < r.bottom; ++yy)
                if (at(x, yy) == kFadePixel)
                    ++(yy == y ? onLine : elsewhere);
        EXPECT_EQ(elsewhere, 0);
        EXPECT_EQ(onLine, c.drawn ? r.right - r.left - 1 : 0);
        EXPECT_NEAR(EventFade_YToGain(e, y), c.gain, 1.0 / (r.bottom - r.top - 2));
        Project_DeleteTrack(doc, t, TRUE);
    }
}

TEST_F(EventFades, HandlesAndCursorsAtTheGainLineAndFadeEdges)
{
    YQTRACK* t = addTrack(100);
    YQTRACKEVENT* e = addEvent(t, nullptr, 2 * kSecond, 4 * kSecond);
    setFade(e, kSecond, 1, 0, 1, 0.5f);
    setUpView(400, 120, 0, 8 * kSecond);
    paint();
    const RECT r = EventView_Get(e)->visibleRect;
    const LONG gy = EventFade_GainToY(e, 0.5);
    // The segments of the event: its fade-in, then its body.
    YQRENDERSEGMENT* fadeIn = nullptr;
    YQRENDERSEGMENT* body = nullptr;
    for (LONG i = 0; i < Track_GetSegmentCount(t); ++i) {
        YQRENDERSEGMENT* s = Track_GetSegment(t, i);
        if (s->A.pEvent == e && s->ntStart == 2 * kSecond)
            fadeIn = s;
        else if (s->A.pEvent == e)
            body = s;
    }
    ASSERT_NE(fadeIn, nullptr);
    ASSERT_NE(body, nullptr);
    struct Case {
        const YQRENDERSEGMENT* segment;
        LONG y;
        NANOTIME time;
        DWORD code;
        UINT cursor;
    };
    const Case cases[] = {
        {fadeIn, gy, 3 * kSecond, EFH_FADEIN, 118},            // end of the fade-in on the gain line
        {fadeIn, r.top + 3, 3 * kSecond, EFH_XFADEIN, 118},    // the same time away from the line
        {body, gy, 6 * kSecond, EFH_FADEOUT, 119},             // no fade-out: the end on the line
        {body, r.top, 6 * kSecond, EFH_FADEOUT, 119},          // or the top-right corner
        {body, gy + 2, 4 * kSecond, EFH_GAIN, 223},            // the gain line
        {body, gy + 12, 4 * kSecond, EFH_NONE, 0x7F00},        // below it
    };
    for (const Case& c : cases) {
        const DWORD code = EventFade_HitTestHandles(&view, c.segment, 0, c.y, c.time);
        EXPECT_EQ(code, c.code) << "y " << c.y << " time " << c.time;
        EXPECT_EQ(EventFade_CursorForHandle(code), c.cursor);
    }
    // Mapping between the event's pixels and its own times.
    EXPECT_EQ(EventFade_XToTime(e, r.left + 50), kSecond);
    EXPECT_EQ(EventFade_TimeToX(e, kSecond), r.left + 50);
    EXPECT_EQ(EventFade_PixelsToTime(e, 5), kSecond / 10);
    EXPECT_EQ(EventFade_YToGain(e, r.bottom), 0.0);
    EXPECT_EQ(EventFade_YToGain(e, r.top - 10), 1.0);
}

using EventWaves = PaintedProject;

TEST_F(EventWaves, MissingOfflineAndBuildingMediaShowTheirTexts)
{
    const std::string path = scratchPath("eventpaint_offline.wav");
    const std::string building = scratchPath("eventpaint_building.wav");
    WavFile a(path, waveFormat(1, 1, 8000, 16), rampSamples(8000 * 4));
    WavFile b(building, waveFormat(1, 1, 8000, 16), rampSamples(8000 * 4));
    YQMEDIA* offline = addMedia(path);
    ASSERT_NE(offline, nullptr);
    // The file goes away before its peaks are built.
    MediaPool_ReleaseAllReaders(doc);
    ASSERT_TRUE(DeleteFileA(path.c_str()));
    YQMEDIASTREAM* gone = Media_FindStream(offline, YQMT_AUDIO);
    ASSERT_NE(gone, nullptr);
    // Its peak build failed (the job system reported it in a message box of
    // its own, which no one answers here): the pool marks the stream so.
    gone->Audio.fNoPeaks = 1;
    ASSERT_EQ(gone->Audio.pPeaks, nullptr);
    YQMEDIA* fresh = addMedia(building);
    ASSERT_NE(fresh, nullptr);

    YQTRACK* t1 = addTrack(60);
    YQTRACK* t2 = addTrack(60);
    YQTRACK* t3 = addTrack(60);
    YQTRACKEVENT* eGone = addEvent(t1, offline, 0, 4 * kSecond);
    YQTRACKEVENT* eBuilding = addEvent(t2, fresh, 0, 4 * kSecond);
    YQTRACKEVENT* eNoTake = addEvent(t3, nullptr, 0, 4 * kSecond);
    setUpView(400, 200, 0, 4 * kSecond);
    paint();

    SelectObject(dc, YqGetUIFont(110));
    struct Case {
        YQTRACKEVENT* event;
        const char* text;  // null: the plain body
    };
    const Case cases[] = {{eGone, "Peaks Not Available"}, {eBuilding, "Building Peaks"}, {eNoTake, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "no take");
        const tEVENTPAINTITEM* item = itemOf(c.event);
        ASSERT_NE(item, nullptr);
        // The rows the text's box covers: white with black letters, as wide as the text, centred.
        // Grid lines run through the whole row and are not letters.
        LONG black = 0, first = -1, last = -1;
        for (LONG x = 1; x < pw - 1; ++x) {
            LONG top = -1, bottom = -1;
            for (LONG y = item->rect.top + 1; y < item->rect.bottom - 1; ++y) {
                const uint32_t p = at(x, y);
                if (((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                }
            }
            const bool dark = top >= 0 && bottom - top < (item->rect.bottom - item->rect.top) / 2;
            if (dark) {
                ++black;
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (!c.text) {
            EXPECT_EQ(black, 0);
            EXPECT_EQ(at(200, (item->rect.top + item->rect.bottom) / 2), 0xFFFFFFu);
            continue;
        }
        SIZE size{};
        GetTextExtentPoint32A(dc, c.text, lstrlenA(c.text), &size);
        ASSERT_GT(size.cx, 20);
        EXPECT_GT(black, size.cx / 4) << "columns with letters";
        const LONG boxLeft = item->rect.left + (item->rect.right - item->rect.left - size.cx) / 2;
        EXPECT_GE(first, boxLeft) << "letters start inside the centred box";
        EXPECT_LT(last, boxLeft + size.cx);
        EXPECT_LT(first - boxLeft, 12);
        EXPECT_LT(boxLeft + size.cx - last, 12);
    }
    // Once the peaks are there the event shows its waveform instead.
    ASSERT_TRUE(pump([&] { return Media_FindStream(fresh, YQMT_AUDIO)->Audio.pPeakJob == nullptr; }));
    paint();
    const tEVENTPAINTITEM* item = itemOf(eBuilding);
    LONG wave = 0;
    for (LONG x = 0; x < pw; ++x)
        for (LONG y = item->rect.top; y < item->rect.bottom; ++y)
            wave += at(x, y) == pixelOf(g_TrackColors[item->colorIndex][0]);
    EXPECT_GT(wave, 400);
}

// The handle marks at an event's top corners, drawn with the skin's handle
// font: outline in the outline colour, fill in the empty-track colour or,
// inside the time selection, the highlight; the crossfade mark on the
// corner while "Show XFade Mode" is on; nothing without the font.  A suite
// of its own process: the font must be installed before it is first asked
// for.
using EventHandleMarks = PaintedProject;

TEST_F(EventHandleMarks, CornersShowTheHandleFontsMarks)
{
    const std::string path = scratchPath("eventpaint_marks.wav");
    WavFile w(path, waveFormat(1, 1, 8000, 16), rampSamples(8000 * 8));
    YQMEDIA* media = addMedia(path);
    ASSERT_TRUE(buildPeaks(media));
    YQTRACKEVENT* e = addEvent(addTrack(70), media, kSecond, 6 * kSecond);
    setUpView(500, 120, 0, 8 * kSecond);
    auto bgr = [](COLORREF c) { return (uint32_t)(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)); };
    const uint32_t outline = bgr(TrackPaint_Color(EVPREF_OUTLINECOLOR, 0x404040));
    const uint32_t empty = bgr(TrackPaint_Color(EVPREF_EMPTYTRACKCOLOR, EV_SYSCOLOR | COLOR_BTNFACE));
    const uint32_t highlight = bgr(GetSysColor(COLOR_HIGHLIGHT));
    const uint32_t crossfade = 0x0000FF;  // COLORREF 0xFF0000

    appdoubles::setPref<LONG>(EVPREF_XFADEMODE, 0);
    paint();
    const tEVENTPAINTITEM* item = itemOf(e);
    ASSERT_NE(item, nullptr);
    const LONG L = item->rect.left, R = item->rect.right, T = item->rect.top;
    const uint32_t body = at(L + 2, T + 1);
    ASSERT_NE(body, empty) << "without the font the corner is the event's own";

    Fonts_Install();
    Skin_LoadWithIni(&g_Skin, 2, nullptr);
    ASSERT_NE(g_Skin.hfontHandle, nullptr);
    paint();
    struct { LONG x, y; uint32_t want; const char* what; } marks[] = {
        {L + 4, T + 1, outline, "the fade-in handle's slant"},
        {L + 1, T + 1, empty, "its fill"},
        {L + 3, T + 1, empty, "its fill"},
        {L + 1, T + 4, outline, "its left edge"},
        {R - 5, T + 1, outline, "the fade-out handle's slant"},
        {R - 3, T + 1, empty, "its fill"},
        {L + 2, T + 6, body, "below the handle"},
    };
    for (const auto& m : marks)
        EXPECT_EQ(at(m.x, m.y), m.want) << m.what << " at " << m.x - L << "," << m.y - T;
    // The time selection covers the first two columns of the handle.
    view.selPixelX = L;
    view.selPixelWidth = 2;
    paint();
    EXPECT_EQ(at(L + 1, T + 1), highlight) << "inside the selection";
    EXPECT_EQ(at(L + 2, T + 1), empty) << "outside it";
    view.selPixelWidth = 0;
    // The crossfade marks on the corners.
    appdoubles::setPref<LONG>(EVPREF_XFADEMODE, 2);
    paint();
    EXPECT_EQ(at(L + 1, T + 1), crossfade);
    EXPECT_EQ(at(L, T + 3), crossfade);
    EXPECT_EQ(at(L + 3, T + 1), empty) << "beyond the mark the handle's fill";
    EXPECT_EQ(at(R - 1, T + 1), crossfade);

    Skin_Free(&g_Skin);
    Fonts_Remove();
}

TEST_F(EventWaves, DirectPixelsEqualTheStrokesOfGdi)
{
    const std::string mono = scratchPath("eventpaint_direct_mono.wav");
    const std::string stereo = scratchPath("eventpaint_direct_stereo.wav");
    WavFile wm(mono, waveFormat(1, 1, 8000, 16), rampSamples(8000 * 8));
    std::vector<unsigned char> s2 = rampSamples(8000 * 16);
    WavFile ws(stereo, waveFormat(1, 2, 8000, 16), s2);
    YQMEDIA* a = addMedia(mono);
    YQMEDIA* b = addMedia(stereo);
    ASSERT_TRUE(buildPeaks(a));
    ASSERT_TRUE(buildPeaks(b));
    YQTRACKEVENT* e1 = addEvent(addTrack(70), a, kSecond, 6 * kSecond);
    setFade(e1, 2 * kSecond, 2, kSecond, -2, 0.8f);
    YQTRACKEVENT* e2 = addEvent(addTrack(90), b, 0, 8 * kSecond);
    e2->fdwState |= EVTS_SELECTED;
    addEvent(addTrack(50), a, 3 * kSecond, 4 * kSecond, kSecond);
    setUpView(500, 220, 0, 8 * kSecond);
    view.selPixelX = 120;
    view.selPixelWidth = 140;
    // The whole area, and a part that clips the bars.
    const RECT parts[] = {{0, 0, 500, 220}, {37, 10, 311, 150}};
    for (const RECT& part : parts) {
        std::vector<uint32_t> pictures[2];
        for (int direct = 0; direct < 2; ++direct) {
            WavePaint_UseDirectPixels(direct);
            Project_UpdateLength(doc);
            view.rowEnd = doc->hTracks->count;
            memset(bits, 0x5A, (size_t)pw * ph * 4);
            const int saved = SaveDC(dc);
            IntersectClipRect(dc, part.left, part.top, part.right, part.bottom);
            TrackPaint_PaintEventPane(&view, &view.dataPane, dc, &part);
            RestoreDC(dc, saved);
            GdiFlush();
            pictures[direct].assign(bits, bits + (size_t)pw * ph);
        }
        WavePaint_UseDirectPixels(TRUE);
        LONG differ = 0, waves = 0;
        for (size_t i = 0; i < pictures[0].size(); ++i) {
            differ += pictures[0][i] != pictures[1][i];
            waves += (pictures[1][i] & 0xFFFFFF) == pixelOf(g_TrackColors[0][0]);
        }
        EXPECT_EQ(differ, 0) << "part " << part.left << "," << part.top;
        EXPECT_GT(waves, 500);
    }
}

TEST_F(EventWaves, TimelinePictureInATrackView)
{
    NEED_DISPLAY();
    const std::string mono = scratchPath("eventpaint_picture_mono.wav");
    const std::string stereo = scratchPath("eventpaint_picture_stereo.wav");
    std::vector<unsigned char> m(8000 * 12 * 2), s(8000 * 12 * 4);
    short* pm = reinterpret_cast<short*>(m.data());
    short* ps = reinterpret_cast<short*>(s.data());
    for (LONG i = 0; i < 8000 * 12; ++i) {
        const double env = 0.2 + 0.8 * fabs(sin(i / 9000.0));
        pm[i] = (short)(26000 * env * sin(i * 0.07) * sin(i * 0.0031));
        ps[2 * i] = (short)(24000 * env * sin(i * 0.05));
        ps[2 * i + 1] = (short)(15000 * (1.2 - env) * sin(i * 0.11));
    }
    WavFile wm(mono, waveFormat(1, 1, 8000, 16), m);
    WavFile ws(stereo, waveFormat(1, 2, 8000, 16), s);
    YQMEDIA* mediaMono = addMedia(mono);
    YQMEDIA* mediaStereo = addMedia(stereo);
    ASSERT_TRUE(buildPeaks(mediaMono));
    ASSERT_TRUE(buildPeaks(mediaStereo));
    YQTRACK* t1 = addTrack(90);
    YQTRACK* t2 = addTrack(120);
    YQTRACK* t3 = addTrack(90);
    t2->ixColor = 2;
    t3->ixColor = 5;
    YQTRACKEVENT* a = addEvent(t1, mediaMono, kSecond, 5 * kSecond);
    setFade(a, 2 * kSecond, 2, kSecond, -2);
    YQTRACKEVENT* b = addEvent(t2, mediaStereo, 0, 9 * kSecond);
    setFade(b, 0, 1, 3 * kSecond, 1, 0.5f);
    YQTRACKEVENT* c = addEvent(t3, mediaMono, 4 * kSecond, 6 * kSecond, 2 * kSecond);
    setFade(c, kSecond, 1, 0, 1, 0.7f);
    c->fdwState |= EVTS_SELECTED;
    Project_UpdateLength(doc);
    // The handle marks come with the program's fonts.
    Fonts_Install();
    Skin_LoadWithIni(&g_Skin, 2, nullptr);

    HWND w = openView(720, 380, 11 * kSecond);
    ASSERT_NE(w, nullptr);
    tTRACKVIEW& v = view;
    TrackView_SelectRange(&v, 5 * kSecond, 2 * kSecond);
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_EQ(guitest::shoot(w, "eventarea_timeline"), "");
    const guitest::Shot shot = guitest::capture(w);
    ASSERT_FALSE(shot.empty());
    LONG waves = 0, fades = 0;
    for (LONG y = v.dataRect.top; y < v.dataRect.bottom; ++y)
        for (LONG x = v.dataRect.left; x < v.dataRect.right; ++x) {
            const uint32_t p = shot.at(x, y);
            waves += p == pixelOf(g_TrackColors[0][0]) || p == pixelOf(g_TrackColors[2][0]);
            fades += p == kFadePixel;
        }
    EXPECT_GT(waves, 2000) << "waveforms of the first two tracks";
    EXPECT_GT(fades, 300) << "fade curves and gain lines";
    DestroyWindow(w);
    EXPECT_EQ(v.paintList, nullptr) << "the data pane frees the paint list";
    Skin_Free(&g_Skin);
    Fonts_Remove();
}

TEST_F(EventFades, DraggingTheGainLineIsOneUndoStepAndCancelRestoresIt)
{
    NEED_DISPLAY();
    YQTRACK* t = addTrack(120);
    YQTRACKEVENT* e = addEvent(t, nullptr, 2 * kSecond, 4 * kSecond);
    setFade(e, 0, 1, 0, 1, 0.5f);
    Project_UpdateLength(doc);
    UndoHist_Clear(doc);
    auto undoCount = [&] {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    };
    HWND w = openView(500, 200, 8 * kSecond);
    ASSERT_NE(w, nullptr);
    tTRACKVIEW& v = view;
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const RECT r = EventView_Get(e)->visibleRect;
    ASSERT_GT(r.right - r.left, 100);
    const LONG x = (r.left + r.right) / 2, gy = EventFade_GainToY(e, 0.5);
    v.hotEvent = e;
    v.hitCode = EFH_GAIN;
    struct Case {
        const char* name;
        LONG dy;           // the move after the press
        UINT end;          // how the drag ends
        float gain;        // the event's gain afterwards
        LONG steps;        // undo steps it adds
    };
    const float raised = (float)EventFade_YToGain(e, gy - 30);
    const Case cases[] = {
        {"drag up and release", -30, WM_LBUTTONUP, raised, 1},
        {"drag and cancel", 25, WM_CANCELMODE, raised, 0},
        {"press without moving", 1, WM_LBUTTONUP, raised, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LONG before = undoCount();
        const LONG y0 = EventFade_GainToY(e, e->Fade.dGain);
        EventFade_DragMessage(&v, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y0));
        EXPECT_TRUE(EventFade_IsDragging());
        EventFade_DragMessage(&v, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y0 + c.dy));
        if (c.end == WM_CANCELMODE) {
            EXPECT_NE(e->Fade.dGain, c.gain) << "the gain follows the drag";
        }
        if (c.dy > 1 || c.dy < -1) {
            // The read-out box shows the gain beside the pointer, inside the row.
            const RECT box = EventPaint_GetInfoBoxRect();
            const RECT row = TrackRow_Get(e->pTrack)->rect;
            EXPECT_FALSE(IsRectEmpty(&box)) << "the read-out box shows while dragging";
            EXPECT_GE(box.left, row.left - 3);
            EXPECT_LE(box.right, row.right);
        }
        EventFade_DragMessage(&v, c.end, 0, MAKELPARAM(x, y0 + c.dy));
        const RECT after = EventPaint_GetInfoBoxRect();
        EXPECT_TRUE(IsRectEmpty(&after)) << "the box goes with the drag";
        EXPECT_FALSE(EventFade_IsDragging());
        EXPECT_NE(GetCapture(), w);
        EXPECT_FLOAT_EQ(e->Fade.dGain, c.gain);
        EXPECT_EQ(undoCount() - before, c.steps);
        EXPECT_EQ(e->Fade.ntIn, 0) << "the gain line never changes a fade";
    }
    LONG code = 0;
    ASSERT_EQ(UndoHist_GetNewestActionCode(doc, &code), S_OK);
    EXPECT_EQ(code, 92);

    // A right click released on the fade-in handle before the event shows
    // the fade-in menu there; the user takes its first picture.
    v.hitCode = EFH_FADEIN;
    const LONG before = undoCount();
    SetForegroundWindow(w);
    PostMessageA(w, WM_KEYDOWN, VK_DOWN, 1);
    PostMessageA(w, WM_KEYDOWN, VK_RETURN, 1);
    EventFade_DragMessage(&v, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(r.left - 5, gy));
    EXPECT_EQ(GetCapture(), w);
    EventFade_DragMessage(&v, WM_RBUTTONUP, 0, MAKELPARAM(r.left - 5, gy));
    EXPECT_NE(GetCapture(), w);
    EXPECT_EQ(e->Fade.iCurveIn, 2) << "fast in, the first picture";
    EXPECT_EQ(undoCount() - before, 1);
    DestroyWindow(w);
}
