// driverclasses.h - the driver-class enumerator (internal): the class ids of
// the device driver classes registered under HKCU "Software\Halvorn
// Ostrel\Drivers" for a kind of device (1 audio, 2 MIDI, 4 video), which the
// engine's device classes create.  Used by one thread at a time.
#pragma once
#include <windows.h>
#include "talunk/audiodevice.h"

namespace talunk::plugins {

// The interface's own name; its slots are those of IEnumDriverClasses.
using IYqEnumDriverClasses = IEnumDriverClasses;

// A new, empty list with one reference; null when out of memory.
IYqEnumDriverClasses* DriverClassList_Init();
// Fills the list with the registered classes of the kinds in the mask; the count.
DWORD DriverClassList_Load(IYqEnumDriverClasses* list, DWORD mask);

}  // namespace talunk::plugins
