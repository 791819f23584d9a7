// wavein.cpp - the wave input device: opens with separate buffers or with
// one block for a duration, hands every filled buffer to its client on its
// capture thread, and reports a monotonic record position.
#include <math.h>
#include <string.h>

#include "talunk/audioformat.h"
#include "talunk/debug.h"
#include "wavedevice.h"

namespace talunk::engine {

namespace {

// Upper limit in milliseconds for waiting on the capture thread. Reset spends it in steps of 100
// ms, so at most 200 rounds, while endThread spends it in one wait.
constexpr DWORD kWaitLimitMs = 20000;

#pragma pack(push, 1)
// The settings record exactly as Save writes it and Load reads it. It must stay packed: 4 + 8 + 8
// + 24 + 4 + 8 + 4 + 4 + 4 = 68 bytes. With default alignment the first double would move from
// offset 4 to offset 8 and stored records would be misread.
struct InputRecord {
    DWORD version;
    double captureRatio;
    double minRatio;
    double reserved[3];
    DWORD selfMaster;
    DWORD reserved1[2];
    LONG bias;
    DWORD interpolate;
    DWORD reserved2;
};
#pragma pack(pop)
static_assert(sizeof(InputRecord) == 68, "input device record is 68 bytes");

// A ring of nBuffers_ wave headers is shared by the client's calls and one capture thread, under
// c.mainLock. An open call allocates memory, openDriver starts the thread and the driver, and
// finishOpen asks the client to agree. Filled buffers then travel from the driver to captureLoop,
// to the callback, and back through addLocked. command_ gates that loop: buffers are taken back
// only while it is 960. Closing goes through closeDevice, whether it comes from Close,
// CloseWithBuffers or the destructor.
class WaveIn : public WaveDeviceBase<IAudioInputDevice> {
public:
    explicit WaveIn(LONG id) { c.deviceId = id; }
    ~WaveIn() override
    {
        callback_ = nullptr;  // the client cannot refuse the close any more
        if (c.flags & YQWAVE_OPEN)
            closeDevice(nullptr);
    }

    // Copies the driver's description into the common state. On failure nothing has been written
    // yet, so a device that createWaveInput keeps anyway simply has no name or capabilities from
    // the driver.
    BOOL initFromCaps()
    {
        WAVEINCAPSA caps = {};
        // The cast through INT_PTR sign-extends the id, so -1 becomes the all-ones value of the
        // wave mapper on 64-bit builds too.
        if (waveInGetDevCapsA((UINT_PTR)(INT_PTR)c.deviceId, &caps, sizeof caps) != MMSYSERR_NOERROR)
            return FALSE;
        lstrcpynA(c.name, caps.szPname, sizeof c.name);
        c.manufacturer = caps.wMid;
        c.product = caps.wPid;
        // The driver version packs major and minor into one word: 0x0401 gives major 4 and minor
        // 1.
        c.versionMajor = HIBYTE(LOWORD(caps.vDriverVersion));
        c.versionMinor = LOBYTE(LOWORD(caps.vDriverVersion));
        c.formats = caps.dwFormats;
        c.channels = caps.wChannels;
        return TRUE;
    }

    // Reads the version first and the other 64 bytes after it. Everything lands in a local record,
    // so a stream that ends early answers S_FALSE and leaves the current settings untouched.
    HRESULT STDMETHODCALLTYPE Load(IStream* stream) override
    {
        FieldStream s(stream);
        DWORD version = 0;
        if (!s.get(version))
            return S_FALSE;
        // A record of another version is accepted but not applied; the settings stay as they are.
        if (version != 0)
            return S_OK;
        InputRecord r = {};
        if (!s.get((BYTE*)&r + 4, sizeof r - 4))
            return S_FALSE;
        ratio_ = clampedDouble(r.captureRatio, 0.1, 2.0, 1.0);
        // minRatio_ is a divisor in OpenWithBuffers, so its range bounds the allocation: 0.5
        // doubles each buffer and 0.1 makes it ten times as large.
        minRatio_ = clampedDouble(r.minRatio, 0.1, 1.0, 0.5);
        c.selfMaster = r.selfMaster ? 1 : 0;
        c.bias = r.bias;
        c.interpolate = r.interpolate ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL) override
    {
        // Zero initialisation also sets the version to 0, the only version whose contents Load
        // applies, and clears the reserved fields.
        InputRecord r = {};
        r.captureRatio = ratio_;
        r.minRatio = minRatio_;
        r.selfMaster = c.selfMaster;
        r.bias = c.bias;
        r.interpolate = c.interpolate;
        return FieldStream(stream).put(&r, sizeof r) ? S_OK : STG_E_WRITEFAULT;
    }
    HRESULT STDMETHODCALLTYPE GetSizeMax(UINT64* size) override
    {
        if (!size)
            return E_POINTER;
        *size = sizeof(InputRecord);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE TestFormat(const WAVEFORMATEX* format) override
    {
        if (!format)
            return E_POINTER;
        // The 24-bit adjustment works on a copy, so a mere test never changes the caller's format.
        WAVEFORMATEX f = *format;
        if (is24(&f))
            adjust24(&f, c.preferPacked != 0);
        // An open device accepts only the format it is running with; the driver is asked only
        // while the device is closed.
        if (c.flags & YQWAVE_OPEN)
            return YqAudio_IsEqualFormat(&f, &c.format) ? S_OK : YQ_E_FORMATREFUSED;
        return mapMmResult(query(&f));
    }

    // Opens with separate buffers whose pointers the client receives. On entry count and frames
    // are the wanted numbers; on return count is the number really allocated, which can be smaller
    // but is at least 2.
    HRESULT STDMETHODCALLTYPE OpenWithBuffers(WAVEFORMATEX* format, void** buffers, DWORD* frames, DWORD* count,
                                              YQWAVEINCALLBACK callback, DWORD_PTR user) override
    {
        if (!buffers || !frames || !count || !format || !callback)
            return E_POINTER;
        Lock lock(c.mainLock);
        if (c.flags & YQWAVE_OPEN)
            return YQ_E_INPUTOPEN;
        MMRESULT mr = query(format);
        if (mr != MMSYSERR_NOERROR)
            return mapMmResult(mr);
        if (*count < 2 || *count > 64 || !*frames || !format->nBlockAlign)
            return E_INVALIDARG;
        const UINT64 bytes64 = (UINT64)*frames * format->nBlockAlign;
        // The block is larger than what the driver is given, by the factor 1 / minRatio_. For 4096
        // frames of 4 bytes and a minRatio_ of 0.5, 32768 bytes are allocated while the header is
        // prepared with 16384. The arithmetic is 64-bit so that the limit test sees the true size.
        const UINT64 alloc64 = (UINT64)((double)bytes64 / minRatio_);
        if (alloc64 > 0x7FFFFFFF)
            return E_INVALIDARG;
        const DWORD bytes = (DWORD)bytes64;
        blocks_ = new (std::nothrow) BYTE*[*count]();
        if (!blocks_)
            return E_OUTOFMEMORY;
        DWORD n = 0;
        for (; n < *count; ++n) {
            blocks_[n] = allocBlock((DWORD)alloc64);
            if (!blocks_[n])
                break;
        }
        // nBlocks_ has to be set before freeBuffers can run, since it tells that method how many
        // blocks to release.
        nBlocks_ = n;
        if (n < 2) {
            freeBuffers();
            return E_OUTOFMEMORY;
        }
        shared_ = false;
        HRESULT hr = openDriver(format, n, bytes, callback, user, [&](DWORD i) { return blocks_[i]; }, false);
        if (FAILED(hr))
            return hr;
        // The pointers are handed out only after the driver has opened. They also serve as the
        // buffers' identity later, when AddBuffer looks one up by address.
        for (DWORD i = 0; i < n; ++i)
            buffers[i] = blocks_[i];
        *count = n;
        duration_ = maxDuration_ = 0;
        return finishOpen();
    }

    // Opens with one contiguous block covering the whole duration, cut into bufferCount_ equal
    // slices that each get their own header. The client receives no pointer array here; it sees
    // the slices through the callback.
    HRESULT STDMETHODCALLTYPE OpenForDuration(WAVEFORMATEX* format, INT64 duration, YQWAVEINCALLBACK callback,
                                              DWORD_PTR user) override
    {
        if (!format || !callback)
            return E_POINTER;
        Lock lock(c.mainLock);
        if (c.flags & YQWAVE_OPEN)
            return YQ_E_INPUTOPEN;
        if (duration <= 0 || !format->nSamplesPerSec)
            return E_INVALIDARG;
        if (is24(format))
            adjust24(format, c.preferPacked != 0);
        MMRESULT mr = query(format);
        if (mr != MMSYSERR_NOERROR) {
            HRESULT hr = mapMmResult(mr);
            addOpenFailure(hr, 10000, c.name);
            return hr;
        }
        const DWORD count = bufferCount_;
        const INT64 total = timeToFrames(duration, format->nSamplesPerSec);
        // The division rounds down. One second at 44100 Hz with 16 buffers gives 2756 frames per
        // slice, so 44096 of the 44100 frames are used. A duration with fewer frames than buffers
        // gives 0 and is refused below.
        const INT64 per = total / count;
        if (per <= 0 || !format->nBlockAlign)
            return E_INVALIDARG;
        const UINT64 size = (UINT64)total * format->nBlockAlign;
        if (size > 0x7FFFFFFF)
            return E_OUTOFMEMORY;
        blocks_ = new (std::nothrow) BYTE*[1]();
        if (!blocks_)
            return E_OUTOFMEMORY;
        blocks_[0] = allocBlock((DWORD)size);
        // There is one block but many headers, which is why the block count is kept apart from
        // nBuffers_.
        nBlocks_ = 1;
        if (!blocks_[0]) {
            freeBuffers();
            return E_OUTOFMEMORY;
        }
        shared_ = true;
        totalFrames_ = total;
        const DWORD bytes = (DWORD)(per * format->nBlockAlign);
        HRESULT hr = openDriver(format, count, bytes, callback, user,
                                [&](DWORD i) { return blocks_[0] + (size_t)i * bytes; }, true);
        if (FAILED(hr))
            return hr;
        duration_ = maxDuration_ = duration;
        return finishOpen();
    }

    HRESULT STDMETHODCALLTYPE CloseWithBuffers(void** buffers) override
    {
        if (!(c.flags & YQWAVE_OPEN))
            return YQ_E_DEVICENOTOPEN;
        if (!buffers)
            return E_POINTER;
        return closeDevice(buffers);
    }
    HRESULT STDMETHODCALLTYPE Close() override
    {
        if (!(c.flags & YQWAVE_OPEN))
            return YQ_E_DEVICENOTOPEN;
        return closeDevice(nullptr);
    }

    // Starts or resumes recording and begins a new base for rate measurement.
    HRESULT STDMETHODCALLTYPE Start() override
    {
        if (!(c.flags & YQWAVE_OPEN))
            return YQ_E_DEVICENOTOPEN;
        Lock lock(c.mainLock);
        // The command and the running flag are set before the driver starts, because captureLoop
        // needs both to deliver a buffer that fills at once. If the driver refuses, the flag is
        // taken back.
        command_ = 960;
        c.flags = (c.flags & ~YQWAVE_CUED) | YQWAVE_RUNNING;
        c.clearInterpolation();
        MMRESULT mr = waveInStart(hwi_);
        if (mr != MMSYSERR_NOERROR) {
            c.flags &= ~YQWAVE_RUNNING;
            return mapMmResult(mr);
        }
        startTick_ = c.clockMs();
        // A negative value tells MeasureRate that no measurement has been made since this start.
        firstPos_ = -1;
        notify(DeviceCommon::Started, 0);
        return S_OK;
    }

    // Stops recording and waits until the capture thread has taken every queued buffer back. The
    // running flag is cleared first, so those buffers are counted off without being passed to the
    // client.
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        if (!(c.flags & YQWAVE_OPEN))
            return YQ_E_DEVICENOTOPEN;
        // The critical section is handled by hand because the loop below has to leave it during
        // each wait; captureLoop needs it to count the buffers off.
        EnterCriticalSection(&c.mainLock);
        c.flags &= ~(YQWAVE_RUNNING | YQWAVE_CUED);
        command_ = 960;
        MMRESULT mr = waveInReset(hwi_);
        if (mr != MMSYSERR_NOERROR) {
            LeaveCriticalSection(&c.mainLock);
            return mapMmResult(mr);
        }
        ResetEvent(allReturned_);
        // The capture thread takes the buffers back; the lock is left while waiting.
        DWORD waited = 0;
        while (queued_ > 0 && waited < kWaitLimitMs) {
            // The event is set again in every round, because captureLoop resets it after each
            // wait.
            SetEvent(wake_);
            LeaveCriticalSection(&c.mainLock);
            WaitForSingleObject(allReturned_, 100);
            waited += 100;
            EnterCriticalSection(&c.mainLock);
        }
        const bool back = queued_ <= 0;
        c.clearInterpolation();
        // After a timeout the count is forced to zero, so the device still ends up stopped, and
        // the caller learns of the missing buffers through E_UNEXPECTED.
        queued_ = 0;
        SetEvent(allReturned_);
        LeaveCriticalSection(&c.mainLock);
        notify(DeviceCommon::Stopped);
        return back ? S_OK : E_UNEXPECTED;
    }

    HRESULT STDMETHODCALLTYPE Stop() override
    {
        if (!(c.flags & YQWAVE_OPEN))
            return YQ_E_DEVICENOTOPEN;
        Lock lock(c.mainLock);
        c.flags = (c.flags & ~YQWAVE_RUNNING) | YQWAVE_CUED;
        MMRESULT mr = waveInStop(hwi_);
        if (mr != MMSYSERR_NOERROR) {
            c.flags &= ~YQWAVE_CUED;
            return mapMmResult(mr);
        }
        c.clearInterpolation();
        notify(DeviceCommon::Cued);
        // All buffers are offered to the driver again at full length. Those it still holds are
        // turned down by addLocked with E_ACCESSDENIED, which is ignored here.
        for (DWORD i = 0; i < nBuffers_; ++i)
            addLocked(&headers_[i], fullBytes(&headers_[i]) / c.format.nBlockAlign);
        next_ = 0;
        return S_OK;
    }

    // The data pointer must be the exact start of a buffer or slice; a pointer into the middle
    // matches no header and gives E_INVALIDARG. A frame count that is too large is cut down, not
    // refused.
    HRESULT STDMETHODCALLTYPE AddBuffer(void* data, DWORD frames) override
    {
        Lock lock(c.mainLock);
        if (!(c.flags & YQWAVE_OPEN))
            return YQ_E_DEVICENOTOPEN;
        for (DWORD i = 0; i < nBuffers_; ++i)
            if (headers_[i].lpData == data)
                return addLocked(&headers_[i], frames);
        return E_INVALIDARG;
    }

    HRESULT STDMETHODCALLTYPE GetPosition(INT64* time) override
    {
        if (!time)
            return E_POINTER;
        *time = 0;
        INT64 f = 0;
        if (FAILED(readPosition(&f)))
            return S_FALSE;
        // Times are in units of 100 ns, 10,000,000 to the second: 22050 frames at 44100 Hz give
        // 5,000,000.
        double r = c.format.nSamplesPerSec;
        *time = r > 0 ? (INT64)((double)f / r * 1e7 + 0.5) : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPositionSamples(INT64* frames) override
    {
        if (!frames)
            return E_POINTER;
        *frames = 0;
        return FAILED(readPosition(frames)) ? S_FALSE : S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetRate(double ratio) override
    {
        // The capture ratio follows the master only; the value is checked, not kept.
        return (ratio == 0.0 || !isfinite(ratio)) ? STG_E_INVALIDPARAMETER : S_OK;
    }

    // Answers the real capture rate in frames per second. While the device is cued, or when no
    // time has passed, the nominal rate is given instead.
    HRESULT STDMETHODCALLTYPE MeasureRate(double* rate, INT64* position) override
    {
        if (!rate || !position)
            return E_POINTER;
        const double nominal = c.format.nSamplesPerSec;
        if (!(c.flags & (YQWAVE_RUNNING | YQWAVE_CUED)))
            return YQ_E_DEVICENOTOPEN;
        if (!(c.flags & YQWAVE_RUNNING)) {
            *rate = nominal;
            *position = 0;
            return S_OK;
        }
        DWORD t = c.clockMs();
        INT64 p = 0;
        readPosition(&p);
        *position = p;
        // The rate is measured over frames recorded since the first measurement.
        DWORD elapsed;
        INT64 d;
        // The first call after Start measures from the start itself; later calls measure from that
        // first call. For example, 96096 frames in 2000 ms give 48048 Hz.
        if (firstPos_ < 0) {
            elapsed = t - startTick_;
            d = p;
            firstPos_ = p;
            firstTick_ = t;
        } else {
            elapsed = t - firstTick_;
            d = p - firstPos_;
        }
        double r = elapsed ? (double)d / (double)elapsed * 1000.0 : nominal;
        *rate = (isfinite(r) && r > 0.0) ? r : nominal;
        return S_OK;
    }

    // Shortens the recording inside the block allocated by OpenForDuration; it can never grow past
    // the duration of that open. The slices keep their start addresses and only their lengths
    // change.
    HRESULT STDMETHODCALLTYPE SetDuration(INT64 duration) override
    {
        Lock lock(c.mainLock);
        if (!(c.flags & YQWAVE_OPEN))
            return YQ_E_DEVICENOTOPEN;
        if (!shared_ || duration <= 0 || duration > maxDuration_)
            return E_FAIL;
        duration_ = duration;
        INT64 total = timeToFrames(duration, c.format.nSamplesPerSec);
        // With a block opened for one second at 44100 Hz, 4 bytes per frame and 16 buffers, half a
        // second gives 22050 / 16 = 1378 frames, or 5512 bytes per slice. The slices still begin
        // 11024 bytes apart.
        DWORD bytes = (DWORD)((total / nBuffers_) * c.format.nBlockAlign);
        for (DWORD i = 0; i < nBuffers_; ++i)
            headers_[i].dwBufferLength = bytes;
        // addLocked uses this as the upper limit, so buffers queued later keep to the shorter
        // length.
        bufferBytes_ = bytes;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDuration(INT64* duration) override
    {
        if (!duration)
            return E_POINTER;
        *duration = duration_;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* value) override
    {
        if (!value)
            return E_POINTER;
        // E_NOTIMPL means the id is not a common one and is tried here; any other answer is final.
        HRESULT hr = c.getCommonParam(id, value, false);
        if (hr != E_NOTIMPL)
            return hr;
        if (id == YQADP_CAPTUREBUFFERS) {
            *(DWORD*)value = bufferCount_;
            return S_OK;
        }
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE SetParam(DWORD id, void* value) override
    {
        if (!value)
            return E_POINTER;
        HRESULT hr = c.setCommonParam(id, value, false);
        if (hr == E_NOTIMPL) {
            if (id != YQADP_CAPTUREBUFFERS)
                return S_FALSE;
            DWORD v = *(DWORD*)value;
            // The count is held within 2 to 16 and affects the next OpenForDuration.
            // OpenWithBuffers takes its count from the caller.
            bufferCount_ = v < 2 ? 2 : (v > 16 ? 16 : v);
            hr = S_OK;
        }
        if (hr == S_OK)
            notify(DeviceCommon::SettingsChanged);
        return hr;
    }

    HRESULT STDMETHODCALLTYPE SetMaster(IUnknown* device) override
    {
        c.setMaster(static_cast<IAudioInputDevice*>(this), device);
        if (!device)
            ratio_ = 1.0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetClock(IClock* clock) override
    {
        if (c.clock)
            c.clock->Release();
        c.clock = clock;
        if (clock)
            clock->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SaveSettings() override { return c.saveSettings(false, nullptr); }
    HRESULT STDMETHODCALLTYPE LoadSettings() override { return c.loadSettings(false, nullptr); }

protected:
    REFIID interfaceId() const override { return IID_IAudioInputDevice; }

private:
    // Asks the driver whether it takes the format without opening it. Tag 0xFE00 is presented as
    // plain PCM, on a copy, so the caller's tag survives.
    MMRESULT query(const WAVEFORMATEX* wfx)
    {
        WAVEFORMATEX f = *wfx;
        if (f.wFormatTag == 0xFE00)
            f.wFormatTag = WAVE_FORMAT_PCM;
        f.cbSize = 0;
        return waveInOpen(nullptr, (UINT)(INT_PTR)c.deviceId, &f, 0, 0, WAVE_FORMAT_QUERY);
    }

    // Returns only the locked pointer; freeBlock later recovers the handle from it with
    // GlobalHandle. If locking fails, the handle is freed here, because nobody else would know it.
    static BYTE* allocBlock(DWORD bytes)
    {
        HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        BYTE* p = mem ? (BYTE*)GlobalLock(mem) : nullptr;
        if (mem && !p)
            GlobalFree(mem);
        return p;
    }
    static void freeBlock(BYTE* p)
    {
        if (!p)
            return;
        HGLOBAL mem = GlobalHandle(p);
        GlobalUnlock(mem);
        GlobalFree(mem);
    }
    // Releases the memory and returns the ring to its empty state. The driver must be done with
    // the headers by now, as they are deleted here.
    void freeBuffers()
    {
        for (DWORD i = 0; i < nBlocks_; ++i)
            freeBlock(blocks_[i]);
        delete[] blocks_;
        delete[] headers_;
        delete[] fullLength_;
        blocks_ = nullptr;
        headers_ = nullptr;
        fullLength_ = nullptr;
        nBlocks_ = nBuffers_ = 0;
        bufferBytes_ = 0;
        next_ = 0;
        queued_ = 0;
    }
    // The length a header was prepared with, whatever dwBufferLength says now. The header must be
    // an element of headers_, since its index comes from pointer subtraction.
    DWORD fullBytes(const WAVEHDR* h) const { return fullLength_[h - headers_]; }

    // Builds the header ring, starts the capture thread, opens the driver and prepares each
    // header; dataOf supplies the address of buffer i. Every failure path undoes the earlier steps
    // and frees the buffers the caller allocated, so callers just return the error.
    template <class DataOf>
    HRESULT openDriver(WAVEFORMATEX* format, DWORD n, DWORD bytes, YQWAVEINCALLBACK callback, DWORD_PTR user,
                       DataOf dataOf, bool withDetails)
    {
        headers_ = new (std::nothrow) WAVEHDR[n]();
        fullLength_ = new (std::nothrow) DWORD[n]();
        if (!headers_ || !fullLength_) {
            freeBuffers();
            return E_OUTOFMEMORY;
        }
        nBuffers_ = n;
        callback_ = callback;
        user_ = user;
        command_ = 958;
        // Must be set before the thread is created, as captureLoop ends as soon as it finds the
        // flag clear.
        c.flags |= YQWAVE_OPEN;
        wake_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // Starts signalled, because no buffer is queued yet.
        allReturned_ = CreateEventA(nullptr, TRUE, TRUE, nullptr);
        thread_ = wake_ && allReturned_ ? CreateThread(nullptr, 0, threadMain, this, 0, nullptr) : nullptr;
        WAVEFORMATEX f = *format;
        f.cbSize = 0;
        if (f.wFormatTag == 0xFE00)
            f.wFormatTag = WAVE_FORMAT_PCM;
        MMRESULT mr = thread_ ? waveInOpen(&hwi_, (UINT)(INT_PTR)c.deviceId, &f, (DWORD_PTR)wake_, 0, CALLBACK_EVENT)
                              : MMSYSERR_NOMEM;
        if (mr != MMSYSERR_NOERROR) {
            hwi_ = nullptr;
            HRESULT hr = mapMmResult(mr);
            if (withDetails)
                addOpenFailure(hr, openFailureText(mr, false), c.name);
            endThread();
            freeBuffers();
            return hr;
        }
        for (DWORD i = 0; i < n; ++i) {
            WAVEHDR* h = &headers_[i];
            h->lpData = (LPSTR)dataOf(i);
            h->dwBufferLength = bytes;
            h->dwUser = i;
            fullLength_[i] = bytes;
            mr = waveInPrepareHeader(hwi_, h, sizeof *h);
            if (mr != MMSYSERR_NOERROR) {
                // Only the headers before the failing one were prepared, so only those are
                // unprepared before the driver is closed.
                for (DWORD k = 0; k < i; ++k)
                    waveInUnprepareHeader(hwi_, &headers_[k], sizeof(WAVEHDR));
                command_ = 959;
                waveInClose(hwi_);
                hwi_ = nullptr;
                endThread();
                freeBuffers();
                return mapMmResult(mr);
            }
        }
        // The driver was opened with a PCM tag, but the stored format keeps the caller's tag, so
        // that TestFormat compares against what the client asked for.
        f.wFormatTag = format->wFormatTag;
        c.format = f;
        bufferBytes_ = bytes;
        next_ = 0;
        queued_ = 0;
        return S_OK;
    }

    HRESULT finishOpen()
    {
        c.clearInterpolation();
        // Code 0 asks the client to accept the open; an answer of zero closes the device again.
        if (!callback_(this, 0, user_, 0, nullptr, 0)) {
            closeDevice(nullptr);
            return E_UNEXPECTED;
        }
        notify(DeviceCommon::Opened);
        return S_OK;
    }

    // Ends the capture thread and answers whether it really ended. The event handles are closed
    // only in that case, because a thread still running may be waiting on them.
    bool endThread()
    {
        bool ended = true;
        c.flags &= ~YQWAVE_OPEN;
        command_ = 0;
        if (thread_) {
            // Cuts short the wait of up to 200 ms in captureLoop, so that it sees the cleared open
            // flag at once.
            SetEvent(wake_);
            ended = WaitForSingleObject(thread_, kWaitLimitMs) == WAIT_OBJECT_0;
            CloseHandle(thread_);
            thread_ = nullptr;
        }
        if (ended) {
            if (wake_)
                CloseHandle(wake_);
            if (allReturned_)
                CloseHandle(allReturned_);
        }
        wake_ = allReturned_ = nullptr;
        callback_ = nullptr;
        user_ = 0;
        return ended;
    }

    // Shared by every way of closing. With separate buffers, a non-null array must have room for
    // nBuffers_ entries, all of which are set to null.
    HRESULT closeDevice(void** buffers)
    {
        {
            Lock lock(c.mainLock);
            // Code 1 asks the client's permission; an answer of zero leaves the device open and
            // untouched.
            if (callback_ && !callback_(this, 1, user_, 0, nullptr, 0))
                return E_UNEXPECTED;
            notify(DeviceCommon::Closed);
            command_ = 1;
            c.flags &= ~(YQWAVE_RUNNING | YQWAVE_CUED);
            // The driver must hand its buffers back first, because a queued header cannot be
            // unprepared.
            waveInReset(hwi_);
            for (DWORD i = 0; i < nBuffers_; ++i) {
                WAVEHDR* h = &headers_[i];
                // addLocked or SetDuration may have shortened the length, so the prepared length
                // is restored before unpreparing.
                h->dwBufferLength = fullLength_[i];
                for (int tries = 0; tries < 3; ++tries) {
                    if (waveInUnprepareHeader(hwi_, h, sizeof *h) != WAVERR_STILLPLAYING)
                        break;
                    waveInReset(hwi_);
                }
                if (buffers && !shared_)
                    buffers[i] = nullptr;
            }
            command_ = 959;
            if (waveInClose(hwi_) == WAVERR_STILLPLAYING) {
                waveInReset(hwi_);
                waveInClose(hwi_);
            }
            hwi_ = nullptr;
        }
        if (endThread())
            freeBuffers();
        else {
            // The memory is deliberately leaked: the thread may still touch it, so only the
            // pointers are dropped.
            YqDebugString("wave input: capture thread did not end; its buffers are kept", TRUE, YQDEBUG_TARGET_LOG);
            blocks_ = nullptr;
            headers_ = nullptr;
            fullLength_ = nullptr;
            nBlocks_ = nBuffers_ = 0;
        }
        duration_ = maxDuration_ = 0;
        return S_OK;
    }

    // Queues one buffer with the driver; the caller holds c.mainLock. The length is the smallest
    // of the request, the prepared length and, for slices, bufferBytes_. A request of 5000 frames
    // of 4 bytes on a 16384-byte buffer becomes 16384.
    HRESULT addLocked(WAVEHDR* h, DWORD frames)
    {
        if (h->dwFlags & WHDR_INQUEUE)
            return E_ACCESSDENIED;
        command_ = 960;
        UINT64 len = (UINT64)frames * c.format.nBlockAlign;
        h->dwBufferLength = (DWORD)(len < fullBytes(h) ? len : fullBytes(h));
        if (shared_ && h->dwBufferLength > bufferBytes_)
            h->dwBufferLength = bufferBytes_;
        h->dwUser = (DWORD_PTR)(h - headers_);
        MMRESULT mr = waveInAddBuffer(hwi_, h, sizeof *h);
        if (mr == MMSYSERR_NOERROR) {
            ++queued_;
            // As long as anything is queued the event stays unsignalled, which is what Reset waits
            // on.
            ResetEvent(allReturned_);
        }
        return mapMmResult(mr);
    }

    HRESULT readPosition(INT64* frames)
    {
        *frames = 0;
        Lock lock(c.positionLock);
        if (!hwi_)
            return YQ_E_DEVICENOTOPEN;
        const DWORD ba = c.format.nBlockAlign ? c.format.nBlockAlign : 1;
        MMTIME mt = {};
        mt.wType = TIME_BYTES;
        MMRESULT mr = waveInGetPosition(hwi_, &mt, sizeof mt);
        if (mr != MMSYSERR_NOERROR)
            return mapMmResult(mr);
        // The driver may answer in another unit than the one requested, so a sample count is
        // converted to bytes first.
        INT64 bytes = mt.wType == TIME_SAMPLES ? (INT64)mt.u.sample * ba : (INT64)mt.u.cb;
        bytes = c.adjustPosition(bytes, -1);
        *frames = bytes / ba;
        return S_OK;
    }

    static DWORD WINAPI threadMain(void* p)
    {
        static_cast<WaveIn*>(p)->captureLoop();
        return 0;
    }

    void captureLoop()
    {
        while (c.flags & YQWAVE_OPEN) {
            // The result is not checked: a timeout leads to the same scan, so a buffer is picked
            // up within about 200 ms even without a signal.
            WaitForSingleObject(wake_, 200);
            // Reset before the scan, so that a buffer completed during the scan signals again for
            // the next pass.
            ResetEvent(wake_);
            Lock lock(c.mainLock);
            // The guard limits a pass to one trip round the ring, so that buffers requeued and
            // refilled quickly cannot hold the lock for ever.
            for (DWORD guard = 0; command_ == 960 && guard < nBuffers_; ++guard) {
                WAVEHDR* h = &headers_[next_];
                // Stopping at the first unfinished buffer keeps delivery in recording order.
                if (!(h->dwFlags & WHDR_DONE))
                    break;
                h->dwFlags &= ~WHDR_DONE;
                if (queued_ > 0)
                    --queued_;
                if (callback_ && (c.flags & YQWAVE_RUNNING)) {
                    LONG answer = callback_(this, 960, user_, next_, h->lpData, h->dwBytesRecorded / c.format.nBlockAlign);
                    // Answer 2 puts the buffer straight back in the queue at full length. After
                    // any other answer it stays out until AddBuffer is called for it.
                    if (answer == 2)
                        addLocked(h, fullBytes(h) / c.format.nBlockAlign);
                }
                // Tested after the callback, so that a buffer requeued there still counts as
                // outstanding.
                if (queued_ <= 0)
                    SetEvent(allReturned_);
                next_ = (next_ + 1) % nBuffers_;
            }
        }
    }

    HWAVEIN hwi_ = nullptr;
    YQWAVEINCALLBACK callback_ = nullptr;
    DWORD_PTR user_ = 0;
    BYTE** blocks_ = nullptr;
    DWORD nBlocks_ = 0;
    WAVEHDR* headers_ = nullptr;
    DWORD* fullLength_ = nullptr;
    DWORD nBuffers_ = 0;
    DWORD bufferBytes_ = 0;
    DWORD next_ = 0;
    volatile LONG queued_ = 0;
    bool shared_ = false;
    HANDLE thread_ = nullptr;
    HANDLE wake_ = nullptr;
    HANDLE allReturned_ = nullptr;
    volatile LONG command_ = 0;
    INT64 duration_ = 0, maxDuration_ = 0, totalFrames_ = 0;
    DWORD startTick_ = 0, firstTick_ = 0;
    INT64 firstPos_ = -1;
    double ratio_ = 1.0, minRatio_ = 0.5;
    DWORD bufferCount_ = 16;
};

}  // namespace

// Answers a device with one reference that belongs to the caller, or null. With keepAlways the
// device survives a failed capability query.
IAudioInputDevice* createWaveInput(LONG id, bool keepAlways)
{
    WaveIn* d = new (std::nothrow) WaveIn(id);
    if (!d)
        return nullptr;
    if (!d->initFromCaps() && !keepAlways) {
        delete d;
        return nullptr;
    }
    d->AddRef();
    return d;
}

}  // namespace talunk::engine
