// syncpagerecords.h - the records behind the sync pages (internal to the
// page files): each page works on copies of its generators' settings and
// hands them back on Apply.
#pragma once
#include <functional>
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

// The clock-source record of transport parameter 48: an audio device of
// the audio classes (one reference; null for the internal clock) and four
// switches.
struct ClockSource {
    IUnknown* device;
    DWORD switches[4];
};

struct ClockSourcePageRecord {
    Transport* transport;
    HWND window;
    ClockSource source;
    bool changed;
};

struct SyncPages {
    SyncPageRecord sync;
    GeneratorPageRecord<MtcInputSettings> mtcIn;
    GeneratorPageRecord<MtcOutputSettings> mtcOut;
    GeneratorPageRecord<MidiClockSettings> clock;
    ClockSourcePageRecord clockSource;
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

// The notifications every sync page answers alike: PSN_APPLY runs apply,
// posts PSM_CANCELTOCLOSE to the sheet when asked and answers
// PSNRET_NOERROR; PSN_KILLACTIVE lets the page be left; PSN_SETACTIVE runs
// activate (when given) and answers 0.  FALSE for other notifications.
INT_PTR answerSyncPageNotify(HWND dlg, const NMHDR* n, const std::function<void()>& apply, bool cancelToClose,
                             const std::function<void()>& activate = nullptr);

// Device lists of the pages: each item holds its device (one reference)
// as item data.
bool sameObject(IUnknown* a, IUnknown* b);
IUnknown* itemDevice(HWND dlg, int id, LRESULT index);
// Releases every item's device and empties the list.
void releaseItems(HWND dlg, int id);
LRESULT addItem(HWND dlg, int id, const char* text, LPARAM data);
// The device chosen in the list becomes the slot's (one new reference).
void takeChosen(HWND dlg, int id, IUnknown*& device);

}  // namespace talunk::engine
