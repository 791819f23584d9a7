// The Tracks window's view in a window of its own: three tracks with their
// events painted by the event area, and presses on it as a user makes them
// (the mouse messages with their key state) selecting events and tracks,
// with the availability of Cut and Copy following; the picture shows the
// selected events apart from the others.
#include <gtest/gtest.h>
#include <stdint.h>
#include <vector>
#include "appfixture.h"
#include "tracksviewwindow.h"
#include "windowcapture.h"
#include "talun/timeline.h"
#include "talun/eventpaint.h"

namespace {

constexpr NANOTIME kSecond = YQ_NT_SECOND;

class TracksWindow : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        appdoubles::shell().currentProject = doc;
        appdoubles::setPref<LONG>(EVPREF_SNAPMARKS, 0);
        const LONG heights[3] = {60, 70, 80};
        for (int i = 0; i < 3; ++i) {
            YQTRACK* t = addTrack(YQMT_AUDIO);
            t->cvSize = heights[i];
            events.push_back(addEvent(t, (2 + 3 * i) * kSecond, 4 * kSecond));
        }
        ASSERT_EQ(Project_UpdateLength(doc), S_OK);
        // 20 s across the data area.
        ASSERT_TRUE(tracks.open(doc, 640, 300, 20 * kSecond));
        v = tracks.view;
        hwnd = tracks.hwnd;
        TrackView_SetVerticalScroll(v, 0, v->dataHeight, 0x4);
        UpdateWindow(hwnd);
    }
    void TearDown() override
    {
        tracks.close();
        appdoubles::shell().currentProject = nullptr;
        AppDocument::TearDown();
    }
    // A press and release at the middle of an event's row, at a time.
    void click(LONG row, NANOTIME time, WPARAM keys)
    {
        LONG top = 0, bottom = 0;
        ASSERT_TRUE(Timeline_GetRowPixels(v, row, &top, &bottom));
        const LPARAM at = MAKELPARAM(TrackView_TimeToX(v, time), (top + bottom) / 2);
        SendMessageA(hwnd, WM_MOUSEMOVE, keys, at);
        SendMessageA(hwnd, WM_LBUTTONDOWN, keys | MK_LBUTTON, at);
        SendMessageA(hwnd, WM_LBUTTONUP, keys, at);
    }
    std::vector<YQTRACKEVENT*> selected()
    {
        std::vector<YQTRACKEVENT*> out;
        HYQLIST list = Timeline_GetSelectedEvents(v);
        for (LONG i = 0; list && i < list->count; ++i)
            out.push_back(reinterpret_cast<YQTRACKEVENT**>(list->storage)[i]);
        return out;
    }
    bool trackSelected(LONG i)
    {
        return (reinterpret_cast<YQTRACK**>(doc->hTracks->storage)[i]->fdwState & YQTS_SELECTED) != 0;
    }
    // The colour most of an event's inside shows in the window's picture.
    uint32_t bodyColour(const guitest::Shot& shot, YQTRACKEVENT* e)
    {
        const tEVENTVIEWSTATE* vs = EventView_Get(e);
        const int x = (vs->visibleRect.left + vs->visibleRect.right) / 2 + 7;
        return shot.at(x, vs->visibleRect.top + 4);
    }

    TracksViewWindow tracks;
    tTRACKVIEW* v = nullptr;
    HWND hwnd = nullptr;
    std::vector<YQTRACKEVENT*> events;
};

}  // namespace

TEST_F(TracksWindow, ClicksSelectEventsAndTracksAndCutCopyFollows)
{
    EXPECT_FALSE(Timeline_CanCutCopy(v));
    guitest::Shot before = guitest::capture(hwnd);
    ASSERT_FALSE(before.empty());
    const uint32_t plain = bodyColour(before, events[1]);
    EXPECT_EQ(bodyColour(before, events[0]), plain) << "unselected events look alike";

    // A click on the second event selects it alone and focuses its track.
    click(1, 7 * kSecond, 0);
    EXPECT_EQ(selected(), std::vector<YQTRACKEVENT*>({events[1]}));
    EXPECT_EQ(Timeline_GetFocusTrack(v), 1);
    EXPECT_TRUE(trackSelected(1));
    EXPECT_FALSE(trackSelected(0));
    EXPECT_TRUE(Timeline_CanCutCopy(v)) << "Cut and Copy follow the selected event";
    EXPECT_NEAR((double)TrackView_GetCursor(v), (double)(7 * kSecond), (double)v->viewSpan / v->scaleWidth)
        << "the click put the cursor there, within a pixel";

    // Ctrl adds the third and keeps the second; its track joins the tracks'.
    click(2, 11 * kSecond, MK_CONTROL);
    EXPECT_EQ(selected(), std::vector<YQTRACKEVENT*>({events[1], events[2]}));
    EXPECT_TRUE(trackSelected(1));
    EXPECT_TRUE(trackSelected(2));
    EXPECT_EQ(Timeline_GetFocusTrack(v), 2);
    guitest::Shot two = guitest::capture(hwnd);
    EXPECT_TRUE(guitest::savePng(two, "trackswindow_two_selected"));
    EXPECT_EQ(guitest::check(two), "");
    EXPECT_NE(bodyColour(two, events[1]), plain) << "a selected event shows apart";
    EXPECT_NE(bodyColour(two, events[2]), plain);
    EXPECT_EQ(bodyColour(two, events[0]), plain) << "the unselected one does not";

    // Ctrl on a selected event takes it out again.
    click(1, 7 * kSecond, MK_CONTROL);
    EXPECT_EQ(selected(), std::vector<YQTRACKEVENT*>({events[2]}));

    // Shift from the anchor (the third event's click) to the first track.
    click(2, 11 * kSecond, 0);
    click(0, 3 * kSecond, MK_SHIFT);
    EXPECT_EQ(selected().size(), 3u) << "every event overlapping 3 s to 11 s of tracks 1 to 3";

    // A click where no event lies selects none, and Cut and Copy go.
    click(0, 15 * kSecond, 0);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(Timeline_GetFocusTrack(v), 0);
    EXPECT_FALSE(Timeline_CanCutCopy(v));
    guitest::Shot none = guitest::capture(hwnd);
    EXPECT_EQ(bodyColour(none, events[1]), plain);
    EXPECT_EQ(bodyColour(none, events[2]), plain);
}
