// registration.cpp - the kernel's control classes: registered at kernel
// load, unregistered at unload; the plug-in meter class and window; the
// spinner's shared arrow bitmap.
#include "controlkit.h"
#include "kernelstate.h"
#include "explorerimpl.h"

namespace talunk {
namespace controls {
namespace {

HBITMAP gArrows = nullptr;       // spinner arrows, UI bitmap 300
HWND gPluginMeter = nullptr;     // the plug-in meter window

HBITMAP loadArrows()
{
    return YqLoadUIBitmapEx(nullptr, 300, GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE),
                            GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_WINDOW),
                            GetSysColor(COLOR_WINDOWFRAME));
}

bool registerMeterClass(HINSTANCE instance) { return registerMeter(instance, YQKRN_METER_CLASS); }
void unregisterMeterClass(HINSTANCE instance) { unregisterMeter(instance, YQKRN_METER_CLASS); }
bool registerSpinnerWithArrows(HINSTANCE instance)
{
    const bool ok = registerSpinner(instance);
    if (!gArrows)
        gArrows = loadArrows();
    return ok;
}
void unregisterSpinnerWithArrows(HINSTANCE instance)
{
    unregisterSpinner(instance);
    if (gArrows) {
        DeleteObject(gArrows);
        gArrows = nullptr;
    }
}

struct Family {
    bool (*registerClass)(HINSTANCE);
    void (*unregisterClass)(HINSTANCE);
};

// In the order of registration.
const Family kRegistered[] = {
    {registerTrackbar, unregisterTrackbar},
    {registerFader, unregisterFader},
    {registerFaderMeter, unregisterFaderMeter},
    {registerPan, unregisterPan},
    {registerSpinnerWithArrows, unregisterSpinnerWithArrows},
    {registerMeterClass, unregisterMeterClass},
    {registerSpread, unregisterSpread},
    {registerBitmapButton, unregisterBitmapButton},
    {registerStaticText, unregisterStaticText},
    {registerCdControl, unregisterCdControl},
    {registerOverlay, unregisterOverlay},
    {registerDoneBar, unregisterDoneBar},
    {registerPianoKeyboard, unregisterPianoKeyboard},
    {registerEnvelope, unregisterEnvelope},
    {registerExplorer, unregisterExplorer},
};
// In the order of unregistration: trackbar, fader meter, fader, pan,
// spinner, meter, spreadsheet grid (its editor class stays registered),
// button, static, CD control, overlay, progress bar, piano keyboard,
// envelope editor, explorer.
const Family* const kUnregistered[] = {&kRegistered[0], &kRegistered[2],  &kRegistered[1],  &kRegistered[3],
                                       &kRegistered[4], &kRegistered[5],  &kRegistered[6],  &kRegistered[7],
                                       &kRegistered[8], &kRegistered[9],  &kRegistered[10], &kRegistered[11],
                                       &kRegistered[12], &kRegistered[13], &kRegistered[14]};
constexpr size_t kFamilies = sizeof(kRegistered) / sizeof(kRegistered[0]);

// Which families this module registered.  The classes are global: a class
// another module (another copy of the kernel) registered first stays theirs
// and is not unregistered here, which would take it from under its windows.
bool gOwned[kFamilies] = {};

}  // namespace

HBITMAP spinnerArrows() { return gArrows; }

void reloadSpinnerArrows()
{
    if (!gArrows)
        return;
    HBITMAP fresh = loadArrows();
    if (!fresh)
        return;
    DeleteObject(gArrows);
    gArrows = fresh;
}

}  // namespace controls
}  // namespace talunk

using namespace talunk::controls;

YQEXPORT BOOL YQAPI YqInitControls(void)
{
    HINSTANCE instance = talunk::kernelState().instance;
    // A class this module registered before stays its own when registering
    // again fails because it exists.
    for (size_t i = 0; i < kFamilies; ++i)
        gOwned[i] = kRegistered[i].registerClass(instance) || gOwned[i];
    return TRUE;
}

YQEXPORT BOOL YQAPI YqTerminateControls(void)
{
    HINSTANCE instance = talunk::kernelState().instance;
    for (const Family* f : kUnregistered) {
        const size_t i = (size_t)(f - kRegistered);
        if (gOwned[i])
            f->unregisterClass(instance);
        gOwned[i] = false;
    }
    if (gArrows) {
        DeleteObject(gArrows);
        gArrows = nullptr;
    }
    return TRUE;
}

YQEXPORT BOOL __cdecl CreateDummyPluginMeter(HWND host)
{
    HINSTANCE instance = talunk::kernelState().instance;
    if (registerMeter(instance, YQCTLLIB_METER_CLASS) && host) {
        gPluginMeter = CreateWindowExA(0, YQCTLLIB_METER_CLASS, "", WS_CHILD | WS_DISABLED, 0, 0, 0, 0, host, nullptr,
                                       instance, nullptr);
        if (gPluginMeter)
            return TRUE;
    }
    unregisterMeter(instance, YQCTLLIB_METER_CLASS);
    return FALSE;
}

YQEXPORT BOOL __cdecl DestroyDummyPluginMeter(void)
{
    if (gPluginMeter) {
        DestroyWindow(gPluginMeter);
        gPluginMeter = nullptr;
    }
    unregisterMeter(talunk::kernelState().instance, YQCTLLIB_METER_CLASS);
    return TRUE;
}

YQEXPORT void YQAPI YqControls_UserPrefChanges(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == WM_SYSCOLORCHANGE)
        reloadSpinnerArrows();
}
