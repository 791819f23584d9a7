// devport.h - the output device port: the mixer node that stands for one
// audio output device (internal to the kernel).
//
// The port is the last stop of the play handshake.  It owns its device,
// keeps the play position clock of everything that plays through it, and
// renders ahead of the device into a ring on a worker thread of its own;
// the device's fill callback takes the ring's frames, applies the channel
// gains, the play rate and the direction, and hands them to the device.
#pragma once
#include "mixernode.h"
#include "talunk/resampler.h"

namespace talunk::engine {

// Adds "<name> does not support <rate> Hz at <bits> bits." (the kernel's
// string textId, else the fallback pattern) to the error details under the
// error code.
void reportUnsupportedFormat(HRESULT error, UINT textId, const char* fallback, const char* name,
                             const WAVEFORMATEX& format);

// What a device port keeps of each of its two play channels (the node's
// own and the preview) besides the channel itself: the render position, the
// clock against the device, the loop region staged for the next wrap, and
// whether the channel waits (idle) or starts a new stretch of sound.
struct PortClock {
    LONGLONG render = 0;                   // render position, timeline frames
    LONGLONG deviceBase = 0;               // device frame where the clock's start stands
    tPLAYREGION stagedRegion{};
    BOOL regionStaged = FALSE;
    LONG regionCountdown = 0;              // loop wraps rendered ahead of the device
    BOOL idle = FALSE;
    BOOL discontinuity = TRUE;
};

class DevicePort : public NodeBase {
public:
    explicit DevicePort(MixerHost* mixer);
    ~DevicePort() override;

    // Takes a reference to the device, names the port after it and reads
    // its channel limit.
    HRESULT bind(IAudioOutputDevice* device);

    // IMixerNode: the rate and direction of the device's playback.
    HRESULT STDMETHODCALLTYPE SetPlayRate(double rate, DWORD value) override;
    HRESULT STDMETHODCALLTYPE SetReverse(BOOL reverse) override;
    HRESULT STDMETHODCALLTYPE GetReverse(BOOL* reverse) override;
    // A port has no graph and no outputs.
    HRESULT STDMETHODCALLTYPE GetGraph(IUnknown** graph) override;
    HRESULT STDMETHODCALLTYPE SetGraph(IUnknown* graph) override;
    HRESULT STDMETHODCALLTYPE LoadGraph(const BYTE* bytes, DWORD length) override;
    HRESULT STDMETHODCALLTYPE EnumOutputs(IEnumMixerNodes** out) override;
    // Formats.
    HRESULT STDMETHODCALLTYPE NegotiateFormat(WAVEFORMATEX* format) override;
    HRESULT STDMETHODCALLTYPE SetDeviceFormat(const WAVEFORMATEX* format) override;
    HRESULT STDMETHODCALLTYPE SetFormat(WAVEFORMATEX* format, BOOL report) override;
    // The port's own solo, mute, levels and mono.
    HRESULT STDMETHODCALLTYPE SetSoloB(BOOL on) override;
    HRESULT STDMETHODCALLTYPE SetMuteB(BOOL on) override;
    HRESULT STDMETHODCALLTYPE SetChannelLevelsB(const double* levels) override;
    HRESULT STDMETHODCALLTYPE SetMono(BOOL on) override;
    // Properties.
    HRESULT STDMETHODCALLTYPE GetProperty(DWORD id, void* value) override;
    HRESULT STDMETHODCALLTYPE SetProperty(DWORD id, const void* value) override;
    // The play position: clock, loop and the ring's fill.
    HRESULT STDMETHODCALLTYPE GetTime(LONGLONG* time) override;
    HRESULT STDMETHODCALLTYPE GetSamplePosition(LONGLONG* position) override;
    HRESULT STDMETHODCALLTYPE SetRegion(LONGLONG value, const tPLAYREGION* region) override;
    HRESULT STDMETHODCALLTYPE GetRegion(tPLAYREGION* region) override;
    HRESULT STDMETHODCALLTYPE GetBufferFill(double* fill) override;

    // Internal operations: the port's inputs and their links.
    HRESULT Destroy(DWORD flags) override;
    HRESULT InitGraph(BOOL flag) override;
    HRESULT ConnectInput(MixerNode* upstream, const WAVEFORMATEX* format, NodePullFn pull, void* context, DWORD value,
                         BOOL offline, const int* channelMap) override;
    HRESULT DisconnectInput(MixerNode* upstream, DWORD value) override;
    NodeLink* CreateInputLink(MixerNode* upstream, const WAVEFORMATEX* format, NodePullFn pull, void* context,
                              DWORD value) override;
    HRESULT SetInputMono(MixerNode* upstream, BOOL mono) override;
    // The stages an input passes on to the port.
    HRESULT PrepareFromUpstream(MixerNode* upstream, LONGLONG time) override;
    HRESULT UnprepareFromUpstream(MixerNode* upstream) override;
    HRESULT InvalidateFromUpstream(MixerNode* upstream) override;
    HRESULT OpenFromUpstream(MixerNode* upstream) override;
    HRESULT CloseFromUpstream(MixerNode* upstream) override;
    HRESULT RegionFromUpstream(MixerNode* upstream, LONGLONG value, const tPLAYREGION* region) override;
    // The port's own stages: the device stream and the render engine.
    HRESULT DoAttach(BOOL fromUpstream, BOOL offline) override;
    HRESULT DoDetach(BOOL fromUpstream, DWORD value) override;
    HRESULT DoOpen(BOOL fromUpstream) override;
    HRESULT DoClose(BOOL fromUpstream) override;
    HRESULT DoPrepare(LONGLONG time, BOOL fromUpstream) override;
    HRESULT DoUnprepare(BOOL fromUpstream) override;
    HRESULT DoPreroll(LONGLONG time, BOOL fromUpstream) override;
    HRESULT DoStart(LONGLONG time, BOOL fromUpstream) override;
    HRESULT DoStop(BOOL fromUpstream) override;
    HRESULT DoSeek(LONGLONG time, LONGLONG end, const tPLAYREGION* region, BOOL fromUpstream) override;
    HRESULT DoInvalidate(LONGLONG time, DWORD value1, DWORD value2) override;
    HRESULT ShiftPosition(DWORD position) override;
    LONG RenderSends(void* destination, LONGLONG position, LONG frames, DWORD flags) override;
    HRESULT HoldClock(BOOL on) override;
    HRESULT GetRateRatio(double* ratio) override;

    // The mixer's render-to-stream path: n frames of the inputs (all, or
    // only the link whose source has that bus number) mixed into the
    // destination at the port's position.  Frames, or YQRENDER_ABORT.
    LONG offlinePull(void* destination, LONG frames, LONG busNumber);
    // A sync limit set by the mixer: the fill does not hand the device
    // frames beyond this played position (-1: none).
    void setSyncLimit(LONGLONG played);
    LONGLONG playedFrames() const { return played_; }
    HANDLE portEvent() const { return events_[EvWake2]; }
    LONG ringFrames() const { return ringFrames_; }
    LONG blockFrames() const { return blockFrames_; }
    // Whether a bus of that number feeds the port, and whether anything does.
    bool feedsBus(LONG busNumber) const;
    bool hasInputs() const { return inputs_ != nullptr; }
    IAudioOutputDevice* device() const { return device_; }
    // The rate and direction asked for last (what the mixer shares with its ports).
    double targetRate() const { return targetRate_; }
    BOOL stagedReverse() const { return stagedReverse_; }

    // The preview channel (devportpreview.cpp): a second stream that the
    // bound preview port lends its render source, played beside the port's
    // own playback on the same device, with its own clock, loop region, end
    // and meter.  Called by the preview port and the mixer on the thread
    // that drives the transport.
    HRESULT previewBind(BOOL bind, MixerNode* previewPort);
    HRESULT previewAttach(const WAVEFORMATEX* format, YQMIXERRENDERCALLBACK callback, void* context);
    HRESULT previewDetach();
    HRESULT previewPrepare(LONGLONG time);
    HRESULT previewUnprepare();
    HRESULT previewOpen();
    HRESULT previewClose();
    HRESULT previewPreroll();
    HRESULT previewStart();
    HRESULT previewStop();
    HRESULT previewSeek(LONGLONG time, LONGLONG end, const tPLAYREGION* region);
    HRESULT previewSetRegion(LONGLONG time, const tPLAYREGION* region);
    HRESULT previewSetEndTime(LONGLONG time);
    HRESULT previewGetEndTime(LONGLONG* time);
    HRESULT previewGetTime(LONGLONG* time);
    HRESULT previewGetSamplePosition(LONGLONG* position);
    // The preview's mute and its two channel gains.
    HRESULT previewSetMute(BOOL on);
    BOOL previewMuted() const { return previewMute_; }
    HRESULT previewSetLevels(const double* levels);
    HRESULT previewGetLevels(double* levels);
    // The preview meter ring.
    HRESULT previewMeterEnable(BOOL on);
    HRESULT previewMeterRead(LONGLONG time, float* peaks, DWORD* clips);
    void previewMeterAdvance(LONGLONG position);
    void previewMeterReset();
    MixerNode* boundPreview() const { return previewPort_; }

    // Smallest play rate magnitude that the port takes.
    static constexpr double kMinRate = 0.1;
    // Longest wait of a stage operation on the render thread or the device.
    static constexpr DWORD kWaitLimitMs = 20000;

private:
    // Roles of the engine's eight manual-reset events.
    enum {
        EvWake = 0,      // wakes the render thread
        EvWake2,         // second wake event, collected by the mixer
        EvReady,         // the thread is at rest
        EvData,          // frames were written into the ring
        EvSpace,         // the fill made room in the ring
        EvPrefilled,     // the ring holds its first blocks
        EvPrefillDone,   // the pre-render pass ended (signalled at creation)
        EvStopped,       // the device reported its stop (signalled at creation)
        EvCount
    };

    // Device stream and handshake helpers (devport.cpp).
    HRESULT streamOpen(BOOL fromAttach);
    HRESULT streamClose(BOOL fromDetach);
    void applyDueChange(LONGLONG devicePosition);
    void passRateUpstream(double rate, DWORD value);
    void passReverseUpstream(BOOL reverse);
    void takeRegion(const tPLAYREGION* region, tPLAYREGION& to) const;
    HRESULT selfInvalidate();
    void resetClock(LONGLONG sample);
    // The play position of a clock (the port's or the preview's) at a
    // device frame: its start and device base move on a loop wrap.
    LONGLONG clockPosition(LONGLONG device, PlayChannel& channel, PortClock& clock, bool* wrapped) const;
    // The node's own channel, beside the preview's.
    PlayChannel& ownChannel() { return *this; }
    // The position of the own channel or the preview (the preview's stands
    // still outside its run), and the same as a time.
    HRESULT channelPosition(LONGLONG* position, bool preview);
    HRESULT channelTime(LONGLONG* time, bool preview);
    // Stops the device and waits (bounded) for its stopped notification.
    HRESULT haltDevice();
    // After the device stopped: the staged direction and target rate take
    // effect, the ring starts again empty (full in reverse) and the clock
    // restarts at heard (when not negative).
    void settleAfterStop(LONGLONG heard);
    // A source joining the running device: the frames buffered beyond one
    // block are dropped (the other source renders them again) and the
    // joining source starts at its start position after the kept frames;
    // answers the device frame at which it is heard.  Pass and node locks held.
    LONGLONG joinRunningDevice(bool preview);
    bool portRunsDevice() const { return deviceRunning_ && (state_ & (YQNS_PREROLLED | YQNS_RUNNING)); }
    bool previewRunsDevice() const { return deviceRunning_ && (state_ & (YQNS_PVPREROLLED | YQNS_PVRUNNING)); }
    bool previewRenders() const;
    void resetPreviewClock(LONGLONG sample);
    LONGLONG previewUnwind(LONGLONG position, LONGLONG frames) const;
    LONG renderPreview(BYTE* destination, LONG frames, BOOL reverse, double rate);
    double previewRate() const;

    // Render engine (devportengine.cpp).
    HRESULT allocateBuffers();
    HRESULT freeBuffers();
    HRESULT startEngine();
    void stopEngine();
    void releaseRender();
    void holdRender();
    void wakeRender();
    HRESULT waitReady();
    void resetRing(BOOL reverse);
    static DWORD WINAPI threadMain(void* self);
    void threadLoop();
    bool phaseWait();
    int phasePrefill();
    bool phaseRun();
    LONG renderOne();
    LONG renderOneLocked(bool* endReached);
    void dropRingForSeek(LONGLONG sample);
    // Runs a pull that reaches the program's render callback.  In a render
    // pass the node lock is left meanwhile (the pass lock keeps the links
    // and buffers), so that the program's calls into the port never wait
    // for the pass.
    template <class Pull>
    LONG unlockedForPull(Pull pull)
    {
        if (!pullUnlocks_)
            return pull();
        LeaveCriticalSection(&nodeLock_);
        const LONG r = pull();
        EnterCriticalSection(&nodeLock_);
        return r;
    }
    LONG renderBlock(BYTE* destination, LONG frames, DWORD flags, BOOL reverse, double rate, LONG* wrapped);
    LONG pieceLength(LONGLONG at, LONG wanted, const tPLAYREGION& region, LONGLONG end, BOOL reverse) const;
    bool wrapThroughLoop(LONGLONG& at, LONGLONG piecePos, LONG m, const tPLAYREGION& region, BOOL reverse) const;
    LONG renderFromSource(YQMIXERRENDERCALLBACK callback, void* context, BYTE* piece, LONG m, LONGLONG pos,
                          DWORD* flags, double signedRate);
    // The device's played frames while its stream is open (0 otherwise).
    LONGLONG devicePlayed() const;
    // A clock's sample position as a time: its end time at the end.
    static LONGLONG timeOf(LONGLONG pos, const PlayChannel& channel, double rate)
    {
        return pos == channel.endSample_ && channel.endTime_ >= 0 ? channel.endTime_ : samplesToTime(pos, rate);
    }
    LONG pullLinks(BYTE* destination, LONGLONG position, LONG frames, DWORD flags, BOOL reverse, double rate,
                   LONG busNumber);
    void applyInvalidation();
    LONGLONG audiblePosition() const;
    LONGLONG unwind(LONGLONG position, LONGLONG frames) const;
    static LONG CALLBACK dataCallback(IAudioOutputDevice* device, DWORD message, DWORD_PTR user, DWORD index,
                                      void* write, DWORD framesWanted, DWORD framesFree);
    LONG fill(BYTE* destination, LONG frames);
    void fillRateStep();
    LONG convertRun(BYTE* destination, LONG deviceFrames, LONG ringFrames, BOOL reverse);
    bool loopOn(const tPLAYREGION& r) const { return r.lLoop != 0 && r.llLengthSamples > 0; }

    IAudioOutputDevice* device_ = nullptr;
    WAVEFORMATEX deviceFormat_{};
    WAVEFORMATEX openedFormat_{};
    BOOL streamRequested_ = FALSE;
    BOOL streamIsOpen_ = FALSE;
    volatile LONG deviceRunning_ = 0;
    BOOL keepOpen_ = FALSE;               // property 130
    BOOL attached_ = FALSE;               // buffers and thread set up

    // Position clock (the own channel's start, current and rendered counts,
    // its clock against the device, plus these).
    LONGLONG changeFrame_ = -1;           // device frame of a staged change (-1: none due)
    LONGLONG changeSample_ = 0;
    BOOL ratePending_ = FALSE;
    DWORD rateValue_ = 0;
    BOOL nextReverse_ = FALSE;            // direction the fill has chosen
    volatile LONG fillApplied_ = 0;

    LONGLONG nodeTime_ = 20000000;
    DWORD nodeWord_ = 1;
    DWORD portWord_ = 2;
    LONG holdCount_ = 0;
    BOOL invalidateFlag_ = FALSE;
    LONG seekTarget_[2] = {-1, -1};
    CRITICAL_SECTION transportLock_;
    BOOL transportLockMade_ = FALSE;
    // The render pass: held by the render thread for a whole block, and by
    // the stage operations that change what a pass uses (links, buffers,
    // render position).  The pass leaves the node lock while it pulls its
    // inputs (and so the program's render callback), so that the program's
    // position, loop and rate calls never wait for a pass; the pass lock is
    // taken before the node lock.
    CRITICAL_SECTION passLock_;
    BOOL pullUnlocks_ = FALSE;            // render thread: a pull leaves the node lock

    // Render engine.
    WAVEFORMATEX ringFormat_{};           // the format the ring was made for
    BYTE* block_ = nullptr;               // ring, render block, preview block, crossfade store
    BYTE* ring_ = nullptr;
    BYTE* renderBuffer_ = nullptr;
    BYTE* previewBuffer_ = nullptr;
    BYTE* crossfade_ = nullptr;
    float* scratch_ = nullptr;            // fill conversion: ring frames and resampled frames
    float* scratch2_ = nullptr;
    LONG scratchFrames_ = 0;
    LONG ringFrames_ = 0;
    LONG blockFrames_ = 0;
    CRITICAL_SECTION ringLock_;
    BOOL ringLockMade_ = FALSE;
    LONGLONG buffered_ = 0;               // frames in the ring not yet handed to the device
    LONGLONG writeIndex_ = 0;
    LONGLONG readIndex_ = 0;
    volatile LONGLONG played_ = 0;        // frames handed to the device since the start
    BOOL renderReverse_ = FALSE;          // direction of the ring's contents
    double renderRate_ = 1.0;
    LONG crossfadeCount_ = 0;
    BOOL relocate_ = FALSE;
    LONG loopsDone_ = 0;
    DWORD blockFlags_ = 0;
    HYQRESAMPLEINSTANCE resampler_ = nullptr;
    double fillRate_ = 1.0;               // rate the fill plays at
    double ringCarry_ = 0.0;              // fractional ring frames of the varispeed fill

    HANDLE events_[EvCount] = {};
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    volatile LONG hold_ = 1;
    volatile LONG threadRun_ = 0;
    volatile LONG started_ = 0;
    volatile LONG prefilled_ = 0;
    volatile LONG progress_ = 0;
    volatile LONG pendingInvalidations_ = 0;
    LONGLONG seekPos_ = -1;               // a seek the render thread applies at its next block
    BOOL prepared_ = FALSE;               // the prepare stage completed
    LONGLONG syncLimit_ = -1;
    BOOL abandoned_ = FALSE;              // a render thread outlived stop engine: its memory is kept
    // The own channel's clock.  Its playback renders nothing (idle) while it
    // waits to join a device the preview runs, or after it stopped while the
    // preview plays on.
    PortClock own_;

    // Preview channel.  Its stage bits are YQNS_PV... in the state word; its
    // clock and region are guarded by the node lock like the port's.
    MixerNode* previewPort_ = nullptr;    // bound preview port (not counted: it holds the port)
    PlayChannel preview_;
    PortClock previewClock_;               // idle: prerolled while the port runs, waits for its start to join
    BOOL previewMute_ = FALSE;
    double previewGains_[2] = {1.0, 1.0};
    NodeMeter previewMeter_;
};

}  // namespace talunk::engine
