// syncsettings.h - the settings records of the transport's three sync
// generators (internal): the time code reader that chases incoming MIDI
// time code, the time code generator and the MIDI clock generator.  Each
// generator hands its record out by copy (with a reference on the device)
// and takes it back whole; the sync property pages edit such copies.
// Times are in 100 ns units.
#pragma once
#include <windows.h>
#include "talunk/timeformat.h"

namespace talunk::engine {

// The time code reader (chase to MIDI time code).
struct MtcInputSettings {
    IUnknown* device;            // the MIDI input device (one reference), or null
    _smpteval start;             // start time code
    _smpteval preRoll;           // synchronisation delay
    DWORD rateCode;              // frame-rate code (YQSMPTE_30 ... YQSMPTE_2997)
    DWORD freewheel;             // free-wheel when time code drops out
    LONGLONG freewheelTime;      // free-wheel playback time
    _smpteval freewheelSmpte;    // the same as time code (given out only)
    LONGLONG jumpThreshold;      // free-wheel slack time
    _smpteval jumpSmpte;         // the same as time code (given out only)
    DWORD passClockToAudio;
    DWORD kept;
    DWORD chaseOn;               // 1 chase, 0 trigger playback only
    DWORD noInputBuffers;
};

// The MIDI time code generator.
struct MtcOutputSettings {
    IUnknown* device;            // the MIDI output device (one reference), or null
    _smpteval start;             // start time code (the time code offset)
    DWORD rateCode;
    DWORD freeRun;               // internal timer
    DWORD fullFrame;             // full frames on start and stop
    DWORD fullFrameOnLocate;     // full frames on every cursor change
    DWORD timerPeriod;           // milliseconds
    DWORD timerResolution;       // milliseconds
};

// The MIDI clock generator.
struct MidiClockSettings {
    IUnknown* device;            // the MIDI output device (one reference), or null
    DWORD baseTempo;             // microseconds per quarter note
    double beatsPerMinute;
    DWORD startMessage;          // 0xFA start, 0xFB continue
    DWORD songPosition;          // song position pointer on start and stop (0xF2, or 0)
    DWORD locatePosition;        // song position pointer on every cursor change
    DWORD keepRunning;           // always send the clock
    DWORD freeRunning;           // internal timer
    DWORD extra[2];
};

enum class SyncGenerator { MtcInput, MtcOutput, MidiClock };

}  // namespace talunk::engine
