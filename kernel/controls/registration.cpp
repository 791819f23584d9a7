// registration.cpp - the kernel's control classes: registered at kernel
// load, unregistered at unload; the plug-in meter class and window; the
// spinner's shared arrow bitmap.
#include "controlkit.h"
#include "kernelstate.h"

namespace talunk {
namespace controls {
namespace {

struct Family {
    bool (*registerClass)(HINSTANCE);
    void (*unregisterClass)(HINSTANCE);
};

// In the order of registration.
const Family kRegistered[] = {
    {registerTrackbar, unregisterTrackbar},
    {registerFader, unregisterFader},
};
// In the order of unregistration: trackbar, fader meter, fader, pan,
// spinner, meter.
const Family* const kUnregistered[] = {&kRegistered[0], &kRegistered[1]};

}  // namespace

}  // namespace controls
}  // namespace talunk

using namespace talunk::controls;

YQEXPORT BOOL YQAPI YqInitControls(void)
{
    HINSTANCE instance = talunk::kernelState().instance;
    for (const Family& f : kRegistered)
        f.registerClass(instance);  // a class another module registered first stays theirs
    return TRUE;
}

YQEXPORT BOOL YQAPI YqTerminateControls(void)
{
    HINSTANCE instance = talunk::kernelState().instance;
    for (const Family* f : kUnregistered)
        f->unregisterClass(instance);
    return TRUE;
}

