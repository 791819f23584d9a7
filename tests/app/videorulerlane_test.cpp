// The video ruler lane's menu commands on the ruler event, as the lane's
// right-button menu runs them: Lock (with every selected event whose lock
// differs), Delete (not of a locked event) and the Group commands, each
// one undo action that Undo takes back.  The lane's mouse work and its
// Hide command are tested on talun.exe (exe/interop/videoruler_test.py).
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include "talun/trackview.h"
#include "talun/undo.h"
#include "talun/viewservices.h"
#include "paletteframe.h"
#include "videofixture.h"
#include "videorulerinternal.h"
#include "videothumbs.h"

#include "videosubsystemreach.h"
namespace {

constexpr NANOTIME S = YQ_NT_SECOND;

class VideoRulerLane : public VideoDocument {
protected:
    void SetUp() override
    {
        VideoDocument::SetUp();
        setFormat(320, 240, 25);
        ruler = Project_GetVideoRulerTrack(doc);
        ASSERT_NE(nullptr, ruler);
        ASSERT_EQ(S_OK, Event_CreateWithLength(&video, doc, ruler, 1 * S, 4 * S));
        ASSERT_EQ(S_OK, Project_AddTrack(&audio, doc, YQMT_AUDIO, -1, nullptr));
        ASSERT_EQ(S_OK, Event_CreateWithLength(&tone, doc, audio, 0, 8 * S));
        view.reset(new tTRACKVIEW());
        view->project = doc;
    }
    LONG undoCount()
    {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    }
    void undo()
    {
        DWORD bits = 0;
        ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits));
    }
    // The events after an undo read their tracks back: found again by place.
    YQTRACKEVENT* rulerEvent()
    {
        YQTRACKEVENT* e = nullptr;
        return Project_GetVideoRulerFirstEvent(doc, &e) ? e : nullptr;
    }
    YQTRACKEVENT* toneEvent()
    {
        return audio->hEvents && audio->hEvents->count ? reinterpret_cast<YQTRACKEVENT**>(audio->hEvents->storage)[0]
                                                       : nullptr;
    }

    YQTRACK* ruler = nullptr;
    YQTRACK* audio = nullptr;
    YQTRACKEVENT* video = nullptr;
    YQTRACKEVENT* tone = nullptr;
    std::unique_ptr<tTRACKVIEW> view;
};

TEST_F(VideoRulerLane, LockTakesTheSelectedEventsAlongAndBlocksDelete)
{
    video->fdwState |= YQES_SELECTED;
    tone->fdwState |= YQES_SELECTED;
    const LONG before = undoCount();
    VideoRuler_Command(view.get(), 42919);
    EXPECT_TRUE(video->fdwState & YQES_LOCKED);
    EXPECT_TRUE(tone->fdwState & YQES_LOCKED) << "a selected event takes the ruler event's lock";
    EXPECT_EQ(before + 1, undoCount()) << "one undo action";

    // A locked ruler event is not deleted, and nothing is recorded.
    VideoRuler_Command(view.get(), 40207);
    EXPECT_EQ(video, rulerEvent());
    EXPECT_EQ(before + 1, undoCount());

    undo();
    ASSERT_NE(nullptr, rulerEvent());
    ASSERT_NE(nullptr, toneEvent());
    EXPECT_FALSE(rulerEvent()->fdwState & YQES_LOCKED);
    EXPECT_FALSE(toneEvent()->fdwState & YQES_LOCKED) << "Undo unlocks both";
}

// Lock is a change of the document like the Tracks window's switches: it
// waits until the engine's readers have left (a reader holding the shared
// lock never sees the event's state change under it) and raises the event
// state and video ruler refresh bits.
TEST_F(VideoRulerLane, LockChangesTheEventUnderTheDocumentsLock)
{
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, held);
    DWORD seenBefore = 0, seenAfter = 0;
    HRESULT shared = E_FAIL;
    std::thread reader([&] {
        shared = Project_Lock(doc, FALSE);
        seenBefore = video->fdwState & YQES_LOCKED;
        SetEvent(held);
        Sleep(300);
        seenAfter = video->fdwState & YQES_LOCKED;
        if (shared == S_OK)
            Project_Unlock(doc, FALSE);
    });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held, 5000));
    *doc->pfdwRefresh = 0;
    VideoRuler_Command(view.get(), 42919);
    reader.join();
    CloseHandle(held);
    ASSERT_EQ(S_OK, shared);
    EXPECT_EQ(seenBefore, seenAfter) << "the lock bit changed while a reader held the document";
    EXPECT_TRUE(video->fdwState & YQES_LOCKED);
    EXPECT_EQ(YQPR_EVENTSTATE | YQPR_VIDEORULER, *doc->pfdwRefresh & (YQPR_EVENTSTATE | YQPR_VIDEORULER));
}

TEST_F(VideoRulerLane, DeleteIsOneUndoActionThatUndoTakesBack)
{
    const LONG before = undoCount();
    VideoRuler_Command(view.get(), 40207);
    EXPECT_EQ(nullptr, rulerEvent());
    EXPECT_EQ(before + 1, undoCount());
    undo();
    YQTRACKEVENT* back = rulerEvent();
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(1 * S, back->ntStart);
    EXPECT_EQ(4 * S, back->ntLength);
    // Without a ruler event the commands do nothing.
    ASSERT_EQ(S_OK, Event_Delete(doc, back, TRUE));
    const LONG none = undoCount();
    for (UINT command : {42919u, 40207u, 42877u, 42878u, 42879u})
        VideoRuler_Command(view.get(), command);
    EXPECT_EQ(none, undoCount());
}

TEST_F(VideoRulerLane, GroupCommandsMakeRemoveAndClearAGroup)
{
    // Create New groups the ruler event with the other selected events.
    video->fdwState |= YQES_SELECTED;
    tone->fdwState |= YQES_SELECTED;
    LONG before = undoCount();
    VideoRuler_Command(view.get(), 42877);
    ASSERT_NE(nullptr, video->pGroup);
    EXPECT_EQ(video->pGroup, tone->pGroup);
    EXPECT_EQ(before + 1, undoCount());

    // Remove From takes the ruler event out (the group of one left goes)
    // and clears its selection.
    before = undoCount();
    VideoRuler_Command(view.get(), 42878);
    EXPECT_EQ(nullptr, video->pGroup);
    EXPECT_FALSE(video->fdwState & YQES_SELECTED);
    EXPECT_EQ(before + 1, undoCount());
    undo();
    ASSERT_NE(nullptr, rulerEvent());
    EXPECT_NE(nullptr, rulerEvent()->pGroup) << "Undo puts it back in the group";

    // Clear selects the group's events and deletes the group.
    video = rulerEvent();
    tone = toneEvent();
    video->fdwState &= ~YQES_SELECTED;
    tone->fdwState &= ~YQES_SELECTED;
    before = undoCount();
    VideoRuler_Command(view.get(), 42879);
    EXPECT_EQ(nullptr, video->pGroup);
    EXPECT_EQ(nullptr, tone->pGroup);
    EXPECT_TRUE((video->fdwState & YQES_SELECTED) && (tone->fdwState & YQES_SELECTED));
    EXPECT_EQ(before + 1, undoCount());
    EXPECT_EQ(0, doc->hGroups ? doc->hGroups->count : 0);

    // Create New with nothing else selected makes no group of one.
    video->fdwState |= YQES_SELECTED;
    tone->fdwState &= ~YQES_SELECTED;
    before = undoCount();
    VideoRuler_Command(view.get(), 42877);
    EXPECT_EQ(nullptr, video->pGroup);
    EXPECT_EQ(before, undoCount());
}

// A double click on the ruler event selects its time range in the view;
// a single click, a drag or a double click on the lane's bottom edge does not.
struct Selected {
    int calls = 0;
    NANOTIME start = -1, length = -1;
};
Selected g_selected;

TEST_F(VideoRulerLane, DoubleClickSelectsTheEventsTimeRange)
{
    // 10 s over 800 pixels: the event (1 s to 5 s) spans x 80 to 400.
    view->dataRect = RECT{0, 0, 800, 200};
    view->leftTime = 0;
    view->viewSpan = 10 * S;
    view->scaleWidth = 800;
    tTVPANE lane{};
    lane.paneClass = VideoRuler_Lane();
    lane.paneRect = RECT{0, 0, 800, 40};
    TRACKVIEWSERVICES services = {};
    services.SelectTimeRange = [](HTRACKVIEW, NANOTIME start, NANOTIME length) {
        ++g_selected.calls;
        g_selected.start = start;
        g_selected.length = length;
    };
    g_selected = Selected{};
    const TRACKVIEWSERVICES* previous = nullptr;
    ASSERT_EQ(S_OK, TrackView_RegisterServices(view.get(), &services, &previous));
    auto click = [&](UINT down, int x, int y) {
        lane.paneClass->Message(view.get(), &lane, down, MK_LBUTTON, MAKELPARAM(x, y));
        lane.paneClass->Message(view.get(), &lane, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    };
    click(WM_LBUTTONDOWN, 200, 10);
    EXPECT_EQ(0, g_selected.calls) << "a single click selects no range";
    EXPECT_TRUE(video->fdwState & YQES_SELECTED) << "but selects the event";
    click(WM_LBUTTONDBLCLK, 39, 36);  // on the bottom edge, off the event
    EXPECT_EQ(0, g_selected.calls);
    click(WM_LBUTTONDBLCLK, 200, 10);
    EXPECT_EQ(1, g_selected.calls);
    EXPECT_EQ(1 * S, g_selected.start);
    EXPECT_EQ(4 * S, g_selected.length);
    // A double click dragged into a move selects nothing.
    lane.paneClass->Message(view.get(), &lane, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(200, 10));
    lane.paneClass->Message(view.get(), &lane, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MAKELPARAM(280, 10));
    lane.paneClass->Message(view.get(), &lane, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(280, 10));
    EXPECT_EQ(1, g_selected.calls);
    EXPECT_EQ(2 * S, rulerEvent()->ntStart) << "it moved instead";
    TrackView_RegisterServices(view.get(), previous, nullptr);
}

}  // namespace

namespace {

// The palette selected in the dc each time the lane draws an event's
// thumbnails.
std::vector<HGDIOBJ> g_thumbPalettes;

void noteThumbPalette(HDC dc, const RECT*, YQTRACKEVENT*, const RECT*, LONG, LONG, double, HWND, NANOTIME)
{
    g_thumbPalettes.push_back(GetCurrentObject(dc, OBJ_PAL));
}

}  // namespace

TEST_F(VideoRulerLane, ThumbnailsAreDrawnWithTheProgramsPalette)
{
    PaletteFrame frame;
    VIDEOSERVICES video = *Video_GetOwnServices();
    video.ThumbDrawEvent = noteThumbPalette;
    const VIDEOSERVICES* before = Video_RegisterServices(&video);
    g_thumbPalettes.clear();
    view->leftTime = 0;
    view->viewSpan = 8 * S;
    view->dataRect = RECT{0, 0, 400, 40};
    view->scaleWidth = 400;
    view->timePerPixel = (double)(8 * S) / 400;
    tTVPANE pane{};
    pane.paneRect = RECT{0, 0, 400, 40};
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 40);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const HGDIOBJ own = GetCurrentObject(dc, OBJ_PAL);
    VideoRuler_Lane()->Paint(view.get(), &pane, dc, nullptr);
    Video_RegisterServices(before);
    ASSERT_EQ(1u, g_thumbPalettes.size()) << "the ruler event's thumbnails";
    EXPECT_EQ((HGDIOBJ)PaletteFrame::palette, g_thumbPalettes[0]);
    EXPECT_EQ(own, GetCurrentObject(dc, OBJ_PAL)) << "the dc has its palette back";
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// A ruler event whose video cannot be read (here: no media, no reader)
// plays as black frames, and its strip in the lane shows them black, not
// the blank white it stood on before.
TEST_F(VideoRulerLane, AnEventWhoseVideoCannotBeReadShowsBlackFrames)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 40);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 200, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    ASSERT_EQ(nullptr, video->hVideoStream);
    const RECT visible{20, 0, 120, 40};
    VideoThumbStrip_Draw(dc, &visible, video, &visible, 20, 120, (double)(4 * S) / 100, nullptr, 0);
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 70, 20)) << "the strip is black";
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 25, 5));
    EXPECT_NE(RGB(0, 0, 0), GetPixel(dc, 150, 20)) << "nothing outside the event";
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}
