// surroundmask.cpp - the mixer's speaker masks and the pan control's
// channel bits, which run clockwise from the front left.
#include "talun/panwnd.h"

namespace {

// The speaker bit of each pan bit, pan bit 0 first.
const DWORD kSpeakerOfPanBit[8] = {0x1, 0x4, 0x2, 0x400, 0x20, 0x100, 0x10, 0x200};
// A mask with none of the speaker bits: no surround layout.
constexpr DWORD kNoLayout = 0x4FFC0000;

}  // namespace

DWORD Surround_PanBitsToSpeakerMask(DWORD panBits)
{
    DWORD mask = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (panBits & (1u << bit))
            mask |= kSpeakerOfPanBit[bit];
    return mask;
}

DWORD Surround_SpeakerMaskToPanBits(DWORD speakerMask)
{
    DWORD bits = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (speakerMask & kSpeakerOfPanBit[bit])
            bits |= 1u << bit;
    return bits;
}

DWORD Surround_SpeakerMaskForChannels(LONG channels)
{
    switch (channels) {
    case 2: return 0x3;
    case 4: return 0x33;
    case 6: return 0x3F;
    default: return kNoLayout;
    }
}
