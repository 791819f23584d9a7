// transportobject.h - the transport object (internal).
#pragma once
#include <windows.h>
#include "talunk/transport.h"
#include "talunk/midi.h"
#include "talunk/mixermanager.h"
#include "talunk/video.h"
#include <functional>
#include <optional>
#include "wavedevice.h"
#include "syncsettings.h"
#include "gateturn.h"

namespace talunk::engine {

struct SyncPages;
class TimecodeReader;
class TimecodeGenerator;
class MidiClockGenerator;

// One run of the transport, the play run or the preview: its clock, its
// loop and its position, start and end (100 ns units).
struct RunChannel {
    IClock* clock;
    tPLAYREGION loop;
    volatile LONGLONG position, start, end;
};

class Transport final : public ComObject<IYQTransport> {
public:
    explicit Transport(YQOBJECTRELEASED released);

    // IYQTransport
    HRESULT STDMETHODCALLTYPE GetInterface(REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE SetMixer(IUnknown* mixer) override;
    HRESULT STDMETHODCALLTYPE AddPropertyPages(LPFNADDPROPSHEETPAGE add, LPARAM value, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE SaveSyncSettings() override;
    HRESULT STDMETHODCALLTYPE LoadSyncSettings() override;
    HRESULT STDMETHODCALLTYPE Open(DWORD* periodMs, DWORD unused, DWORD openFlags, YQTRANSPORTCALLBACK callback,
                                   DWORD_PTR user) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE GetSyncStatus(DWORD source, DWORD* rateCode, BOOL* active, LONGLONG* offset) override;
    HRESULT STDMETHODCALLTYPE SetClock(IClock* clock, BOOL passToAudio) override;
    HRESULT STDMETHODCALLTYPE GetClock(IClock** out) override;
    HRESULT STDMETHODCALLTYPE GetReferenceClock(IReferenceClock** out) override;
    HRESULT STDMETHODCALLTYPE ResetChase() override;
    HRESULT STDMETHODCALLTYPE CanChase(DWORD source) override;
    HRESULT STDMETHODCALLTYPE EnableChase(BOOL on, DWORD source) override;
    HRESULT STDMETHODCALLTYPE CanGenerateSync(DWORD kind) override;
    HRESULT STDMETHODCALLTYPE EnableSyncOutput(BOOL on, DWORD kind) override;
    HRESULT STDMETHODCALLTYPE ChaseStart(LONGLONG position) override;
    HRESULT STDMETHODCALLTYPE ChaseRequest(LONGLONG position) override;
    HRESULT STDMETHODCALLTYPE ChasePrepare(LONGLONG position) override;
    HRESULT STDMETHODCALLTYPE ChaseStop() override;
    HRESULT STDMETHODCALLTYPE Play(DWORD runFlags, LONGLONG position) override;
    HRESULT STDMETHODCALLTYPE Reserved1(DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) override;
    HRESULT STDMETHODCALLTYPE Reserved2(DWORD_PTR) override;
    HRESULT STDMETHODCALLTYPE Stop(DWORD runFlags) override;
    HRESULT STDMETHODCALLTYPE UpdatePlay(DWORD runFlags, LONGLONG position, LONGLONG end,
                                         const tPLAYREGION* loop) override;
    HRESULT STDMETHODCALLTYPE StartInput(DWORD runFlags, LONGLONG position, DWORD_PTR unused) override;
    HRESULT STDMETHODCALLTYPE StopInput(DWORD runFlags, DWORD_PTR unused) override;
    HRESULT STDMETHODCALLTYPE SetPlayRate(double rate, DWORD flag) override;
    HRESULT STDMETHODCALLTYPE GetPlayRate(double* rate) override;
    HRESULT STDMETHODCALLTYPE StartPreview(DWORD runFlags, LONGLONG position) override;
    HRESULT STDMETHODCALLTYPE Reserved3(DWORD_PTR) override;
    HRESULT STDMETHODCALLTYPE StopPreview(DWORD runFlags) override;
    HRESULT STDMETHODCALLTYPE UpdatePreview(LONGLONG position, LONGLONG end, const tPLAYREGION* loop) override;
    HRESULT STDMETHODCALLTYPE Reserved4(DWORD_PTR) override;
    HRESULT STDMETHODCALLTYPE GetTime(MMTIME* time, DWORD source) override;
    HRESULT STDMETHODCALLTYPE GetPosition(LONGLONG* position, DWORD source) override;
    HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override;
    HRESULT STDMETHODCALLTYPE SyncState(DWORD_PTR unused) override;
    HRESULT STDMETHODCALLTYPE GetClientValue(DWORD_PTR* value) override;
    HRESULT STDMETHODCALLTYPE SetClientValue(DWORD_PTR value) override;
    HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* value) override;
    HRESULT STDMETHODCALLTYPE SetParam(DWORD id, const void* value) override;
    HRESULT STDMETHODCALLTYPE SetTempo(DWORD tempo, LONGLONG position, BOOL clearMap) override;
    HRESULT STDMETHODCALLTYPE SetTimecodeOffset(DWORD_PTR unused, LONGLONG offset) override;
    HRESULT STDMETHODCALLTYPE Locate(LONGLONG position, LONGLONG end) override;
    HRESULT STDMETHODCALLTYPE SetEndPosition(LONGLONG end) override;
    HRESULT STDMETHODCALLTYPE GetEndPosition(LONGLONG* end) override;
    HRESULT STDMETHODCALLTYPE SetLoop(const tPLAYREGION* loop) override;
    HRESULT STDMETHODCALLTYPE SetPreviewEndPosition(LONGLONG end) override;
    HRESULT STDMETHODCALLTYPE Reserved5(DWORD_PTR) override;
    HRESULT STDMETHODCALLTYPE SetPreviewLoop(const tPLAYREGION* loop) override;
    HRESULT STDMETHODCALLTYPE EnumAudioOutputs(IEnumAudioOutputDevices** out) override;
    HRESULT STDMETHODCALLTYPE EnumAudioInputs(IEnumAudioInputDevices** out) override;
    HRESULT STDMETHODCALLTYPE EnumMIDIOutputs(IUnknown** out) override;
    HRESULT STDMETHODCALLTYPE EnumMIDIInputs(IUnknown** out) override;
    HRESULT STDMETHODCALLTYPE EnumVideoInputs(IUnknown** out) override;
    HRESULT STDMETHODCALLTYPE EnumVideoOutputs(IUnknown** out) override;
    HRESULT STDMETHODCALLTYPE EnumMixerNodes(IUnknown** out) override;
    HRESULT STDMETHODCALLTYPE EnumMixerInputs(IUnknown** out) override;
    void STDMETHODCALLTYPE Destruct(DWORD flags) override;

    // Positions read by the clocks and the clock thread.
    LONGLONG playPosition();
    LONGLONG previewPosition();
    // Reader states reported through the chase notification object.
    HRESULT chaseStateChanged(DWORD state);

    // The sync pages' view of the generators (transportsync.cpp).  A get
    // hands out a copy with a reference on its device, false when the
    // transport has no such generator; a set takes the record whole.
    bool getSyncSettings(MtcInputSettings* out);
    bool getSyncSettings(MtcOutputSettings* out);
    bool getSyncSettings(MidiClockSettings* out);
    HRESULT setSyncSettings(const MtcInputSettings& in);
    HRESULT setSyncSettings(const MtcOutputSettings& in);
    HRESULT setSyncSettings(const MidiClockSettings& in);
    // Every MIDI input (or output) device of the MIDI classes, in their
    // order: fn(device, device number, name) receives one reference.
    void eachMidiDevice(bool inputs, const std::function<void(IUnknown*, LONG, const WCHAR*)>& fn);
    // The modal sync sheet with the pages the flags name: 1 after it was
    // shown, 0 when the pages could not be collected.
    int ShowSyncSheet(HWND parent, DWORD flags);
    // The sync devices (transportsync.cpp).
    IMIDIClasses* midiClasses() const;
    // The audio classes (not counted), null without them.
    IAudioClasses* audioClasses() const { return audio_; }
    void createSyncDevices();
    void destroySyncDevices();
    // The armed generators start at a position, and stop.
    void startGenerators(LONGLONG pos);
    void stopGenerators();
    // A position on the MIDI clock's grid.
    LONGLONG snapToClock(LONGLONG pos);
    void syncLoop(const tPLAYREGION& loop);
    void syncClock(IClock* master);
    void syncLocate(LONGLONG pos);
    // Context help of a page: event 0x40 with the help request record.
    HRESULT helpEvent(void* record);

private:
    ~Transport();
    bool isOpen() const { return (state_ & YQTS_OPEN) != 0; }
    DWORD runFlags() const { return flagsLow_ | flagsHigh_; }
    void storeRunFlags(DWORD flags)
    {
        flagsLow_ = flags & 0xFFFF;
        flagsHigh_ = flags & 0xFFFF0000;
    }
    HRESULT event(DWORD code, DWORD* flags, LONGLONG* position, HRESULT status);
    // A notice about a run at a position (the host may change its copy).
    HRESULT eventAt(DWORD code, DWORD* flags, LONGLONG position) { return event(code, flags, &position, S_OK); }
    // Sets and clears bits of the state word under the state lock.
    void changeState(DWORD set, DWORD clear);
    // The run gate for one run operation: recursive for the thread that
    // holds it, waited for at most kRunGateWaitMs by the others.
    static constexpr DWORD kRunGateWaitMs = 20000;
    class RunTurn : public GateTurn {
    public:
        explicit RunTurn(HANDLE gate) : GateTurn(gate, kRunGateWaitMs) {}
    };
    DWORD masterMs();
    void setPosition(LONGLONG pos);
    void copyLoop(tPLAYREGION& into, const tPLAYREGION* from, bool keepSwitchOnMinus1);
    // The clock list follows the audio classes and the mixer: a change
    // marks it to be made again, and clocks() makes it when it is next
    // needed (the output and input device clocks it holds without a mixer
    // need the devices found).
    HRESULT rebuildClockList();
    IClockList* clocks();
    HRESULT chooseMasterClock();

    // Runs.
    // The first steps of a run operation: the transport is open and the
    // run gate taken into turn (E_UNEXPECTED otherwise).  A stop passes the
    // bit that marks a stop of its kind under way: such a stop (on this
    // thread, from a notice, or on another) is not repeated (S_FALSE).
    HRESULT enterRun(std::optional<RunTurn>& turn, DWORD stopBit = 0);
    // A stop's entry: enterRun, then under the state lock the stop bit is
    // checked again, check says whether there is anything to stop (S_OK to
    // go on, else the answer), and the bit is set.  S_OK when the stop goes on.
    HRESULT beginStop(std::optional<RunTurn>& turn, DWORD stopBit, const std::function<HRESULT()>& check);
    // A run asked for while one of its kind goes on (busy): that one is
    // kept (S_OK), unless the flags ask for a restart, when stop ends it
    // first (a failed stop clears stateBit and is answered).  S_FALSE when
    // the new run goes on.
    HRESULT makeWayForRun(bool busy, DWORD flags, DWORD stateBit, const std::function<HRESULT()>& stop);
    // A call on a closed transport, noted as the transport's error: false.
    bool openElseNoted();
    // The stopping notice, the generators and the devices of a run, and
    // the run's end; the notice's failure or the devices' answer.
    HRESULT haltRun(DWORD& flags, DWORD stoppingEvent, HRESULT status);
    // The loop of the play run or the preview, passed on to the mixer.
    HRESULT setRunLoop(RunChannel& run, const tPLAYREGION* loop, bool preview);
    HRESULT prepare(LONGLONG pos, DWORD* flags);
    HRESULT prepareDevices(LONGLONG pos, DWORD flags);
    HRESULT start(LONGLONG pos, DWORD flags);
    HRESULT startDevices(LONGLONG pos, DWORD flags, LONG* monitorDelta, DWORD* started);
    // The start tick and the devices of a run; what started of a failed
    // start is stopped again.
    HRESULT startRunDevices(LONGLONG pos, DWORD flags, LONG* monitorDelta);
    HRESULT stopDevicesOnly(DWORD flags, DWORD classes, LONG* monitorDelta);
    void countMonitorsStarted(DWORD flags, LONG n, LONGLONG pos);
    HRESULT stopPlayRun(DWORD flags, HRESULT status);
    HRESULT stopDevices(DWORD flags, HRESULT status);
    void endRun(DWORD flags, LONG monitorDelta);
    void countMonitorsStopped(DWORD flags, LONG n);
    HRESULT preparePreview(LONGLONG pos, DWORD* flags);
    HRESULT startPreviewDevices(LONGLONG pos, DWORD flags);
    HRESULT stopPreviewOnly(DWORD flags, LONG* monitorDelta);
    IMixerNode* findPreviewNode(HRESULT* answer);
    void dropPreviewNode();                  // releases the preview node held for a run
    HRESULT stopPreviewRun(DWORD flags, HRESULT status);
    HRESULT stopPreviewDevices(DWORD flags, HRESULT status);
    void wake(DWORD timeout);
    void sleepUntilRun();

    static DWORD WINAPI clockThreadMain(void* self);
    void clockThread();

    REFIID interfaceId() const override { return IID_IYQTransport; }
    void finalRelease() override { Destruct(1); }

    YQOBJECTRELEASED released_;
    CRITICAL_SECTION posLock_;
    CRITICAL_SECTION stateLock_;
    HANDLE runGate_ = nullptr;             // a mutex: one run operation at a time
    volatile BOOL reverse_ = FALSE;
    double rate_ = 1.0;
    BOOL errorFlag_ = FALSE;
    HRESULT errorStatus_ = S_OK;
    HANDLE wakeEvent_ = nullptr;
    volatile DWORD waitTimeout_ = INFINITE;
    HANDLE thread_ = nullptr;
    void* volatile orphanEvent_ = nullptr;  // wake event left to a clock thread that outlived Close
    // The engine objects a clock thread that outlived Close may still be
    // using: it releases them when it ends.
    IUnknown* volatile orphanObjects_[5] = {};
    DWORD threadId_ = 0;
    IClockList* clockList_ = nullptr;
    bool clockListStale_ = false;  // clockList_ to be made again before use
    IReferenceClock* referenceClock_ = nullptr;
    IClock* masterClock_ = nullptr;
    RunChannel play_{nullptr, {}, 0, 0, 864000000000LL};
    DWORD loopsDone_ = 0;
    RunChannel preview_{nullptr, {}, 0, 0, 0};
    YQTRANSPORTCALLBACK callback_ = nullptr;
    DWORD_PTR user_ = 0;
    volatile DWORD flagsLow_ = 0, flagsHigh_ = 0;
    DWORD chaseFlags_ = 0;
    LONGLONG param1_ = 10000000;
    volatile DWORD startTick_ = 0;
    volatile BOOL running_ = FALSE, updating_ = FALSE, chasePrepared_ = FALSE, chaseSuspended_ = FALSE;
    volatile DWORD state_ = 0, syncState_ = 0;
    DWORD_PTR clientValue_ = 0;
    DWORD period_ = 0;
    BOOL periodSet_ = FALSE;
    IAudioClasses* audio_ = nullptr;
    // The mixer, its manager, the preview node, the MIDI and the video
    // classes are held here when the kernel provides them.
    IYQMixer* mixer_ = nullptr;
    IYQMixerManager* mixerManager_ = nullptr;
    IMixerNode* previewNode_ = nullptr;   // the mixer's preview port while a preview runs (position lock)
    volatile DWORD previewFlags_ = 0;     // the run flags of the preview
    IUnknown* midi_ = nullptr;  // the MIDI classes (IMIDIClasses)
    TimecodeReader* reader_ = nullptr;
    TimecodeGenerator* mtcOut_ = nullptr;
    MidiClockGenerator* clockOut_ = nullptr;
    IVideoClasses* video_ = nullptr;
    LONG monitorCount_ = 0;
    DWORD param4096_ = 0;
    SyncPages* syncPages_ = nullptr;  // the sync pages' records, made on first request
};

// The audio classes' notifications to the transport (user value): a help
// request (16) goes to the host as event 0x40; 1 when the host showed help.
LRESULT CALLBACK transportAudioRelay(IAudioClasses* classes, DWORD event, DWORD_PTR user, void* data);

}  // namespace talunk::engine
