// cpulevel.cpp - the processor level of the audio kernels.
#include "cpulevel.h"
#include "talunk.h"

namespace talunk::audio {

// The processor class of the kernel's feature word (0..5; 5 with SSE,
// which every x64 processor has).  Kernel setting 3 overrides it, so a
// machine can be made to run the portable kernels.  Read once.
int processorLevel()
{
    static const int level = (int)(YqGetCPUSupport(15) & 7);
    return level;
}

} // namespace talunk::audio
