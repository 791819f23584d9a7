// mtcdecoder.cpp - MIDI time code from quarter frames and full frames.
#include "mtcdecoder.h"

namespace talunk::engine {

namespace {

// 24 hours in units of 100 ns: 86,400 s times 10,000,000. Positions wrap at this value.
constexpr LONGLONG kDay = 864000000000LL;

// 100 ns of one quarter frame (a quarter of a frame) at a rate code.
LONGLONG quarterFrameTime(DWORD code)
{
    double fps = code == YQSMPTE_25 ? 25.0 : code == YQSMPTE_24 ? 24.0
               : (code == YQSMPTE_30DROP || code == YQSMPTE_2997) ? 30000.0 / 1001.0 : 30.0;
    // At 25 frames a second this gives 20,000,000 / 25 / 8 = 100,000, which is 10 ms, a quarter of
    // a 40 ms frame. Fractions are cut: 30 gives 83,333.
    return (LONGLONG)(2.0 * 10000000.0 / fps / 8.0);
}

bool isTimeOfDay(const _smpteval& t)
{
    // The 29.97 rates also number their frames 0 to 29, so they share the limit of 30.
    const DWORD labels = t.type == YQSMPTE_25 ? 25u : t.type == YQSMPTE_24 ? 24u : 30u;
    return t.hours < 24 && t.minutes < 60 && t.seconds < 60 && t.frames < labels;
}

// The rate bits of the hours (quarter frame 7, or the full frame's hours byte).
DWORD rateFromBits(DWORD bits, DWORD configured)
{
    switch (bits & 3) {
    case 0: return YQSMPTE_24;
    case 1: return YQSMPTE_25;
    case 2: return YQSMPTE_30DROP;
    // The two bits cannot tell 29.97 non-drop from 30, so the configured rate settles it.
    default: return configured == YQSMPTE_2997 ? YQSMPTE_2997 : YQSMPTE_30;
    }
}

}  // namespace

DWORD framesPerSecond(DWORD code)
{
    return code == YQSMPTE_25 ? 25 : code == YQSMPTE_24 ? 24 : (code == YQSMPTE_30 ? 30 : 29);
}

void MtcDecoder::reset()
{
    // 255 is never one less than a type from 1 to 7, so only type 0 can begin a sequence. The
    // configured rate and the offset survive a reset.
    state_ = 255;
    bytes_[0] = bytes_[1] = bytes_[2] = bytes_[3] = 0;
    assembly_ = {};
    assembly_.type = configured_;
    current_ = assembly_;
    previousComplete_ = assembly_;
    valid_ = otherRate_ = havePrevious_ = false;
    position_ = previous_ = 0;
}

MtcStep MtcDecoder::quarterFrame(BYTE data, bool stamped)
{
    MtcStep step;
    if (data >= 0x80)
        return step;
    // The high nibble carries the type and the low one the value: 0x35 is type 3 with value 5.
    const BYTE type = (data >> 4) & 7, value = data & 0x0F;
    if (type == 0) {
        // Type 0 is taken in any state, so a sender that starts over midway is followed at once.
        // From here reserved counts the pieces of the sequence.
        state_ = 0;
        bytes_[0] = value;
        assembly_.reserved = 1;
    } else if (state_ == type - 1) {
        state_ = type;
        ++assembly_.reserved;
        switch (type) {
        case 1:
            bytes_[0] |= value << 4;
            // The low nibble came with type 0: 13 followed by 1 gives 13 + 16 = 29 frames.
            assembly_.frames = bytes_[0];
            break;
        case 2: bytes_[1] = value; break;
        case 3:
            bytes_[1] |= value << 4;
            assembly_.seconds = bytes_[1];
            break;
        case 4: bytes_[2] = value; break;
        case 5:
            bytes_[2] |= value << 4;
            assembly_.minutes = bytes_[2];
            break;
        case 6: bytes_[3] = value; break;
        default:
            // Bit 0 of the value is the top bit of the hours and the two bits above it are the
            // rate. With a low nibble of 7, a value of 3 gives 16 + 7 = 23 hours and rate bits 1,
            // which is 25 frames.
            assembly_.hours = ((value & 1) << 4) | bytes_[3];
            received_ = rateFromBits(value >> 1, configured_);
            assembly_.type = received_;
            break;
        }
    } else {
        return step;  // out of order: ignored, the state as it was
    }
    step.taken = true;
    if (type == 7 && assembly_.reserved == 8) {
        if (!isTimeOfDay(assembly_)) {
            // No time of day: the sequence is dropped and the next type 0 starts anew.
            state_ = 255;
            assembly_.reserved = 0;
            step.taken = false;
            return step;
        }
        // The eight quarter frames took two frames to arrive.
        YQSMPTE_IncrementByFrame(&assembly_, 0);
        YQSMPTE_IncrementByFrame(&assembly_, 0);
        assembly_.reserved = 8;
        // Like 255, this matches no following type except 0.
        state_ = 8;
        return complete(stamped);
    }
    updatePosition(stamped);
    return step;
}

MtcStep MtcDecoder::fullFrame(const BYTE* m, DWORD n, bool stamped)
{
    MtcStep step;
    // The device byte m[2] is not compared, so full frames for any device id are taken.
    if (n != 10 || m[0] != 0xF0 || m[1] != 0x7F || m[3] != 0x01 || m[4] != 0x01 || m[9] != 0xF7)
        return step;
    _smpteval t = {};
    // An hours byte of 0x37 splits into rate bits 1 (25 frames) and 23 hours.
    t.type = rateFromBits(m[5] >> 5, configured_);
    t.hours = m[5] & 0x1F;
    t.minutes = m[6];
    t.seconds = m[7];
    t.frames = m[8];
    if (!isTimeOfDay(t))
        return step;
    received_ = t.type;
    assembly_ = t;
    // Marks a whole time code for updatePosition. No two frames are added here, since the time
    // arrives in a single message.
    assembly_.reserved = 8;
    state_ = 255;  // quarter frames start again with type 0
    return complete(stamped);
}

MtcStep MtcDecoder::complete(bool stamped)
{
    MtcStep step;
    step.taken = step.complete = true;
    step.rateMatches = received_ == configured_;
    // Must be set before updatePosition runs, which drops the position to 0 while the rate differs
    // from the configured one.
    valid_ = step.rateMatches;
    otherRate_ = !step.rateMatches;
    updatePosition(stamped);
    if (step.rateMatches) {
        // Compared before previousComplete_ is overwritten. The first whole time code has nothing
        // to be compared with.
        step.backwards = havePrevious_ && YQSMPTE_SMPTECompare(&assembly_, &previousComplete_) < 0;
        previousComplete_ = assembly_;
        havePrevious_ = true;
    }
    return step;
}

void MtcDecoder::updatePosition(bool stamped)
{
    previous_ = position_;
    if (!valid_) {
        position_ = 0;
        current_ = {};
        current_.type = configured_;
        return;
    }
    const DWORD n = assembly_.reserved;
    LONGLONG adjust = 0;
    if (n == 8) {
        current_ = assembly_;
        current_.reserved = 0;
        // The offset is taken off only here, because current_ keeps the result and the steps in
        // between build on it.
        adjust = -offset_;
    } else if (n == 4) {
        // After a whole time code at frame 10, pieces 1 to 3 give 10.25, 10.5 and 10.75. Piece 4
        // moves current_ on to 11, and 5 to 7 add quarters to that.
        YQSMPTE_IncrementByFrame(&current_, 0);
    } else {
        adjust = (LONGLONG)(n % 4) * quarterFrameTime(received_);
    }
    LONGLONG p = (LONGLONG)YQSMPTE_SMPTEToNanos(&current_) + adjust;
    if (p < 0)
        p = 0;
    // One second past midnight, 864,010,000,000, becomes 10,000,000.
    if (p >= kDay)
        p %= kDay;
    if (stamped)
        position_ = p;
    // The time code of the new position, as whole frames.
    _smpteval whole = {};
    whole.type = current_.type;
    YQSMPTE_NanoToSMPTE(p, &whole);
    whole.reserved = 0;
    current_ = whole;
}

}  // namespace talunk::engine
