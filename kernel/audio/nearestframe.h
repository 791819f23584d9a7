// nearestframe.h - fitting a block of frames into another length by
// repeating or dropping whole frames (inside the kernel only).
#pragma once
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>

// Converts b frames of type (16..19, 32, 33, 48, 49) into a frames; false
// for another type.  dst and src must not overlap.
bool NearestFrameConvert(int type, int channels, void* dst, long a, const void* src, long b);
// The same with the sample type taken from a wave format.
bool NearestFrameConvert(const WAVEFORMATEX* format, void* dst, long a, const void* src, long b);
