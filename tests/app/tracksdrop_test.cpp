// Files dragged over the Tracks view and dropped on it, through the drop
// slot of its pane: while the drag is over the view, inverted outlines show
// on the screen where each file would land (across tracks, across time end
// to end, or one doubled outline as takes), the drag's mode cycles through
// the three, and leaving puts every pixel back; a repaint under the drag
// keeps the outlines; the drop places the files there and the mode starts
// again across tracks; a drop with the right button asks with its menu,
// whose items are greyed as the files allow; failures show one box.  Over
// the Video Ruler's lane the span the file would cover is inverted in the
// lane instead.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "mediafixture.h"
#include "timelinedrop.h"
#include "windowcapture.h"
#include "../kernel/dialogdriver.h"
#include "talun/fileopen.h"
#include "talun/timeline.h"
#include "talun/videosubsystem.h"
#include "talun/viewservices.h"

#include "timelinereach.h"
#include "videosubsystemreach.h"
namespace {

const NANOTIME S = YQ_NT_SECOND;
constexpr LONG kSnapping = 10190;

std::vector<unsigned char> frames(size_t n) { return rampBytes(n * 4); }

// The view's client area as the screen shows it (0x00RRGGBB, top row first).
struct ScreenPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[(size_t)y * width + x]; }
};
ScreenPicture screenOf(HWND w)
{
    // What was drawn reaches the screen while the thread takes its messages.
    for (int round = 0; round < 3; ++round) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        Sleep(40);
    }
    ScreenPicture p;
    RECT r;
    GetClientRect(w, &r);
    POINT o{0, 0};
    ClientToScreen(w, &o);
    p.width = r.right;
    p.height = r.bottom;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = p.width;
    bi.bmiHeader.biHeight = -p.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, p.width, p.height, screen, o.x, o.y, SRCCOPY);
    GdiFlush();
    const uint32_t* px = static_cast<const uint32_t*>(bits);
    p.pixels.assign(px, px + (size_t)p.width * p.height);
    for (uint32_t& c : p.pixels)
        c &= 0xFFFFFF;
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return p;
}

// How many times each pixel of the data area lies on the one-pixel frame of
// the rectangles (an odd count shows inverted).
std::vector<int> frameCounts(const RECT& area, int width, int height, const std::vector<RECT>& rects)
{
    std::vector<int> n((size_t)width * height, 0);
    for (const RECT& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const bool edge = y == r.top || y == r.bottom - 1 || x == r.left || x == r.right - 1;
                if (edge && x >= area.left && x < area.right && y >= area.top && y < area.bottom && x >= 0 &&
                    y >= 0 && x < width && y < height)
                    ++n[(size_t)y * width + x];
            }
    return n;
}

// The popup menu the drop opened, as the driver thread finds it.
HWND openedMenu(dialogtest::Driver& d)
{
    HWND menu = nullptr;
    d.expect(dialogtest::waitFor([&] { return (menu = FindWindowA("#32768", nullptr)) && IsWindowVisible(menu); },
                                 20000),
             "the menu opens");
    return menu;
}

class TracksDrop : public MediaDocument {
protected:
    void SetUp() override
    {
        MediaDocument::SetUp();
        appdoubles::setPref<LONG>(kSnapping, 0);
        const WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
        a.reset(new WavFile(scratchPath("tdrop_a.wav"), f, frames(44100 * 3 / 2)));  // 1.5 s
        b.reset(new WavFile(scratchPath("tdrop_b.wav"), f, frames(44100 * 2)));      // 2 s
        const LONG heights[2] = {60, 70};
        for (LONG h : heights) {
            YQTRACK* t = nullptr;
            ASSERT_EQ(Project_AddTrack(&t, doc, YQMT_AUDIO, -1, nullptr), S_OK);
            t->cvSize = h;
        }
        Timeline_InitTracksView(&window, nullptr);
        v = &window.view;
        TrackView_RegisterClass(GetModuleHandleA(nullptr));
        hwnd = CreateWindowExA(WS_EX_TOPMOST, TRACKVIEW_CLASSNAME, "Tracks", WS_POPUP | WS_VISIBLE, 0, 0, 640, 400,
                               nullptr, nullptr, GetModuleHandleA(nullptr), v);
        ASSERT_NE(hwnd, nullptr);
        Timeline_BindProject(v, doc);
        TrackView_ScrollTo(v, 0, 20 * S, 1);
        TrackView_SetVerticalScroll(v, 0, v->dataHeight, 0x4);
        settle();
    }
    void TearDown() override
    {
        FileOpen_FreeList(requests);
        if (hwnd)
            DestroyWindow(hwnd);
        Timeline_FreeTracksView(&window);
        a.reset();
        b.reset();
        MediaDocument::TearDown();
    }
    void settle()
    {
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        GdiFlush();
        Sleep(50);
    }
    void request(const std::string& path, LONG kind = YQOPEN_AUDIO)
    {
        ASSERT_EQ(FileOpen_AddRequest(&requests, path.c_str(), 0, 0, 0, 0xFFFFFFFF, -1, 0, -1, kind, nullptr), S_OK);
    }
    // The screen point at a time on a row (the middle of the row; rows past
    // the last track lie 100 pixels each below it).
    POINT at(NANOTIME time, LONG row)
    {
        LONG top = 0, bottom = 0;
        if (!Timeline_GetRowPixels(v, row, &top, &bottom)) {
            Timeline_GetRowPixels(v, trackCount() - 1, &top, &bottom);
            top = bottom + 100 * (row - trackCount());
            bottom = top + 100;
        }
        POINT p{TrackView_TimeToX(v, time), (top + bottom) / 2};
        ClientToScreen(hwnd, &p);
        return p;
    }
    // The time a drop at a time's pixel lands at (the pixel's own time).
    NANOTIME landed(NANOTIME time) { return TrackView_XToTime(v, TrackView_TimeToX(v, time)); }
    LONG phase(POINT p, int ph) { return TimelineDrop_OnViewDrop(v, requests, p.x, p.y, ph); }
    // Where an outline of a file lasting `length` from `time` lies on a row.
    RECT outline(LONG row, NANOTIME time, NANOTIME length)
    {
        LONG top = 0, bottom = 0;
        if (!Timeline_GetRowPixels(v, row, &top, &bottom)) {
            Timeline_GetRowPixels(v, trackCount() - 1, &top, &bottom);
            top = bottom + 100 * (row - trackCount());
            bottom = top + 100;
        }
        return RECT{TrackView_TimeToX(v, time), top + 2, TrackView_TimeToX(v, time + length), bottom - 2};
    }
    // Every pixel of the data area on the screen is the earlier one, or its
    // inverse on an odd count of the outlines' frames (but for the column
    // of the edit cursor, whose caret blinks).
    void expectScreenOutlines(const ScreenPicture& before, const std::vector<RECT>& rects, const char* what)
    {
        const ScreenPicture now = screenOf(hwnd);
        ASSERT_EQ(now.pixels.size(), before.pixels.size());
        const std::vector<int> n = frameCounts(v->dataRect, now.width, now.height, rects);
        int wrong = 0, inverted = 0;
        const LONG caret = TrackView_TimeToX(v, TrackView_GetCursor(v));
        for (int y = v->dataRect.top; y < v->dataRect.bottom && y < now.height; ++y)
            for (int x = v->dataRect.left; x < v->dataRect.right && x < now.width; ++x) {
                if (abs(x - caret) <= 1)
                    continue;
                const bool odd = n[(size_t)y * now.width + x] % 2 == 1;
                const uint32_t want = odd ? (before.at(x, y) ^ 0xFFFFFF) : before.at(x, y);
                wrong += now.at(x, y) != want;
                inverted += odd;
            }
        EXPECT_EQ(wrong, 0) << what;
        EXPECT_EQ(inverted > 0, !rects.empty()) << what;
    }
    LONG trackCount() const { return doc->hTracks ? doc->hTracks->count : 0; }
    YQTRACK* track(LONG i) const { return reinterpret_cast<YQTRACK**>(doc->hTracks->storage)[i]; }
    static LONG events(YQTRACK* t) { return t->hEvents ? t->hEvents->count : 0; }
    static YQTRACKEVENT* event(YQTRACK* t, LONG i) { return reinterpret_cast<YQTRACKEVENT**>(t->hEvents->storage)[i]; }

    std::unique_ptr<WavFile> a, b;
    HYQLIST requests = nullptr;
    tTRACKSWINDOW window;
    tTRACKVIEW* v = nullptr;
    HWND hwnd = nullptr;
};

}  // namespace

TEST_F(TracksDrop, ADragOverOutlinesEachFileWhereItWouldLandAndLeavingPutsThePictureBack)
{
    request(a->path());
    request(b->path());
    const ScreenPicture before = screenOf(hwnd);
    EXPECT_EQ(phase(at(10 * S, 1), TLDROP_PHASE_OVER), TLDROP_CURSOR_YES);
    tDRAGSNAPSHOT* snap = TimelineDrop_GetSnapshot(v);
    ASSERT_NE(snap, nullptr);
    ASSERT_EQ(snap->cItems, 2);
    EXPECT_EQ(snap->items[0].ntLength, 15 * S / 10) << "each file's own length";
    EXPECT_EQ(snap->items[1].ntLength, 2 * S);
    // Across tracks: the first on the second track, the next on the row
    // that a new track would take below it.
    const NANOTIME ten = landed(10 * S), four = landed(4 * S);
    expectScreenOutlines(before, {outline(1, ten, 15 * S / 10), outline(2, ten, 2 * S)}, "across tracks");

    // Moving on moves the outlines: the first row at 4 s.
    EXPECT_EQ(phase(at(4 * S, 0), TLDROP_PHASE_OVER), TLDROP_CURSOR_YES);
    expectScreenOutlines(before, {outline(0, four, 15 * S / 10), outline(1, four, 2 * S)}, "moved");

    // A repaint under the drag keeps them, on the screen and in the picture
    // the view paints of itself.
    settle();
    expectScreenOutlines(before, {outline(0, four, 15 * S / 10), outline(1, four, 2 * S)}, "after a repaint");
    const guitest::Shot painted = guitest::capture(hwnd);
    ASSERT_FALSE(painted.empty());
    EXPECT_TRUE(guitest::savePng(painted, "tracksdrop_outlines"));
    const RECT first = outline(0, four, 15 * S / 10);
    POINT corner{first.left, first.top};
    ClientToScreen(hwnd, &corner);
    EXPECT_EQ(painted.at(corner.x - painted.origin.x, corner.y - painted.origin.y),
              before.at(first.left, first.top) ^ 0xFFFFFF)
        << "the painted picture holds the outline's corner inverted";

    EXPECT_EQ(phase(POINT{-1, -1}, TLDROP_PHASE_LEAVE), 1);
    EXPECT_EQ(TimelineDrop_GetSnapshot(v), nullptr) << "leaving frees the snapshot";
    expectScreenOutlines(before, {}, "left: every pixel as before");
    EXPECT_EQ(trackCount(), 2) << "a drag alone adds nothing";
}

TEST_F(TracksDrop, OverTheVideoRulerLaneTheFilesSpanIsInvertedInTheLane)
{
    // The lane of the program's video side, shown.
    appdoubles::setPref<LONG>(10093, 1);
    const VIDEOSERVICES* previous = Video_RegisterServices(Video_GetOwnServices());
    const tTVPANECLASS* before5 = v->panes[5]->paneClass;
    v->panes[5]->paneClass = Video_GetOwnServices()->RulerPaneClass();
    TrackView_Relayout(v);
    settle();
    const RECT lane = v->panes[5]->paneRect;
    ASSERT_GT(lane.bottom - lane.top, 8) << "the lane is laid out";
    request(a->path());
    const ScreenPicture before = screenOf(hwnd);
    auto inLane = [&](NANOTIME t) {
        POINT p{TrackView_TimeToX(v, t), (lane.top + lane.bottom) / 2};
        ClientToScreen(hwnd, &p);
        return p;
    };
    // Every pixel of the lane is as before, or inverted inside the span.
    auto expectSpan = [&](NANOTIME t, bool shown, const char* what) {
        const ScreenPicture now = screenOf(hwnd);
        const RECT span{TrackView_TimeToX(v, t), lane.top + 2, TrackView_TimeToX(v, t + 15 * S / 10), lane.bottom - 2};
        int wrong = 0, inverted = 0;
        for (int y = lane.top; y < lane.bottom; ++y)
            for (int x = lane.left; x < lane.right && x < now.width; ++x) {
                const bool in = shown && x >= span.left && x < span.right && y >= span.top && y < span.bottom;
                wrong += now.at(x, y) != (in ? before.at(x, y) ^ 0xFFFFFF : before.at(x, y));
                inverted += in;
            }
        EXPECT_EQ(0, wrong) << what;
        EXPECT_EQ(shown, inverted > 0) << what;
    };
    EXPECT_EQ(phase(inLane(10 * S), TLDROP_PHASE_OVER), TLDROP_CURSOR_YES);
    expectSpan(landed(10 * S), true, "at 10 s");
    EXPECT_EQ(phase(inLane(4 * S), TLDROP_PHASE_OVER), TLDROP_CURSOR_YES);
    expectSpan(landed(4 * S), true, "moved to 4 s");
    // Down into the tracks: the lane is as it was, the outline on the row.
    EXPECT_EQ(phase(at(4 * S, 0), TLDROP_PHASE_OVER), TLDROP_CURSOR_YES);
    expectSpan(0, false, "over the tracks");
    EXPECT_EQ(phase(inLane(6 * S), TLDROP_PHASE_OVER), TLDROP_CURSOR_YES);
    phase(POINT{-1, -1}, TLDROP_PHASE_LEAVE);
    expectSpan(0, false, "left");
    expectScreenOutlines(before, {}, "left: the tracks as before");
    v->panes[5]->paneClass = before5;
    Video_RegisterServices(previous);
}

TEST_F(TracksDrop, TheDropModeCyclesAcrossTimeAsTakesAndBack)
{
    request(a->path());
    request(b->path());
    const ScreenPicture before = screenOf(hwnd);
    const POINT p = at(10 * S, 1);
    const NANOTIME ten = landed(10 * S);
    ASSERT_EQ(phase(p, TLDROP_PHASE_OVER), TLDROP_CURSOR_YES);
    EXPECT_EQ(phase(p, TLDROP_PHASE_CYCLE), 1);
    EXPECT_EQ(TimelineDrop_GetDropMode(v), TLDROP_ACROSSTIME);
    // Across time both lie on the row, the second where the first ends.
    expectScreenOutlines(before, {outline(1, ten, 15 * S / 10), outline(1, ten + 15 * S / 10, 2 * S)}, "across time");

    EXPECT_EQ(phase(p, TLDROP_PHASE_CYCLE), 1);
    EXPECT_EQ(TimelineDrop_GetDropMode(v), TLDROP_ASTAKES);
    EXPECT_TRUE(TimelineDrop_GetSnapshot(v)->fAsTakes);
    // As takes: one doubled outline, the second frame 5 pixels right and down.
    RECT one = outline(1, ten, 15 * S / 10);
    RECT moved = one;
    OffsetRect(&moved, 5, 5);
    expectScreenOutlines(before, {one, moved}, "as takes");

    EXPECT_EQ(phase(p, TLDROP_PHASE_CYCLE), 1);
    EXPECT_EQ(TimelineDrop_GetDropMode(v), TLDROP_ACROSSTRACKS);
    expectScreenOutlines(before, {outline(1, ten, 15 * S / 10), outline(2, ten, 2 * S)}, "across tracks again");
    phase(p, TLDROP_PHASE_LEAVE);
    expectScreenOutlines(before, {}, "left");
}

// Where a drop lands, by the modes cycled to and the point.
TEST_F(TracksDrop, ADropPlacesTheFilesWhereTheOutlinesShowedThem)
{
    struct Case {
        int cycles;
        NANOTIME time;
        LONG row;
        LONG tracks;  // after the drop
        LONG firstTrack, secondTrack;
        NANOTIME firstStart, secondStart;
    };
    const NANOTIME t15 = 15 * S / 10;
    const Case cases[] = {
        {0, 10 * S, 1, 3, 1, 2, 10 * S, 10 * S},        // across tracks from the second track
        {1, 10 * S, 1, 2, 1, 1, 10 * S, 10 * S + t15},  // across time on it, end to end
        {0, 4 * S, 2, 4, 2, 3, 4 * S, 4 * S},           // below the tracks: new tracks at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycles * 10 + c.row);
        while (trackCount() > 2)
            Project_DeleteTrack(doc, track(trackCount() - 1), TRUE);
        for (LONG i = 0; i < trackCount(); ++i)
            Track_DeleteAllEvents(doc, track(i));
        Timeline_UpdateExtent(v);
        FileOpen_FreeList(requests);
        requests = nullptr;
        request(a->path());
        request(b->path());
        const POINT p = at(c.time, c.row);
        ASSERT_EQ(phase(p, TLDROP_PHASE_OVER), TLDROP_CURSOR_YES);
        for (int i = 0; i < c.cycles; ++i)
            phase(p, TLDROP_PHASE_CYCLE);
        EXPECT_EQ(phase(p, TLDROP_PHASE_DROP), 1);
        EXPECT_EQ(TimelineDrop_GetSnapshot(v), nullptr) << "the drop frees the snapshot";
        EXPECT_EQ(TimelineDrop_GetDropMode(v), TLDROP_ACROSSTRACKS) << "the next drag starts across tracks";
        ASSERT_EQ(trackCount(), c.tracks);
        YQTRACK* t1 = track(c.firstTrack);
        YQTRACK* t2 = track(c.secondTrack);
        ASSERT_GE(events(t1), 1);
        ASSERT_GE(events(t2), c.firstTrack == c.secondTrack ? 2 : 1);
        YQTRACKEVENT* e1 = event(t1, 0);
        YQTRACKEVENT* e2 = event(t2, c.firstTrack == c.secondTrack ? 1 : 0);
        EXPECT_EQ(e1->ntStart, landed(c.time) + c.firstStart - c.time);
        EXPECT_EQ(e1->ntLength, t15);
        EXPECT_EQ(e2->ntStart, landed(c.time) + c.secondStart - c.time);
        EXPECT_EQ(e2->ntLength, 2 * S);
        EXPECT_TRUE(appdoubles::shell().errorBoxes.empty()) << "nothing failed";
    }
}

TEST_F(TracksDrop, AFileThatCannotBeReadIsReportedOnceAndTheOthersArePlaced)
{
    const std::string junk = scratchPath("tdrop_junk.wav");
    const std::vector<unsigned char> bytes(300, 0x5A);
    ASSERT_TRUE(writeWholeFile(junk, bytes.data(), bytes.size()));
    request(junk);
    request(a->path());
    const POINT p = at(3 * S, 0);
    phase(p, TLDROP_PHASE_OVER);
    EXPECT_EQ(phase(p, TLDROP_PHASE_DROP), 1);
    DeleteFileA(junk.c_str());
    ASSERT_EQ(appdoubles::shell().errorBoxes.size(), 1u) << "one box after the drop";
    EXPECT_EQ(appdoubles::shell().errorBoxes[0].context, YQERR_CTX_OPENFILES);
    EXPECT_LT(appdoubles::shell().errorBoxes[0].hr, 0);
    LONG placed = 0;
    for (LONG i = 0; i < trackCount(); ++i)
        placed += events(track(i));
    EXPECT_EQ(placed, 1) << "the readable file is placed";
}

// The menus of a drop with the right button: which popup, and which items
// are greyed.
TEST_F(TracksDrop, TheRightButtonMenusGreyWhatTheFilesCannotDo)
{
    struct Case {
        LONG pane;
        std::vector<LONG> kinds;
        std::vector<UINT> enabled, greyed;  // nothing at all when both are empty
    };
    const Case cases[] = {
        {TLDROP_PANE_DATA, {YQOPEN_AUDIO}, {41118, 2}, {41116, 41117}},
        {TLDROP_PANE_DATA, {YQOPEN_AUDIO, YQOPEN_AUDIO}, {41116, 41117, 41118, 2}, {}},
        {TLDROP_PANE_DATA, {YQOPEN_AUDIO, YQOPEN_AUDIOVIDEO}, {41161, 41160, 41118, 2}, {}},
        {TLDROP_PANE_VIDEORULER, {YQOPEN_VIDEO}, {41429, 2}, {41430}},
        {TLDROP_PANE_VIDEORULER, {YQOPEN_AUDIO}, {}, {}},
        {TVPANE_RULER, {YQOPEN_AUDIO}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pane) + "/" + std::to_string(c.kinds.size()) + "/" +
                     std::to_string(c.kinds.back()));
        HYQLIST list = nullptr;
        for (LONG kind : c.kinds)
            ASSERT_EQ(FileOpen_AddRequest(&list, "C:\\x.wav", 0, 0, 0, 0xFFFFFFFF, -1, 0, -1, kind, nullptr), S_OK);
        HMENU root = nullptr;
        HMENU popup = TimelineDrop_LoadDropMenu(doc, list, c.pane, &root);
        FileOpen_FreeList(list);
        if (c.enabled.empty() && c.greyed.empty()) {
            EXPECT_EQ(popup, nullptr);
            EXPECT_EQ(root, nullptr);
            continue;
        }
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(GetMenuItemCount(popup), (int)(c.enabled.size() + c.greyed.size()) + 1) << "with a separator";
        for (UINT id : c.enabled)
            EXPECT_EQ(GetMenuState(popup, id, MF_BYCOMMAND) & MF_GRAYED, 0u) << id;
        for (UINT id : c.greyed)
            EXPECT_NE(GetMenuState(popup, id, MF_BYCOMMAND) & MF_GRAYED, 0u) << id;
        DestroyMenu(root);
    }
}

// A right-button drop shows the menu at the point; "Add as Takes" (its key
// T) makes one event with the file as its take on the row it was dropped on.
TEST_F(TracksDrop, ARightButtonDropAsksWithTheMenu)
{
    request(a->path());
    const POINT p = at(6 * S, 0);
    ASSERT_EQ(phase(p, TLDROP_PHASE_OVER), TLDROP_CURSOR_YES);
    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD) {
        HWND menu = openedMenu(d);
        if (!menu)
            return;
        HMENU items = (HMENU)SendMessageA(menu, MN_GETHMENU, 0, 0);
        d.expect(GetMenuItemCount(items) == 5, "three choices, a separator and Cancel");
        d.expect((GetMenuState(items, 41116, MF_BYCOMMAND) & MF_GRAYED) != 0, "one file: no Add Across Tracks");
        PostMessageA(menu, WM_CHAR, 't', 0);
    });
    EXPECT_EQ(phase(p, TLDROP_PHASE_RDROP), 1);
    EXPECT_EQ(driver.failures(), "");
    ASSERT_EQ(trackCount(), 2) << "as takes on the row: no new track";
    ASSERT_EQ(events(track(0)), 1);
    YQTRACKEVENT* e = event(track(0), 0);
    EXPECT_EQ(e->ntStart, landed(6 * S));
    EXPECT_EQ(e->ntLength, 15 * S / 10);
    ASSERT_NE(e->pActiveTake, nullptr);
    EXPECT_STRCASEEQ(e->pActiveTake->pMedia->szFilePath, a->path().c_str());
    EXPECT_EQ(TimelineDrop_GetDropMode(v), TLDROP_ACROSSTRACKS);
}

// Dismissing the menu places nothing.
TEST_F(TracksDrop, ADismissedMenuPlacesNothing)
{
    request(a->path());
    request(b->path());
    const POINT p = at(6 * S, 1);
    phase(p, TLDROP_PHASE_OVER);
    dialogtest::Driver driver([](dialogtest::Driver& d, DWORD) {
        HWND menu = openedMenu(d);
        if (menu)
            PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_EQ(phase(p, TLDROP_PHASE_RDROP), 1);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(events(track(0)) + events(track(1)), 0);
    EXPECT_EQ(trackCount(), 2);
    EXPECT_EQ(TimelineDrop_GetSnapshot(v), nullptr);
}

// A drag of anything but media is refused, and off the tracks' panes too.
TEST_F(TracksDrop, NoMediaOrAPointOffTheTracksIsRefused)
{
    ASSERT_EQ(FileOpen_AddRequest(&requests, "C:\\p.tal", 0, 0, 0, 0xFFFFFFFF, -1, 0, -1, YQOPEN_PROJECT, nullptr),
              S_OK);
    EXPECT_EQ(phase(at(4 * S, 0), TLDROP_PHASE_OVER), TLDROP_CURSOR_NO);
    EXPECT_EQ(TimelineDrop_GetSnapshot(v), nullptr);
    FileOpen_FreeList(requests);
    requests = nullptr;
    request(a->path());
    // The time ruler above the rows takes no media.
    POINT ruler{TrackView_TimeToX(v, 4 * S), (v->panes[TVPANE_RULER]->paneRect.top +
                                              v->panes[TVPANE_RULER]->paneRect.bottom) / 2};
    ClientToScreen(hwnd, &ruler);
    EXPECT_EQ(phase(ruler, TLDROP_PHASE_OVER), TLDROP_CURSOR_NO);
    EXPECT_EQ(phase(ruler, TLDROP_PHASE_DROP), 1);
    EXPECT_EQ(events(track(0)) + events(track(1)), 0) << "nothing dropped on the ruler";
}

// The Windows half of interop/tracksavidrop_test.py: the script's AVI of a
// test picture and a tone, dropped through the Tracks view's drop slot
// below the tracks, becomes an event on the video ruler and one on a new
// top audio track, grouped, each as long as its stream; what was placed is
// written for the script to compare with ffprobe.
class DISABLED_TracksDropAvi : public TracksDrop {};

TEST_F(DISABLED_TracksDropAvi, AnAviDroppedBelowTheTracksGoesToTheRulerAndANewTopTrack)
{
    const char* out = getenv("TALUN_OUT");
    ASSERT_NE(out, nullptr);
    const std::string folder = std::string(out) + "\\";
    request(folder + "clip.avi", YQOPEN_AUDIOVIDEO);
    const LONG before = trackCount();
    const POINT below = at(4 * S, trackCount() + 1);
    EXPECT_EQ(phase(below, TLDROP_PHASE_OVER), TLDROP_CURSOR_YES);
    EXPECT_EQ(phase(below, TLDROP_PHASE_DROP), 1);
    EXPECT_TRUE(appdoubles::shell().errorBoxes.empty()) << "nothing failed";
    ASSERT_EQ(trackCount(), before + 1) << "one new audio track";
    YQTRACK* top = track(0);
    ASSERT_EQ(top->eMediaType, YQMT_AUDIO);
    ASSERT_EQ(events(top), 1);
    YQTRACKEVENT* audio = event(top, 0);
    YQTRACK* ruler = Project_GetVideoRulerTrack(doc);
    ASSERT_NE(ruler, nullptr);
    ASSERT_EQ(events(ruler), 1) << "the video half is on the ruler";
    YQTRACKEVENT* video = event(ruler, 0);
    EXPECT_EQ(audio->ntStart, landed(4 * S));
    EXPECT_EQ(video->ntStart, audio->ntStart);
    ASSERT_NE(audio->pGroup, nullptr);
    EXPECT_EQ(audio->pGroup, video->pGroup) << "audio and video of one file are grouped";
    FILE* f = fopen((folder + "placed.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "%lld\t%lld\t%s\n", (long long)audio->ntLength, (long long)video->ntLength,
            audio->pGroup && audio->pGroup->pszName ? audio->pGroup->pszName : "");
    fclose(f);
}
