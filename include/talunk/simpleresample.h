/* talunk/simpleresample.h - fitting a block into another length, and frame reversal. */
#ifndef TALUNK_SIMPLERESAMPLE_H
#define TALUNK_SIMPLERESAMPLE_H

#include "resampler.h"

/* Frames written (a), or -1 for a type it cannot convert; fits b source frames into a. */
YQEXPORT long YQAPI YqAudio_ResampleStupid(HYQRESAMPLEINSTANCE h, void* dst, long dstFrames, const void* src, long srcFrames);
/* Always 0; converts with the gain when needed, then reverses the order of the frames. */
YQEXPORT HRESULT YQAPI YqAudio_Reverse(const WAVEFORMATEX* dstFormat, void* dst, const WAVEFORMATEX* srcFormat, const void* src, long frames, float gain);

#endif
