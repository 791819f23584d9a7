// mtcgenerator.h - the MIDI time code generator (internal): quarter frames
// (and full frames when asked) on one MIDI output device while the
// transport plays, produced by the kernel's time code sender, which the
// generator configures, starts, stops, moves and keeps with the master
// clock.  A port of the system's MIDI services is opened by the sender
// itself; a port of a MIDI driver class is reached through its device.
//
// Threads: the transport's, the correction thread and the sender's timer.
// runLock_ guards the run state (armed, running, the sender handle), so that
// a correction never restarts a sender the transport has just stopped.
#pragma once
#include <windows.h>
#include "talunk/midi.h"
#include "talunk/syncout.h"
#include "talunk/timeformat.h"
#include "talunk/transport.h"
#include "syncdevice.h"
#include "syncsettings.h"

namespace talunk::engine {

class Transport;

class TimecodeGenerator {
public:
    explicit TimecodeGenerator(Transport* transport);
    ~TimecodeGenerator();
    TimecodeGenerator(const TimecodeGenerator&) = delete;
    TimecodeGenerator& operator=(const TimecodeGenerator&) = delete;

    void getSettings(MtcOutputSettings* out);  // the device with a reference
    HRESULT setSettings(const MtcOutputSettings& in);
    HRESULT loadSettings(IMIDIClasses* classes);
    HRESULT saveSettings();
    bool configured() const { return device_ != nullptr; }
    bool armed() const { return armed_ != 0; }
    DWORD rateCode() const { return rate_; }
    LONGLONG offset() const { return offset_; }

    HRESULT setTimecodeOffset(LONGLONG value);
    HRESULT setClock(IClock* clock);
    HRESULT setLoop(BOOL enabled, LONGLONG length);
    HRESULT arm(LONGLONG position);
    HRESULT disarm();
    HRESULT start(LONGLONG position);
    HRESULT stop();
    HRESULT locate(LONGLONG position);
    HRESULT getTimecode(_smpteval* out);
    HRESULT getTime(LONGLONG* time);

private:
    void timecodeFor(LONGLONG position);
    void setPositionParams();
    HRESULT startLocked(LONGLONG position);
    HRESULT stopLocked();
    HRESULT locateLocked(LONGLONG position);
    void correctionStep();
    static void step(void* self);
    // The port through a driver-class device.
    static void portShort(void* ctx, DWORD msg);
    static void portLong(void* ctx, const BYTE* data, DWORD length);
    static DWORD portClock(void* ctx);
    static LONG_PTR CALLBACK deviceCallback(IMIDIOutputDevice*, DWORD message, DWORD_PTR, DWORD_PTR, DWORD_PTR,
                                            DWORD_PTR);

    Transport* transport_;
    volatile LONG running_ = 0, armed_ = 0;
    BOOL loopEnabled_ = FALSE;
    LONGLONG loopLength_ = 0;
    HYQSYNCOUT sender_ = nullptr;
    _smpteval code_ = {};
    LONGLONG end_ = 0;
    WakeThread worker_;  // the correction thread
    IClock* master_ = nullptr;
    IMIDIOutputDevice* device_ = nullptr;
    bool deviceOpened_ = false;      // a driver-class device opened for the port
    void* longBuffer_[1] = {};       // its client buffer for full frames
    DWORD rate_ = YQSMPTE_30;
    LONGLONG offset_ = 0;
    DWORD freeRun_ = 0, fullFrame_ = 0, period_ = 4, resolution_ = 2, fullFrameOnLocate_ = 0;
    CRITICAL_SECTION runLock_;
};

// Time code helpers of the sync pages: frame counts at a rate code as the
// SMPTE bytes of an MMTIME record and as 100 ns.
HRESULT frameCountToTimecodeBytes(DWORD frames, MMTIME* out, DWORD rateCode);
LONGLONG timecodeBytesToTime(const MMTIME* in, DWORD rateCode);
LONGLONG frameCountToTime(DWORD frames, DWORD rateCode);

}  // namespace talunk::engine
