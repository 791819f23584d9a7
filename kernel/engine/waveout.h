// waveout.h - the wave output device and its playback thread (internal).
// The null output shares the object and replaces the driver by the
// kernel's millisecond clock.
#pragma once
#include <math.h>
#include "wavedevice.h"
#include "talunk/resampler.h"

namespace talunk::engine {

class WaveOut : public WaveDeviceBase<IAudioOutputDevice> {
public:
    explicit WaveOut(LONG id, bool nullDevice = false);
    ~WaveOut() override;

    HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(UINT64* size) override;
    HRESULT STDMETHODCALLTYPE TestFormat(const WAVEFORMATEX* format) override;
    HRESULT STDMETHODCALLTYPE GetNearestFormat(WAVEFORMATEX* out, const WAVEFORMATEX* in) override;
    HRESULT STDMETHODCALLTYPE OpenForDuration(WAVEFORMATEX*, INT64, void*, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Open(WAVEFORMATEX* format, void** buffers, DWORD* frames, DWORD* count, INT64* latency,
                                   YQWAVEOUTCALLBACK callback, DWORD_PTR user) override;
    HRESULT STDMETHODCALLTYPE ReservedC() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE Start(DWORD startMs) override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Cue() override;
    HRESULT STDMETHODCALLTYPE ReservedD() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Write(void* data, DWORD frames) override;
    HRESULT STDMETHODCALLTYPE SetSkipTime(INT64 time) override;
    HRESULT STDMETHODCALLTYPE GetPlayedTime(INT64* time) override;
    HRESULT STDMETHODCALLTYPE GetPosition(INT64* time) override;
    HRESULT STDMETHODCALLTYPE GetPlayedFrames(INT64* frames) override;
    HRESULT STDMETHODCALLTYPE SetRate(double ratio) override;
    HRESULT STDMETHODCALLTYPE MeasureRate(double* rate, INT64* position) override;
    HRESULT STDMETHODCALLTYPE SetPrerollTime(INT64 time) override;
    HRESULT STDMETHODCALLTYPE GetPrerollTime(INT64* time) override;
    HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* value) override;
    HRESULT STDMETHODCALLTYPE SetParam(DWORD id, void* value) override;
    HRESULT STDMETHODCALLTYPE SetMaster(IUnknown* device) override;
    HRESULT STDMETHODCALLTYPE SetClock(IClock* clock) override;
    HRESULT STDMETHODCALLTYPE SaveSettings() override;
    HRESULT STDMETHODCALLTYPE LoadSettings() override;

    // Initialisation from the device's capabilities; TRUE when they could be read.
    virtual BOOL initFromCaps();

    // Thread commands.
    enum : LONG { CmdNone = 0, CmdClosing = 1, CmdPreroll = 3, CmdIdle = 955, CmdClosed = 956, CmdRun = 957 };

protected:
    REFIID interfaceId() const override { return IID_IAudioOutputDevice; }

private:
    static DWORD WINAPI threadMain(void* self);
    void threadLoop();
    void prerollPass();
    void runPass();
    void nullRunPass();
    void reclaim();
    // Frames to ask the client for: at least the minimum request, in whole
    // granules, at most what the buffer holds.
    INT64 requestSize(INT64 wanted, DWORD freeFrames) const;
    HRESULT writeLocked(WAVEHDR* h, INT64 frames);
    WAVEHDR* findHeader(void* data);
    HRESULT readPosition(INT64* frames);   // play position in frames, under the position lock
    INT64 playedFrames();                  // 0 when the position cannot be read
    void freeBuffers();
    bool endThread();
    double initialRatio();
    void estimateMaster();
    void estimateClock();
    MMRESULT queryFormat(const WAVEFORMATEX* wfx);
    HRESULT testAdjusted(WAVEFORMATEX* wfx);
    double stretch() const { return 2.0 - ratio_; }
    double rate() const { return (double)c.format.nSamplesPerSec; }
    DWORD blockAlign() const { return c.format.nBlockAlign ? c.format.nBlockAlign : 1; }
    INT64 nullPlayTime();                  // 100 ns since the origin while running

    bool null_;
    HWAVEOUT hwo_ = nullptr;
    YQWAVEOUTCALLBACK callback_ = nullptr;
    DWORD_PTR user_ = 0;
    BYTE** data_ = nullptr;
    WAVEHDR* headers_ = nullptr;
    DWORD nBuffers_ = 0;
    DWORD bufferBytes_ = 0;
    DWORD next_ = 0;
    LONG queued_ = 0;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    HANDLE wake_ = nullptr;
    HANDLE prerollDone_ = nullptr;
    volatile DWORD timeout_ = INFINITE;
    volatile LONG command_ = CmdNone;

    INT64 target_ = 0;
    INT64 framesQueued_ = 0;
    INT64 perBuffer_ = 0;
    INT64 framesWritten_ = 0;
    INT64 bytesWritten_ = 0;
    INT64 skipPending_ = 0;
    INT64 skipped_ = 0;
    volatile LONG abandoned_ = 0;
    DWORD latencyMode_ = 0;

    DWORD startMs_ = 0;
    DWORD startTick_ = 0;
    INT64 startFrames_ = 0;
    INT64 firstPos_ = -1;
    DWORD firstTick_ = 0;
    double measuredRate_ = 0.0;
    double clockRate_ = 0.0;
    double unitsPerFrame_ = 0.0;

    double ratio_ = 1.0;
    double clockRatio_ = 1.0;
    double minRatio_ = 0.25;
    double maxDeviation_ = 0.1;
    double reserved09_ = 0.9;
    DWORD nonPcm_ = 0;
    INT64 posOffset_ = 0;
    INT64 frameBase_ = 0;
    HYQRESAMPLEINSTANCE resampler_ = nullptr;
    INT64 produced_ = 0, consumed_ = 0;

    DWORD bufferCount_ = 4;
    DWORD minRequest_ = 256;
    DWORD granularity_ = 1;
    DWORD noPreroll_ = 0;

    // Estimators (playback thread).
    INT64 remembered_ = 0;
    INT64 lastEstimate_ = 0;
    double adjust_ = 0.0;
};

// A null output ("Null Wave Mapper" for id -1, else "Null Wave Device") with one reference.
IAudioOutputDevice* createNullOutput(LONG id);

// A playback ratio kept within what the output can play: 0.1 up to
// 2 - minRatio; not finite gives 1.
inline double limitRatio(double r, double minRatio)
{
    if (!isfinite(r))
        return 1.0;
    double hi = 2.0 - minRatio;
    return r < 0.1 ? 0.1 : (r > hi ? hi : r);
}

}  // namespace talunk::engine
