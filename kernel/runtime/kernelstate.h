// kernelstate.h - process-wide state of the kernel module (internal).
#pragma once
#include <windows.h>

namespace talunk {

struct KernelState {
    HINSTANCE instance = nullptr;   // the kernel's own module handle
    bool hostedByRunDll = false;    // start-up is skipped inside RunDLL32
    volatile LONG threadCount = 0;  // threads attached to the library
};

KernelState& kernelState();

}  // namespace talunk
