// midiclock.h - the MIDI clock generator (internal): MIDI beat clock (0xF8,
// 24 a quarter note) on one MIDI output device while the transport plays,
// with the start or continue message and a song position pointer at the
// start, 0xFC at the stop, the project tempo from a tempo map, and a tempo
// scale that keeps the device's stream with the transport's master clock.
//
// Threads: the transport's (arm, start, stop, locate, tempo, settings), the
// correction thread (corrections and tempo changes), and the output
// device's feeder thread (the stream callback).  runLock_ guards the run
// state (armed, running and the start reference values), so that a
// correction never restarts a clock the transport has just stopped;
// mapLock_ guards the tempo map.  Order: runLock_ > mapLock_ > the output
// device's own lock.
#pragma once
#include <windows.h>
#include "talunk/midi.h"
#include "talunk/transport.h"
#include "syncdevice.h"
#include "syncsettings.h"

namespace talunk::engine {

class Transport;

class MidiClockGenerator {
public:
    explicit MidiClockGenerator(Transport* transport);
    ~MidiClockGenerator();
    MidiClockGenerator(const MidiClockGenerator&) = delete;
    MidiClockGenerator& operator=(const MidiClockGenerator&) = delete;

    void getSettings(MidiClockSettings* out);  // the device with a reference
    HRESULT setSettings(const MidiClockSettings& in);
    HRESULT loadSettings(IMIDIClasses* classes);
    HRESULT saveSettings();
    bool configured() const { return device_ != nullptr; }
    bool armed() const { return armed_ != 0; }
    bool running() const { return running_ != 0; }

    HRESULT setTempo(DWORD tempo, LONGLONG position, BOOL clearMap);
    HRESULT setTimecodeOffset(LONGLONG value);
    void setTicksPerQuarter(DWORD tpq) { tpq_ = tpq; }
    DWORD ticksPerQuarter() const { return tpq_; }
    HRESULT setClock(IClock* clock);
    HRESULT setLoop(BOOL enabled, LONGLONG end);

    HRESULT arm(LONGLONG position);
    HRESULT disarm();
    HRESULT start(LONGLONG position, BOOL sendPosition);
    HRESULT stop();
    HRESULT locate(LONGLONG position);
    HRESULT getTicks(DWORD* ticks);
    HRESULT getTime(LONGLONG* time);

    // The tempo map's conversions between 100 ns and ticks at a resolution.
    DWORD timeToTicks(LONGLONG time, DWORD tpq);
    LONGLONG ticksToTime(DWORD ticks, DWORD tpq);
    // A position on the 24-a-quarter clock grid.
    LONGLONG snap(LONGLONG position) { return ticksToTime(timeToTicks(position, 24), 24); }

private:
    struct Node {
        DWORD tempo;
        LONGLONG position;
        Node* next;
    };
    void clearMap();
    void insertNode(DWORD tempo, LONGLONG position);
    DWORD tempoAt(LONGLONG position, Node** nextAfter);
    LONGLONG currentPosition();
    HRESULT songPosition(LONGLONG position);
    HRESULT startLocked(LONGLONG position, BOOL sendPosition);
    HRESULT stopLocked();
    void correctionStep();
    void tempoStep();
    DWORD msUntilNext();
    static void step(void* self);
    void applyTempoAt(LONGLONG position);
    static LONG_PTR CALLBACK streamCallback(IMIDIOutputDevice* device, DWORD message, DWORD_PTR user,
                                            DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR p3);
    static DWORD fillClocks(void* buffer, DWORD bytes, DWORD delta);

    Transport* transport_;
    volatile LONG armed_ = 0, running_ = 0;
    BOOL loopEnabled_ = FALSE;
    LONGLONG loopEnd_ = 0;
    CRITICAL_SECTION mapLock_;
    CRITICAL_SECTION runLock_;
    WakeThread worker_;  // the correction thread
    IClock* master_ = nullptr;
    Node* head_ = nullptr;
    Node* next_ = nullptr;
    IMIDIOutputDevice* device_ = nullptr;
    double bpm_ = 120.0;
    DWORD baseTempo_ = 500000;
    DWORD tpq_ = 240;
    DWORD startMessage_ = 0xFB;
    BOOL startSent_ = FALSE;
    DWORD songPositionFlag_ = 0xF2, locatePositionFlag_ = 0;
    LONGLONG position_ = 0, startPosition_ = 0;
    DWORD startTicks_ = 0;
    LONGLONG songPositionTime_ = 0;
    DWORD deviceTicksAtStart_ = 0;
    LONGLONG deviceTimeAtStart_ = 0, masterAtStart_ = 0;
    DWORD offsetTicks_ = 0;
    LONGLONG offset_ = 0;
    DWORD keepRunning_ = 0, freeRunning_ = 0;
    LONGLONG interval_ = 10000000;
    LONGLONG lastDevice_ = 0, lastMaster_ = 0;
    double scale_ = 1.0, smoothing_ = 0.7;
    DWORD bufferCount_ = 3, bufferSize_ = 1152;
    void* buffers_[3] = {};
};

}  // namespace talunk::engine
