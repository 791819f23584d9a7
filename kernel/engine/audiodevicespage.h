// audiodevicespage.h - the "General" page of the wave class (internal): the
// playback and record devices with their interpolate, bias and pre-roll
// settings, applied to the devices on the sheet's Apply or OK.
//
// THREADS: the page runs on the thread that shows the sheet; it calls the
// devices' GetParam and SetParam, which take the devices' own locks.
#pragma once
#include <windows.h>
#include <prsht.h>

namespace talunk::engine {

class WaveClass;
struct AudioDevicesPage;

// The page object of a class, kept by the class until it goes.
AudioDevicesPage* createAudioDevicesPage(WaveClass* owner);
void destroyAudioDevicesPage(AudioDevicesPage* page);
// A property sheet page over the page object; null when it cannot be made.
HPROPSHEETPAGE makeAudioDevicesSheetPage(AudioDevicesPage* page);

}  // namespace talunk::engine
