// guids.cpp - holds the definitions of the kernel's class and interface ids.
#include <windows.h>
#include <initguid.h>
#include "talunk/guids.h"
#include <strmif.h>  // IID_IReferenceClock, used by the transport's clocks
