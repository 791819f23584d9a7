// copywalk.h - the row walks of the copy, shared with the interlaced copy.
#pragma once
#include "talunk/dibcopy.h"
#include "talunk/pixelxchg.h"

namespace talunk::image {

// Whole-pixel walk over a prepared copy record.  exchangeOnly: every pixel
// goes through the exchange record and the steps are used as prepared.
void plainWalk(tYQDIBGENERICPARAMS& g, tYQDIBXCHGPARAMS* x, bool exchangeOnly);

// Sub-pixel walk: edge pixels blended by coverage with the destination
// (read through dx); srcRows is the number of source rows that may be read.
void subpixelWalk(tYQDIBSUBPIXELPARAMS& p, tYQDIBXCHGPARAMS* x, tYQDIBXCHGPARAMS* dx, LONG srcRows);

}  // namespace talunk::image
