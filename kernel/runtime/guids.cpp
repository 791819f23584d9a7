// guids.cpp - holds the definitions of the kernel's class and interface ids.
#include <windows.h>
#include <initguid.h>
#include "talunk/guids.h"
#include <strmif.h>  // IID_IReferenceClock, used by the transport's clocks
#include "talunk/dxtransform.h"  // the image transform ids of the video plug-in host
#include "talunk/videoplugin.h"
