// peakfileparts.h - what the three parts of the peak files share: the
// kernel's sources, the scanning kernel's fold of whole blocks, and small
// file helpers (internal).
#pragma once
#include <windows.h>
#include <mmreg.h>
#include <stdint.h>
#include "talunk.h"

namespace talunk::audio {
namespace peaks {

const HRESULT kEndOfData = (HRESULT)0x800A0026L;
// Peak steps count frames in units of 1/16384 frame.
const int kStepUnit = 16384;

// A file handle closed with its scope.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE x) : h(x) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void reset(HANDLE x = INVALID_HANDLE_VALUE)
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        h = x;
    }
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

inline bool seekTo(HANDLE f, ULONGLONG pos)
{
    LARGE_INTEGER li;
    li.QuadPart = (LONGLONG)pos;
    return SetFilePointerEx(f, li, nullptr, FILE_BEGIN) != FALSE;
}

inline void copyText(char* buffer, int size, const char* text)
{
    if (!buffer || size <= 0)
        return;
    lstrcpynA(buffer, text, size);
}

// The kernel's sources (peaksources.cpp): a media file read through the
// audio format reader, and samples in memory that outlive the source.
// Null when out of memory.
CAudioPeakSource* newFilePeakSource(const char* path);
CAudioPeakSource* newMemoryPeakSource(const WAVEFORMATEX* format, const void* samples, LONGLONG frames);

// Folds the 16-bit peak values of frames into per-channel (minimum,
// maximum) (peakscan.cpp): the fold of a sample type, null for types
// without peaks.
using FoldFn = void (*)(const uint8_t* frames, int count, int channels, int* mn, int* mx);
FoldFn foldFunction(int type);
// The running minimum/maximum step of YqAudioPeak_CalcMinMax for a sample
// type, resolved once by callers that complete many peaks of one buffer:
// it completes up to maxPeaks peaks in one call (the k-th at pair index
// outIndex + k x channels) and returns how many; null for types without
// peaks.
using CalcFn = int (*)(signed char* out8, short* out16, int outIndex, int step, const void** data, int* frames,
                       int* phase, int channels, int channel, uint8_t* minmax, int maxPeaks);
CalcFn calcFunction(int type);
// Bytes of the running array of one channel pair, 0 for types without peaks.
int minMaxBytes(int type);

}  // namespace peaks
}  // namespace talunk::audio
