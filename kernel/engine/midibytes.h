// midibytes.h - whole MIDI messages from the bytes a MIDI driver hands
// over (internal).  The bytes are outside input: running status, system
// real-time bytes between the bytes of a message, messages cut short by a
// new status byte, data bytes without a status, and system-exclusive
// messages without an end or longer than any the engine reads are all taken
// without harm; only whole messages come out.
#pragma once
#include <windows.h>

namespace talunk::engine {

class MidiByteParser {
public:
    // System-exclusive messages longer than this are dropped.
    static constexpr DWORD kMaxSysex = 256;

    struct Sink {
        virtual ~Sink() = default;
        virtual void onShort(BYTE status, BYTE data1, BYTE data2) = 0;   // channel, common and real-time
        virtual void onSysex(const BYTE* message, DWORD length) = 0;     // F0 .. F7, both included
    };

    void reset();
    // Bytes of a stream (a system-exclusive buffer, or any run of bytes).
    void feed(const BYTE* data, DWORD length, Sink& sink);
    // A short message as a driver packs it (first byte lowest): its first
    // byte, then as many more as the message it starts needs.
    void feedShort(DWORD packed, Sink& sink);

private:
    void byte(BYTE b, Sink& sink);
    static DWORD dataCount(BYTE status);

    BYTE status_ = 0;       // running status (a channel status), or the common message under way
    BYTE data_[2] = {};
    DWORD have_ = 0, need_ = 0;
    bool inMessage_ = false;
    bool inSysex_ = false, sysexDropped_ = false;
    BYTE sysex_[kMaxSysex] = {};
    DWORD sysexLength_ = 0;
};

}  // namespace talunk::engine
