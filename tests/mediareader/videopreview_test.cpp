// The video preview object and its source filter: refusals before Open, the
// overlay records, frame numbers from the clock and from seeks, the 16-bit
// conversion, the source's media types in its graph, and the picture a user
// sees in the preview window (through the capture helper).
#include <windows.h>
#include <dshow.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "darvix.h"
#include "display_check.h"
#include "readerfixture.h"
#include "windowcapture.h"

YQEXPORT HRESULT YQAPI YqDarvix_PreviewSourceFilter(IYqAXVideoPreview* preview, IBaseFilter** out);

namespace {

constexpr LONG kWidth = 160, kHeight = 120;
constexpr DWORD kWait = 20000;  // generous: the machine is loaded

// A clock the test sets by hand.
class HandClock : public IClock {
public:
    std::atomic<INT64> now{0};
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)--refs; }
    HRESULT STDMETHODCALLTYPE GetTime(INT64* t) override
    {
        *t = now;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTimeMs(DWORD* t) override
    {
        *t = (DWORD)(now / 10000);
        return S_OK;
    }
    std::atomic<LONG> refs{1};
};

// What the frame callback saw; it paints every frame one grey level.
struct Frames {
    std::mutex lock;
    std::vector<LONGLONG> numbers;
    WORD bitCount = 0;
    BYTE grey = 0x40;
    HANDLE arrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ~Frames() { CloseHandle(arrived); }

    size_t count()
    {
        std::lock_guard<std::mutex> g(lock);
        return numbers.size();
    }
    LONGLONG last()
    {
        std::lock_guard<std::mutex> g(lock);
        return numbers.empty() ? -1 : numbers.back();
    }
    // Waits until the callback has run `n` times in all.
    bool waitFor(size_t n)
    {
        const DWORD start = GetTickCount();
        while (count() < n) {
            if (GetTickCount() - start > kWait)
                return false;
            WaitForSingleObject(arrived, 200);
        }
        return true;
    }
};

HRESULT YQAPI paintFrame(LONGLONG frame, void* user, const BITMAPINFOHEADER* h, const DWORD*, void* bits, LONG* last,
                         DWORD_PTR)
{
    Frames* f = static_cast<Frames*>(user);
    {
        std::lock_guard<std::mutex> g(f->lock);
        f->numbers.push_back(frame);
        f->bitCount = h->biBitCount;
    }
    const LONG rows = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    const DWORD stride = ((DWORD)h->biWidth * h->biBitCount + 31) / 32 * 4;
    memset(bits, f->grey, (size_t)stride * rows);
    *last = (LONG)frame;
    SetEvent(f->arrived);
    return S_OK;
}

struct PreviewRef {
    IYqAXVideoPreview* p = nullptr;
    PreviewRef() { EXPECT_EQ(S_OK, YqDarvix_GetVideoPreviewClass(&p)); }
    ~PreviewRef()
    {
        if (p)
            p->Release();
    }
    IYqAXVideoPreview* operator->() { return p; }
};

BITMAPINFOHEADER headerOf(WORD bits, LONG width = kWidth, LONG height = kHeight)
{
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = BI_RGB;
    return h;
}

YQVIDEOPLAYEROPEN recordFor(const BITMAPINFOHEADER* h, double fps, Frames* frames, IClock* clock)
{
    YQVIDEOPLAYEROPEN r = {};
    r.frameFormat = h;
    r.frameRate = fps;
    r.renderFrame = frames ? (void*)&paintFrame : nullptr;
    r.outputSlot = frames;
    r.clock = clock;
    return r;
}

FILTER_STATE sourceState(IYqAXVideoPreview* p)
{
    IBaseFilter* f = nullptr;
    FILTER_STATE s = (FILTER_STATE)-1;
    if (SUCCEEDED(YqDarvix_PreviewSourceFilter(p, &f))) {
        f->GetState(kWait, &s);
        f->Release();
    }
    return s;
}

// A top-level window for the preview, shown on the display.
struct PreviewWindow {
    HWND w = CreateWindowExW(0, L"STATIC", L"preview", WS_OVERLAPPED | WS_VISIBLE | WS_CLIPCHILDREN, 20, 20,
                             kWidth + 40, kHeight + 60, nullptr, nullptr, nullptr, nullptr);
    PreviewWindow() { SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW); }
    ~PreviewWindow() { DestroyWindow(w); }
    void pump()
    {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
};

}  // namespace

TEST(VideoPreviewObject, AnswersOnlyItsInterfaceAndRefusesBeforeOpen)
{
    ComScope com;
    PreviewRef p;
    ASSERT_TRUE(p.p);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, p->QueryInterface(IID_IUnknown, &out));
    EXPECT_EQ(nullptr, out);
    ASSERT_EQ(S_OK, p->QueryInterface(IID_IYqAXVideoPreview, &out));
    EXPECT_EQ(p.p, out);
    p->Release();

    const BITMAPINFOHEADER h = headerOf(24);
    RECT r = {0, 0, 10, 10};
    struct Case {
        const char* what;
        HRESULT got;
        HRESULT want;
    } cases[] = {
        {"Stop", p->Stop(), E_FAIL},
        {"Pause", p->Pause(), E_FAIL},
        {"Seek", p->Seek(10000000), E_FAIL},
        {"Cue", p->Cue(10000000), E_FAIL},
        {"StopPreview", p->StopPreview(), E_FAIL},
        {"SeekPreview", p->SeekPreview(1000), E_FAIL},
        {"SetFormat", p->SetFormat(&h, 0), E_FAIL},
        {"SetFileRect", p->SetFileRect(&r), E_FAIL},
        {"SetDestRect", p->SetDestRect(&r, 0), E_FAIL},
        {"SetOwner", p->SetOwner(nullptr), E_FAIL},
        {"Reserved23", p->Reserved23(0, 0, 0), E_NOTIMPL},
        {"SetPalette", p->SetPalette(0, 0, nullptr), E_NOTIMPL},
        {"SetFrameRate 0", p->SetFrameRate(0), E_INVALIDARG},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, c.got) << c.what;
}

TEST(VideoPreviewObject, OverlayRecordsMustHaveTheirSize)
{
    ComScope com;
    PreviewRef p;
    YQPREVIEWGRID grid = {1, 1, 4, 3, {1, 1, 1, 1}};
    YQPREVIEWSAFEAREAS safe = {0.1, 0.2, 2, 2, {1, 0, 0, 1}, {0, 1, 0, 1}};
    DWORD value = 1;
    struct Case {
        DWORD kind;
        const void* data;
        DWORD size;
        HRESULT want;
    } cases[] = {
        {YQPREVIEW_OVERLAY_GRID, &grid, 31, E_INVALIDARG},
        {YQPREVIEW_OVERLAY_GRID, &grid, 33, E_INVALIDARG},
        {YQPREVIEW_OVERLAY_GRID, &grid, 32, S_OK},
        {YQPREVIEW_OVERLAY_SAFE, &safe, 32, E_INVALIDARG},
        {YQPREVIEW_OVERLAY_SAFE, &safe, 56, S_OK},
        {YQPREVIEW_OVERLAY_RED, &value, 2, E_INVALIDARG},
        {YQPREVIEW_OVERLAY_ALPHA, &value, 4, S_OK},
        {YQPREVIEW_OVERLAY_GRID, nullptr, 32, E_INVALIDARG},
        {0, &value, 4, E_NOTIMPL},
        {7, &value, 4, E_NOTIMPL},
    };
    for (const Case& c : cases) {
        const YQPREVIEWOVERLAY o = {c.data, c.size};
        EXPECT_EQ(c.want, p->SetOverlay(c.kind, TRUE, &o)) << "kind " << c.kind << " size " << c.size;
    }
}

TEST(VideoPreviewObject, WithoutAWindowStatesSucceedAndRatesAreNominal)
{
    ComScope com;
    PreviewRef p;
    const BITMAPINFOHEADER h = headerOf(24);
    Frames frames;
    YQVIDEOPLAYEROPEN r = recordFor(&h, 29.97, &frames, nullptr);
    ASSERT_EQ(S_OK, p->Open(nullptr, &r));
    double rates[2] = {-1, -1};
    ASSERT_EQ(S_OK, p->GetFrameRate(rates));
    EXPECT_DOUBLE_EQ(29.97, rates[0]);
    EXPECT_DOUBLE_EQ(29.97, rates[1]);
    EXPECT_EQ(S_OK, p->Stop());
    EXPECT_EQ(S_OK, p->Pause());
    EXPECT_EQ(S_OK, p->StopPreview());
    EXPECT_EQ(S_OK, p->PausePreview());
    // No file graph: its window cannot be placed.
    RECT rc = {0, 0, 4, 4};
    EXPECT_EQ(E_FAIL, p->SetFileRect(&rc));
    // A rate of 0 would divide by zero later: it is refused and the rate kept.
    YQVIDEOPLAYEROPEN bad = recordFor(&h, 0, &frames, nullptr);
    EXPECT_EQ(E_INVALIDARG, p->Open(nullptr, &bad));
    ASSERT_EQ(S_OK, p->GetFrameRate(rates));
    EXPECT_DOUBLE_EQ(29.97, rates[0]);
}

TEST(PreviewSourceFilter, OffersItsFormatAndConvertsOddBitCounts)
{
    ComScope com;
    struct Case {
        WORD callerBits;
        WORD outBits;
        GUID subtype;
    } cases[] = {
        {24, 24, MEDIASUBTYPE_RGB24},
        {32, 32, MEDIASUBTYPE_RGB32},
        {16, 32, MEDIASUBTYPE_RGB32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.callerBits);
        PreviewRef p;
        const BITMAPINFOHEADER h = headerOf(c.callerBits);
        YQVIDEOPLAYEROPEN r = recordFor(&h, 25, nullptr, nullptr);
        ASSERT_EQ(S_OK, p->Open(nullptr, &r));
        IBaseFilter* f = nullptr;
        ASSERT_EQ(S_OK, YqDarvix_PreviewSourceFilter(p.p, &f));
        IPin* pin = nullptr;
        ASSERT_EQ(S_OK, f->FindPin(L"Preview Stream", &pin));
        PIN_INFO info = {};
        ASSERT_EQ(S_OK, pin->QueryPinInfo(&info));
        EXPECT_STREQ(L"Preview Stream", info.achName);
        EXPECT_EQ(PINDIR_OUTPUT, info.dir);
        if (info.pFilter)
            info.pFilter->Release();

        // The graph connected it to a renderer with the offered type.
        AM_MEDIA_TYPE mt = {};
        ASSERT_EQ(S_OK, pin->ConnectionMediaType(&mt));
        EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Video, mt.majortype));
        EXPECT_TRUE(IsEqualGUID(c.subtype, mt.subtype));
        ASSERT_TRUE(IsEqualGUID(FORMAT_VideoInfo, mt.formattype));
        const VIDEOINFOHEADER* vih = (const VIDEOINFOHEADER*)mt.pbFormat;
        EXPECT_EQ(c.outBits, vih->bmiHeader.biBitCount);
        EXPECT_EQ(400000, vih->AvgTimePerFrame);
        const DWORD stride = ((DWORD)kWidth * c.outBits + 31) / 32 * 4;
        EXPECT_EQ(stride * kHeight, vih->bmiHeader.biSizeImage);
        EXPECT_EQ((ULONG)(stride * kHeight), mt.lSampleSize);

        // One type offered; another bit count is not accepted.
        IEnumMediaTypes* types = nullptr;
        ASSERT_EQ(S_OK, pin->EnumMediaTypes(&types));
        AM_MEDIA_TYPE* offered[2] = {};
        ULONG got = 0;
        types->Next(2, offered, &got);
        EXPECT_EQ(1u, got);
        for (ULONG i = 0; i < got; ++i) {
            CoTaskMemFree(offered[i]->pbFormat);
            CoTaskMemFree(offered[i]);
        }
        types->Release();
        VIDEOINFOHEADER other = *vih;
        other.bmiHeader.biBitCount = c.outBits == 24 ? 32 : 24;
        AM_MEDIA_TYPE wrong = mt;
        wrong.pbFormat = (BYTE*)&other;
        wrong.cbFormat = sizeof other;
        EXPECT_NE(S_OK, pin->QueryAccept(&wrong));
        EXPECT_EQ(S_OK, pin->QueryAccept(&mt));
        CoTaskMemFree(mt.pbFormat);
        pin->Release();
        f->Release();
    }
}

TEST(VideoPreviewPlayback, FramesFollowTheClockAndSeeksShowOneFrame)
{
    NEED_DISPLAY();
    ComScope com;
    PreviewWindow win;
    HandClock clock;
    Frames frames;
    {
        PreviewRef p;
        const BITMAPINFOHEADER h = headerOf(16);
        clock.now = 20000000;  // 2 s: frame 50 at 25 fps
        YQVIDEOPLAYEROPEN r = recordFor(&h, 25, &frames, &clock);
        ASSERT_EQ(S_OK, p->Open(win.w, &r));
        EXPECT_GT(clock.refs.load(), 1);
        ASSERT_EQ(S_OK, p->Play());
        ASSERT_TRUE(frames.waitFor(3));
        EXPECT_EQ(50, frames.last());
        clock.now = 41000000;  // 4.1 s: frame 102
        const size_t n = frames.count();
        ASSERT_TRUE(frames.waitFor(n + 3));
        EXPECT_EQ(102, frames.last());
        // The caller's 16-bit pictures were asked for as 16-bit.
        EXPECT_EQ(16, frames.bitCount);

        // Paused and without the clock (Cue drops it): a seek shows the
        // one frame of its time and the graph stays paused.
        ASSERT_TRUE(SUCCEEDED(p->Pause()));
        EXPECT_EQ(State_Paused, sourceState(p.p));
        ASSERT_EQ(S_OK, p->Cue(80000000));  // 8 s: frame 200
        const DWORD start = GetTickCount();
        while (frames.last() != 200 && GetTickCount() - start < kWait)
            WaitForSingleObject(frames.arrived, 200);
        EXPECT_EQ(200, frames.last());
        clock.now = 90000000;  // no longer read
        const size_t afterCue = frames.count();
        ASSERT_EQ(S_OK, p->Seek(120000000));  // 12 s: frame 300
        ASSERT_TRUE(frames.waitFor(afterCue + 1));
        EXPECT_EQ(300, frames.last());
        // Wait until the worker has paused the graph again, then no frame
        // follows.
        const DWORD t0 = GetTickCount();
        while (sourceState(p.p) != State_Paused && GetTickCount() - t0 < kWait)
            Sleep(20);
        EXPECT_EQ(State_Paused, sourceState(p.p));
        const size_t settled = frames.count();
        WaitForSingleObject(frames.arrived, 500);
        EXPECT_LE(frames.count(), settled + 1);  // a frame cued before the pause may follow
        EXPECT_EQ(300, frames.last());

        double rates[2] = {};
        ASSERT_EQ(S_OK, p->GetFrameRate(rates));
        EXPECT_DOUBLE_EQ(25, rates[0]);
        EXPECT_GT(rates[1], 0);
        EXPECT_EQ(S_OK, p->Stop());
    }
    // Release gave the clock back.
    EXPECT_EQ(1, clock.refs.load());
}

TEST(VideoPreviewPlayback, GridOverlayShowsInTheWindow)
{
    NEED_DISPLAY();
    ComScope com;
    PreviewWindow win;
    Frames frames;
    frames.grey = 0x20;
    PreviewRef p;
    const BITMAPINFOHEADER h = headerOf(32);
    YQVIDEOPLAYEROPEN r = recordFor(&h, 25, &frames, nullptr);
    ASSERT_EQ(S_OK, p->Open(win.w, &r));
    RECT dest = {0, 0, kWidth, kHeight};
    ASSERT_EQ(S_OK, p->SetDestRect(&dest, 0));
    // Four columns and three rows of 2-pixel white lines.
    YQPREVIEWGRID grid = {2, 2, 4, 3, {1, 1, 1, 1}};
    const YQPREVIEWOVERLAY o = {&grid, sizeof grid};
    ASSERT_EQ(S_OK, p->SetOverlay(YQPREVIEW_OVERLAY_GRID, TRUE, &o));
    ASSERT_EQ(S_OK, p->Play());
    ASSERT_TRUE(frames.waitFor(3));

    // The video window sits inside the preview window.
    HWND video = GetWindow(win.w, GW_CHILD);
    ASSERT_TRUE(video) << "the video window is not a child of the preview window";
    RECT vr;
    GetClientRect(video, &vr);
    EXPECT_EQ(kWidth, vr.right);
    EXPECT_EQ(kHeight, vr.bottom);

    // The picture the renderer shows, as it hands it out.
    ASSERT_TRUE(SUCCEEDED(p->Pause()));
    IBaseFilter* f = nullptr;
    ASSERT_EQ(S_OK, YqDarvix_PreviewSourceFilter(p.p, &f));
    FILTER_INFO fi = {};
    f->QueryFilterInfo(&fi);
    f->Release();
    ASSERT_TRUE(fi.pGraph);
    IBasicVideo* basic = nullptr;
    ASSERT_EQ(S_OK, fi.pGraph->QueryInterface(IID_IBasicVideo, (void**)&basic));
    fi.pGraph->Release();
    std::vector<BYTE> image(sizeof(BITMAPINFOHEADER) + kWidth * kHeight * 4 + 1024);
    long bytes = (long)image.size();
    HRESULT hr = E_FAIL;
    const DWORD start = GetTickCount();
    while (FAILED(hr = basic->GetCurrentImage(&bytes, (long*)image.data())) && GetTickCount() - start < kWait) {
        bytes = (long)image.size();
        Sleep(50);
    }
    basic->Release();
    ASSERT_EQ(S_OK, hr);
    // The screen is read only now that the paused renderer presents no
    // more frames: under Wine a screen read holds the display connection's
    // lock, and a present on the renderer's GL thread that meets an X error
    // meanwhile waits for that lock while the read waits for the reply the
    // present's thread holds; both then wait forever.
    win.pump();
    guitest::savePng(guitest::captureFromScreen(win.w), "videopreview_grid");
    const BITMAPINFOHEADER* ih = (const BITMAPINFOHEADER*)image.data();
    ASSERT_EQ(kWidth, ih->biWidth);
    ASSERT_EQ(32, ih->biBitCount);
    const uint32_t* px = (const uint32_t*)(image.data() + ih->biSize);
    const LONG rowsUp = ih->biHeight;
    // Pixel (x, y) from the top.
    auto at = [&](int x, int y) { return px[(size_t)(rowsUp > 0 ? rowsUp - 1 - y : y) * kWidth + x] & 0xFFFFFF; };
    // Vertical lines of 2 pixels at x = i * 160 / 4 and at the right edge,
    // horizontal ones at y = i * 120 / 3 and at the bottom edge; every
    // other pixel keeps the frame's grey.
    std::vector<int> columns, rows;
    for (int x = 0; x < kWidth; ++x) {
        const uint32_t v = at(x, 25);
        EXPECT_TRUE(v == 0xFFFFFFu || v == 0x202020u) << std::hex << v << " at x " << std::dec << x;
        if (v == 0xFFFFFFu)
            columns.push_back(x);
    }
    for (int y = 0; y < kHeight; ++y)
        if (at(25, y) == 0xFFFFFFu)
            rows.push_back(y);
    EXPECT_EQ((std::vector<int>{0, 1, 40, 41, 80, 81, 120, 121, 158, 159}), columns);
    // Rows count from the bottom of the bottom-up frame.
    EXPECT_EQ((std::vector<int>{0, 1, 38, 39, 78, 79, 118, 119}), rows);
}
