// abufferinternal.h - limits and helpers shared by the A-buffer's files.
#pragma once
#include "fixedpoint.h"

namespace talunk::compositing::abuffer {

const int kMaxLines = 1024;     // scan-line lists of the object
const int kPoolSlices = 4000;   // slices of one frame
const int kRingEntries = 256;   // slices that may be active on one scan line
const LONG kOne = 65536;        // 16.16 fixed point

using talunk::compositing::nearest;
using talunk::compositing::trunc32;

}  // namespace talunk::compositing::abuffer
