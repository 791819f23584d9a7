// Video event bodies in the Tracks window: thumbnails of the media's frames
// from the event's frame cache, filled by the worker thread; the Windows
// half of interop/videothumbs_test.py, which compares the painted
// thumbnails with ffmpeg's frames.
#include <gtest/gtest.h>
#include <fstream>
#include "eventpaintfixture.h"
#include "talun/framecache.h"
#include "talun/framerender.h"
#include "talun/videosubsystem.h"
#include "talun/viewservices.h"

#include "videosubsystemreach.h"
namespace {

class DISABLED_VideoThumbsInterop : public PaintedProject {
protected:
    void SetUp() override
    {
        previous = Video_RegisterServices(Video_GetOwnServices());
        PaintedProject::SetUp();
        ASSERT_EQ(S_OK, FrameCacheThread_Start());
    }
    void TearDown() override
    {
        PaintedProject::TearDown();
        FrameCacheThread_Stop();
        Video_RegisterServices(previous);
    }
    // The clip on a video track painted until the worker has rendered its
    // pictures; the picture saved as <name>.bmp, the event's place in <name>.txt.
    // With a cursor time (negative: the cursor off the picture) the view's
    // edit cursor stands there.
    void paintClip(const std::string& name, NANOTIME cursor = -1);
    const VIDEOSERVICES* previous = nullptr;
};

// Writes the picture as a 32-bit top-down BMP.
void savePicture(const std::string& path, const uint32_t* bits, LONG w, LONG h)
{
    BITMAPFILEHEADER f{};
    BITMAPINFOHEADER i{};
    i.biSize = sizeof(i);
    i.biWidth = w;
    i.biHeight = -h;
    i.biPlanes = 1;
    i.biBitCount = 32;
    f.bfType = 0x4D42;
    f.bfOffBits = sizeof(f) + sizeof(i);
    f.bfSize = f.bfOffBits + (DWORD)(w * h * 4);
    std::ofstream o(path, std::ios::binary);
    o.write((const char*)&f, sizeof(f));
    o.write((const char*)&i, sizeof(i));
    o.write((const char*)bits, (std::streamsize)w * h * 4);
}

void DISABLED_VideoThumbsInterop::paintClip(const std::string& name, NANOTIME cursor)
{
    const char* outEnv = getenv("TALUN_OUT");
    ASSERT_NE(nullptr, outEnv);
    const std::string out = std::string(outEnv) + "\\";
    YQMEDIA* m = addMedia(out + "clip.avi");
    ASSERT_NE(nullptr, m);
    YQTRACK* t = addTrack(90, YQMT_VIDEO);
    ASSERT_NE(nullptr, t);
    t->fdwState &= ~TRKS_HIDDEN;
    YQTRACKEVENT* e = addEvent(t, m, 0, 2 * YQ_NT_SECOND);
    ASSERT_NE(nullptr, e);
    ASSERT_EQ(S_OK, VideoEvent_OpenStream(e));
    setUpView(800, 120, 0, 2 * YQ_NT_SECOND);
    if (cursor >= 0)
        view.selAnchor = cursor;
    // The first paint asks for the pictures; the worker renders them and
    // later paints show them.
    for (int i = 0; i < 40; ++i) {
        paint();
        Sleep(25);
    }
    const tEVENTPAINTITEM* item = itemOf(e);
    ASSERT_NE(nullptr, item) << "the list holds " << (view.paintList ? view.paintList->count : -1) << " items; event "
                             << (void*)e << " track type " << t->eMediaType << " events " << t->hEvents->count;
    savePicture(out + name + ".bmp", bits, pw, ph);
    std::ofstream(out + name + ".txt") << item->viewState->visibleRect.left << " " << item->viewState->visibleRect.top
                                       << " " << item->viewState->visibleRect.right << " "
                                       << item->viewState->visibleRect.bottom << " " << item->viewState->startX << " "
                                       << view.paintList->timePerPixel << "\n";
}

TEST_F(DISABLED_VideoThumbsInterop, PaintTheThumbnails)
{
    paintClip("strip");
}

// The edit cursor at 1.4 s: the thumbnail whose time it is in shows its frame.
TEST_F(DISABLED_VideoThumbsInterop, PaintTheCursorFrame)
{
    paintClip("cursor", 14 * YQ_NT_SECOND / 10);
}

// "Draw End Frames Only": the first and the last frame, nothing between.
TEST_F(DISABLED_VideoThumbsInterop, PaintTheEndFramesOnly)
{
    appdoubles::setPref<LONG>(10050, 1);
    paintClip("ends");
    appdoubles::setPref<LONG>(10050, 0);
}

}  // namespace
