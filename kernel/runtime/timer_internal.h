// timer_internal.h - clock set-up called first by the kernel's load.
#pragma once

namespace talunk {

// Chooses the clock source and takes the kernel's own start value.
void clockSetup();

}  // namespace talunk
