// kernelcom.h - the kernel object for the kernel's other parts.
#pragma once
#include "talunk/kernelobject.h"

namespace talunk {

// A new kernel object with one reference (no outer object, no release
// callback), as handed to the outside driver classes; E_OUTOFMEMORY.
HRESULT createKernelObject(IUnknown** out);

}  // namespace talunk
