// previewplayer.cpp - the player that draws the project's video into a
// window for a video output device: a drawing thread that takes commands
// from a queue (play after a clock, cue a frame, seek, stop and pause
// points) and draws the frames of the fetch callback with DrawDib.
//
// Threads: the interface is called from the UI thread and the output
// device; the drawing thread is the player's own and only it draws and
// calls the fetch and release callbacks (so a frame handed out is given
// back on the thread that fetched it).  Locks: the queue's critical section
// and the clock's mutex, both leaves.
#include <windows.h>
#include <vfw.h>
#include <string.h>
#include <deque>
#include <new>
#include "common/comobject.h"
#include "common/lock.h"
#include "talun/previewplayer.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "talunk/video.h"
#include "videointernal.h"

namespace {

// These are the commands an Item can carry. take() returns kNone for an empty queue, and
// threadMain's switch passes over it.
enum Command : DWORD { kNone = 0, kPlay = 1, kDraw = 2, kSeek = 3, kCue = 4, kStop = 5, kPause = 6, kQuit = 8 };

constexpr LONG kScrubInterval = 10277;  // "Video SeekScrub Update Interval", ms
// configure() cuts a longer header with its colour table to this many bytes, so the copy fits
// header_.
constexpr DWORD kHeaderMax = 1064;

// The argument is a time in 100 ns units for kDraw, kSeek and kCue. The other commands are posted
// with 0 and ignore it.
struct Item {
    DWORD command;
    INT64 argument;
};

// In zero-filled global memory; it answers IUnknown too (one identity).
class PreviewPlayer final : public talun::ComObject<IYqAXVideoPreview> {
public:
    PreviewPlayer() : ComObject(1) { InitializeCriticalSection(&queueLock_); }

    // The thread is created last, because it waits on pending_ at once and may draw with anything
    // configure() has set. Every failure goes through teardown(), so a later Open starts from
    // nothing again.
    HRESULT STDMETHODCALLTYPE Open(HWND window, YQVIDEOPLAYEROPEN* record) override
    {
        // A second Open leaves the open player as it is.
        if (configured_)
            return E_INVALIDARG;
        initialised_ = FALSE;
        // Manual reset: it stays set while commands are queued, and take() clears it with the last
        // one.
        if (!pending_)
            pending_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // Auto reset: post() sets it to cut short the wait for the next frame in playLoop().
        if (!wake_)
            wake_ = CreateEventA(nullptr, FALSE, TRUE, nullptr);
        if (!done_)
            done_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!pending_ || !wake_ || !done_) {
            teardown();
            return E_OUTOFMEMORY;
        }
        const HRESULT hr = configure(record);
        if (FAILED(hr)) {
            teardown();
            return hr;
        }
        window_ = window;
        if (!thread_)
            thread_ = CreateThread(nullptr, 0, threadMain, this, 0, nullptr);
        if (!thread_) {
            teardown();
            return E_OUTOFMEMORY;
        }
        initialised_ = TRUE;
        return S_OK;
    }
    // Only queues the command. Playing then lasts until any other command arrives, so a Seek or
    // Cue also ends it and Play must be called again to go on.
    HRESULT STDMETHODCALLTYPE Play() override
    {
        post(kPlay, 0);
        return S_OK;
    }
    // Both wait until the drawing thread has reached them (the play loop
    // has stopped); before Open there is no thread to wait for.
    HRESULT STDMETHODCALLTYPE Stop() override { return waitPoint(kStop); }
    HRESULT STDMETHODCALLTYPE Pause() override
    {
        if (!initialised_)
            return E_FAIL;
        return waitPoint(kPause);
    }
    // Moves the position without drawing. playLoop() begins by reading the clock into the same
    // position, so the sought time is where playing starts only if there is no clock to read.
    HRESULT STDMETHODCALLTYPE Seek(INT64 time) override
    {
        if (!initialised_)
            return E_FAIL;
        post(kSeek, time);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Cue(INT64 time) override
    {
        if (!initialised_)
            return E_FAIL;
        // drawAt() skips painting when the frame's number has not changed. With -1 as the last
        // number, a cue to the frame already shown, say number 5 again, still paints.
        sequence_ = -1;
        {
            // Older cues still queued are dropped, so fast scrubbing does not pile up draws. With
            // cues A, B and C while the thread is busy with A, C removes B, and only A and C are
            // drawn.
            talun::Lock lock(queueLock_);
            for (auto it = queue_.begin(); it != queue_.end();)
                it = it->command == kCue ? queue_.erase(it) : it + 1;
        }
        post(kCue, time);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR, IUnknown*, const RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PlayPreview() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE StopPreview() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PausePreview() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SeekPreview(INT64) override { return initialised_ ? S_OK : E_FAIL; }
    HRESULT STDMETHODCALLTYPE SetFileRect(const RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFileOwner(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFileObject(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFormat(const BITMAPINFOHEADER*, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFrameRate(double fps) override
    {
        // playLoop() divides by the rate, so zero must not get in.
        if (fps <= 0)
            return E_INVALIDARG;
        rate_ = fps;
        format_.dFPS = fps;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetDestRect(const RECT* rect, DWORD) override
    {
        if (rect)
            dest_ = *rect;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetOwner(HWND window) override
    {
        window_ = window;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetClock(IClock* clock) override
    {
        // readClock() holds this mutex during GetTime, so the old clock cannot be released in the
        // middle of a call.
        if (clockMutex_)
            WaitForSingleObject(clockMutex_, INFINITE);
        // The new clock is referenced before the old one is released, so setting the same clock
        // again cannot destroy it. Null just removes the clock.
        if (clock)
            clock->AddRef();
        if (clock_)
            clock_->Release();
        clock_ = clock;
        if (clockMutex_)
            ReleaseMutex(clockMutex_);
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetFrameRate(double rates[2]) override
    {
        if (!rates)
            return E_POINTER;
        rates[0] = rates[1] = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Reserved23(DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOverlay(DWORD, BOOL, const YQPREVIEWOVERLAY*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShowVideo(BOOL) override { return E_NOTIMPL; }
    // The frames are drawn with the program's palette.
    HRESULT STDMETHODCALLTYPE SetPalette(DWORD, DWORD, const PALETTEENTRY*) override { return S_OK; }
    void STDMETHODCALLTYPE Destroy(DWORD flags) override
    {
        // Without flag 2 the object lives on and can be opened again. With it the object is
        // deleted whatever its reference count, and the destructor's own teardown() finds nothing
        // left to free.
        teardown();
        if (flags & 2)
            delete this;
    }

    // A cue the drawing thread has already taken is no longer counted, even if it is not drawn
    // yet.
    LONG queued(DWORD command)
    {
        talun::Lock lock(queueLock_);
        LONG n = 0;
        for (const Item& i : queue_)
            n += i.command == command ? 1 : 0;
        return n;
    }
    INT64 position() const { return position_; }

private:
    REFIID interfaceId() const override { return IID_IYqAXVideoPreview; }
    ~PreviewPlayer() override
    {
        // This must come before the critical section is deleted, since teardown() posts kQuit and
        // clears the queue under it.
        teardown();
        DeleteCriticalSection(&queueLock_);
    }

    HRESULT configure(const YQVIDEOPLAYEROPEN* r)
    {
        if (configured_)
            return E_INVALIDARG;
        if (!r || !r->frameFormat || r->frameRate <= 0 || !r->fetchFrame)
            return E_INVALIDARG;
        const BITMAPINFOHEADER* h = r->frameFormat;
        // The size is the header plus three colour masks, or plus the colour table. A 40-byte
        // header with 256 colours gives 40 + 1024 = 1064, which just fits; with bit fields it is
        // 40 + 12 = 52.
        DWORD bytes = h->biSize + (h->biCompression == BI_BITFIELDS ? 12 : h->biClrUsed * 4);
        if (bytes > kHeaderMax)
            bytes = kHeaderMax;
        memcpy(header_, h, bytes);
        rate_ = r->frameRate;
        memset(&format_, 0, sizeof(format_));
        format_.cbSize = sizeof(format_);
        format_.dFPS = rate_;
        format_.dPixelAspect = 1.0;
        fetch_ = reinterpret_cast<VIDEOFETCHPROC>(r->fetchFrame);
        release_ = reinterpret_cast<VIDEORELEASEPROC>(r->releaseFrame);
        user_ = r->outputSlot;
        // Created already owned by this thread, so it has to be released below on the same thread
        // once the clock is in place.
        clockMutex_ = CreateMutexA(nullptr, TRUE, nullptr);
        if (!clockMutex_)
            return E_OUTOFMEMORY;
        if (r->clock) {
            r->clock->AddRef();
            clock_ = r->clock;
        }
        ReleaseMutex(clockMutex_);
        drawDib_ = DrawDibOpen();
        // The clock and mutex are undone by hand here, because configured_ is still FALSE and
        // teardown() would pass them over.
        if (!drawDib_) {
            if (clock_)
                clock_->Release();
            clock_ = nullptr;
            CloseHandle(clockMutex_);
            clockMutex_ = nullptr;
            return E_FAIL;
        }
        sequence_ = -1;
        configured_ = TRUE;
        return S_OK;
    }

    void teardown()
    {
        if (thread_) {
            // kQuit goes to the end of the queue, so commands before it still run, and its arrival
            // ends a running play loop. The events, clock and DrawDib handle are freed only after
            // the thread has ended, as it uses them all. Calling this on the drawing thread would
            // make it wait for itself.
            post(kQuit, 0);
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
            thread_ = nullptr;
        }
        for (HANDLE* h : {&pending_, &wake_, &done_})
            if (*h) {
                CloseHandle(*h);
                *h = nullptr;
            }
        if (configured_) {
            if (clock_)
                clock_->Release();
            clock_ = nullptr;
            if (clockMutex_)
                CloseHandle(clockMutex_);
            clockMutex_ = nullptr;
            if (drawDib_)
                DrawDibClose(drawDib_);
            drawDib_ = nullptr;
            configured_ = FALSE;
        }
        initialised_ = FALSE;
        talun::Lock lock(queueLock_);
        queue_.clear();
    }

    // The item is queued before the events are set, so a woken thread finds it. If the thread has
    // already taken it by then, pending_ is left set on an empty queue, which costs one harmless
    // kNone.
    void post(DWORD command, INT64 argument)
    {
        {
            talun::Lock lock(queueLock_);
            try {
                queue_.push_back({command, argument});
            } catch (...) {
                return;
            }
        }
        if (pending_)
            SetEvent(pending_);
        if (wake_)
            SetEvent(wake_);
    }

    HRESULT waitPoint(DWORD command)
    {
        if (!thread_ || !done_)
            return S_OK;
        // Clears a signal left from an earlier stop or pause point, which would end this wait too
        // early.
        ResetEvent(done_);
        post(command, 0);
        // Waiting on the thread as well means the caller is not left hanging if the thread ends
        // before it reaches the command.
        HANDLE both[2] = {done_, thread_};
        WaitForMultipleObjects(2, both, FALSE, INFINITE);
        return S_OK;
    }

    Item take()
    {
        talun::Lock lock(queueLock_);
        Item i{kNone, 0};
        if (!queue_.empty()) {
            i = queue_.front();
            queue_.pop_front();
        }
        // The reset stays inside the lock. Outside it, a post() could queue and signal between the
        // test and the reset, and the thread would sleep with a command waiting.
        if (queue_.empty())
            ResetEvent(pending_);
        return i;
    }

    bool commandWaiting()
    {
        talun::Lock lock(queueLock_);
        return !queue_.empty();
    }

    // With no clock set, the result is false and *out keeps its value, so callers put a usable
    // time there first.
    bool readClock(INT64* out)
    {
        bool read = false;
        WaitForSingleObject(clockMutex_, INFINITE);
        if (clock_)
            read = SUCCEEDED(clock_->GetTime(out));
        ReleaseMutex(clockMutex_);
        return read;
    }

    void fillRect(HDC dc, const YQRGBAFLOAT& c)
    {
        // Components run from 0 to 1 and fractions are cut off, so 0.5 gives 127. Alpha is not
        // used.
        const COLORREF colour = RGB((BYTE)(c.r * 255), (BYTE)(c.g * 255), (BYTE)(c.b * 255));
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &dest_, brush);
        DeleteObject(brush);
    }

    // DrawDib refuses some frames a reader hands out (a top-down DIB under
    // Wine); GDI stretches those itself.
    void drawFrame(HDC dc, const BITMAPINFOHEADER* h, const void* bits)
    {
        const int w = dest_.right - dest_.left, height = dest_.bottom - dest_.top;
        // A display of 256 colours dithers to the program's palette.
        const HPALETTE palette = (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) ? Frame_GetPalette() : nullptr;
        if (Video_DrawDib(drawDib_, dc, dest_, h, bits, palette))
            return;
        const int mode = SetStretchBltMode(dc, COLORONCOLOR);
        // A top-down DIB has a negative height, so -480 must be passed as 480 source rows; the
        // header itself still tells GDI the row order.
        StretchDIBits(dc, dest_.left, dest_.top, w, height, 0, 0, h->biWidth, abs(h->biHeight), bits,
                      reinterpret_cast<const BITMAPINFO*>(h), DIB_RGB_COLORS, SRCCOPY);
        SetStretchBltMode(dc, mode);
    }

    void drawAt(INT64 p)
    {
        if (!configured_ || !fetch_)
            return;
        // Turns 100 ns units into a frame number. The small addition makes up for rounded times:
        // at 29.97 fps frame 1 starts at 333667, which works out as 0.999999999 and would
        // otherwise be cut to frame 0.
        const LONGLONG n = (LONGLONG)((double)p * 1e-7 * rate_ + 1e-5);
        const BITMAPINFOHEADER* h = nullptr;
        const void* bits = nullptr;
        IUnknown* cookie = nullptr;
        // Opaque black is what gets painted if the callback sets no colour of its own.
        YQRGBAFLOAT colour{0, 0, 0, 1};
        const LONG before = sequence_;
        const HRESULT hr = fetch_(n, static_cast<YQVIDEOOUTPUT*>(user_), &h, &format_, &bits, &sequence_, &cookie,
                                  &colour);
        // Counts fetches, not paints: failed fetches and unchanged frames are included.
        ++draws_;
        // Read once, so GetDC and ReleaseDC get the same window even if SetOwner changes it
        // meanwhile.
        HWND window = window_;
        if (hr >= 0) {
            if (window && sequence_ != before) {
                if (HDC dc = GetDC(window)) {
                    if (hr == 1 || !h)
                        fillRect(dc, colour);
                    else
                        drawFrame(dc, h, bits);
                    ReleaseDC(window, dc);
                }
            }
            // A frame fetched with result 0 is given back whether or not it was painted.
            if (release_ && hr == 0)
                release_(h, bits, cookie);
        } else if (window) {
            if (HDC dc = GetDC(window)) {
                fillRect(dc, colour);
                ReleaseDC(window, dc);
            }
        }
    }

    void playLoop()
    {
        // The frame length in 100 ns units: 400000 at 25 fps, which makes the slack 400001.
        const INT64 period = (INT64)(1e7 / rate_);
        const INT64 slack = 1 + period;
        // The post of kPlay itself set wake_, and without this reset the first frame wait would
        // end at once.
        ResetEvent(wake_);
        readClock(&position_);
        for (;;) {
            drawAt(position_);
            INT64 now = position_;
            readClock(&now);
            // If drawing took longer than about one frame, or the clock went back, there is no
            // wait: the next pass draws at the clock's present time and the frames between are
            // dropped.
            if (now >= position_ && now - position_ <= slack) {
                // Finds when the frame after the shown one starts. At 25 fps, position 500000 is
                // frame 1, so next is 2 and due is 800000; with the clock at 520000 the wait is 28
                // ms.
                const LONGLONG next = (LONGLONG)((double)position_ * 1e-7 * rate_ + 1e-5) + 1;
                const INT64 due = (INT64)((double)next / rate_ * 1e7 + 0.5);
                readClock(&now);
                // The clock is read again after each wait, since it need not run at the speed of
                // real time. While it stands still the shown frame is held until a command sets
                // wake_.
                while (now >= position_) {
                    if (due - now > 0) {
                        DWORD ms = (DWORD)((due - now) / 10000);
                        // Less than a millisecond left would round to 0 and spin, so at least 1 ms
                        // is waited.
                        if (WaitForSingleObject(wake_, ms ? ms : 1) == WAIT_OBJECT_0)
                            break;
                    }
                    if (now >= due)
                        break;
                    if (!readClock(&now))
                        break;
                }
            }
            readClock(&position_);
            // The command stays in the queue for threadMain() to take.
            if (commandWaiting())
                return;
        }
    }

    static DWORD WINAPI threadMain(void* self)
    {
        PreviewPlayer* p = static_cast<PreviewPlayer*>(self);
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        Item item{kNone, 0};
        bool have = false;
        for (;;) {
            // When the last pass has already taken the next command, it runs without waiting on
            // pending_, which take() may have cleared.
            if (!have) {
                WaitForSingleObject(p->pending_, INFINITE);
                item = p->take();
            }
            have = false;
            if (item.command == kQuit)
                break;
            switch (item.command) {
            case kPlay: p->playLoop(); break;
            case kSeek: p->position_ = item.argument; break;
            case kCue: {
                const LONG wait = Prefs_Long(kScrubInterval, 100);
                // The pause leaves time for newer cues to arrive and replace each other in the
                // queue. A setting of 0 or less draws at once.
                if (wait > 0)
                    Sleep((DWORD)wait);
                p->position_ = item.argument;
                p->drawAt(p->position_);
                break;
            }
            case kDraw: p->drawAt(item.argument); break;
            // Signalling is enough, because playLoop() has returned by the time this command is
            // taken.
            case kStop:
            case kPause: SetEvent(p->done_); break;
            default: break;
            }
            if (p->commandWaiting()) {
                item = p->take();
                have = true;
            }
        }
        // CoUninitialize may only balance a CoInitializeEx that succeeded.
        if (SUCCEEDED(com))
            CoUninitialize();
        return 0;
    }

    HANDLE pending_ = nullptr, wake_ = nullptr, done_ = nullptr, thread_ = nullptr;
    HWND window_ = nullptr;
    CRITICAL_SECTION queueLock_;
    std::deque<Item> queue_;
    // configured_ means the clock, its mutex and the DrawDib handle are held. initialised_ is set
    // later, once the thread exists too, and is what Pause, Seek and Cue test.
    BOOL initialised_ = FALSE, configured_ = FALSE;
    BYTE header_[kHeaderMax] = {};
    double rate_ = 25;
    YQVIDEOEXTENSION format_{};
    VIDEOFETCHPROC fetch_ = nullptr;
    VIDEORELEASEPROC release_ = nullptr;
    void* user_ = nullptr;
    HANDLE clockMutex_ = nullptr;
    IClock* clock_ = nullptr;
    HDRAWDIB drawDib_ = nullptr;
    LONG sequence_ = -1;
    RECT dest_{};
    INT64 position_ = 0;  // the drawing thread's

public:
    // Written by the drawing thread alone and read from other threads through
    // VideoPreviewPlayer_DrawCount().
    volatile LONG draws_ = 0;
};

}  // namespace

HRESULT VideoPreviewPlayer_Create(IYqAXVideoPreview** out)
{
    if (!out)
        return E_POINTER;
    *out = new (std::nothrow) PreviewPlayer();
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The cast holds only for a player made by VideoPreviewPlayer_Create(). Null counts as no cues.
LONG VideoPreviewPlayer_QueuedCues(IYqAXVideoPreview* player)
{
    return player ? static_cast<PreviewPlayer*>(player)->queued(kCue) : 0;
}

LONG VideoPreviewPlayer_DrawCount(IYqAXVideoPreview* player)
{
    return player ? static_cast<PreviewPlayer*>(player)->draws_ : 0;
}

extern "C" HRESULT WINAPI YqDarvix_GetVideoPreviewClass2(IYqAXVideoPreview** out)
{
    return VideoPreviewPlayer_Create(out);
}
