// cpulevel.h - the processor level that selects the fast audio kernels.
#pragma once

namespace talunk::audio {

// The processor level 0..5 (5: a processor with SSE).  Kernel tables with
// processor variants are indexed by it; a negative level takes the first
// entry, a level beyond the table its last entry.
int processorLevel();

// Whether the 256-bit kernels may run: the processor level is the highest
// (no setting asks for the portable kernels), the processor has AVX2 and
// the system saves its registers.  Read once.
bool avx2Usable();

// Picks entry level of a table of n kernels, clamped to 0..n-1.
template <class T, int N>
inline T pickByLevel(const T (&table)[N], int level)
{
    if (level < 0)
        level = 0;
    if (level >= N)
        level = N - 1;
    return table[level];
}

} // namespace talunk::audio
