// syncdevice.cpp - the settings store and device look-up of the sync
// generators and the chase reader.
#include "syncdevice.h"

#include <string.h>

#include "mididevice.h"
#include "talunk/module.h"

namespace talunk::engine {

HYQMETRIC openSyncMetrics(const char* name)
{
    char key[128] = "Kernel\\Transport\\sync\\";
    // The prefix is 22 characters long, so 105 characters of the name fit besides the terminator;
    // a longer name is cut there.
    strncat(key, name, sizeof key - strlen(key) - 1);
    HYQMETRIC m = nullptr;
    if (FAILED(YqMetric_Open(&m, "Talun", TALUNK_VERSION, key)))
        return nullptr;
    return m;
}

namespace {

// Takes over the enumerator's reference and releases it after the search, so a caller must not
// touch e again.
template <class Enum, class Device> Device* findByName(Enum* e, const char* name)
{
    if (!e)
        return nullptr;
    WCHAR wanted[256] = {};
    MultiByteToWideChar(CP_ACP, 0, name, -1, wanted, 255);
    Device* d = nullptr;
    Device* found = nullptr;
    // Next hands out each device with a reference. A mismatch gives it back at once; a match ends
    // the loop and passes it on to the caller.
    while (!found && e->Next(1, &d, nullptr) == S_OK && d) {
        WCHAR n[32] = {};
        if (d->GetName(n) == S_OK && wcscmp(n, wanted) == 0)
            found = d;
        else
            d->Release();
        d = nullptr;
    }
    e->Release();
    return found;
}

}  // namespace

IMIDIOutputDevice* findMidiOutput(IMIDIClasses* classes, const char* name)
{
    IEnumMIDIOutputDevices* e = nullptr;
    if (!classes || !name[0] || FAILED(classes->EnumOutputDevices(&e)))
        return nullptr;
    return findByName<IEnumMIDIOutputDevices, IMIDIOutputDevice>(e, name);
}

IMIDIInputDevice* findMidiInput(IMIDIClasses* classes, const char* name)
{
    IEnumMIDIInputDevices* e = nullptr;
    if (!classes || !name[0] || FAILED(classes->EnumInputDevices(&e)))
        return nullptr;
    return findByName<IEnumMIDIInputDevices, IMIDIInputDevice>(e, name);
}

void saveDeviceName(HYQMETRIC metrics, IMIDIOutputDevice* output, IMIDIInputDevice* input)
{
    WCHAR w[32] = {};
    // The output wins if both devices are given.
    if (output)
        output->GetName(w);
    else if (input)
        input->GetName(w);
    else {
        YqDeleteMetric(metrics, 10001, YQMETRIC_STRING);
        return;
    }
    char a[256] = {};
    WideCharToMultiByte(CP_ACP, 0, w, -1, a, 255, nullptr, nullptr);
    YqSetMetricString(metrics, 10001, a);
}

namespace {

template <class Device>
HRESULT loadSync(const char* store, IMIDIClasses* classes, Device* (*find)(IMIDIClasses*, const char*),
                 const std::function<HRESULT(HYQMETRIC, Device*)>& take)
{
    HYQMETRIC m = openSyncMetrics(store);
    if (!m)
        return S_FALSE;
    char name[256] = {};
    YqGetMetricStringEx(m, 10001, name, sizeof name, "", FALSE);
    Device* device = find(classes, name);
    HRESULT hr = S_FALSE;
    if (device) {
        // The store stays open during the call because take reads its values from it. A take that
        // keeps the device must add its own reference, since this one is released right after.
        hr = take(m, device);
        device->Release();
    }
    YqMetric_Close(m);
    return hr;
}

}  // namespace

HRESULT loadSyncOutput(const char* store, IMIDIClasses* classes,
                       const std::function<HRESULT(HYQMETRIC, IMIDIOutputDevice*)>& take)
{
    return loadSync<IMIDIOutputDevice>(store, classes, findMidiOutput, take);
}

HRESULT loadSyncInput(const char* store, IMIDIClasses* classes,
                      const std::function<HRESULT(HYQMETRIC, IMIDIInputDevice*)>& take)
{
    return loadSync<IMIDIInputDevice>(store, classes, findMidiInput, take);
}

HRESULT saveSyncStore(const char* store, IMIDIOutputDevice* output, IMIDIInputDevice* input,
                      const std::function<void(HYQMETRIC)>& write)
{
    HYQMETRIC m = openSyncMetrics(store);
    if (!m)
        return S_FALSE;
    // Without a device only the name goes; the other values stay in the store as they were.
    saveDeviceName(m, output, input);
    if (output || input)
        write(m);
    YqMetric_Close(m);
    return S_OK;
}

bool WakeThread::begin(void (*step)(void* ctx), void* ctx)
{
    // Ends a thread still running from an earlier begin. This also sets timeout back to INFINITE,
    // so a shorten() made before begin() is lost.
    end();
    step_ = step;
    ctx_ = ctx;
    event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!event_)
        return false;
    // Set before the thread exists, so that its loop cannot find the flag still clear and quit.
    InterlockedExchange(&on_, 1);
    thread_ = CreateThread(nullptr, 0, main, this, 0, nullptr);
    if (!thread_) {
        InterlockedExchange(&on_, 0);
        CloseHandle(event_);
        event_ = nullptr;
    }
    return thread_ != nullptr;
}

void WakeThread::end()
{
    // The flag must fall before the event is set: the woken thread tests it to decide between
    // another step and leaving.
    InterlockedExchange(&on_, 0);
    if (event_)
        SetEvent(event_);
    if (thread_) {
        // A step may call end() itself; waiting for its own thread would then never return. The
        // thread leaves its loop once that step is back, so the object must live until then.
        if (GetCurrentThreadId() != GetThreadId(thread_))
            WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    if (event_)
        CloseHandle(event_);
    thread_ = event_ = nullptr;
    timeout = INFINITE;
}

DWORD WINAPI WakeThread::main(void* self)
{
    WakeThread* t = static_cast<WakeThread*>(self);
    // A wait keeps the time-out it started with. After shorten(10) this first wait still lasts
    // until wake(); the wait in the loop is the first to use the 10 ms.
    WaitForSingleObject(t->event_, t->timeout);
    ResetEvent(t->event_);
    while (t->on_) {
        WaitForSingleObject(t->event_, t->timeout);
        ResetEvent(t->event_);
        if (!t->on_)
            break;
        // Reset before the step, so the step can choose its next time-out: shorten(20) and then
        // shorten(5) leave 5, and without a call the thread sleeps until it is woken.
        t->timeout = INFINITE;
        t->step_(t->ctx_);
    }
    return 0;
}

bool isSystemMidiDevice(IUnknown* device)
{
    // Only the built-in class is expected to answer this interface, so the query is the whole test
    // and its reference is dropped at once.
    IUnknown* own = nullptr;
    if (!device || FAILED(device->QueryInterface(IID_SystemMidiDevice, (void**)&own)) || !own)
        return false;
    own->Release();
    return true;
}

}  // namespace talunk::engine
