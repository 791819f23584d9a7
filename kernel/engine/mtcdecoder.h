// mtcdecoder.h - MIDI time code from quarter frames and full frames
// (internal): the running time code rebuilt from the eight quarter-frame
// types taken in order, advanced by the two frames the eight take to send,
// positions between complete time codes a quarter frame at a time, and the
// full-frame message's time code.  The messages come from an unchecked
// peer: a time code that is no time of day (hours 24 or more, minutes or
// seconds 60 or more, a frame beyond the rate) is not taken.
#pragma once
#include <windows.h>
#include "talunk/timeformat.h"

namespace talunk::engine {

struct MtcStep {
    bool taken = false;        // the message was taken (in order, or a valid full frame)
    bool complete = false;     // a whole time code was assembled
    bool rateMatches = false;  // ... at the configured rate
    bool backwards = false;    // ... earlier than the previous whole one
};

class MtcDecoder {
public:
    MtcDecoder() { reset(); }
    // Waiting for quarter-frame type 0, no position, no time code.
    void reset();
    void setRate(DWORD code) { configured_ = code >= YQSMPTE_30 && code <= YQSMPTE_2997 ? code : YQSMPTE_30; }
    DWORD rate() const { return configured_; }
    void setOffset(LONGLONG offset) { offset_ = offset; }
    LONGLONG offset() const { return offset_; }

    // One quarter frame (the data byte of 0xF1); stamped messages move the
    // position, queued ones only the time code.
    MtcStep quarterFrame(BYTE data, bool stamped);
    // A system-exclusive message: a full frame (F0 7F dd 01 01 hh mm ss ff F7)
    // sets the time code at once; any other message is not taken.
    MtcStep fullFrame(const BYTE* message, DWORD length, bool stamped);

    LONGLONG position() const { return position_; }
    LONGLONG previousPosition() const { return previous_; }
    bool valid() const { return valid_; }
    bool otherRate() const { return otherRate_; }
    DWORD receivedRate() const { return received_; }
    const _smpteval& timecode() const { return assembly_; }
    DWORD count() const { return assembly_.reserved; }
    void invalidate() { valid_ = false; }

private:
    MtcStep complete(bool stamped);
    void updatePosition(bool stamped);

    BYTE state_ = 255;
    BYTE bytes_[4] = {};  // frames, seconds, minutes, hours
    _smpteval assembly_ = {}, current_ = {}, previousComplete_ = {};
    DWORD configured_ = YQSMPTE_30, received_ = YQSMPTE_30;
    bool valid_ = false, otherRate_ = false, havePrevious_ = false;
    LONGLONG offset_ = 0, position_ = 0, previous_ = 0;
};

// Frames a second at a rate code (29 for the 29.97 rates, as whole labels).
DWORD framesPerSecond(DWORD code);

}  // namespace talunk::engine
