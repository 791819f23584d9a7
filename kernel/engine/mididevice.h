// mididevice.h - what the MIDI input and output devices share (internal):
// sinks, the numbered parameters, the name, driver results and open-failure
// texts, and the seam to the system's MIDI services.
#pragma once
#include <windows.h>
#include <mmsystem.h>
#include "talunk/midi.h"
#include "wavedevice.h"

namespace talunk::engine {

// Result of a MIDI driver call as the engine reports it.
HRESULT midiResultToHResult(MMRESULT mr);
// Language string of an open failure (0: nothing is reported).
UINT midiDeviceErrorText(MMRESULT mr);
// Adds the open failure of a device to the error details ("input"/"output").
void addMidiOpenFailure(MMRESULT mr, bool output, const char* deviceName);

// Locked, movable, shareable, zero-filled global memory for driver buffers.
void* allocDriverBuffer(DWORD bytes);
void freeDriverBuffer(void* p);

// The system's MIDI services as the devices call them.  The kernel uses
// the multimedia functions; the test programs put their own in place.
struct MidiInServices {
    MMRESULT (*open)(HMIDIIN* handle, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
    MMRESULT (*close)(HMIDIIN h);
    MMRESULT (*start)(HMIDIIN h);
    MMRESULT (*stop)(HMIDIIN h);
    MMRESULT (*reset)(HMIDIIN h);
    MMRESULT (*prepare)(HMIDIIN h, MIDIHDR* hdr, UINT size);
    MMRESULT (*unprepare)(HMIDIIN h, MIDIHDR* hdr, UINT size);
    MMRESULT (*addBuffer)(HMIDIIN h, MIDIHDR* hdr, UINT size);
};
struct MidiStreamServices {
    MMRESULT (*probe)(UINT id);  // opens and closes the port as a plain output
    MMRESULT (*open)(HMIDISTRM* handle, UINT* id, DWORD_PTR callback, DWORD_PTR instance);
    MMRESULT (*close)(HMIDISTRM h);
    MMRESULT (*restart)(HMIDISTRM h);
    MMRESULT (*pause)(HMIDISTRM h);
    MMRESULT (*stop)(HMIDISTRM h);
    MMRESULT (*out)(HMIDISTRM h, MIDIHDR* hdr, UINT size);
    MMRESULT (*position)(HMIDISTRM h, MMTIME* time, UINT size);
    MMRESULT (*property)(HMIDISTRM h, BYTE* data, DWORD flags);
    MMRESULT (*prepare)(HMIDISTRM h, MIDIHDR* hdr, UINT size);
    MMRESULT (*unprepare)(HMIDISTRM h, MIDIHDR* hdr, UINT size);
    MMRESULT (*shortMsg)(HMIDISTRM h, DWORD msg);
    MMRESULT (*longMsg)(HMIDISTRM h, MIDIHDR* hdr, UINT size);
};
extern const MidiInServices* midiInServices;
extern const MidiStreamServices* midiStreamServices;

// Answered by the kernel's own MIDI devices (ports of the system's MIDI
// services), never by a driver class's: the time code sender opens such a
// port by its number.
inline constexpr IID IID_SystemMidiDevice = {0x6E0B51C2, 0x8A47, 0x4D1F, {0x9B, 0x3E, 0x51, 0x7C, 0x2A, 0x90, 0xD4, 0x13}};

// State and operations common to both device kinds.
class MidiCommon {
public:
    // Parameters 0, 256 and 257; E_NOTIMPL for any other id.
    HRESULT getParam(DWORD id, void* value) const;
    HRESULT setParam(DWORD id, void* value, bool nullFrees);
    void settingsChanged(IUnknown* device, DWORD id);
    bool excluded() const { return (exclude & YQMIDI_EXCLUDED) != 0; }

    DeviceCommon c;  // sinks, the name and the data block
    DWORD exclude = 0;
};

// The seven operations every MIDI device begins with.
template <class Iface>
class MidiDeviceBase : public ComObject<Iface> {
public:
    HRESULT STDMETHODCALLTYPE Advise(IAudioDeviceSink* sink, DWORD_PTR user, DWORD* cookie) override
    {
        return m.c.advise(sink, user, cookie);
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override { return m.c.unadvise(cookie); }
    HRESULT STDMETHODCALLTYPE ReservedA(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReservedB(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetName(WCHAR* name) override { return m.c.getName(name); }

    MidiCommon m;

protected:
    void* queryOther(REFIID riid) override
    {
        return IsEqualIID(riid, IID_SystemMidiDevice) ? static_cast<Iface*>(this) : nullptr;
    }
    void notify(DeviceCommon::Event ev) { m.c.notify(static_cast<Iface*>(this), ev); }
};

// The devices of the built-in class, by device number (-1: the mapper entry).
IMIDIInputDevice* createMidiInputDevice(LONG deviceId);
IMIDIOutputDevice* createMidiOutputDevice(LONG deviceId);

}  // namespace talunk::engine
