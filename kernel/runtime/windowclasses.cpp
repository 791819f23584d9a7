// windowclasses.cpp - registering and unregistering window classes for the
// modules.
#include "talunk.h"

YQEXPORT ATOM YQAPI YqRegisterClass(const WNDCLASSA* windowClass)
{
    return windowClass ? RegisterClassA(windowClass) : 0;
}

YQEXPORT BOOL YQAPI YqUnregisterClass(LPCSTR className, HINSTANCE instance)
{
    if (!className)
        return 0;
    WNDCLASSA wc;
    if (!GetClassInfoA(instance, className, &wc))
        return 0;
    return UnregisterClassA(className, instance);
}
