// abufferinternal.h - limits and helpers shared by the A-buffer's files.
#pragma once
#include "fixedpoint.h"

namespace yqabuf {

const int kMaxLines = 1024;     // scan-line lists of the object
const int kPoolSlices = 4000;   // slices of one frame
const int kRingEntries = 256;   // slices that may be active on one scan line
const LONG kOne = 65536;        // 16.16 fixed point

using yqcomp::nearest;
using yqcomp::trunc32;

}  // namespace yqabuf
