// Tests of the windows' services mechanism (talun/viewservices.h): a table
// that defines one service leaves every other answering as no window, a
// withdrawn table and an unknown handle answer as none was ever made, and
// the stored video records the program writes without its video subsystem
// come from the program's own code; the document's playback calls answer
// cleanly while playback's table is withdrawn; without the shell no pane
// comes forward and no dropped list is classified.
#include <gtest/gtest.h>
#include <string.h>
#include <vector>
#include "appdoubles.h"
#include "persistfixture.h"
#include "talun/viewservices.h"
#include "talunk/errorhandler.h"
#include "yqfileio.h"

namespace {

int g_snapCalls = 0;
int g_startedCalls = 0;

// Swaps a registered table for the test's and puts the old one back.
template <class Table> struct Swap {
    using Fn = const Table* (*)(const Table*);
    Swap(Fn reg, const Table* table) : reg_(reg), old_(reg(table)) {}
    ~Swap() { reg_(old_); }
    Fn reg_;
    const Table* old_;
};

}  // namespace

// The case that a link-time scheme breaks: the view defines one service and
// the others must still answer, each as no window would.
TEST(ViewServices, OneDefinedServiceLeavesTheOthersAnsweringNoWindow)
{
    g_snapCalls = 0;
    TIMELINESERVICES timeline = {};
    timeline.RebuildSnapPoints = [] { ++g_snapCalls; };
    Swap<TIMELINESERVICES> t(Timeline_RegisterServices, &timeline);
    const size_t before = appdoubles::shell().viewCalls.size();
    Timeline_RebuildSnapPoints();
    EXPECT_EQ(1, g_snapCalls);
    Timeline_OnEventSelectionChanged();
    TrackHeader_SyncFaders();
    TrackHeader_RefreshRecordArmed(nullptr);
    TrackHeader_UpdateInputMeters(nullptr, nullptr);
    Timeline_FreeClipboardItems(nullptr);
    EXPECT_EQ(before, appdoubles::shell().viewCalls.size()) << "the recording table is replaced, not merged";
    // No markers bar to lend and no clipboard items to fill: the Trimmer
    // then has no bar and its Copy puts nothing anywhere.
    EXPECT_EQ(nullptr, MarkerBar_GetMarkersClass());
    EXPECT_FALSE(MarkerBar_SetViewList(nullptr, nullptr));
    EXPECT_FALSE(MarkerBar_RunCommand(nullptr, 41304));
    YQREGION take{};
    EXPECT_EQ(E_FAIL, Timeline_PutClipboard(&take, nullptr));
    EXPECT_EQ((HRESULT)1, Timeline_PutClipboard(nullptr, nullptr)) << "nothing to put";

    // One track-view service: the cursor and the selection answer "none".
    g_startedCalls = 0;
    int tag = 0;
    HTRACKVIEW view = reinterpret_cast<HTRACKVIEW>(&tag);
    TRACKVIEWSERVICES one = {};
    one.OnPlayStarted = [](HTRACKVIEW, NANOTIME) { ++g_startedCalls; };
    ASSERT_EQ(S_OK, TrackView_RegisterServices(view, &one, nullptr));
    TrackView_OnPlayStarted(view, 5);
    EXPECT_EQ(1, g_startedCalls);
    EXPECT_EQ(0, TrackView_GetCursor(view));
    NANOTIME start = 7, length = 7;
    EXPECT_FALSE(TrackView_GetSelection(view, &start, &length));
    EXPECT_EQ(0, start);
    EXPECT_EQ(0, length);
    TrackView_OnPlayStopped(view);
    TrackView_SetPlayPosition(view, 9);
    const TRACKVIEWSERVICES* previous = nullptr;
    ASSERT_EQ(S_OK, TrackView_RegisterServices(view, nullptr, &previous));
    EXPECT_EQ(&one, previous);

    // The mixer window without its effect window: recording the pending
    // effect change applies the pending refreshes instead.
    MIXERWINDOWSERVICES meters = {};
    meters.UpdateMeters = [](NANOTIME, NANOTIME) {};
    Swap<MIXERWINDOWSERVICES> m(MixerWindow_RegisterServices, &meters);
    const int flushes = appdoubles::shell().flushes;
    appdoubles::shell().pendingRefresh = 0x40;
    FxChainWindow_RecordUndo();
    EXPECT_EQ(flushes + 1, appdoubles::shell().flushes);
    EXPECT_EQ(0u, appdoubles::shell().pendingRefresh);
}

// A view whose window closed answers as one never made; a handle that was
// never registered (or a null one) answers the same way.
TEST(ViewServices, AClosedViewAnswersAsNoneWasMade)
{
    int tag = 0;
    HTRACKVIEW view = reinterpret_cast<HTRACKVIEW>(&tag);
    TRACKVIEWSERVICES cursor = {};
    cursor.GetCursor = [](HTRACKVIEW) -> NANOTIME { return 12345; };
    ASSERT_EQ(S_OK, TrackView_RegisterServices(view, &cursor, nullptr));
    EXPECT_EQ(12345, TrackView_GetCursor(view));
    int other = 0;
    EXPECT_EQ(0, TrackView_GetCursor(reinterpret_cast<HTRACKVIEW>(&other)));
    EXPECT_EQ(0, TrackView_GetCursor(nullptr));
    ASSERT_EQ(S_OK, TrackView_RegisterServices(view, nullptr, nullptr));
    EXPECT_EQ(0, TrackView_GetCursor(view));
    EXPECT_EQ(E_INVALIDARG, TrackView_RegisterServices(nullptr, &cursor, nullptr));

    // The frame's Tracks view: its freeze goes to the view that is
    // registered under the frame's handle, and nowhere once it closed.
    appdoubles::setTracksView(view);
    const size_t before = appdoubles::shell().viewCalls.size();
    TrackView_FreezeDisplay();
    ASSERT_EQ(before + 1, appdoubles::shell().viewCalls.size());
    EXPECT_EQ(0u, appdoubles::shell().viewCalls.back().find("freeze"));
    appdoubles::setTracksView(nullptr);
    TrackView_FreezeDisplay();
    EXPECT_EQ(before + 1, appdoubles::shell().viewCalls.size());
}

// A handful of track views exist at once; one more than the slots is
// refused, and a withdrawn one frees its slot.
TEST(ViewServices, TrackViewSlotsAreBoundedAndReused)
{
    int tags[9] = {};
    TRACKVIEWSERVICES none = {};
    int registered = 0;
    for (int& t : tags) {
        const HRESULT hr = TrackView_RegisterServices(reinterpret_cast<HTRACKVIEW>(&t), &none, nullptr);
        if (hr == S_OK)
            ++registered;
        else
            EXPECT_EQ(E_OUTOFMEMORY, hr);
    }
    EXPECT_EQ(8, registered);
    for (int& t : tags)
        TrackView_RegisterServices(reinterpret_cast<HTRACKVIEW>(&t), nullptr, nullptr);
    EXPECT_EQ(S_OK, TrackView_RegisterServices(reinterpret_cast<HTRACKVIEW>(&tags[8]), &none, nullptr));
    TrackView_RegisterServices(reinterpret_cast<HTRACKVIEW>(&tags[8]), nullptr, nullptr);
}

// Without the video subsystem: an empty pan/crop block is written as the
// program writes it (a 144-byte header holding its size, and a keyframe
// count of 0) and reads back; a block with keyframes and a video effect are
// refused with a detail line, never written as if they were empty.
TEST(ViewServices, StoredVideoRecordsComeFromTheProgram)
{
    Swap<VIDEOSERVICES> v(Video_RegisterServices, nullptr);
    MemStream s;
    YQPANCROP block{};
    block.dwTag = YQTAG_PANCROP;
    ASSERT_EQ(S_OK, VideoMotion_Write(&block, s.s, TRUE));
    std::vector<BYTE> bytes = s.bytes();
    ASSERT_EQ(148u, bytes.size());
    DWORD size = 0;
    memcpy(&size, bytes.data(), 4);
    EXPECT_EQ(144u, size);
    for (size_t i = 4; i < bytes.size(); ++i)
        EXPECT_EQ(0, bytes[i]) << "byte " << i;
    YQPANCROP back{};
    back.abData[3] = 9;
    s.rewind();
    ASSERT_EQ(S_OK, VideoMotion_Read(s.s, TRUE, &back, nullptr));
    EXPECT_EQ(0, back.abData[3]);
    EXPECT_EQ((DWORD)YQTAG_PANCROP, back.dwTag) << "an empty block read back is still a pan/crop block";
    EXPECT_FALSE(VideoMotion_HasKeyframes(&back));

    YqErrorHandler_DetailsInit();
    MemStream t;
    block.abData[10] = 1;
    EXPECT_TRUE(VideoMotion_HasKeyframes(&block));
    EXPECT_EQ(YQ_E_UNSUPPORTED, VideoMotion_Write(&block, t.s, TRUE));
    EXPECT_EQ(YQ_E_UNSUPPORTED, VideoFx_Persist(&block, t.s, TRUE));
    EXPECT_TRUE(t.bytes().empty()) << "nothing is written for a refused record";

    // A short stream is a read error, not an empty block.
    MemStream u(std::vector<BYTE>{0x90, 0, 0, 0});
    EXPECT_EQ(YQ_E_READ, VideoMotion_Read(u.s, TRUE, &back, nullptr));
}

// The document reaches playback only through playback's table: withdrawn,
// the document's calls fail cleanly (nothing to stop, no take) while what
// it stands on (the job system, the engine and the mixer's stored state) is
// its own; registered, they are playback's own functions.
TEST(ViewServices, WithoutPlaybackTheDocumentsCallsFailCleanly)
{
    const PLAYBACKSERVICES* own = Playback_RegisterServices(nullptr);
    ASSERT_NE(nullptr, own) << "the test program registers playback's table at its start";
    tJOB* job = Job_Alloc(sizeof(tJOB));
    ASSERT_NE(nullptr, job) << "the job system lies beneath the document";
    EXPECT_EQ(sizeof(tJOB), job->cbSize);
    Job_Free(job);
    EXPECT_EQ(S_FALSE, Playback_TransportCtlStopAll(TRUE));
    EXPECT_EQ(-1, Playback_RecordTrackAdoptRecordingEvent(nullptr, nullptr));

    EXPECT_EQ(nullptr, Playback_RegisterServices(own));
    EXPECT_EQ(&RecordTrack_AdoptRecordingEvent, own->RecordTrackAdoptRecordingEvent)
        << "playback's table holds its own functions";
}

// Without the shell a pane is brought forward by nobody and a dropped list
// is classified by nobody (so a view refuses it) and there is no program
// palette; without the video side no lane is bound.
TEST(ViewServices, WithoutTheShellNothingComesForwardOrIsClassified)
{
    Swap<PANESERVICES> p(Panes_RegisterServices, nullptr);
    Swap<FRAMESERVICES> f(Frame_RegisterServices, nullptr);
    Swap<VIDEOSERVICES> v(Video_RegisterServices, nullptr);
    std::vector<unsigned char> pane(512, 0);
    Panes_BringToFront(reinterpret_cast<tDOCPANE*>(pane.data()));
    Panes_BringToFront(nullptr);
    EXPECT_EQ(std::vector<unsigned char>(512, 0), pane) << "the pane is left as it was";
    EXPECT_EQ(nullptr, Panes_GetPopup()) << "no popup loop runs";
    DWORD kinds = 0xFFFF;
    EXPECT_EQ(E_FAIL, Frame_ClassifyFileList(nullptr, TRUE, &kinds));
    EXPECT_EQ(0u, kinds);
    EXPECT_EQ(E_FAIL, Frame_ClassifyFileList(nullptr, TRUE, nullptr));
    int tag = 0;
    VideoRuler_SetTrack(reinterpret_cast<HTRACKVIEW>(&tag), nullptr, nullptr);
    EXPECT_EQ(nullptr, VideoRuler_PaneClass());
    // Pictures are drawn without a palette and palette messages realise
    // nothing; no preview keeps or takes one.
    EXPECT_EQ(nullptr, Frame_GetPalette());
    EXPECT_EQ(0, Frame_HandlePaletteMessage(nullptr, WM_QUERYNEWPALETTE, 0, 0));
    VideoPreview_SetPalette();
    EXPECT_EQ(nullptr, VideoPreview_GetPalette());
}
