// cpulevel.cpp - the processor level of the audio kernels.
#include "cpulevel.h"
#include <cpuid.h>

namespace yqaudio {

// Level 5 when the processor has SSE and SSE2 (every x64 processor), else 3
// (conditional moves and a floating-point unit, which x64 always has).  The
// answer is computed once.
static int detectLevel()
{
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return 3;
    const unsigned sse = 1u << 25, sse2 = 1u << 26;
    return (d & sse) && (d & sse2) ? 5 : 3;
}

int processorLevel()
{
    static const int level = detectLevel();
    return level;
}

} // namespace yqaudio
