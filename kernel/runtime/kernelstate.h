// kernelstate.h - process-wide state of the kernel module (internal).
#pragma once
#include <windows.h>

struct tYQMETRIC;
struct tYQLANG;

namespace talunk {

struct KernelState {
    HINSTANCE instance = nullptr;   // the kernel's own module handle
    bool hostedByRunDll = false;    // start-up is skipped inside RunDLL32
    volatile LONG threadCount = 0;  // threads attached to the library
    tYQMETRIC* settings = nullptr;  // the kernel's own settings (handle -1)
    tYQLANG* language = nullptr;    // the kernel's own language instance
};

KernelState& kernelState();

// Forgets the cached colour-depth flag: the next YqIsHighColor reads the
// screen again (a system colour or display change).
void highColorChanged();

}  // namespace talunk
