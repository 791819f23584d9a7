// eventpaintfixture.h - a project painted by the event painters into a
// 32-bit DIB section without a window: the document with its media pool,
// the job thread that builds peak files (its completions run when the
// fixture pumps the frame's messages), a track view record whose data area
// fills the picture, and the picture's pixels.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>
#include <functional>
#include <string>
#include <vector>
#include "talun/eventpaint.h"
#include "yqfileio.h"
#include "talun/diskreader.h"
#include "talun/job.h"
#include "talun/mediapool.h"
#include "talun/project.h"
#include "talun/segments.h"
#include "appdoubles.h"
#include "jobframe.h"

// A COLORREF as a pixel of a 32-bit DIB (0x00RRGGBB).
inline uint32_t pixelOf(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

class PaintedProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        appdoubles::clearPrefs();
        appdoubles::shell() = appdoubles::Shell{};
        // Events start and end without the quick fades that would bend their edges.
        appdoubles::setPref<LONG>(YQPREF_QUICKFADES, 0);
        // The pictures of bodies and curves are measured without the
        // snap-offset handles drawn over every event (tests of the handles
        // turn them on).
        appdoubles::setPref<LONG>(EVPREF_SNAPMARKS, 0);
        YqFindFileTypes(0x101);
        doc = Project_Create();
        ASSERT_NE(doc, nullptr);
        appdoubles::shell().currentProject = doc;
        // Peak files are built from what the disk reader reads.
        ASSERT_EQ(DiskReader_Create(&reader), S_OK);
        frame = createJobFrame("TalunEventPaintFrame");
        ASSERT_NE(frame, nullptr);
        appdoubles::shell().mainFrame = frame;
        ASSERT_TRUE(Job_StartThread(0));
    }
    void TearDown() override
    {
        pump([] { return !Job_IsBusy(); });
        Job_StopThread(0);
        TrackPaint_FreeList(view.paintList);
        view.paintList = nullptr;
        freePicture();
        Project_Destroy(doc);
        appdoubles::shell().currentProject = nullptr;
        DiskReader_Destroy(reader);
        appdoubles::shell().mainFrame = nullptr;
        DestroyWindow(frame);
        YqReleaseFileTypes();
        for (const std::string& p : cleanup)
            DeleteFileA(p.c_str());
    }

    bool pump(const std::function<bool()>& done) { return pumpUntil(done); }

    YQMEDIA* addMedia(const std::string& path)
    {
        YQMEDIA* m = nullptr;
        EXPECT_EQ(MediaPool_AddFile(doc, path.c_str(), nullptr, &m), S_OK) << path;
        return m;
    }
    // Builds the stream's peak file and waits for the job's completion.
    bool buildPeaks(YQMEDIA* m)
    {
        YQMEDIASTREAM* s = m ? Media_FindStream(m, YQMT_AUDIO) : nullptr;
        if (!s || FAILED(MediaStream_CreatePeaks(s)))
            return false;
        return pump([&] { return s->Audio.pPeakJob == nullptr; }) && s->Audio.pPeaks != nullptr;
    }
    YQTRACK* addTrack(LONG height, LONG type = YQMT_AUDIO)
    {
        YQTRACK* t = nullptr;
        EXPECT_EQ(Project_AddTrack(&t, doc, type, -1, nullptr), S_OK);
        if (t)
            t->cvSize = height;
        return t;
    }
    // An event at start playing the media from offset for length (100 ns units).
    YQTRACKEVENT* addEvent(YQTRACK* t, YQMEDIA* m, NANOTIME start, NANOTIME length, NANOTIME offset = 0)
    {
        YQTRACKEVENT* e = nullptr;
        EXPECT_EQ(Event_CreateWithLength(&e, doc, t, start, length), S_OK);
        if (e && m) {
            YQREGION templ{};
            templ.ntStrmStart = offset;
            templ.ntStrmLength = length;
            EXPECT_EQ(Event_CreateAndAddTake(doc, e, m, &templ, 0, TRUE, TRUE), S_OK);
        }
        return e;
    }
    void setFade(YQTRACKEVENT* e, NANOTIME in, LONG curveIn, NANOTIME out, LONG curveOut, float gain = 1.0f)
    {
        YQFADE f = e->Fade;
        f.ntIn = in;
        f.ntOut = out;
        f.iCurveIn = curveIn;
        f.iCurveOut = curveOut;
        f.dGain = gain;
        Event_SetFades(e, &f);
        Event_SetFadeCurves(e, &f);
    }

    // The view over the picture: width x height pixels showing span from left.
    void setUpView(LONG width, LONG height, NANOTIME left, NANOTIME span)
    {
        TrackView_Init(&view, nullptr);
        view.project = doc;
        view.dataRect = RECT{0, 0, width, height};
        view.dataWidth = view.scaleWidth = width;
        view.dataHeight = height;
        view.dataPane.paneRect = view.dataRect;
        view.leftTime = left;
        view.viewSpan = span;
        view.timePerPixel = (double)span / (double)width;
        view.vScroll = 0;
        view.vSpan = view.vScaleHeight = height;
        view.trackColorCount = EV_TRACKCOLORS;
        view.selAnchor = -YQ_NT_SECOND * 1000;  // the edit cursor off the picture
        view.projectLength = left + span;
        freePicture();
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        old = SelectObject(dc, bitmap);
        bits = static_cast<uint32_t*>(p);
        pw = width;
        ph = height;
    }
    // A track view window of width x height over the project's rows, its
    // data pane the event area, showing span from 0.
    HWND openView(int width, int height, NANOTIME span)
    {
        TrackView_Init(&view, nullptr);
        view.project = doc;
        view.dataPane.paneClass = &TrackPaint_EventPaneClass;
        view.trackColorCount = EV_TRACKCOLORS;
        view.rowEnd = doc->hTracks ? doc->hTracks->count : 0;
        view.projectLength = span;
        TrackView_RegisterClass(GetModuleHandleA(nullptr));
        HWND w = CreateWindowExA(0, TRACKVIEW_CLASSNAME, "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), &view);
        if (w) {
            view.vSpan = view.vScaleHeight = view.dataHeight;
            TrackView_ScrollTo(&view, 0, span, 1);
        }
        return w;
    }
    // Lays out every track and paints the whole data area.
    void paint()
    {
        Project_UpdateLength(doc);
        view.rowEnd = doc->hTracks ? doc->hTracks->count : 0;
        memset(bits, 0x5A, (size_t)pw * ph * 4);
        TrackPaint_PaintEventPane(&view, &view.dataPane, dc, &view.dataRect);
        GdiFlush();
    }
    uint32_t at(LONG x, LONG y) const { return (bits[(size_t)y * pw + x]) & 0xFFFFFF; }
    const tEVENTPAINTITEM* itemOf(const YQTRACKEVENT* e) const
    {
        for (LONG i = 0; view.paintList && i < view.paintList->count; ++i)
            if (view.paintList->items[i].object == e && !(view.paintList->items[i].flags & EPI_LANE))
                return &view.paintList->items[i];
        return nullptr;
    }
    void freePicture()
    {
        if (dc) {
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        if (bitmap)
            DeleteObject(bitmap);
        dc = nullptr;
        bitmap = nullptr;
        bits = nullptr;
    }

    YQPROJECT* doc = nullptr;
    DiskReader* reader = nullptr;
    HWND frame = nullptr;
    tTRACKVIEW view{};
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    LONG pw = 0, ph = 0;
    std::vector<std::string> cleanup;
};
