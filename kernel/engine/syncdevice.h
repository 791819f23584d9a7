// syncdevice.h - what the sync generators and the chase reader share
// (internal): their settings store, their MIDI device looked up by name
// among the MIDI classes' devices, and the device's name in the store.
#pragma once
#include <windows.h>
#include <functional>
#include "talunk/midi.h"
#include "talunk/metrics.h"

namespace talunk::engine {

class Transport;

// The transport as the sync devices reach it: its play position, and its
// master clock (null: the default clock) with the pass-to-audio switch.
LONGLONG transportPlayPosition(Transport* transport);
void transportSetClock(Transport* transport, IClock* clock, BOOL passToAudio);

// The metrics sub-key "Kernel\Transport\sync\<name>" of the kernel's
// settings; null when it cannot be opened.
HYQMETRIC openSyncMetrics(const char* name);
// The device whose name (GetName) is exactly the stored ANSI name, first
// match in enumeration order, with a reference; null when there is none.
IMIDIOutputDevice* findMidiOutput(IMIDIClasses* classes, const char* name);
IMIDIInputDevice* findMidiInput(IMIDIClasses* classes, const char* name);
// Stores the device's name as string metric 10001 (deleted without a device).
void saveDeviceName(HYQMETRIC metrics, IMIDIOutputDevice* output, IMIDIInputDevice* input);
// A sync device's settings in its store "Kernel\Transport\sync\<store>".
// Loading looks the stored device name up among the MIDI classes' outputs
// (or inputs); with a device found, take(metrics, device) reads the other
// values and hands them on, and its answer is the result (the device's
// reference is the caller's only for the call).  S_FALSE without the store
// or the device.
HRESULT loadSyncOutput(const char* store, IMIDIClasses* classes,
                       const std::function<HRESULT(HYQMETRIC, IMIDIOutputDevice*)>& take);
HRESULT loadSyncInput(const char* store, IMIDIClasses* classes,
                      const std::function<HRESULT(HYQMETRIC, IMIDIInputDevice*)>& take);
// Saving stores the device's name and, with a device, lets write(metrics)
// store the other values.  S_FALSE without the store.
HRESULT saveSyncStore(const char* store, IMIDIOutputDevice* output, IMIDIInputDevice* input,
                      const std::function<void(HYQMETRIC)>& write);
// True for a device of the kernel's built-in class (a system MIDI port).
bool isSystemMidiDevice(IUnknown* device);
// The worker thread of a sync generator: it sleeps on a manual-reset event
// with a time-out, and after every wake-up or time-out runs the generator's
// step, until it is ended.  The first wake-up only starts the waiting.
class WakeThread {
public:
    ~WakeThread() { end(); }
    bool begin(void (*step)(void* ctx), void* ctx);
    // Wakes the thread, waits for it to end (unless called on it) and closes it.
    void end();
    void wake() { if (event_) SetEvent(event_); }
    void quiet() { if (event_) ResetEvent(event_); }
    // The next time-out is at most ms.
    void shorten(DWORD ms) { if (ms < timeout) timeout = ms; }
    volatile DWORD timeout = INFINITE;

private:
    static DWORD WINAPI main(void* self);
    void (*step_)(void*) = nullptr;
    void* ctx_ = nullptr;
    HANDLE event_ = nullptr, thread_ = nullptr;
    volatile LONG on_ = 0;
};

// Replaces a counted reference.
template <class T> void replaceRef(T*& slot, T* value)
{
    if (value)
        value->AddRef();
    T* old = slot;
    slot = value;
    if (old)
        old->Release();
}

}  // namespace talunk::engine
