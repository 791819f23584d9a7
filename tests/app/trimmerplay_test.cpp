// trimmerplay_test.cpp - (the Windows half of interop/trimmer_test.py) the
// Trimmer on the folder's "a.wav", whose markers and regions a python
// script wrote: what the Trimmer read goes to "markers.txt"; a click on the
// waveform and M add a marker, a click on the toolbar's Save button writes
// it into the file ("added.txt" holds its frame); a drag across the
// waveform selects ("selection.txt": its first frame and its length) and
// Space plays the selection through the kernel's transport into the sound
// card until the preview ends.
#include <gtest/gtest.h>
#include <stdio.h>
#include <cmath>
#include <string>

#include "appfixture.h"
#include "playdoubles.h"
#include "trimmerhost.h"
#include "talun/engine.h"
#include "talun/job.h"
#include "talun/mediapool.h"
#include "talun/playengine.h"
#include "talun/trimmer.h"
#include "talunk.h"
#include "yqfileio.h"
#include "temp_file.h"
#include "yqfileio/markers.h"
#include "enginereach.h"

namespace {

// The test's main frame: the job system's and the transport's messages.
bool g_previewStopped = false;

LRESULT CALLBACK frameProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case UM_JOBDONE:
        Job_OnJobDone(reinterpret_cast<tJOB*>(lp));
        return 0;
    case UM_JOBCONTINUE:
        return Job_OnJobContinue(reinterpret_cast<tJOB*>(lp));
    case UM_JOBFINISHSYNC:
        return Job_OnJobFinishSync(reinterpret_cast<tJOB*>(lp));
    case UM_JOBQUEUEEMPTY:
        Job_OnQueueEmpty();
        return 0;
    default:
        break;
    }
    LRESULT result = 0;
    if (TransportCtl_HandleMessage(m, wp, lp, &result)) {
        g_previewStopped = g_previewStopped || m == WMU_TRANSPORT_PREVIEWSTOP;
        return result;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// Runs the thread's messages and the timed idle callback until done, at most ms.
bool runUntil(const std::function<bool()>& done, DWORD ms)
{
    for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < ms;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        appdoubles::Shell& sh = appdoubles::shell();
        if (sh.idle && !sh.idle(sh.idleArgument))
            sh.idle = nullptr;
        if (done())
            return true;
        Sleep(sh.idlePeriod ? sh.idlePeriod : 10);
    }
    return false;
}

class TrimmerPlay : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        CoInitialize(nullptr);
        playdoubles::reset();
        appdoubles::shell() = appdoubles::Shell();
        YqFindFileTypes(0x101);
        WNDCLASSA wc{};
        wc.lpfnWndProc = frameProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TalunTrimmerPlayFrame";
        RegisterClassA(&wc);
        frame = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(frame, nullptr);
        appdoubles::shell().mainFrame = frame;
        appdoubles::shell().currentProject = doc;
        ASSERT_TRUE(Job_StartThread(0));
        ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&kernel)));
        ASSERT_EQ(S_OK, TransportCtl_Attach(kernel));
        TransportCtl_SetProject(doc);
        YQAUDIOSETTINGS layout{1, 1, 0, 0, 44100, 16};
        ASSERT_EQ(S_OK, Engine_ApplyBusCount(&layout, FALSE, FALSE));
        Engine_SetCallbackProject(doc);
        ASSERT_EQ(S_OK, PlayEngine_StartThreads());
        ASSERT_EQ(S_OK, TrimmerHistory_Rebuild(doc));
    }
    void TearDown() override
    {
        host.close();
        PlayEngine_StopThreads();
        runUntil([] { return !Job_IsBusy(); }, 20000);
        Job_StopThread(0);
        EXPECT_EQ(S_OK, TransportCtl_Destroy());
        TrimmerHistory_Clear(doc);
        appdoubles::shell().currentProject = nullptr;
        appdoubles::shell().mainFrame = nullptr;
        DestroyWindow(frame);
        AppDocument::TearDown();  // the media let go of their files first
        YqReleaseFileTypes();
    }
    HWND frame = nullptr;
    IYQTransport* kernel = nullptr;
    TrimmerHost host;
};

LONGLONG frames(NANOTIME t) { return (LONGLONG)llround((double)t * 44100 / 1e7); }

}  // namespace

using DISABLED_TrimmerSink = TrimmerPlay;

TEST_F(DISABLED_TrimmerSink, ShowsTheMarkersSavesAnAddedOneAndPlaysTheDraggedSelection)
{
    const char* outDir = getenv("TALUN_OUT");
    ASSERT_NE(nullptr, outDir);
    const std::string base = std::string(outDir) + "\\";
    ASSERT_TRUE(host.open(800, 300));
    tTRIMMER* t = host.trimmer();
    ASSERT_EQ(S_OK, Trimmer_ShowFile(t, (base + "a.wav").c_str()));
    ASSERT_TRUE(runUntil(
        [this] {
            InvalidateRect(host.viewWindow(), nullptr, FALSE);
            UpdateWindow(host.viewWindow());
            return host.trimmer()->trimPeaks != nullptr;
        },
        60000))
        << "the peaks were built";
    tTRACKVIEW* v = host.view();
    TrackView_SelectRange(v, 0, v->projectLength);
    TrackView_CenterSelection(v);
    TrimmerHost::pump();

    std::string text;
    for (LONG i = 0; i < t->markerList->count; ++i) {
        const _yqmarker* m = reinterpret_cast<_yqmarker**>(t->markerList->storage)[i];
        char line[400];
        snprintf(line, sizeof(line), "%s %lld %lld %s\n", (m->flags & YQMARKER_REGION) ? "region" : "marker",
                 frames(m->position), frames(m->length), m->name);
        text += line;
    }
    ASSERT_TRUE(writeWholeFile(base + "markers.txt", text.data(), text.size()));

    // A click at a fifth of the waveform and M: a marker there, saved with
    // the toolbar's Save button.
    const RECT w = host.wave();
    const int y = (w.top + w.bottom) / 2;
    host.click(w.left + (w.right - w.left) / 5, y);
    const NANOTIME at = v->selAnchor;
    host.key('M');
    ASSERT_EQ(1, t->markersChanged);
    RECT button{};
    ASSERT_TRUE(SendMessageA(t->toolbar, TB_GETRECT, TRIMMER_CMD_SAVEMARKERS, (LPARAM)&button));
    const int bx = (button.left + button.right) / 2, by = (button.top + button.bottom) / 2;
    SendMessageA(t->toolbar, WM_MOUSEMOVE, 0, MAKELPARAM(bx, by));
    SendMessageA(t->toolbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(bx, by));
    SendMessageA(t->toolbar, WM_LBUTTONUP, 0, MAKELPARAM(bx, by));
    ASSERT_TRUE(runUntil([t] { return t->markersChanged == 0; }, 10000)) << "Save ran";
    EXPECT_TRUE(appdoubles::shell().errorBoxes.empty());
    char added[64];
    snprintf(added, sizeof(added), "%lld\n", frames(at));
    ASSERT_TRUE(writeWholeFile(base + "added.txt", added, strlen(added)));

    // A drag from 40 % to 65 % of the waveform, then Space.
    host.drag(w.left + (w.right - w.left) * 2 / 5, w.left + (w.right - w.left) * 13 / 20, y);
    NANOTIME start = 0, length = 0;
    TrackView_GetSelectionRange(v, &start, &length);
    ASSERT_GT(length, 0);
    char selection[64];
    snprintf(selection, sizeof(selection), "%lld %lld\n", frames(start), frames(start + length) - frames(start));
    ASSERT_TRUE(writeWholeFile(base + "selection.txt", selection, strlen(selection)));
    g_previewStopped = false;
    host.key(VK_SPACE);
    EXPECT_TRUE(TransportCtl_IsPreviewing()) << "Space plays";
    EXPECT_TRUE(runUntil([] { return g_previewStopped; }, 30000)) << "the preview ends with the selection";
    EXPECT_FALSE(TransportCtl_IsPreviewing());
}
