// testaudiodriver.cpp - a driver class for the tests of recording: input
// devices that deliver a WAV file's frames in blocks of 10 ms, paced by the
// wall clock, to whoever opened them; silence after the file's end.  One
// device unless the class's key asks for more; a device the key names as
// refusing takes no format at all.
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <new>
#include <string.h>
#include <vector>
#include "talunk.h"
#include "talunk/audiodevice.h"
#include "testaudiodriver.h"

namespace {

// Serves a COM class of test recording devices that play a WAV file into their client's callback
// in real time. DllGetClassObject gives a Factory, whose TestClass reads the registry key, loads
// the file and makes the TestInput devices that InputList enumerates. A client opens a device with
// OpenForDuration, which starts a thread, but no frames come until Start; Close ends the thread.
// The interface calls and that thread share the state in TestInput, partly under lock_. Two
// globals reach across objects: g_objects, the count of live objects that DllCanUnloadNow reads,
// and g_gone, which takes the inputs away.
volatile LONG g_objects = 0;
// Sets both the length of a delivered block and the longest sleep of the capture thread between
// two looks at the clock.
constexpr DWORD kBlockMs = 10;
// Set by TestAudioDriver_Disappear: the inputs behave as a device that was
// pulled out, until it is cleared again.
volatile LONG g_gone = 0;

// Reference counting for the COM objects of this module. Constructor and destructor keep g_objects
// in step, so that DllCanUnloadNow sees every object built on this template.
template <class I>
class Unknown : public I {
public:
    Unknown() { InterlockedIncrement(&g_objects); }
    virtual ~Unknown() { InterlockedDecrement(&g_objects); }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0)
            delete this;
        // The object may be gone by now, so the answer comes from the local n and not from refs_.
        return (ULONG)n;
    }

protected:
    // The whole of QueryInterface for a subclass, which passes the one interface id it has besides
    // IUnknown. A refused id leaves *out null.
    HRESULT answer(REFIID riid, REFIID own, void** out)
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, own)) {
            *out = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Starts at 1: whoever creates the object owns that reference and must release it or hand it
    // on.
    volatile LONG refs_ = 1;
};

// Reads a PCM WAV file: its format and data bytes.
bool readWav(const char* path, WAVEFORMATEX* format, std::vector<BYTE>* data)
{
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    // An empty file gives an empty vector; the size test below then fails before ReadFile is
    // called.
    DWORD size = GetFileSize(f, nullptr), got = 0;
    std::vector<BYTE> all(size);
    bool ok = size > 12 && ReadFile(f, all.data(), size, &got, nullptr) && got == size;
    CloseHandle(f);
    // ok is tested first, so the two compares never read from a buffer shorter than the 12-byte
    // header.
    if (!ok || memcmp(all.data(), "RIFF", 4) || memcmp(all.data() + 8, "WAVE", 4))
        return false;
    bool haveFormat = false;
    // Walks the chunks after the 12-byte header. Each has a 4-byte id and a 4-byte length before
    // its contents, so at least 8 bytes must be left.
    for (DWORD at = 12; at + 8 <= size;) {
        DWORD len = 0;
        memcpy(&len, all.data() + at + 4, 4);
        // The loop condition keeps size - at - 8 from going below zero; adding len to at instead
        // could wrap around with a huge length.
        if (len > size - at - 8)
            return false;
        // Only the first 16 bytes are taken, whatever the chunk's length; the memset leaves cbSize
        // at 0.
        if (!memcmp(all.data() + at, "fmt ", 4) && len >= 16) {
            memset(format, 0, sizeof *format);
            memcpy(format, all.data() + at + 8, 16);
            haveFormat = true;
        } else if (!memcmp(all.data() + at, "data", 4) && haveFormat) {
            // A data chunk counts only once a format was read, and the first such chunk ends the
            // search. A zero nBlockAlign is refused because run() divides by it.
            data->assign(all.begin() + at + 8, all.begin() + at + 8 + len);
            return format->wFormatTag == WAVE_FORMAT_PCM && format->nBlockAlign;
        }
        // Chunks are padded to an even length: one of 5 bytes moves at by 8 + 5 + 1 = 14.
        at += 8 + len + (len & 1);
    }
    return false;
}

// One input device. While it is open a thread of its own calls the client back: message 960 brings
// a block and message 1 the close, which comes from Close instead when the client asks for it.
// Message 0 comes from OpenForDuration itself. lock_ guards the running flag and the start point
// against that thread.
class TestInput final : public Unknown<IAudioInputDevice> {
public:
    // Device `number` (0 first) of the class; a refusing device answers
    // every format as one it does not support.
    TestInput(const WAVEFORMATEX& format, const std::vector<BYTE>& data, DWORD number, bool refusing)
        : format_(format), data_(data), number_(number), refusing_(refusing)
    {
        InitializeCriticalSection(&lock_);
        // An auto-reset event: one SetEvent ends one wait of the thread, which needs no reset of
        // its own.
        wake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    ~TestInput() override
    {
        // Must come first, since the thread uses the event and the lock that are destroyed next.
        Close();
        CloseHandle(wake_);
        DeleteCriticalSection(&lock_);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        return answer(riid, IID_IAudioInputDevice, out);
    }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override
    {
        if (clsid)
            *clsid = CLSID_TalunTestAudioDriver;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(IStream*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(UINT64* size) override
    {
        if (size)
            *size = 0;
        return S_OK;
    }
    // The sink is not kept, so no notifications follow; every caller gets the same cookie.
    HRESULT STDMETHODCALLTYPE Advise(IAudioDeviceSink*, DWORD_PTR, DWORD* cookie) override
    {
        if (cookie)
            *cookie = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReservedA(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReservedB(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetName(WCHAR* name) override
    {
        if (!name)
            return E_POINTER;
        // Device 0 has the bare name and the others count from 2, so number_ 1 is "Test Input 2".
        // The caller's buffer is taken to hold 32 characters.
        if (number_ == 0)
            lstrcpynW(name, TALUN_TESTAUDIODRIVER_NAME, 32);
        else
            wsprintfW(name, L"%s %lu", TALUN_TESTAUDIODRIVER_NAME, (unsigned long)(number_ + 1));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TestFormat(const WAVEFORMATEX* f) override
    {
        if (!f)
            return E_POINTER;
        // The file's own format is the one format accepted; nothing is converted. OpenForDuration
        // relies on this test too.
        const bool same = !refusing_ && f->wFormatTag == WAVE_FORMAT_PCM && f->nChannels == format_.nChannels &&
                          f->nSamplesPerSec == format_.nSamplesPerSec && f->wBitsPerSample == format_.wBitsPerSample;
        return same ? S_OK : YQ_E_FORMATREFUSED;
    }
    // This device hands out blocks from its own buffer, so opening with client buffers and
    // AddBuffer are both unsupported.
    HRESULT STDMETHODCALLTYPE OpenWithBuffers(WAVEFORMATEX*, void**, DWORD*, DWORD*, YQWAVEINCALLBACK,
                                              DWORD_PTR) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OpenForDuration(WAVEFORMATEX* f, INT64, YQWAVEINCALLBACK callback,
                                              DWORD_PTR user) override
    {
        if (!f || !callback)
            return E_POINTER;
        // thread_ marks the device as open. It stays set after the device was pulled out, so the
        // client has to call Close before it can open again.
        if (thread_)
            return YQ_E_INPUTOPEN;
        if (g_gone)
            return YQ_E_NODRIVER;
        HRESULT hr = TestFormat(f);
        if (FAILED(hr))
            return hr;
        // The thread may run as soon as it is created, so all it reads is set up before. With
        // running_ FALSE it just idles until Start.
        callback_ = callback;
        user_ = user;
        running_ = FALSE;
        readFrames_ = delivered_ = 0;
        quit_ = FALSE;
        gone_ = FALSE;
        thread_ = CreateThread(nullptr, 0, threadMain, this, 0, nullptr);
        if (!thread_)
            return E_OUTOFMEMORY;
        // Reports the open on the caller's own thread, before this method returns.
        callback_(this, 0, user_, 0, nullptr, 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CloseWithBuffers(void**) override { return Close(); }
    HRESULT STDMETHODCALLTYPE Close() override
    {
        // Makes a second close, or the destructor's after the client's, do nothing.
        if (!thread_)
            return S_FALSE;
        // The flag is set before the event so that the thread finds it when it wakes. A block it
        // has copied but not yet handed over is then dropped.
        InterlockedExchange(&quit_, TRUE);
        SetEvent(wake_);
        // The client must not call Close from its callback on the capture thread: the wait would
        // be for the calling thread itself and last the full 10 seconds.
        WaitForSingleObject(thread_, 10000);
        CloseHandle(thread_);
        thread_ = nullptr;
        // A device that went away told its client already.
        if (callback_ && !gone_)
            callback_(this, 1, user_, 0, nullptr, 0);
        callback_ = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Start() override
    {
        if (!thread_ || gone_)
            return YQ_E_DEVICENOTOPEN;
        // Sets a new start point, so time spent stopped does not count. At 44100 Hz, stopping at
        // frame 4410 and starting again makes 4410 + 4410 = 8820 frames due 100 ms later.
        EnterCriticalSection(&lock_);
        startTick_ = GetTickCount();
        startFrames_ = delivered_;
        running_ = TRUE;
        LeaveCriticalSection(&lock_);
        // Wakes the thread at once rather than at the end of its current sleep.
        SetEvent(wake_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        if (gone_)
            return YQ_E_DEVICENOTOPEN;
        EnterCriticalSection(&lock_);
        running_ = FALSE;
        // Back to the first frame: the next Start plays the file from its beginning. Stop keeps
        // both counts, so a Start after it goes on where delivery ended.
        readFrames_ = delivered_ = 0;
        LeaveCriticalSection(&lock_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        if (gone_)
            return YQ_E_DEVICENOTOPEN;
        EnterCriticalSection(&lock_);
        running_ = FALSE;
        LeaveCriticalSection(&lock_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddBuffer(void*, DWORD) override { return E_NOTIMPL; }
    // Converts delivered frames to units of 100 ns: 22050 frames at 44100 Hz give 5000000, half a
    // second.
    HRESULT STDMETHODCALLTYPE GetPosition(INT64* time) override
    {
        if (!time)
            return E_POINTER;
        *time = (INT64)((double)delivered_ * 1e7 / format_.nSamplesPerSec);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPositionSamples(INT64* frames) override
    {
        if (!frames)
            return E_POINTER;
        *frames = delivered_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetRate(double) override { return S_OK; }
    // Answers the format's nominal rate; nothing is measured.
    HRESULT STDMETHODCALLTYPE MeasureRate(double* rate, INT64* position) override
    {
        if (rate)
            *rate = format_.nSamplesPerSec;
        if (position)
            *position = delivered_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetDuration(INT64) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDuration(INT64* duration) override
    {
        if (duration)
            *duration = 0;
        return S_OK;
    }
    // The known values are written as a DWORD, so value must point to at least four bytes. An
    // unknown id gives S_FALSE and leaves the caller's memory as it was.
    HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* value) override
    {
        if (!value)
            return E_POINTER;
        DWORD* v = (DWORD*)value;
        switch (id) {
        case YQADP_DEVICEID: *v = 1000 + number_; return S_OK;  // no device of the system's wave inputs
        case YQADP_MANUFACTURER:
        case YQADP_PRODUCT: *v = 0xFFFE; return S_OK;
        case YQADP_MAXCHANNELS: *v = format_.nChannels; return S_OK;
        default: return S_FALSE;
        }
    }
    HRESULT STDMETHODCALLTYPE SetParam(DWORD, void*) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetMaster(IUnknown*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetClock(IClock*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SaveSettings() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LoadSettings() override { return S_OK; }
    // Still true for a device that was pulled out, until Close; eachInput therefore calls it and
    // gets its error.
    bool isOpen() const { return thread_ != nullptr; }

private:
    // self carries no reference of its own, so the object must outlive the thread; the destructor
    // sees to that through Close.
    static DWORD WINAPI threadMain(void* self)
    {
        static_cast<TestInput*>(self)->run();
        return 0;
    }
    // Delivers the frames the wall clock says are due, one block at a time.
    void run()
    {
        const DWORD align = format_.nBlockAlign;
        // Counts whole frames; a partial frame at the end of the data is left out.
        const LONGLONG total = (LONGLONG)(data_.size() / align);
        // 441 frames at 44100 Hz. The division rounds down, so 11025 Hz gives 110.
        const LONG block = (LONG)(format_.nSamplesPerSec * kBlockMs / 1000);
        // Reused for every block: the client has to copy what it wants to keep before its callback
        // returns.
        std::vector<BYTE> buffer((size_t)block * align);
        while (!quit_) {
            // The result does not matter: after a wake-up and after a timeout alike, the flags and
            // the clock are looked at afresh.
            WaitForSingleObject(wake_, kBlockMs);
            if (g_gone) {
                // Pulled out: the client hears of the close it did not ask
                // for, and the capture ends here.
                InterlockedExchange(&gone_, TRUE);
                if (callback_)
                    callback_(this, 1, user_, 0, nullptr, 0);
                return;
            }
            // Catches up after a late wake-up. If 35 ms have passed at 44100 Hz, 1543 frames are
            // due: three blocks of 441 go out and 220 frames wait for a later round.
            for (;;) {
                EnterCriticalSection(&lock_);
                const BOOL running = running_;
                // Counted from the start point each time, so rounding does not add up from block
                // to block. The unsigned tick difference stays right when GetTickCount wraps, and
                // the widening to 64 bits comes before the multiplication.
                const LONGLONG due =
                    startFrames_ + (LONGLONG)(GetTickCount() - startTick_) * format_.nSamplesPerSec / 1000;
                LONG n = running && due - delivered_ >= block ? block : 0;
                if (n) {
                    // Goes frame by frame because the file may end inside a block: with 1000
                    // frames in all, the third block of 441 holds 118 from the file and 323 of
                    // zeros.
                    for (LONG i = 0; i < n; ++i) {
                        const LONGLONG at = readFrames_ + i;
                        if (at < total)
                            memcpy(buffer.data() + (size_t)i * align, data_.data() + (size_t)at * align, align);
                        else
                            memset(buffer.data() + (size_t)i * align, 0, align);
                    }
                    readFrames_ += n;
                }
                // The callback runs outside the lock, so another thread's Start, Stop or Reset
                // need not wait until the client has dealt with the block.
                LeaveCriticalSection(&lock_);
                if (!n || quit_)
                    break;
                if (callback_)
                    callback_(this, 960, user_, 0, buffer.data(), (DWORD)n);
                // Advanced after the callback, so a position asked for inside it does not yet
                // include the block being handed over.
                InterlockedExchange64(&delivered_, delivered_ + n);
            }
        }
    }

    WAVEFORMATEX format_;
    std::vector<BYTE> data_;
    const DWORD number_;
    const bool refusing_;
    CRITICAL_SECTION lock_;
    HANDLE wake_ = nullptr;
    HANDLE thread_ = nullptr;
    // Close sets quit_ to end the thread; the thread itself sets gone_ when it finds g_gone.
    volatile LONG quit_ = FALSE;
    volatile LONG gone_ = FALSE;
    BOOL running_ = FALSE;
    YQWAVEINCALLBACK callback_ = nullptr;
    DWORD_PTR user_ = 0;
    // The tick and the frame count at the last Start, from which run() works out the frames due.
    DWORD startTick_ = 0;
    LONGLONG startFrames_ = 0;
    // Frames copied out of the file, while delivered_ counts those the client has been given; the
    // two differ while a block is on its way.
    LONGLONG readFrames_ = 0;
    volatile LONGLONG delivered_ = 0;
};

// A snapshot of the class's devices with a reference to each, so the list and its devices stay
// usable after the class object is released.
class InputList final : public Unknown<IEnumAudioInputDevices> {
public:
    explicit InputList(const std::vector<TestInput*>& devices) : devices_(devices)
    {
        for (TestInput* d : devices_)
            d->AddRef();
    }
    ~InputList() override
    {
        for (TestInput* d : devices_)
            d->Release();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        return answer(riid, IID_IEnumAudioInputDevices, out);
    }
    // Each pointer handed out carries a reference that the caller must release. S_FALSE means that
    // fewer than count were left; fetched may be null.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IAudioInputDevice** out, ULONG* fetched) override
    {
        if (!out)
            return E_POINTER;
        ULONG n = 0;
        for (; n < count && next_ < devices_.size(); ++n, ++next_) {
            out[n] = devices_[next_];
            out[n]->AddRef();
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        next_ = next_ + count < devices_.size() ? next_ + count : devices_.size();
        return next_ < devices_.size() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        next_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumAudioInputDevices**) override { return E_NOTIMPL; }

private:
    std::vector<TestInput*> devices_;
    size_t next_ = 0;
};

// An empty list: a client that enumerates outputs gets a valid enumerator that ends at once.
class NoOutputs final : public Unknown<IEnumAudioOutputDevices> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        return answer(riid, IID_IEnumAudioOutputDevices, out);
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG, IAudioOutputDevice** out, ULONG* fetched) override
    {
        if (!out)
            return E_POINTER;
        if (fetched)
            *fetched = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumAudioOutputDevices**) override { return E_NOTIMPL; }
};

// The driver class object. It reads its settings once, in the constructor, so a changed key takes
// effect with the next instance. Without a usable WAV file it is still created, with no inputs.
class TestClass final : public Unknown<IAudioClass> {
public:
    TestClass()
    {
        char path[MAX_PATH] = {};
        // One byte less than the buffer, which is zeroed: a string stored without its terminator
        // still ends inside path.
        DWORD size = sizeof path - 1, type = 0;
        DWORD inputs = 1, refusing = 0;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, TALUN_TESTAUDIODRIVER_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            if (RegQueryValueExA(key, "Source", nullptr, &type, (BYTE*)path, &size) != ERROR_SUCCESS ||
                type != REG_SZ)
                path[0] = 0;
            inputs = readNumber(key, TALUN_TESTAUDIODRIVER_INPUTS, 1);
            refusing = readNumber(key, TALUN_TESTAUDIODRIVER_REFUSING, 0);
            RegCloseKey(key);
        }
        // A count out of range is replaced, not clamped: 0 and 17 both give one device.
        if (inputs < 1 || inputs > kMaxInputs)
            inputs = 1;
        WAVEFORMATEX format{};
        std::vector<BYTE> data;
        // Bit i of refusing belongs to device i: the value 2 makes the second device refuse. Each
        // device takes its own copy of the data.
        if (path[0] && readWav(path, &format, &data))
            for (DWORD i = 0; i < inputs; ++i)
                if (TestInput* d = new (std::nothrow) TestInput(format, data, i, (refusing >> i & 1) != 0))
                    inputs_.push_back(d);
    }
    // Drops only the class's own references; a device that a client or a list still holds lives
    // on.
    ~TestClass() override
    {
        for (TestInput* d : inputs_)
            d->Release();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        return answer(riid, IID_IAudioClass, out);
    }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override
    {
        if (clsid)
            *clsid = CLSID_TalunTestAudioDriver;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(IStream*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(UINT64* size) override
    {
        if (size)
            *size = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetOwner(IUnknown*, IUnknown*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddPropertyPages(LPFNADDPROPSHEETPAGE, LPARAM, DWORD_PTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMaster(IUnknown*, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSelfMaster(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetClock(IClock*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE StartOutputs(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CueOutputs() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE StopOutputs() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE StartInputs() override { return eachInput(&TestInput::Start); }
    HRESULT STDMETHODCALLTYPE StopInputs() override { return eachInput(&TestInput::Stop); }
    HRESULT STDMETHODCALLTYPE ResetInputs() override { return eachInput(&TestInput::Reset); }
    HRESULT STDMETHODCALLTYPE StartAll(DWORD) override { return StartInputs(); }
    HRESULT STDMETHODCALLTYPE CueAll() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE StopAll() override { return StopInputs(); }
    HRESULT STDMETHODCALLTYPE ReservedEx(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumInputs(IEnumAudioInputDevices** out) override
    {
        if (!out)
            return E_POINTER;
        *out = new (std::nothrow) InputList(inputs_);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE EnumOutputs(IEnumAudioOutputDevices** out) override
    {
        if (!out)
            return E_POINTER;
        *out = new (std::nothrow) NoOutputs();
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE SaveSettings() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LoadSettings() override { return S_OK; }

private:
    static constexpr DWORD kMaxInputs = 16;
    // Falls back to otherwise when the value is missing or is not a DWORD.
    static DWORD readNumber(HKEY key, const char* name, DWORD otherwise)
    {
        DWORD value = 0, size = sizeof value, type = 0;
        if (RegQueryValueExA(key, name, nullptr, &type, (BYTE*)&value, &size) != ERROR_SUCCESS || type != REG_DWORD)
            return otherwise;
        return value;
    }
    // Runs the call on every device that is open, the first failure being
    // the answer; with none open, the first device answers.
    HRESULT eachInput(HRESULT (STDMETHODCALLTYPE TestInput::*call)())
    {
        HRESULT result = S_OK;
        bool any = false;
        for (TestInput* d : inputs_)
            if (d->isOpen()) {
                any = true;
                const HRESULT hr = (d->*call)();
                // A failure does not end the loop, so the remaining open devices are still called.
                if (FAILED(hr) && SUCCEEDED(result))
                    result = hr;
            }
        // With no device open, Start thus reports the first device's "not open" error; with no
        // devices at all the answer is S_OK.
        if (!any && !inputs_.empty())
            return (inputs_[0]->*call)();
        return result;
    }
    std::vector<TestInput*> inputs_;
};

class Factory final : public Unknown<IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        return answer(riid, IID_IClassFactory, out);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        TestClass* c = new (std::nothrow) TestClass();
        if (!c)
            return E_OUTOFMEMORY;
        // On success the caller holds the reference left after Release; on an unsupported id that
        // Release deletes the object.
        HRESULT hr = c->QueryInterface(riid, out);
        c->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

}  // namespace

// Knows a single class id. The factory is released after the query, so the caller's reference
// alone keeps it alive.
extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_TalunTestAudioDriver))
        return CLASS_E_CLASSNOTAVAILABLE;
    Factory* f = new (std::nothrow) Factory();
    if (!f)
        return E_OUTOFMEMORY;
    HRESULT hr = f->QueryInterface(riid, out);
    f->Release();
    return hr;
}

// The input's thread may outlive a release on a loaded machine: the module
// stays loaded while any object of it lives.
// Makes every input of the class behave as a device that was pulled out
// (TRUE: open inputs stop capturing and report their close, new opens
// fail), or brings it back (FALSE).
extern "C" void WINAPI TestAudioDriver_Disappear(BOOL gone)
{
    // Each open input notices at its next wake-up, normally within 10 ms. One that has noticed
    // stays gone after FALSE until it is closed and opened again.
    InterlockedExchange(&g_gone, gone ? 1 : 0);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    return g_objects == 0 ? S_OK : S_FALSE;
}
