// markerlist_test.cpp - a track view's marker lists: numbering, added
// entries, the snap times and the nearest of them, command marker texts
// and the entries' lines drawn across a pane.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "appdoubles.h"
#include "markerlist.h"
#include "talun/project.h"
#include "talun/trackview.h"
#include "talunk/uiresources.h"

namespace {

const NANOTIME S = YQ_NT_SECOND;

class MarkerLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        appdoubles::clearPrefs();
        memset(&view, 0, sizeof(view));
        ASSERT_TRUE(Marker_CreateLists(&view));
        m = Marker_GetLists(&view);
        m->ntLength = 60 * S;
    }
    void TearDown() override
    {
        Marker_DestroyLists(&view);
        EXPECT_EQ(Marker_GetLists(&view), nullptr);
        appdoubles::clearPrefs();
    }
    void marker(NANOTIME at, LONG number = -1) { ASSERT_EQ(Marker_AddEntry(&view, 0, FALSE, number, at, 0, "m"), S_OK); }
    void region(NANOTIME at, NANOTIME length, LONG number = 0)
    {
        ASSERT_EQ(Marker_AddEntry(&view, 0, TRUE, number, at, length, "r"), S_OK);
    }
    _yqmarker* entry(LONG i) { return reinterpret_cast<_yqmarker**>(m->markerList->storage)[i]; }
    std::vector<NANOTIME> snaps()
    {
        const NANOTIME* p = reinterpret_cast<NANOTIME*>(m->snapTimes->storage);
        return std::vector<NANOTIME>(p, p + m->snapTimes->count);
    }
    static void setLong(LONG setting, LONG value) { appdoubles::setPref(setting, &value, sizeof(value)); }

    tTRACKVIEW view;
    tMARKERLISTS* m = nullptr;
};

TEST_F(MarkerLists, NextFreeNumberFillsTheFirstGapOrFollowsTheEntries)
{
    struct Case {
        std::vector<LONG> markers;  // numbers of markers; 0 stands for an unnumbered region
        LONG expected;
    };
    const Case cases[] = {
        {{}, 1},
        {{1, 2, 3}, 4},
        {{1, 3}, 2},
        {{1, 2, 0}, 4},   // the unnumbered region counts among the entries
        {{2, 3}, 1},
        {{3}, 1},
        {{1, 2, 4, 5}, 3},
        {{0, 0, 1}, 4},
        {{40}, 2},        // a number beyond 32 is not in the set: count + 1
    };
    for (const Case& c : cases) {
        Marker_DestroyLists(&view);
        ASSERT_TRUE(Marker_CreateLists(&view));
        m = Marker_GetLists(&view);
        NANOTIME at = S;
        for (LONG n : c.markers) {
            if (n == 0)
                region(at, S);
            else
                marker(at, n);
            at += 2 * S;
        }
        EXPECT_EQ(Marker_NextFreeNumber(&view, MARKERBAR_MARKERS), c.expected) << "case with " << c.markers.size();
    }
}

TEST_F(MarkerLists, AddedEntriesAreSortedNumberedAndKeepPositiveLengths)
{
    marker(10 * S);
    ASSERT_EQ(Marker_AddEntry(&view, 0, FALSE, -1, 20 * S, -5 * S, "neg marker"), S_OK);
    ASSERT_EQ(Marker_AddEntry(&view, 0, TRUE, 0, 10 * S, -5 * S, "neg region"), S_OK);
    ASSERT_EQ(m->markerList->count, 3);
    // Sorted by position: the region from 5 s, the marker at 10 s, the marker at 20 s.
    EXPECT_EQ(entry(0)->position, 5 * S);
    EXPECT_EQ(entry(0)->length, 5 * S);
    EXPECT_EQ(entry(0)->flags & YQMARKER_REGION, (DWORD)YQMARKER_REGION);
    EXPECT_STREQ(entry(0)->name, "neg region");
    EXPECT_EQ(entry(1)->position, 10 * S);
    EXPECT_EQ(entry(1)->number, 1u);
    EXPECT_EQ(entry(2)->position, 20 * S);
    EXPECT_EQ(entry(2)->length, 0);
    EXPECT_EQ(entry(2)->number, 2u);
    EXPECT_EQ(Marker_FindByNumber(&view, 0, 2), entry(2));
    EXPECT_EQ(Marker_FindByNumber(&view, 0, 7), nullptr);
    // The snap list follows every change: 5, 10 (region end and marker), 20.
    EXPECT_EQ(snaps(), (std::vector<NANOTIME>{5 * S, 10 * S, 20 * S}));
}

TEST_F(MarkerLists, AnEleventhMarkerCarriesNoNumberAndLongNamesAreCut)
{
    for (int i = 1; i <= 10; ++i)
        marker(i * S);
    EXPECT_EQ(Marker_NextFreeNumber(&view, 0), 11);
    const std::string longName(400, 'x');
    ASSERT_EQ(Marker_AddEntry(&view, 0, FALSE, -1, 30 * S, 0, longName.c_str()), S_OK);
    _yqmarker* last = entry(10);
    EXPECT_EQ(last->position, 30 * S);
    EXPECT_EQ(last->number, 0u);
    EXPECT_EQ(strlen(last->name), (size_t)MARKER_NAME_MAX);
}

TEST_F(MarkerLists, SnapListTakesRegionEndsAndShownRulersOnly)
{
    region(4 * S, 0);        // a region of length 0: its start only
    region(6 * S, 2 * S);    // 6 and 8
    marker(8 * S);           // 8 again: not added twice
    HYQLIST commands = nullptr;
    ASSERT_EQ(YqList_CreateExZ(&commands, sizeof(void*), 4, 4, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr), S_OK);
    Marker_SetBarList(&view, commands, 0);
    ASSERT_EQ(Marker_AddEntry(&view, MARKERBAR_COMMANDS, FALSE, 0, 3 * S, 0, "cmd"), S_OK);
    EXPECT_EQ(commands->count, 1);
    EXPECT_EQ(snaps(), (std::vector<NANOTIME>{4 * S, 6 * S, 8 * S}));
    setLong(MARKER_PREF_SHOWCOMMANDS, 1);
    Marker_RebuildSnapList(&view);
    EXPECT_EQ(snaps(), (std::vector<NANOTIME>{3 * S, 4 * S, 6 * S, 8 * S}));
    Marker_SetBarList(&view, nullptr, 0);
    EXPECT_EQ(commands->count, 0);  // the ruler's old list is emptied when it is replaced
    YqList_Destroy(commands);
}

TEST_F(MarkerLists, FindNearestSnapEdgeCases)
{
    LONG index = 77;
    // No snap times: 0 backwards, the length forwards, the index untouched.
    EXPECT_EQ(Marker_FindNearestSnap(&view, 5 * S, -1, &index), 0);
    EXPECT_EQ(Marker_FindNearestSnap(&view, 5 * S, 1, &index), 60 * S);
    EXPECT_EQ(index, 77);

    marker(2 * S);
    marker(5 * S);
    region(8 * S, 2 * S);    // 8 and 10
    marker(8 * S);           // a time held by a marker and a region start
    struct Case {
        NANOTIME t;
        LONG n;
        NANOTIME expected;
        LONG expectedIndex;
    };
    const Case cases[] = {
        {5 * S, 1, 8 * S, 2},          // equal to a snap time: the following one
        {5 * S, -1, 2 * S, 0},         // and the one before
        {5 * S + 1, -1, 5 * S, 1},
        {5 * S - 1, 1, 5 * S, 1},
        {2 * S, 2, 8 * S, 2},
        {8 * S, 1, 10 * S, 3},         // past both entries at 8 s
        {8 * S, -1, 5 * S, 1},
        {11 * S, 1, 60 * S, -1},       // past the last: the length
        {10 * S, 1, 60 * S, -1},
        {1 * S, -1, 0, -1},            // before the first: 0
        {2 * S, -1, 0, -1},
        {0, 1, 2 * S, 0},
    };
    for (const Case& c : cases) {
        index = 99;
        EXPECT_EQ(Marker_FindNearestSnap(&view, c.t, c.n, &index), c.expected) << c.t << " n " << c.n;
        EXPECT_EQ(index, c.expectedIndex) << c.t << " n " << c.n;
    }
    // n = 0: t itself, no farther than the length.
    EXPECT_EQ(Marker_FindNearestSnap(&view, 7 * S, 0, nullptr), 7 * S);
    EXPECT_EQ(Marker_FindNearestSnap(&view, 70 * S, 0, nullptr), 60 * S);
    // A last snap time beyond the length is the end.
    marker(90 * S);
    EXPECT_EQ(Marker_FindNearestSnap(&view, 95 * S, 1, &index), 90 * S);
    EXPECT_EQ(index, -1);
    // The services' form: TRUE only when an entry was found.
    NANOTIME found = 0;
    EXPECT_TRUE(Tracks_FindNearestMarkerTime(&view, 3 * S, 1, &found));
    EXPECT_EQ(found, 5 * S);
    EXPECT_FALSE(Tracks_FindNearestMarkerTime(&view, 1 * S, -1, &found));
    EXPECT_EQ(found, 0);
}

TEST_F(MarkerLists, NearestTimesUseTheProjectLengthWhenBound)
{
    YQPROJECT* doc = Project_Create();
    ASSERT_NE(doc, nullptr);
    view.project = doc;
    Marker_SetList(&view, Project_GetMarkerList(doc), TRUE);
    EXPECT_TRUE(m->fBorrowedMarkers);
    EXPECT_EQ(m->markerList, Project_GetMarkerList(doc));
    marker(3 * S);
    EXPECT_EQ(Project_GetMarkerList(doc)->count, 1);
    // The empty project's length is below the marker: the marker's time ends.
    EXPECT_EQ(Marker_FindNearestSnap(&view, 4 * S, 1, nullptr), 3 * S);
    YQTRACK* track = nullptr;
    ASSERT_EQ(Project_AddTrack(&track, doc, YQMT_AUDIO, -1, nullptr), S_OK);
    YQTRACKEVENT* e = nullptr;
    ASSERT_EQ(Event_CreateWithLength(&e, doc, track, 0, 20 * S), S_OK);
    Project_UpdateLength(doc);
    EXPECT_EQ(Marker_FindNearestSnap(&view, 4 * S, 1, nullptr), 20 * S);
    EXPECT_EQ(Marker_FindNearestSnap(&view, 4 * S, -1, nullptr), 3 * S);
    // An owned list replaces the borrowed one; the project's list stays the project's.
    Marker_SetList(&view, nullptr, FALSE);
    EXPECT_FALSE(m->fBorrowedMarkers);
    EXPECT_NE(m->markerList, Project_GetMarkerList(doc));
    EXPECT_EQ(Project_GetMarkerList(doc)->count, 1);
    view.project = nullptr;
    Project_Destroy(doc);
}

TEST(CommandMarkerText, ComposesAndSplitsBack)
{
    struct Case {
        const char* type;
        const char* parameter;
        const char* stored;
    };
    const Case cases[] = {
        {"URL", "http://x/y", "URL:http://x/y"},
        {"a:b", "c:d", "a\t:b:c:d"},            // only the type's colon is escaped
        {"tab\there", "p", "tab\t\there:p"},
        {"", "", ":"},
        {"::", ":", "\t:\t:::"},
    };
    for (const Case& c : cases) {
        char stored[COMMANDMARKER_TEXT_MAX];
        ASSERT_EQ(CommandMarker_ComposeText(stored, sizeof(stored), c.type, c.parameter), S_OK) << c.type;
        EXPECT_STREQ(stored, c.stored);
        char type[64], parameter[64];
        CommandMarker_SplitText(type, sizeof(type), parameter, sizeof(parameter), stored);
        EXPECT_STREQ(type, c.type);
        EXPECT_STREQ(parameter, c.parameter);
    }
    char type[64] = "?", parameter[64] = "?";
    CommandMarker_SplitText(type, sizeof(type), parameter, sizeof(parameter), "no colon here");
    EXPECT_STREQ(type, "no colon here");
    EXPECT_STREQ(parameter, "");
    // Outputs are cut to their sizes and always terminated.
    CommandMarker_SplitText(type, 4, parameter, 3, "abcdef:ghijk");
    EXPECT_STREQ(type, "abc");
    EXPECT_STREQ(parameter, "gh");
}

TEST(CommandMarkerText, RefusesABufferTooSmall)
{
    // "a\t:b:xy" needs 8 bytes with its terminator.
    char out[8];
    EXPECT_EQ(CommandMarker_ComposeText(out, 7, "a:b", "xy"), E_INVALIDARG);
    EXPECT_EQ(CommandMarker_ComposeText(out, 8, "a:b", "xy"), S_OK);
    EXPECT_STREQ(out, "a\t:b:xy");
}

// The columns of a 200 x 10 picture that hold a pixel of the colour.
std::vector<int> columnsOf(const DWORD* bits, int width, int height, COLORREF colour)
{
    const DWORD want = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    std::vector<int> found;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if ((bits[y * width + x] & 0xFFFFFF) == want) {
                found.push_back(x);
                break;
            }
    return found;
}

TEST_F(MarkerLists, LinesAreDrawnAtTheEntriesWhileSnapToMarkersIsOn)
{
    // 100 pixels for 10 s from 0: one pixel per 0.1 s.
    view.leftTime = 0;
    view.viewSpan = 10 * S;
    view.scaleWidth = 100;
    view.dataRect = RECT{0, 0, 200, 10};
    view.loopStart = 15 * S;
    view.loopLength = 1 * S;
    marker(2 * S);
    region(4 * S, 3 * S);
    const int W = 200, H = 10;
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), W, -H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    const RECT pane{0, 0, W, H};
    auto draw = [&](DWORD flags, const RECT* clip) {
        memset(bits, 0xFF, W * H * 4);
        Marker_DrawPaneLines(&view, flags, &pane, dc, clip);
        GdiFlush();
    };
    const DWORD* px = static_cast<const DWORD*>(bits);
    draw(MARKERLINES_MARKERS, nullptr);
    EXPECT_EQ(columnsOf(px, W, H, YqGetUIColor(MARKER_COLOR_MARKER)), (std::vector<int>{20}));
    EXPECT_EQ(columnsOf(px, W, H, YqGetUIColor(MARKER_COLOR_REGION)), (std::vector<int>{40, 70}));
    EXPECT_EQ(columnsOf(px, W, H, YqGetUIColor(MARKER_COLOR_LOOP)), (std::vector<int>{150, 160}));
    EXPECT_EQ(m->loopStartX, 150);
    // A clip rectangle limits the lines.
    const RECT clip{30, 0, 200, 10};
    draw(MARKERLINES_MARKERS, &clip);
    EXPECT_TRUE(columnsOf(px, W, H, YqGetUIColor(MARKER_COLOR_MARKER)).empty());
    EXPECT_EQ(columnsOf(px, W, H, YqGetUIColor(MARKER_COLOR_REGION)), (std::vector<int>{40, 70}));
    // Snap To Markers off: no entry lines; the loop lines stay while snapping is on.
    setLong(MARKER_PREF_SNAPMARKERS, 0);
    draw(MARKERLINES_MARKERS, nullptr);
    EXPECT_TRUE(columnsOf(px, W, H, YqGetUIColor(MARKER_COLOR_MARKER)).empty());
    EXPECT_TRUE(columnsOf(px, W, H, YqGetUIColor(MARKER_COLOR_REGION)).empty());
    EXPECT_EQ(columnsOf(px, W, H, YqGetUIColor(MARKER_COLOR_LOOP)), (std::vector<int>{150, 160}));
    // Snapping off too: the loop lines only while loop playback is on.
    setLong(MARKER_PREF_SNAPPING, 0);
    draw(MARKERLINES_MARKERS, nullptr);
    EXPECT_TRUE(columnsOf(px, W, H, YqGetUIColor(MARKER_COLOR_LOOP)).empty());
    view.flags |= TVF_LOOPON;
    draw(MARKERLINES_MARKERS, nullptr);
    EXPECT_EQ(columnsOf(px, W, H, YqGetUIColor(MARKER_COLOR_LOOP)), (std::vector<int>{150, 160}));
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

}  // namespace
