// cpulevel.cpp - the processor level of the audio kernels.
#include "cpulevel.h"
#include "talunk.h"

#include <cpuid.h>

namespace talunk::audio {

// The processor class of the kernel's feature word (0..5; 5 with SSE,
// which every x64 processor has).  Kernel setting 3 overrides it, so a
// machine can be made to run the portable kernels.  Read once.
int processorLevel()
{
    static const int level = (int)(YqGetCPUSupport(15) & 7);
    return level;
}

bool avx2Usable()
{
    static const bool usable = [] {
        if (processorLevel() < 5)
            return false;
        unsigned a, b, c, d;
        if (!__get_cpuid(1, &a, &b, &c, &d))
            return false;
        const unsigned osxsave = 1u << 27, avx = 1u << 28;
        if ((c & (osxsave | avx)) != (osxsave | avx))
            return false;
        unsigned lo, hi;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        if ((lo & 6) != 6)  // XMM and YMM state
            return false;
        if (__get_cpuid_max(0, nullptr) < 7)
            return false;
        __cpuid_count(7, 0, a, b, c, d);
        return (b & (1u << 5)) != 0;
    }();
    return usable;
}

} // namespace talunk::audio
