// testaudiodriver.h - the class id of the test audio driver class
// (testaudiodriver.dll): a driver class of the audio device classes whose
// input devices deliver the samples of a WAV file at the device's pace.
// The file is named by the string value "Source" of the class's key under
// HKCU "Software\Halvorn Ostrel\Drivers".  The DWORD value "Inputs" gives
// the number of devices (1 without it): "Test Input", "Test Input 2", ...;
// bit k of the DWORD value "Refusing" makes device k (0 first) refuse every
// format, as a device does that cannot record in the format asked.
#pragma once
#include <objbase.h>

inline constexpr CLSID CLSID_TalunTestAudioDriver = {0x6B1E2F10, 0x4C1D, 0x4E8A, {0x9A, 0x11, 0x3D, 0x52, 0x70, 0x1A, 0x20, 0x01}};
#define TALUN_TESTAUDIODRIVER_KEY "Software\\Halvorn Ostrel\\Drivers\\{6B1E2F10-4C1D-4E8A-9A11-3D52701A2001}"
#define TALUN_TESTAUDIODRIVER_NAME L"Test Input"
#define TALUN_TESTAUDIODRIVER_INPUTS "Inputs"
#define TALUN_TESTAUDIODRIVER_REFUSING "Refusing"

// Exported by the class's DLL: TRUE makes its inputs behave as a device
// that was pulled out (capture ends, the client hears of the close, later
// operations fail); FALSE brings them back.
typedef void(WINAPI* TalunTestAudioDriverDisappear)(BOOL gone);
#define TALUN_TESTAUDIODRIVER_DISAPPEAR "TestAudioDriver_Disappear"
