// midibytes.cpp - whole MIDI messages from a driver's bytes.
#include "midibytes.h"

namespace talunk::engine {

void MidiByteParser::reset()
{
    status_ = 0;
    have_ = need_ = 0;
    inMessage_ = false;
    inSysex_ = sysexDropped_ = false;
    sysexLength_ = 0;
}

DWORD MidiByteParser::dataCount(BYTE status)
{
    if (status < 0xF0)
        return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
    switch (status) {
    case 0xF1:
    case 0xF3: return 1;
    case 0xF2: return 2;
    default: return 0;
    }
}

void MidiByteParser::byte(BYTE b, Sink& sink)
{
    if (b >= 0xF8) {
        // Real-time bytes may stand anywhere and change nothing else.
        sink.onShort(b, 0, 0);
        return;
    }
    if (inSysex_) {
        if (b == 0xF7) {
            if (!sysexDropped_ && sysexLength_ < kMaxSysex) {
                sysex_[sysexLength_++] = b;
                sink.onSysex(sysex_, sysexLength_);
            }
            inSysex_ = sysexDropped_ = false;
            sysexLength_ = 0;
            return;
        }
        if (b < 0x80) {
            if (sysexLength_ + 1 < kMaxSysex)
                sysex_[sysexLength_++] = b;
            else
                sysexDropped_ = true;  // longer than any message read here
            return;
        }
        // Any other status ends an unfinished message, which is dropped.
        inSysex_ = sysexDropped_ = false;
        sysexLength_ = 0;
    }
    if (b == 0xF0) {
        inSysex_ = true;
        sysexDropped_ = false;
        sysex_[0] = b;
        sysexLength_ = 1;
        status_ = 0;
        inMessage_ = false;
        return;
    }
    if (b >= 0x80) {
        // A new status: a message under way is cut short and dropped.
        have_ = 0;
        need_ = dataCount(b);
        if (b >= 0xF0) {
            // System common messages end running status.
            if (need_ == 0) {
                status_ = 0;
                inMessage_ = false;
                if (b != 0xF7)  // a lone end of exclusive means nothing
                    sink.onShort(b, 0, 0);
                return;
            }
        }
        status_ = b;
        inMessage_ = true;
        return;
    }
    // A data byte.
    if (!status_)
        return;  // no status to give it meaning
    if (!inMessage_) {
        if (status_ >= 0xF0)
            return;
        inMessage_ = true;  // running status: the channel status again
        have_ = 0;
        need_ = dataCount(status_);
    }
    data_[have_++] = b;
    if (have_ == need_) {
        sink.onShort(status_, data_[0], need_ > 1 ? data_[1] : 0);
        have_ = 0;
        inMessage_ = false;
        if (status_ >= 0xF0)
            status_ = 0;
    }
}

void MidiByteParser::feed(const BYTE* data, DWORD length, Sink& sink)
{
    for (DWORD i = 0; i < length; ++i)
        byte(data[i], sink);
}

void MidiByteParser::feedShort(DWORD packed, Sink& sink)
{
    const BYTE b[3] = {(BYTE)packed, (BYTE)(packed >> 8), (BYTE)(packed >> 16)};
    byte(b[0], sink);
    // The bytes after the first belong to it only while it is unfinished.
    for (int i = 1; i < 3 && (inMessage_ || inSysex_) && !(inSysex_ && b[i] >= 0x80 && b[i] != 0xF7); ++i)
        byte(b[i], sink);
}

}  // namespace talunk::engine
