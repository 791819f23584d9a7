// syncpagerecords.h - the records behind the sync pages (internal to the
// page files): each page works on copies of its generators' settings and
// hands them back on Apply.
#pragma once
#include "syncpages.h"
#include "syncsettings.h"
#include "enginepages.h"

namespace talunk::engine {

// A copy of one generator's settings as a page holds it.
template <class Settings> struct SettingsCopy {
    Settings s;
    bool present;  // the transport has the generator
    bool changed;
    bool wasOn;    // the generator ran when the Sync page opened
};

struct SyncPageRecord {
    Transport* transport;  // not counted: the transport holds the record
    HWND window;
    SettingsCopy<MtcInputSettings> in;
    SettingsCopy<MtcOutputSettings> out;
    SettingsCopy<MidiClockSettings> clock;
};

template <class Settings> struct GeneratorPageRecord {
    Transport* transport;
    HWND window;
    SettingsCopy<Settings> copy;
};

struct SyncPages {
    SyncPageRecord sync;
    GeneratorPageRecord<MtcInputSettings> mtcIn;
    GeneratorPageRecord<MtcOutputSettings> mtcOut;
    GeneratorPageRecord<MidiClockSettings> clock;
};

// Releases the device a settings copy holds.
template <class Settings> void releaseDevice(Settings& s)
{
    if (s.device)
        s.device->Release();
    s.device = nullptr;
}

// Takes a fresh copy of the generator's settings (false: no generator).
bool copySettings(Transport* t, SettingsCopy<MtcInputSettings>& c);
bool copySettings(Transport* t, SettingsCopy<MtcOutputSettings>& c);
bool copySettings(Transport* t, SettingsCopy<MidiClockSettings>& c);

}  // namespace talunk::engine
