// waveformat.h - the bytes of WAV files: finding what the filter needs in
// a file, and writing the head of a new one (internal).
#pragma once
#include "fileiostate.h"

namespace yqfileio {

// Where the samples of a WAV file lie.  The size is what the "data" chunk
// claims, cut to what the file holds.
struct WaveDataChunk {
    LONGLONG start;
    LONGLONG size;
};

// Finds "data" among the top-level chunks: 0x8004E008 when there is none.
HRESULT findWaveData(HANDLE file, WaveDataChunk* data);

// Reads "fmt " into a new block of at least 18 zero-filled bytes, repaired
// for PCM: 0x8004E008 when there is no such chunk, 0x8004E00B when it is
// shorter than 16 bytes or a PCM or float format fails checkPlainFormat.
// The extra size never claims more than was read.
HRESULT readWaveFormat(HANDLE file, WAVEFORMATEX** format);

// Reads the frame count of "fact" (formats other than PCM and float).
HRESULT readWaveFact(HANDLE file, DWORD* frames);

// Checks a PCM or float format as a whole before any size is taken from
// it: at least one channel and one frame a second, whole bytes per sample
// (8 to 64 bits of PCM, 32 or 64 of float), and a block align and byte
// rate that the 16-bit and 32-bit fields can hold, computed in 32 and 64
// bits.  PCM is repaired as the kernel repairs it (20 bits become 24, the
// block align follows the channels and bits); a float format whose block
// align disagrees is refused.  0x8004E00B for a format that fails.
HRESULT checkPlainFormat(WAVEFORMATEX* plain);

// Bytes of one sample of a kernel sample type, 0 for none.
DWORD sampleTypeBytes(YQSAMPLETYPE type);

// TRUE when a frame of the format is exactly its channels times one sample
// of its kernel sample type: the sizes the copy kernels read and write.
BOOL framesFitSampleType(const WAVEFORMATEX* format);

// When the format is WAVE_FORMAT_EXTENSIBLE with PCM or float samples,
// fills plain with the equivalent 16-byte PCM or float format, not yet
// checked: TRUE.
BOOL extensibleToPlain(const WAVEFORMATEX* format, WAVEFORMATEX* plain);

// TRUE when a cart record can be written with the format: PCM, float, or
// a 40-byte format block (the layouts whose first sample lies at 512).
bool cartFits(const WAVEFORMATEX* format);

// Bytes of the head that writeWaveHeader writes for the format, with or
// without a cart record.
DWORD waveHeaderSize(const WAVEFORMATEX* format, bool cart = false);

// Writes the head of a new file at offset 0: RIFF, "fmt ", "scot" with the
// 424-byte cart record when one is given and the format takes it, "fact"
// for formats other than PCM and float, "data"; the file pointer ends at
// the first data byte.  dataBytes and frames are what the chunks claim;
// trailing counts the bytes of chunks after the data (in the RIFF size).
HRESULT writeWaveHeader(HANDLE file, const WAVEFORMATEX* format, DWORD dataBytes, DWORD frames, DWORD trailing,
                        const BYTE* cart = nullptr);


}  // namespace yqfileio
