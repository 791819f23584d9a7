// aiffformat.h - the bytes of AIFF and AIFC files: the form, "COMM" and
// "SSND" as read, the 80-bit sample rate both ways, and the head of a new
// file (internal).
#pragma once
#include "fileiostate.h"

namespace yqfileio {

// What a readable AIFF or AIFC file holds.
struct AiffLayout {
    WORD channels;
    DWORD frames;           // as "COMM" claims
    WORD bits;              // 1 to 32
    DWORD rate;             // Hz, at least 1
    bool littleEndian;      // AIFC "sowt"
    LONGLONG dataStart;     // first sample byte
    LONGLONG dataSize;      // sample bytes, cut to what the file holds
};

// TRUE when the 12 bytes start a "FORM" of type "AIFF" or "AIFC".
BOOL isAiffForm(const BYTE head[12]);

// Reads the form, "COMM" and "SSND" from the file: 0x8004E008 when a read
// fails or a chunk is cut short, 0x8004E00B for anything but an
// uncompressed AIFF or AIFC ("NONE", "twos" or "sowt") whose samples the
// library hands out, or an SSND offset beyond its chunk.
HRESULT readAiffLayout(HANDLE file, AiffLayout* layout);

// The format the samples are handed out in: whole bytes per sample (12
// bits in 2, 20 in 3), tag 0xFE01 for one byte, 0xFE02 (big-endian) or
// PCM ("sowt") for more.
void aiffFileFormat(const AiffLayout* layout, WAVEFORMATEX* format);

// The 80-bit extended value of a rate, and back: exact for every 32-bit
// rate; 44100 for a negative value, 0 for one below 1 Hz, above 2^32 - 1
// or not finite.
void aiffRateToExtended(DWORD rate, BYTE out[10]);
DWORD aiffRateFromExtended(const BYTE in[10]);

// The 54 bytes of a plain AIFF head: FORM (46 + data + pad), "COMM" of 18
// bytes, "SSND" with offset and block size 0.
void buildAiffHeader(BYTE head[54], WORD channels, DWORD frames, WORD bits, DWORD rate, DWORD dataBytes);

}  // namespace yqfileio
