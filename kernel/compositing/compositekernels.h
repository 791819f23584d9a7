// compositekernels.h - the kernel tables of the composite entry points.
//
// Threads and locks of kernel/compositing: every entry point works on the
// caller's memory and locals only and may run on any number of threads at
// once for different destinations.  The one process-wide state is the cubic
// weight table of the scalers (built once, identical values, no lock); an
// A_Buffer or CMeshWarp object is used by one thread at a time.
#pragma once
#include "compositerow.h"
#include "talunk/scaling.h"

namespace talunk::compositing {

typedef void (*PFNCOMPOSITESP)(const tYQSUBPIXELPARAMS* record, const tYQCOMPOSITEPARAMS* params);

// Row kernel of a mode for 4-byte (the SSE2 variant on processors that have
// it) or 16-byte float pixels; null for a mode outside 0..11 or another size.
PFNCOMPOSITEROW compositeRowKernel(int mode, int bytesPerPixel);
// Sub-pixel kernel of a mode for 4-byte or 16-byte pixels, or null.
PFNCOMPOSITESP compositeSubpixelKernel(int mode, int bytesPerPixel);

}  // namespace talunk::compositing
