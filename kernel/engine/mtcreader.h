// mtcreader.h - the MIDI time code reader and chase (internal): listens to
// MIDI time code on one MIDI input device, rebuilds the running time code
// and makes the transport chase it: when time code starts it asks the host
// which devices to run and cues them the pre-roll ahead, starts them when
// the time code reaches that point, and stops the run when the time code
// jumps, runs backwards or stops arriving.
//
// Threads: the input device's driver thread decodes (inputCallback); the
// reader thread cues, starts and stops the chase runs, so that no device,
// mixer or host call runs inside a MIDI driver callback; the transport's
// threads open, close, listen and set the settings.  decodeLock_ guards the
// decoder, the position and the message queue: a leaf, never held while the
// transport, the host or the device is called.
#pragma once
#include <windows.h>
#include "talunk/midi.h"
#include "talunk/transport.h"
#include "midibytes.h"
#include "mtcdecoder.h"
#include "syncsettings.h"

namespace talunk::engine {

class Transport;
class ChaseControl;
class ReaderClock;

class TimecodeReader : private MidiByteParser::Sink {
public:
    explicit TimecodeReader(Transport* transport);
    ~TimecodeReader();
    TimecodeReader(const TimecodeReader&) = delete;
    TimecodeReader& operator=(const TimecodeReader&) = delete;

    // The reader's clock (its running time code position), with a reference.
    HRESULT getClock(IClock** out);
    // YQ_S_NOTCONFIGURED and null without an input device; else the chase
    // control with a reference.
    HRESULT getChaseControl(IChaseControl** out);
    void getSettings(MtcInputSettings* out);  // the device with a reference
    HRESULT setSettings(const MtcInputSettings& in);
    HRESULT loadSettings(IMIDIClasses* classes, MtcInputSettings* loaded);
    HRESULT saveSettings();
    bool configured() const { return device_ != nullptr; }
    bool chaseOn() const { return chaseOn_ != 0; }
    DWORD rateCode() const { return decoder_.rate(); }
    LONGLONG offset() const { return offset_; }
    HRESULT setTimecodeOffset(LONGLONG value);
    HRESULT reset();

    HRESULT open();
    HRESULT close();
    HRESULT startListening();
    HRESULT stopListening();
    LONGLONG time();

private:
    void onShort(BYTE status, BYTE data1, BYTE data2) override;
    void onSysex(const BYTE* message, DWORD length) override;
    void decoded(const MtcStep& step, bool stamped);
    void shortMessage(DWORD packed, bool stamped);
    static LONG_PTR CALLBACK inputCallback(IMIDIInputDevice* device, DWORD message, DWORD_PTR user, DWORD_PTR a1,
                                           DWORD_PTR a2, DWORD_PTR a3, DWORD_PTR a4, DWORD_PTR a5);
    LONG_PTR input(DWORD message, DWORD_PTR a1, DWORD_PTR a3, DWORD_PTR a4, DWORD_PTR a5);
    static DWORD WINAPI threadMain(void* self);
    void thread();
    HRESULT cue();
    void freewheelCheck();
    void stopRun();
    HRESULT linkState(LONGLONG position, DWORD state);

    friend class ChaseControl;
    friend class ReaderClock;
    ReaderClock* clockObject_ = nullptr;  // clock_ as its own class, to cut it loose at the end

    Transport* transport_;
    // State bits A and chase bits B.
    volatile LONG open_ = 0, listening_ = 0;
    volatile LONG prepared_ = 0, started_ = 0, chaseRunning_ = 0;
    volatile LONG stopRequest_ = 0, stopFlag_ = 0, ignoreInput_ = 0, locked_ = 0, startRequest_ = 0;
    HANDLE thread_ = nullptr, wake_ = nullptr;
    volatile DWORD timeout_ = INFINITE;
    IClock* clock_ = nullptr;
    IChaseControl* control_ = nullptr;
    IMIDIInputDevice* device_ = nullptr;
    CRITICAL_SECTION decodeLock_;
    MidiByteParser parser_;
    MtcDecoder decoder_;
    bool parsingStamped_ = true;
    // Messages that arrived while the client was behind, decoded with the next one.
    static constexpr DWORD kQueue = 1024;
    DWORD queue_[kQueue] = {};
    DWORD queued_ = 0;
    volatile DWORD lastMessageTick_ = 0, lastUpdateTick_ = 0;
    LONGLONG endLimit_ = 864000000000LL;
    LONGLONG offset_ = 0, preroll_ = 20000000, target_ = 0;
    _smpteval start_ = {}, prerollCode_ = {}, targetCode_ = {};
    DWORD bufferCount_ = 3, bufferSize_ = 32;
    void* buffers_[3] = {};
    volatile LONG returned_ = 0;  // bits: system-exclusive buffers back from the driver
    DWORD freewheel_ = 0, passClock_ = 0, kept_ = 0, noInputBuffers_ = 0;
    volatile LONG chaseOn_ = 0;
    LONGLONG freewheelTime_ = 10000000, jumpThreshold_ = 2000000;
};

}  // namespace talunk::engine
