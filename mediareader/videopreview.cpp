// videopreview.cpp - the video preview object: a graph whose source is the
// preview source (frames from the caller's callback) and whose video
// window is parented into the caller's window, a second graph that plays a
// media file into the same window, a worker thread for the graph state
// changes that must not run on the caller's thread, and the overlays drawn
// into every frame.
//
// Threads: the caller's thread (every operation), the worker thread (run,
// pause and show-one-frame commands) and the source's stream thread
// (frames; it queues the pause after a single frame).  Locks: the object's
// critical section (the operations that change graph state, and the
// worker's commands), then the source's filter and pin locks inside the
// graph calls; the command queue's lock is a leaf that the stream thread
// takes too.  The stream thread never takes the object's lock, so a graph
// state change made under it cannot wait for a frame that waits for it.
#include "talunk/dibfill.h"
#include "talunk/imagelut.h"

#include <windows.h>
#include <dshow.h>
#include <uuids.h>

#include <deque>
#include <new>

#include "common/comobject.h"
#include "darvixstate.h"
#include "previewsource.h"

namespace darvix {
namespace {

// Runs two DirectShow graphs behind one interface, source_ for the caller's frames and file_ for a
// media file, with fileMode_ choosing the one that a run command drives. Open must come first: it
// creates the wake event, builds the picture graph and starts the worker. Operations change state
// under the object's lock and queue a command; the worker takes it, locks the object and calls the
// graph. Seeks and overlay changes on an idle graph queue a run that shows a single frame.
// SetFormat rebuilds the picture graph from the rate, callback, clock and window kept in the
// object.
constexpr LONG kChildStyle = 0x46000000;  // WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
// Milliseconds that GetState may wait for a state change to finish; it keeps a caller from hanging
// on a graph that does not settle.
constexpr DWORD kStateWait = 1000;

// kNone is never queued by this class: it is what take returns for an empty queue. kShowOne has no
// case of its own in work and is handled by the default branch.
enum Command : DWORD { kNone = 0, kQuit = 1, kPause = 2, kRun = 3, kShowOne = 4, kPauseIfStill = 5 };

const CLSID kAsyncReader = {0xE436EBB5, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const CLSID kAviSplitter = {0x1B544C20, 0xFD0B, 0x11CE, {0x8C, 0x63, 0x00, 0xAA, 0x00, 0x44, 0xB5, 0x1E}};
const CLSID kMpeg1Splitter = {0x336475D0, 0x942A, 0x11CE, {0xA8, 0x70, 0x00, 0xAA, 0x00, 0x2F, 0xEA, 0xB5}};
const CLSID kDvSplitter = {0x4EB31670, 0x9FC6, 0x11CF, {0xAF, 0x6E, 0x00, 0xAA, 0x00, 0xB6, 0x7A, 0x42}};
// "iavs" and "dvsd"
const GUID kInterleaved = {0x73766169, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID kDvsd = {0x64737664, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// One graph and the interfaces the object drives it through.
struct Graph {
    IGraphBuilder* builder = nullptr;
    IMediaControl* control = nullptr;
    IVideoWindow* window = nullptr;
    IMediaPosition* position = nullptr;

    // Needs a builder. Control and position are required, the window is optional. Interfaces
    // obtained before a failure stay in the members, and the callers then tear the graph down to
    // release them.
    HRESULT queryParts()
    {
        HRESULT hr = builder->QueryInterface(IID_IMediaControl, (void**)&control);
        if (SUCCEEDED(hr))
            hr = builder->QueryInterface(IID_IMediaPosition, (void**)&position);
        // A graph without a video renderer has no video window.
        if (SUCCEEDED(hr) && FAILED(builder->QueryInterface(IID_IVideoWindow, (void**)&window)))
            window = nullptr;
        return hr;
    }
    // Hides the window, gives it to owner and, with an owner, shows it as
    // a child at rect.
    void place(HWND owner, const RECT* rect)
    {
        if (!window)
            return;
        // Hidden first, so that the change of owner and style does not show as a loose window on
        // the screen.
        window->put_Visible(OAFALSE);
        window->put_Owner((OAHWND)owner);
        if (owner) {
            window->put_WindowStyle(kChildStyle);
            // Without a rectangle the window keeps its present position and size.
            if (rect)
                window->SetWindowPosition(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
            window->put_Visible(OATRUE);
        }
    }
    // Copes with a partly built graph through its null checks. The graph stops first, then the
    // window is hidden and loses its owner while its interface is still held, and the filters are
    // removed before the builder goes.
    void tearDown()
    {
        if (control)
            control->Stop();
        if (window) {
            window->put_Visible(OAFALSE);
            window->put_Owner((OAHWND) nullptr);
        }
        releaseField(position);
        releaseField(control);
        releaseField(window);
        if (builder)
            emptyGraph(builder);
        releaseField(builder);
    }
};

class VideoPreview final : public talun::ComObject<IYqAXVideoPreview>, public PreviewOwner {
public:
    // No event, thread or graph exists yet; queueCommand and the operations therefore test for
    // null until Open has run.
    VideoPreview() : ComObject(1) { InitializeCriticalSection(&lock_); InitializeCriticalSection(&queueLock_); }

    // IYqAXVideoPreview
    HRESULT STDMETHODCALLTYPE Open(HWND window, YQVIDEOPLAYEROPEN* record) override;
    // Leaves file mode if needed and asks the worker to run the picture graph. While the video is
    // hidden nothing starts and playing_ is not set, yet the result is S_OK.
    HRESULT STDMETHODCALLTYPE Play() override
    {
        talun::Lock lock(lock_);
        if (fileMode_) {
            if (file_.control)
                file_.control->Stop();
            fileMode_ = false;
        }
        if (visible_) {
            playing_ = true;
            if (window_)
                queueCommand(kRun);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        talun::Lock lock(lock_);
        if (!initialised_)
            return E_FAIL;
        HRESULT hr = S_OK;
        // The stop happens on the caller's thread, under the lock that also keeps the worker's
        // commands out.
        if (window_)
            hr = source_.control ? source_.control->Stop() : E_FAIL;
        playing_ = false;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Pause() override
    {
        talun::Lock lock(lock_);
        return pauseLocked();
    }
    HRESULT STDMETHODCALLTYPE Seek(INT64 time) override { return seek(time, false); }
    HRESULT STDMETHODCALLTYPE Cue(INT64 time) override { return seek(time, true); }
    HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR path, IUnknown* stream, const RECT* placement) override;
    // Switches to the file graph. playing_ is left as it was, so StopPreview can tell whether the
    // picture should resume.
    HRESULT STDMETHODCALLTYPE PlayPreview() override
    {
        talun::Lock lock(lock_);
        if (!fileMode_) {
            if (source_.control)
                source_.control->Pause();
            fileMode_ = true;
        }
        if (visible_ && window_) {
            // The file's window appears before the picture's is hidden, so the owner's area is not
            // left bare in between.
            if (file_.window)
                file_.window->put_Visible(OATRUE);
            if (source_.window)
                source_.window->put_Visible(OAFALSE);
            queueCommand(kRun);
        }
        return S_OK;
    }
    // Returns to the picture graph. The windows change places only if the file graph really
    // stopped.
    HRESULT STDMETHODCALLTYPE StopPreview() override
    {
        talun::Lock lock(lock_);
        if (!initialised_)
            return E_FAIL;
        fileMode_ = false;
        if (!window_)
            return S_OK;
        if (!file_.control)
            return E_FAIL;
        HRESULT hr = file_.control->Stop();
        if (SUCCEEDED(hr)) {
            if (source_.window)
                source_.window->put_Visible(OATRUE);
            if (file_.window)
                file_.window->put_Visible(OAFALSE);
        }
        // The picture was playing when the file took over, so it goes on now; this call runs the
        // graph directly and not through the queue.
        if (playing_ && source_.control)
            source_.control->Run();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE PausePreview() override
    {
        talun::Lock lock(lock_);
        return pauseFileLocked();
    }
    // The file's position in milliseconds.
    HRESULT STDMETHODCALLTYPE SeekPreview(INT64 milliseconds) override
    {
        talun::Lock lock(lock_);
        if (!initialised_)
            return E_FAIL;
        // The position interface counts in seconds: 1500 milliseconds become 1.5.
        if (window_ && file_.position)
            return file_.position->put_CurrentPosition((REFTIME)milliseconds * 0.001);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFileRect(const RECT* rect) override
    {
        if (!file_.window)
            return E_FAIL;
        if (!rect)
            return E_POINTER;
        fileRect_ = *rect;
        // The window wants a width and height, not corners: {10, 20, 110, 80} gives 100 by 60 at
        // (10, 20).
        return file_.window->SetWindowPosition(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    }
    HRESULT STDMETHODCALLTYPE SetFileOwner(HWND window) override
    {
        // Remembered even when no file window exists and the call returns E_FAIL.
        fileOwner_ = window;
        if (!file_.window)
            return E_FAIL;
        // The graph is stopped before its window changes parent.
        if (file_.control)
            file_.control->StopWhenReady();
        file_.place(window, nullptr);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFileObject(IUnknown* object) override
    {
        talun::Lock lock(lock_);
        // The new object gains its reference before the old one is dropped, so passing the object
        // already held does not destroy it.
        if (object)
            object->AddRef();
        releaseField(fileObject_);
        fileObject_ = object;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFormat(const BITMAPINFOHEADER* header, DWORD_PTR values) override;
    HRESULT STDMETHODCALLTYPE SetFrameRate(double fps) override
    {
        // Written as a negation so that NaN is refused along with zero and negative rates.
        if (!(fps > 0))
            return E_INVALIDARG;
        // Kept as well as passed on, because buildSource gives fps_ to each new filter.
        fps_ = fps;
        if (source_.filter)
            source_.filter->setFrameRate(fps);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetDestRect(const RECT* rect, DWORD) override
    {
        if (!source_.window)
            return E_FAIL;
        if (!rect)
            return E_POINTER;
        destRect_ = *rect;
        return source_.window->SetWindowPosition(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    }
    HRESULT STDMETHODCALLTYPE SetOwner(HWND window) override
    {
        // Kept even without a picture window, since window_ also decides whether the operations
        // drive a graph at all.
        window_ = window;
        if (!source_.window)
            return E_FAIL;
        FILTER_STATE fs;
        // Compared with S_OK because a wait that times out returns another success code, with a
        // state that has not been reached yet.
        if (source_.filter && source_.filter->GetState(kStateWait, &fs) == S_OK && fs == State_Running &&
            source_.control)
            source_.control->StopWhenReady();
        source_.place(window, nullptr);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetClock(IClock* clock) override
    {
        talun::Lock lock(lock_);
        if (clock)
            clock->AddRef();
        releaseField(clock_);
        clock_ = clock;
        // In file mode the clock is just stored; buildSource hands it to the next filter it makes.
        if (source_.filter && !fileMode_)
            return source_.filter->replaceClock(clock);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFrameRate(double rates[2]) override
    {
        if (!rates)
            return E_POINTER;
        // The first value is the rate that was set, the second the rate the filter measured, or
        // the set rate again when there is no filter.
        rates[0] = fps_;
        rates[1] = source_.filter ? source_.filter->measuredRate() : fps_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved23(DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOverlay(DWORD kind, BOOL enable, const YQPREVIEWOVERLAY* data) override;
    HRESULT STDMETHODCALLTYPE ShowVideo(BOOL visible) override
    {
        // Hiding pauses whichever graph is active. Showing sets just the flag, so playback needs
        // another Play or PlayPreview.
        visible_ = visible != FALSE;
        if (!visible_)
            return fileMode_ ? PausePreview() : Pause();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPalette(DWORD, DWORD, const PALETTEENTRY*) override { return E_NOTIMPL; }
    void STDMETHODCALLTYPE Destroy(DWORD flags) override
    {
        // With bit 2 in flags the object deletes itself, and the caller must not use its pointer
        // again. The destructor repeats tearDownAll, which then finds thread_ and wake_ already
        // null.
        tearDownAll();
        if (flags & 2)
            delete this;
    }

    // PreviewOwner
    bool anyOverlay() const override { return anyOverlay_; }
    void drawOverlays(const BITMAPINFOHEADER* header, void* bits) override;
    void queueCommand(DWORD command) override
    {
        {
            // Only the queue's lock is taken, which is what lets the stream thread call this. It
            // is released before the event is set.
            talun::Lock lock(queueLock_);
            try {
                queue_.push_back(command);
            } catch (...) {
                // The stream thread must not see an exception from a full heap, so the command is
                // dropped.
                return;
            }
        }
        if (wake_)
            SetEvent(wake_);
    }

    // For the tests: the source filter of the picture graph, and the two
    // graphs' builders.
    PreviewSource* source() const { return source_.filter; }
    IGraphBuilder* sourceGraph() const { return source_.builder; }
    IGraphBuilder* fileGraph() const { return file_.builder; }

private:
    struct SourceGraph : Graph {
        PreviewSource* filter = nullptr;
        void tearDownAll()
        {
            // The graph is stopped and emptied before the filter loses its owner. Clearing the
            // owner matters because others may still hold the filter after this reference is
            // released, and it must not call into an object that is gone.
            tearDown();
            if (filter) {
                filter->setOwner(nullptr);
                filter->Release();
                filter = nullptr;
            }
        }
    };

    REFIID interfaceId() const override { return IID_IYqAXVideoPreview; }
    bool answersUnknown() const override { return false; }
    ~VideoPreview() override
    {
        tearDownAll();
        DeleteCriticalSection(&queueLock_);
        DeleteCriticalSection(&lock_);
    }

    void tearDownAll()
    {
        // Must happen without lock_: the worker takes that lock for its commands, and waiting for
        // the thread while holding it would deadlock.
        stopWorker();
        {
            talun::Lock lock(lock_);
            source_.tearDownAll();
            tearDownFile();
            releaseField(clock_);
            initialised_ = false;
        }
        // The event is closed last because the source can queue commands until its graph has
        // stopped. The commands it left behind are thrown away below.
        if (wake_) {
            CloseHandle(wake_);
            wake_ = nullptr;
        }
        talun::Lock lock(queueLock_);
        queue_.clear();
    }
    void tearDownFile()
    {
        file_.tearDown();
        releaseField(fileObject_);
    }

    // The caller holds lock_. Without a window there is nothing to drive, and the call succeeds
    // without touching the graph; Pause and the worker's kPause both come here.
    HRESULT pauseLocked()
    {
        if (!initialised_)
            return E_FAIL;
        if (!window_)
            return S_OK;
        return source_.control ? source_.control->Pause() : E_FAIL;
    }
    HRESULT pauseFileLocked()
    {
        if (!window_)
            return S_OK;
        return file_.control ? file_.control->Pause() : E_FAIL;
    }

    // Shared by Seek and Cue. Both set the filter's position at once, but Seek refreshes the
    // picture only while the video is visible, whereas Cue does so even when hidden and also
    // detaches a held clock.
    HRESULT seek(INT64 time, bool cue)
    {
        talun::Lock lock(lock_);
        if (!initialised_)
            return E_FAIL;
        if (!source_.filter)
            return S_OK;
        source_.filter->setPosition(time);
        if (cue && source_.filter->clockHeld())
            source_.filter->replaceClock(nullptr);
        if ((cue || visible_) && source_.control && window_) {
            // A graph that runs only to show one frame (an earlier seek's)
            // is paused again by the worker once that frame is out, maybe
            // before a frame of the new time: it shows one frame again.
            FILTER_STATE fs;
            const HRESULT hr = source_.filter->GetState(kStateWait, &fs);
            // A graph in normal playback needs no command, since its next frames follow the new
            // position. A stopped or paused one needs a single-frame run.
            if (SUCCEEDED(hr) && (fs != State_Running || source_.filter->still())) {
                if (cue)
                    source_.filter->setLastFrame(-1);
                queueCommand(kShowOne);
            }
            return hr;
        }
        return S_OK;
    }

    HRESULT buildSource(const BITMAPINFOHEADER* header, const DWORD* values);
    HRESULT buildFile(LPCWSTR path);

    // Does nothing if the thread exists. Needs wake_, which the worker waits on at once.
    bool startWorker()
    {
        if (thread_)
            return true;
        thread_ = CreateThread(nullptr, 0, workerMain, this, 0, nullptr);
        return thread_ != nullptr;
    }
    void stopWorker()
    {
        if (!thread_)
            return;
        // The quit command goes behind those already queued, so they are carried out before the
        // thread ends. The caller must not hold lock_.
        queueCommand(kQuit);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    // Returns the oldest command, or kNone. The event is reset under the queue lock once the queue
    // is empty; a command pushed later sets it again, so it is not missed.
    DWORD take()
    {
        talun::Lock lock(queueLock_);
        if (queue_.empty()) {
            ResetEvent(wake_);
            return kNone;
        }
        const DWORD c = queue_.front();
        queue_.pop_front();
        if (queue_.empty())
            ResetEvent(wake_);
        return c;
    }
    static DWORD WINAPI workerMain(void* self)
    {
        // COM is initialised for each thread separately, and this one calls the graphs'
        // interfaces.
        CoInitialize(nullptr);
        static_cast<VideoPreview*>(self)->work();
        CoUninitialize();
        return 0;
    }
    void work()
    {
        for (;;) {
            DWORD c = take();
            // A wake-up may find the queue empty, as SetEvent runs after the push has released the
            // lock and the command may be gone by then; the loop simply waits again.
            while (c == kNone) {
                WaitForSingleObject(wake_, INFINITE);
                c = take();
            }
            // Checked before lock_ is taken, so quitting does not depend on the lock.
            if (c == kQuit)
                return;
            // Held for one command and released at the end of each round, so the caller's
            // operations can get in between two commands.
            talun::Lock lock(lock_);
            switch (c) {
            case kPause:
                pauseLocked();
                break;
            case kRun:
                // The mode is read when the command runs, not when it was queued: a run queued by
                // Play drives the file graph if PlayPreview came in between.
                if (fileMode_) {
                    if (file_.control)
                        file_.control->Run();
                } else if (source_.filter && source_.control) {
                    // Cleared before Run, so that a leftover single-frame request does not pause
                    // normal playback after its first frame.
                    source_.filter->setStill(false);
                    source_.control->Run();
                }
                break;
            case kPauseIfStill:
                // still is tested again because a kRun may have been carried out since this pause
                // was queued; playback must then go on.
                if (source_.filter && source_.filter->still() && source_.control)
                    source_.control->Pause();
                break;
            default:  // show one frame
                if (source_.filter && source_.control) {
                    // The mark is set before the graph runs, so it already applies to the first
                    // frame.
                    source_.filter->setStill(true);
                    source_.control->Run();
                }
                break;
            }
        }
    }

    CRITICAL_SECTION lock_;
    bool initialised_ = false;
    HWND window_ = nullptr;
    // The owner's client area as it was at Open; it places the picture window and is the default
    // place for a file.
    RECT clientRect_ = {};
    double fps_ = 0;
    HANDLE thread_ = nullptr;
    // A manual-reset event, signalled while commands may be waiting. Open creates it once, and it
    // survives a second Open.
    HANDLE wake_ = nullptr;
    CRITICAL_SECTION queueLock_;
    std::deque<DWORD> queue_;
    SourceGraph source_;
    RECT destRect_ = {};
    Graph file_;
    HWND fileOwner_ = nullptr;
    RECT fileRect_ = {};
    // These flags are volatile because they are shared between threads and some accesses do not
    // take lock_.
    volatile bool fileMode_ = false;
    volatile bool visible_ = true;
    // Whether the picture graph is meant to be running, which can differ from its actual state
    // while a file plays.
    volatile bool playing_ = false;
    // An owned reference, kept so that a rebuilt source gets the same clock.
    IClock* clock_ = nullptr;
    IUnknown* fileObject_ = nullptr;
    // Kept with user_ from Open so that SetFormat can rebuild the source without asking the caller
    // again.
    YQPREVIEWFRAMEPROC callback_ = nullptr;
    void* user_ = nullptr;
    YQPREVIEWGRID grid_ = {};
    bool gridOn_ = false;
    YQPREVIEWSAFEAREAS safe_ = {};
    bool safeOn_ = false;
    // -1 means no channel is isolated; 0 to 3 are the modes set by SetOverlay.
    int channelMode_ = -1;
    DWORD channelValue_ = 0;
    volatile bool anyOverlay_ = false;
};

// May be called again on an open preview: the worker and the old picture graph are taken down and
// built anew. The file graph is left alone.
HRESULT STDMETHODCALLTYPE VideoPreview::Open(HWND window, YQVIDEOPLAYEROPEN* record)
{
    if (!record || !record->frameFormat)
        return E_POINTER;
    if (!wake_) {
        // Manual reset and not signalled. take resets it by hand, because one signal can stand for
        // several queued commands.
        wake_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!wake_)
            return E_FAIL;
    }
    if (!(record->frameRate > 0))
        return E_INVALIDARG;
    window_ = window;
    fps_ = record->frameRate;
    if (window)
        GetClientRect(window, &clientRect_);
    // Before lock_ is taken, for the same reason as in tearDownAll.
    stopWorker();
    talun::Lock lock(lock_);
    source_.tearDownAll();
    // The record's fields are used here in their own way: renderFrame is the frame callback,
    // outputSlot the value passed with it, and host points to the DWORD values for the source's
    // format.
    callback_ = reinterpret_cast<YQPREVIEWFRAMEPROC>(record->renderFrame);
    user_ = record->outputSlot;
    if (record->clock)
        record->clock->AddRef();
    // Released only after the new clock has its reference, as both may be the same object.
    releaseField(clock_);
    clock_ = record->clock;
    const HRESULT hr = buildSource(record->frameFormat, static_cast<const DWORD*>(record->host));
    if (FAILED(hr))
        return hr;
    if (!startWorker()) {
        // Without the worker no run command would ever be carried out, so the finished graph is
        // taken down again.
        source_.tearDownAll();
        return E_FAIL;
    }
    initialised_ = true;
    return hr;
}

// Used by Open and SetFormat with lock_ held. Reads fps_, callback_, user_, clock_ and window_, so
// these must be set first. On failure nothing of the graph remains.
HRESULT VideoPreview::buildSource(const BITMAPINFOHEADER* header, const DWORD* values)
{
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  (void**)&source_.builder);
    if (FAILED(hr))
        return hr;
    source_.filter = PreviewSource::create();
    if (!source_.filter) {
        source_.tearDownAll();
        return E_OUTOFMEMORY;
    }
    // The format must be in place before Render, which settles the media types with the filters
    // downstream.
    hr = source_.filter->setFormat(header, values, fps_);
    if (SUCCEEDED(hr))
        hr = source_.builder->AddFilter(source_.filter, nullptr);
    IPin* out = SUCCEEDED(hr) ? nthPin(source_.filter, PINDIR_OUTPUT, 0) : nullptr;
    if (SUCCEEDED(hr) && !out)
        hr = E_FAIL;
    if (SUCCEEDED(hr)) {
        // Owner, callback and clock are set while the output is still unconnected, so no frame can
        // be asked for without them.
        source_.filter->setOwner(this);
        source_.filter->setCallback(callback_, user_);
        if (clock_)
            source_.filter->replaceClock(clock_);
        source_.filter->setLastFrame(-1);
        hr = source_.builder->Render(out);
    }
    if (out)
        out->Release();
    if (SUCCEEDED(hr))
        hr = source_.queryParts();
    // Covers every step since the filter was made; the pin's reference has already been released
    // above.
    if (FAILED(hr)) {
        source_.tearDownAll();
        return hr;
    }
    source_.place(window_, &clientRect_);
    if (window_)
        destRect_ = clientRect_;
    Sleep(10);
    return hr;
}

HRESULT STDMETHODCALLTYPE VideoPreview::OpenFile(LPCWSTR path, IUnknown*, const RECT* placement)
{
    talun::Lock lock(lock_);
    // The previous file goes first, even if the new one then fails to open.
    tearDownFile();
    // The placement is {owner, left, top, right, bottom}.
    const YQPREVIEWPLACEMENT* p = reinterpret_cast<const YQPREVIEWPLACEMENT*>(placement);
    // An owner in the placement gets the file window in place of the preview's own. Reading
    // through this type means that the caller's pointer must lead to all five values, not just a
    // RECT.
    if (p && p->owner) {
        fileOwner_ = p->owner;
        SetRect(&fileRect_, p->left, p->top, p->right, p->bottom);
        // A rectangle of zeros, for example, is empty and is replaced by the owner's whole client
        // area.
        if (IsRectEmpty(&fileRect_))
            GetClientRect(p->owner, &fileRect_);
    } else {
        fileOwner_ = window_;
        fileRect_ = clientRect_;
        if (p)
            SetRect(&fileRect_, p->left, p->top, p->right, p->bottom);
    }
    // A null path closes the old file and stores the new placement.
    return path ? buildFile(path) : S_OK;
}

// Builds reader, splitter and video renderer in that order, with each step skipped once hr has
// failed. The local references are released at one place near the end, whether it worked or not.
HRESULT VideoPreview::buildFile(LPCWSTR path)
{
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  (void**)&file_.builder);
    if (FAILED(hr))
        return hr;
    IBaseFilter* reader = nullptr;
    IBaseFilter* splitter = nullptr;
    IPin* readerOut = nullptr;
    IPin* video = nullptr;
    hr = CoCreateInstance(kAsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, (void**)&reader);
    if (SUCCEEDED(hr))
        hr = file_.builder->AddFilter(reader, L"File Source");
    if (SUCCEEDED(hr)) {
        IFileSourceFilter* fs = nullptr;
        // The file is loaded before the output pin is examined, because the types that pin offers
        // depend on the content.
        hr = reader->QueryInterface(IID_IFileSourceFilter, (void**)&fs);
        if (SUCCEEDED(hr)) {
            WCHAR name[MAX_PATH] = {};
            lstrcpynW(name, path, MAX_PATH);
            hr = fs->Load(name, nullptr);
            fs->Release();
        }
    }
    if (SUCCEEDED(hr)) {
        readerOut = nthPin(reader, PINDIR_OUTPUT, 0);
        hr = readerOut ? S_OK : E_FAIL;
    }
    // The splitter the file's stream type asks for; the first match decides.
    const CLSID* splitterClass = nullptr;
    if (SUCCEEDED(hr)) {
        IEnumMediaTypes* types = nullptr;
        if (SUCCEEDED(readerOut->EnumMediaTypes(&types))) {
            AM_MEDIA_TYPE* mt = nullptr;
            // Stops at the first type with a known splitter, but frees that type too, since the
            // check comes at the head of the loop.
            while (!splitterClass && types->Next(1, &mt, nullptr) == S_OK) {
                if (IsEqualGUID(mt->majortype, MEDIATYPE_Stream) && IsEqualGUID(mt->subtype, MEDIASUBTYPE_Avi))
                    splitterClass = &kAviSplitter;
                else if (IsEqualGUID(mt->majortype, MEDIATYPE_Stream) &&
                         IsEqualGUID(mt->subtype, MEDIASUBTYPE_MPEG1System))
                    splitterClass = &kMpeg1Splitter;
                else if (IsEqualGUID(mt->majortype, kInterleaved) && IsEqualGUID(mt->subtype, kDvsd))
                    splitterClass = &kDvSplitter;
                if (mt->pbFormat)
                    CoTaskMemFree(mt->pbFormat);
                if (mt->pUnk)
                    mt->pUnk->Release();
                CoTaskMemFree(mt);
            }
            types->Release();
        }
        // No offered type was recognised, and there is no general fallback through other
        // splitters.
        if (!splitterClass)
            hr = VFW_E_UNSUPPORTED_STREAM;
    }
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(*splitterClass, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, (void**)&splitter);
    if (SUCCEEDED(hr))
        hr = file_.builder->AddFilter(splitter, L"Splitter");
    // The splitter's outputs appear once its input is connected.
    IPin* splitterIn = SUCCEEDED(hr) ? nthPin(splitter, PINDIR_INPUT, 0) : nullptr;
    // ConnectDirect puts no other filter in between, and the null type leaves the two pins to
    // agree on one.
    if (SUCCEEDED(hr))
        hr = splitterIn ? file_.builder->ConnectDirect(readerOut, splitterIn, nullptr) : E_FAIL;
    if (splitterIn)
        splitterIn->Release();
    if (SUCCEEDED(hr)) {
        // Only this video pin is rendered; the splitter's other outputs stay unconnected, so a
        // file's sound is not played.
        video = firstPinOfKind(splitter, PINDIR_OUTPUT, DARVIX_KIND_VIDEO);
        hr = video ? file_.builder->Render(video) : E_FAIL;
    }
    if (SUCCEEDED(hr))
        hr = file_.queryParts();
    // The graph holds its own references to the filters it contains, so these can go on success as
    // well.
    for (IUnknown* u : {(IUnknown*)video, (IUnknown*)readerOut, (IUnknown*)splitter, (IUnknown*)reader})
        if (u)
            u->Release();
    if (FAILED(hr)) {
        tearDownFile();
        return hr;
    }
    if (file_.window) {
        // Resembles Graph::place, but what decides whether the window becomes a visible child is
        // window_, not the file's owner.
        file_.window->put_Visible(OAFALSE);
        file_.window->put_Owner((OAHWND)fileOwner_);
        if (window_) {
            file_.window->put_WindowStyle(kChildStyle);
            file_.window->SetWindowPosition(fileRect_.left, fileRect_.top, fileRect_.right - fileRect_.left,
                                            fileRect_.bottom - fileRect_.top);
            file_.window->put_Visible(OATRUE);
        }
    }
    return S_OK;
}

// Replaces the whole picture graph, since the format is fixed when its pins connect. After a
// failed rebuild there is no source filter, and later calls return E_FAIL until Open succeeds.
HRESULT STDMETHODCALLTYPE VideoPreview::SetFormat(const BITMAPINFOHEADER* header, DWORD_PTR values)
{
    talun::Lock lock(lock_);
    if (!initialised_ || !source_.filter)
        return E_FAIL;
    if (!header)
        return E_POINTER;
    // Read before the stop, as the new graph knows nothing of the old one's state.
    FILTER_STATE fs = State_Stopped;
    const bool known = source_.filter->GetState(kStateWait, &fs) == S_OK;
    if (source_.control)
        source_.control->Stop();
    // The worker keeps running during the rebuild. lock_ keeps it out, and its commands test the
    // filter and control for null.
    source_.tearDownAll();
    const HRESULT hr = buildSource(header, reinterpret_cast<const DWORD*>(values));
    if (FAILED(hr)) {
        releaseField(clock_);
        return hr;
    }
    if (known && fs == State_Running) {
        // A graph that was running restarts unless the video is hidden, and playing_ records which
        // of the two happened.
        playing_ = visible_;
        if (visible_ && window_)
            queueCommand(kRun);
    }
    return hr;
}

// Stores one overlay's settings and brings the shown picture up to date. The size is checked even
// when an overlay is switched off; the data pointer matters just for switching on.
HRESULT STDMETHODCALLTYPE VideoPreview::SetOverlay(DWORD kind, BOOL enable, const YQPREVIEWOVERLAY* data)
{
    talun::Lock lock(lock_);
    const DWORD size = data ? data->size : 0;
    const void* p = data ? data->data : nullptr;
    switch (kind) {
    case YQPREVIEW_OVERLAY_GRID:
        if (size != sizeof grid_ || (enable && !p))
            return E_INVALIDARG;
        if (enable)
            memcpy(&grid_, p, sizeof grid_);
        gridOn_ = enable != FALSE;
        break;
    case YQPREVIEW_OVERLAY_SAFE:
        if (size != sizeof safe_ || (enable && !p))
            return E_INVALIDARG;
        if (enable)
            memcpy(&safe_, p, sizeof safe_);
        safeOn_ = enable != FALSE;
        break;
    case YQPREVIEW_OVERLAY_RED:
    case YQPREVIEW_OVERLAY_GREEN:
    case YQPREVIEW_OVERLAY_BLUE:
    case YQPREVIEW_OVERLAY_ALPHA: {
        // Indexed by the distance from the red kind, so the four kinds must stay consecutive in
        // the order red, green, blue, alpha. Blue is at distance 2 and gives mode 0.
        static const int kModes[] = {2, 1, 0, 3};
        if (size != sizeof(DWORD) || (enable && !p))
            return E_INVALIDARG;
        if (enable) {
            channelMode_ = kModes[kind - YQPREVIEW_OVERLAY_RED];
            channelValue_ = *static_cast<const DWORD*>(p);
        } else {
            // One mode serves all four kinds: enabling green replaces red, and disabling any of
            // them ends the isolation.
            channelMode_ = -1;
        }
        break;
    }
    default:
        return E_NOTIMPL;
    }
    // A summary that the source can read through anyOverlay without taking the object's lock.
    anyOverlay_ = gridOn_ || safeOn_ || channelMode_ >= 0;
    if (!source_.filter)
        return S_OK;
    FILTER_STATE fs;
    const HRESULT hr = source_.filter->GetState(kStateWait, &fs);
    // A playing graph shows the change with its next frame. An idle one is run for a single frame
    // so that the change becomes visible at once.
    if (SUCCEEDED(hr) && (fs != State_Running || source_.filter->still()) && source_.control && window_) {
        source_.filter->setLastFrame(-1);
        queueCommand(kShowOne);
    }
    return hr;
}

// Works directly on the frame's pixels. The channel is isolated first, so the grid and the
// safe-area bars drawn afterwards keep their own colours.
void VideoPreview::drawOverlays(const BITMAPINFOHEADER* h, void* bits)
{
    const LONG width = h->biWidth, height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    // Bars are clipped to the picture: an inset of 0 puts some outside.
    auto bar = [&](LONG l, LONG t, LONG r, LONG b, const YQRGBAFLOAT& c) {
        // Bars left without width or height by the clipping are dropped.
        RECT rc = {l < 0 ? 0 : l, t < 0 ? 0 : t, r > width ? width : r, b > height ? height : b};
        if (rc.right > rc.left && rc.bottom > rc.top)
            YqDibFillRect(h, bits, &rc, nullptr, &c, 3);
    };
    if (channelMode_ >= 0)
        YqDibIsolateChannel(h, bits, nullptr, nullptr, channelMode_, (int)channelValue_, 0);
    if (gridOn_) {
        // Works from a local copy of the settings while the bars are drawn.
        const YQPREVIEWGRID g = grid_;
        if (g.columns > 0) {
            for (LONG i = 0; i < g.columns; ++i) {
                // 640 pixels and 4 columns give bars at 0, 160, 320 and 480. The 64-bit product
                // keeps large counts from overflowing.
                const LONG x = (LONG)((LONGLONG)i * width / g.columns);
                bar(x, 0, x + g.lineWidth, height, g.color);
            }
            // The closing line is moved inwards by its own width, as a bar starting at the right
            // edge would lie outside the picture.
            bar(width - g.lineWidth, 0, width, height, g.color);
        }
        if (g.rows > 0) {
            for (LONG i = 0; i < g.rows; ++i) {
                const LONG y = (LONG)((LONGLONG)i * height / g.rows);
                bar(0, y, width, y + g.lineHeight, g.color);
            }
            bar(0, height - g.lineHeight, width, height, g.color);
        }
    }
    if (safeOn_) {
        const YQPREVIEWSAFEAREAS s = safe_;
        const double insets[2] = {s.inset1, s.inset2};
        const YQRGBAFLOAT colors[2] = {s.color1, s.color2};
        for (int k = 0; k < 2; ++k) {
            // Skips an inset outside 0 to 1, and NaN as well.
            if (!(insets[k] >= 0 && insets[k] <= 1))
                continue;
            // An inset of 0.25 on 640 by 480 gives x 160 and y 120: the bars start at 160 and 480
            // across, and at 120 and 360 down. With 0.6 the edges cross over, and bar drops all
            // four.
            const LONG x = (LONG)(width * insets[k]), y = (LONG)(height * insets[k]);
            bar(x, y, width - x, y + s.barHeight, colors[k]);
            bar(x, height - y, width - x, height - y + s.barHeight, colors[k]);
            bar(x, y, x + s.barWidth, height - y, colors[k]);
            // The right and bottom bars extend outwards from their edge, so with an inset of 0
            // they lie wholly outside and are clipped away.
            bar(width - x, y, width - x + s.barWidth, height - y, colors[k]);
        }
    }
}

}  // namespace
}  // namespace darvix

using darvix::VideoPreview;

// Hands out a new preview that has no graph or worker until Open is called. A failed allocation
// gives a null result and E_OUTOFMEMORY, not an exception.
YQEXPORT HRESULT YQAPI YqDarvix_GetVideoPreviewClass(IYqAXVideoPreview** out)
{
    if (!out)
        return E_POINTER;
    *out = new (std::nothrow) VideoPreview();
    return *out ? S_OK : E_OUTOFMEMORY;
}

// For the tests: the preview's source filter (with a reference), or null.
YQEXPORT HRESULT YQAPI YqDarvix_PreviewSourceFilter(IYqAXVideoPreview* preview, IBaseFilter** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The cast is unchecked, so preview must come from YqDarvix_GetVideoPreviewClass; null is
    // accepted and leads to E_FAIL.
    VideoPreview* p = static_cast<VideoPreview*>(preview);
    if (!p || !p->source())
        return E_FAIL;
    *out = p->source();
    (*out)->AddRef();
    return S_OK;
}
