// transportsync.cpp - what the sync pages ask of the transport: the
// generators' settings, the MIDI devices to choose from, context help, and
// the sync sheet that shows the generators' detailed pages.
#include <windows.h>
#include <commctrl.h>
#include "talunk.h"
#include "transportobject.h"
#include "syncpages.h"
#include "enginepages.h"

namespace talunk::engine {

// The chase reader and the generators are not held by this transport, so
// there are no settings to give or take and no MIDI devices to list.
bool Transport::getSyncSettings(MtcInputSettings*) { return false; }
bool Transport::getSyncSettings(MtcOutputSettings*) { return false; }
bool Transport::getSyncSettings(MidiClockSettings*) { return false; }
HRESULT Transport::setSyncSettings(const MtcInputSettings&) { return YQ_S_NOTCONFIGURED; }
HRESULT Transport::setSyncSettings(const MtcOutputSettings&) { return YQ_S_NOTCONFIGURED; }
HRESULT Transport::setSyncSettings(const MidiClockSettings&) { return YQ_S_NOTCONFIGURED; }

namespace {

// Hands every device of a MIDI enumeration to fn with its number and name.
template <class Enum, class Device>
void walkMidiDevices(IUnknown* enumeration, REFIID iid, const std::function<void(IUnknown*, LONG, const WCHAR*)>& fn)
{
    Enum* e = nullptr;
    if (FAILED(enumeration->QueryInterface(iid, (void**)&e)) || !e)
        return;
    Device* d = nullptr;
    while (e->Next(1, &d, nullptr) == S_OK && d) {
        LONG number = -1;
        d->GetParam(0, &number);
        WCHAR name[32] = {};
        d->GetName(name);
        name[31] = 0;
        fn(d, number, name);
        d = nullptr;
    }
    e->Release();
}

}  // namespace

void Transport::eachMidiDevice(bool inputs, const std::function<void(IUnknown*, LONG, const WCHAR*)>& fn)
{
    IUnknown* e = nullptr;
    HRESULT hr = inputs ? EnumMIDIInputs(&e) : EnumMIDIOutputs(&e);
    if (hr == S_OK && e) {
        if (inputs)
            walkMidiDevices<IEnumMIDIInputDevices, IMIDIInputDevice>(e, IID_IEnumMIDIInputDevices, fn);
        else
            walkMidiDevices<IEnumMIDIOutputDevices, IMIDIOutputDevice>(e, IID_IEnumMIDIOutputDevices, fn);
    }
    if (e)
        e->Release();
}

HRESULT Transport::helpEvent(void* record)
{
    // The host receives a copy of the two pointers of the record.
    void* copy[2];
    memcpy(copy, record, sizeof copy);
    return event(YQTE_HELP, nullptr, reinterpret_cast<LONGLONG*>(copy), S_OK);
}

LRESULT CALLBACK transportAudioRelay(IAudioClasses*, DWORD event, DWORD_PTR user, void* data)
{
    if (event != 16 || !user || !data)
        return 0;
    return reinterpret_cast<Transport*>(user)->helpEvent(data) == S_OK ? 1 : 0;
}

namespace {

struct Collected {
    HPROPSHEETPAGE pages[10];
    UINT count;
};

BOOL CALLBACK collect(HPROPSHEETPAGE page, LPARAM value)
{
    Collected* c = reinterpret_cast<Collected*>(value);
    if (c->count >= 10)
        return FALSE;
    c->pages[c->count++] = page;
    return TRUE;
}

}  // namespace

int Transport::ShowSyncSheet(HWND parent, DWORD flags)
{
    Collected c{};
    if (FAILED(AddPropertyPages(collect, (LPARAM)&c, flags)) || c.count == 0)
        return 0;
    showEngineSheet(parent, 49, c.pages, c.count);
    return 1;
}

}  // namespace talunk::engine
