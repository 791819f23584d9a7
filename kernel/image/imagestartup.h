// imagestartup.h - start-up hook of the image library (internal).
#pragma once

namespace talunk {

// Empties the stock look-up table registry; run once as the kernel loads.
void DibInitVideoDSP();

}  // namespace talunk
