// The video preview player: driven by a screen output of the engine
// through its interface, its cue queue, and its release while it plays.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>
#include "appdoubles.h"
#include "talun/previewplayer.h"
#include "talunk.h"
#include "talunk/video.h"

#include "previewplayerreach.h"
namespace {

// Notes the calls a device makes and hands them on to the player.
class Recorder final : public IYqAXVideoPreview {
public:
    // Keeps inner as a plain pointer without a reference of its own, so the player must outlive
    // the recorder. The fixture sees to that: it releases the player in TearDown, after the test's
    // locals are gone.
    explicit Recorder(IYqAXVideoPreview* inner) : inner_(inner) {}
    std::string calls;
    void note(const char* c)
    {
        // The blank goes in front of every call but the first, so "Open" and then "SetDestRect"
        // give "Open SetDestRect" with nothing trailing, and the tests can compare whole strings.
        if (!calls.empty())
            calls += " ";
        calls += c;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        // Answers with itself, not with the player, so a device that queries for the interface
        // still goes through the recorder.
        if (!IsEqualIID(riid, IID_IYqAXVideoPreview) && !IsEqualIID(riid, IID_IUnknown))
            return E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    // The count is only reported back. Reaching zero deletes nothing, because the recorder lives
    // on the test's stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)++refs_; }
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)--refs_; }
    // The note comes before the call is handed on, so the string keeps the order in which calls
    // arrive, whatever the player answers.
    HRESULT STDMETHODCALLTYPE Open(HWND w, YQVIDEOPLAYEROPEN* r) override { note("Open"); return inner_->Open(w, r); }
    HRESULT STDMETHODCALLTYPE Play() override { note("Play"); return inner_->Play(); }
    HRESULT STDMETHODCALLTYPE Stop() override { note("Stop"); return inner_->Stop(); }
    HRESULT STDMETHODCALLTYPE Pause() override { note("Pause"); return inner_->Pause(); }
    HRESULT STDMETHODCALLTYPE Seek(INT64 t) override { note("Seek"); return inner_->Seek(t); }
    HRESULT STDMETHODCALLTYPE Cue(INT64 t) override { note("Cue"); return inner_->Cue(t); }
    // Methods that forward without a note stay out of the string. Adding a note to one changes
    // what the tests must expect if the device calls it.
    HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR p, IUnknown* s, const RECT* r) override { return inner_->OpenFile(p, s, r); }
    HRESULT STDMETHODCALLTYPE PlayPreview() override { note("PlayPreview"); return inner_->PlayPreview(); }
    HRESULT STDMETHODCALLTYPE StopPreview() override { note("StopPreview"); return inner_->StopPreview(); }
    HRESULT STDMETHODCALLTYPE PausePreview() override { note("PausePreview"); return inner_->PausePreview(); }
    HRESULT STDMETHODCALLTYPE SeekPreview(INT64 t) override { note("SeekPreview"); return inner_->SeekPreview(t); }
    HRESULT STDMETHODCALLTYPE SetFileRect(const RECT* r) override { return inner_->SetFileRect(r); }
    HRESULT STDMETHODCALLTYPE SetFileOwner(HWND w) override { return inner_->SetFileOwner(w); }
    HRESULT STDMETHODCALLTYPE SetFileObject(IUnknown* o) override { return inner_->SetFileObject(o); }
    HRESULT STDMETHODCALLTYPE SetFormat(const BITMAPINFOHEADER* h, DWORD_PTR v) override { return inner_->SetFormat(h, v); }
    HRESULT STDMETHODCALLTYPE SetFrameRate(double f) override { return inner_->SetFrameRate(f); }
    HRESULT STDMETHODCALLTYPE SetDestRect(const RECT* r, DWORD f) override { note("SetDestRect"); return inner_->SetDestRect(r, f); }
    HRESULT STDMETHODCALLTYPE SetOwner(HWND w) override { return inner_->SetOwner(w); }
    HRESULT STDMETHODCALLTYPE SetClock(IClock* c) override { note("SetClock"); return inner_->SetClock(c); }
    HRESULT STDMETHODCALLTYPE GetFrameRate(double r[2]) override { return inner_->GetFrameRate(r); }
    HRESULT STDMETHODCALLTYPE Reserved23(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c) override { return inner_->Reserved23(a, b, c); }
    HRESULT STDMETHODCALLTYPE SetOverlay(DWORD k, BOOL e, const YQPREVIEWOVERLAY* d) override { return inner_->SetOverlay(k, e, d); }
    HRESULT STDMETHODCALLTYPE ShowVideo(BOOL v) override { return inner_->ShowVideo(v); }
    HRESULT STDMETHODCALLTYPE SetPalette(DWORD f, DWORD n, const PALETTEENTRY* e) override { return inner_->SetPalette(f, n, e); }
    void STDMETHODCALLTYPE Destroy(DWORD f) override { inner_->Destroy(f); }

private:
    IYqAXVideoPreview* inner_;
    LONG refs_ = 1;
};

// The frames the player asked for.
std::mutex g_fetchLock;
std::vector<LONGLONG> g_fetched;

// Logs the frame number and hands out a colour with no header, bits or reader. The log is locked
// because the player's drawing thread asks for frames while the test reads the list.
HRESULT fetch(LONGLONG frame, YQVIDEOOUTPUT*, const BITMAPINFOHEADER** h, const YQVIDEOEXTENSION*, const void** bits,
              LONG* sequence, IUnknown** reader, YQRGBAFLOAT* colour)
{
    std::lock_guard<std::mutex> lock(g_fetchLock);
    g_fetched.push_back(frame);
    *h = nullptr;
    *bits = nullptr;
    *reader = nullptr;
    *colour = YQRGBAFLOAT{0, 0, 1, 1};
    // The counter belongs to the caller and may be absent. It runs from 0 to 10 and wraps: 10
    // gives 11 % 11 = 0.
    if (sequence)
        *sequence = (*sequence + 1) % 11;
    return 1;
}

// Nothing to free, since fetch hands out null pointers only.
HRESULT release(const BITMAPINFOHEADER*, const void*, IUnknown*) { return S_OK; }

// Takes the lock itself, so it must not be called with g_fetchLock held: std::mutex is not
// recursive.
size_t fetchedCount()
{
    std::lock_guard<std::mutex> lock(g_fetchLock);
    return g_fetched.size();
}

// Creates the player but leaves it unopened, so that a test can check the calls made before Open.
// The header and the record are members because the record points at the header.
class PreviewPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        appdoubles::clearPrefs();
        {
            std::lock_guard<std::mutex> lock(g_fetchLock);
            // The list is global. Frames left by an earlier test would satisfy the waits on
            // fetchedCount before this player had drawn anything.
            g_fetched.clear();
        }
        ASSERT_EQ(S_OK, VideoPreviewPlayer_Create(&player));
        header.biSize = sizeof(header);
        header.biWidth = 64;
        header.biHeight = 48;
        header.biPlanes = 1;
        header.biBitCount = 24;
        record.frameFormat = &header;
        record.frameRate = 25;
        // The callbacks go through void pointers, so the compiler does not compare their
        // signatures with what the player calls. A change to either function's parameters must be
        // matched by hand.
        record.fetchFrame = (void*)&fetch;
        record.releaseFrame = (void*)&release;
    }
    void TearDown() override
    {
        // Null when creation failed or when the test has already released the player itself.
        if (player)
            player->Release();
    }
    IYqAXVideoPreview* player = nullptr;
    BITMAPINFOHEADER header{};
    YQVIDEOPLAYEROPEN record{};
};

TEST_F(PreviewPlayer, AScreenOutputOfTheEngineDrivesIt)
{
    IVideoClasses* classes = nullptr;
    ASSERT_TRUE(SUCCEEDED(VideoClasses_CreateInstance(nullptr, IID_IVideoClasses, (void**)&classes, 0)));
    IEnumVideoOutputDevices* e = nullptr;
    ASSERT_TRUE(SUCCEEDED(classes->EnumOutputDevices(&e)) && e);
    IVideoOutputDevice* device = nullptr;
    ULONG got = 0;
    // The device comes with its own reference, so the enumerator can be released right after this.
    ASSERT_EQ(S_OK, e->Next(1, &device, &got));
    e->Release();
    Recorder rec(player);
    // The device receives the recorder in place of the player; the calls it makes on the preview
    // interface can then be noted.
    ASSERT_EQ(S_OK, device->Open(nullptr, &rec, &record));
    EXPECT_EQ("Open SetDestRect", rec.calls);
    // Cleared before each step, so that the next string shows the calls of that step alone.
    rec.calls.clear();
    ASSERT_EQ(S_OK, device->Start(0));
    EXPECT_EQ("Seek Play", rec.calls);
    // Playing without a clock: the player draws the position again and again.
    for (int i = 0; i < 100 && fetchedCount() < 3; ++i)
        Sleep(20);
    // The wait above gives up after about 100 x 20 ms = 2 s, and a player that draws nothing fails
    // here instead of hanging.
    EXPECT_GE(fetchedCount(), 3u);
    rec.calls.clear();
    ASSERT_EQ(S_OK, device->Locate(40000000));
    EXPECT_EQ("Stop Pause Seek Seek Play", rec.calls);
    // Counted after Locate has returned, so one more frame proves that drawing went on at the new
    // position. Without a clock the position stands still, and the last frame remains 100 however
    // many are drawn.
    const size_t before = fetchedCount();
    for (int i = 0; i < 100 && fetchedCount() == before; ++i)
        Sleep(20);
    {
        std::lock_guard<std::mutex> lock(g_fetchLock);
        ASSERT_GT(g_fetched.size(), before);
        EXPECT_EQ(100, g_fetched.back()) << "4 s at 25 fps";
    }
    rec.calls.clear();
    // Stop, Close and Release all come while rec is still alive; its reference count would not
    // keep it for the device.
    device->Stop();
    EXPECT_EQ("Stop", rec.calls);
    device->Close();
    device->Release();
    classes->Release();
}

TEST_F(PreviewPlayer, ThreeCuesLeaveOneQueued)
{
    EXPECT_EQ(E_FAIL, player->Cue(0)) << "not open";
    EXPECT_EQ(E_FAIL, player->Pause()) << "not open: no wait";
    EXPECT_EQ(S_OK, player->Stop()) << "not open: nothing to wait for";
    appdoubles::setPref<LONG>(10277, 300);
    ASSERT_EQ(S_OK, player->Open(nullptr, &record));
    EXPECT_EQ(E_INVALIDARG, player->Open(nullptr, &record)) << "configured once";
    ASSERT_EQ(S_OK, player->Cue(10000000));
    // The drawing thread takes the first cue and waits out the scrub
    // interval (300 ms) before it draws it: the next two cues come in that
    // time, and the third replaces the second in the queue.  (Until the
    // thread has woken, a cue replaces the first one too.)
    for (int i = 0; i < 1000 && VideoPreviewPlayer_QueuedCues(player) > 0; ++i)
        Sleep(5);
    // If the first cue were still queued, the next one would replace it and frame 25 would never
    // be drawn.
    ASSERT_EQ(0, VideoPreviewPlayer_QueuedCues(player)) << "the drawing thread takes the first cue";
    ASSERT_EQ(S_OK, player->Cue(20000000));
    ASSERT_EQ(S_OK, player->Cue(30000000));
    EXPECT_EQ(1, VideoPreviewPlayer_QueuedCues(player));
    // Waits up to about 10 s for frame 75, which is 3 s at 25 fps. The lock is dropped before each
    // sleep so that fetch can get in.
    for (int i = 0; i < 1000; ++i) {
        {
            std::lock_guard<std::mutex> lock(g_fetchLock);
            if (!g_fetched.empty() && g_fetched.back() == 75)
                break;
        }
        Sleep(10);
    }
    // Gives a surplus frame time to show up, which the exact comparison below would then catch.
    Sleep(100);
    // The guard ends with the test body, before TearDown releases the player, so a drawing thread
    // inside fetch is not blocked during that release.
    std::lock_guard<std::mutex> lock(g_fetchLock);
    EXPECT_EQ((std::vector<LONGLONG>{25, 75}), g_fetched) << "the first cue and the last are drawn (25 fps), not the second";
}

TEST_F(PreviewPlayer, ReleaseWhilePlayingReturns)
{
    IUnknown* unknown = nullptr;
    ASSERT_EQ(S_OK, player->QueryInterface(IID_IUnknown, (void**)&unknown));
    EXPECT_EQ((void*)player, (void*)unknown);
    // Gives back the reference from QueryInterface; otherwise the release further down could not
    // return 0.
    unknown->Release();
    ASSERT_EQ(S_OK, player->Open(nullptr, &record));
    ASSERT_EQ(S_OK, player->Play());
    for (int i = 0; i < 100 && fetchedCount() < 2; ++i)
        Sleep(20);
    // Two frames show that the drawing thread is running, so the release meets a player at work.
    ASSERT_GE(fetchedCount(), 2u);
    const DWORD start = GetTickCount();
    EXPECT_EQ(0u, player->Release());
    // Keeps TearDown from releasing the player a second time.
    player = nullptr;
    // The unsigned difference stays right even if the tick count wraps between the two readings.
    EXPECT_LT(GetTickCount() - start, 2000u);
    const size_t after = fetchedCount();
    Sleep(100);
    EXPECT_EQ(after, fetchedCount()) << "the drawing thread has ended";
}

}  // namespace
