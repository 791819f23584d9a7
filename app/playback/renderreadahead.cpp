// renderreadahead.cpp - a render stream read ahead on a thread of its own.
// Threads and locks: renderreadahead.h.
#include "renderreadahead.h"
#include <new>
#include "common/streamadapter.h"

namespace {

constexpr int kSlots = 4;
constexpr ULONG kSlotBytes = 0x40000;  // per slot; a whole number of frames is read into it

class ReadAhead final : public talun::StreamAdapter {
public:
    ReadAhead(IStream* inner, ULONG blockAlign) : talun::StreamAdapter(1), inner_(inner)
    {
        inner_->AddRef();
        const ULONG align = blockAlign ? blockAlign : 1;
        chunk_ = kSlotBytes / align * align;
        if (!chunk_)
            chunk_ = align;
        InitializeCriticalSection(&lock_);
        InitializeConditionVariable(&filled_);
        InitializeConditionVariable(&emptied_);
    }
    bool usable() const
    {
        for (const Slot& s : slots_)
            if (!s.data)
                return false;
        return true;
    }
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG bytes, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER offset, DWORD origin, ULARGE_INTEGER* position) override;
    // The inner stream's place and length before the first read.
    void measure()
    {
        LARGE_INTEGER zero{};
        ULARGE_INTEGER here{}, end{};
        if (SUCCEEDED(inner_->Seek(zero, STREAM_SEEK_CUR, &here)))
            place_ = delivered_ = here.QuadPart;
        if (SUCCEEDED(inner_->Seek(zero, STREAM_SEEK_END, &end))) {
            length_ = end.QuadPart;
            LARGE_INTEGER back{};
            back.QuadPart = (LONGLONG)place_;
            inner_->Seek(back, STREAM_SEEK_SET, nullptr);
        }
    }

private:
    struct Slot {
        BYTE* data = nullptr;
        ULONG bytes = 0;  // filled
        HRESULT hr = S_OK;  // of the read that filled it: S_OK, or the end or failure after its bytes
    };
    ~ReadAhead() override
    {
        stop();
        for (Slot& s : slots_)
            if (s.data)
                VirtualFree(s.data, 0, MEM_RELEASE);
        DeleteCriticalSection(&lock_);
        inner_->Release();
    }
    static DWORD WINAPI threadMain(void* self) { return static_cast<ReadAhead*>(self)->produce(); }
    DWORD produce();
    void stop();

    IStream* inner_;
    ULONG chunk_ = 0;
    Slot slots_[kSlots] = {{static_cast<BYTE*>(VirtualAlloc(nullptr, kSlotBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))},
                           {static_cast<BYTE*>(VirtualAlloc(nullptr, kSlotBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))},
                           {static_cast<BYTE*>(VirtualAlloc(nullptr, kSlotBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))},
                           {static_cast<BYTE*>(VirtualAlloc(nullptr, kSlotBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))}};
    // Guarded by lock_: the ring's counts and the flags.
    CRITICAL_SECTION lock_;
    CONDITION_VARIABLE filled_;   // a slot was filled, or the thread ended
    CONDITION_VARIABLE emptied_;  // a slot was read out, or the thread is to stop
    int head_ = 0;       // the slot the reader reads next
    int full_ = 0;       // filled slots from head_ on
    ULONG offset_ = 0;   // bytes of the head slot already read
    bool stopping_ = false;
    bool ended_ = false;  // the thread filled its last slot (end or failure)
    HANDLE thread_ = nullptr;
    bool started_ = false;
    // The reader's side only: the place its next read starts at (what its
    // seeks move), the place of the bytes the ring gives next, and the
    // inner stream's length.  A seek once the thread runs only moves the
    // place; a read from a place other than the ring's stops the thread
    // and reads on from there, so that a writer that asks for its place or
    // the length half way through (and seeks back) loses nothing.
    ULONGLONG place_ = 0, delivered_ = 0, length_ = 0;
};

HRESULT STDMETHODCALLTYPE ReadAhead::Seek(LARGE_INTEGER offset, DWORD origin, ULARGE_INTEGER* position)
{
    if (!started_) {
        ULARGE_INTEGER at{};
        const HRESULT hr = inner_->Seek(offset, origin, &at);
        if (SUCCEEDED(hr))
            place_ = delivered_ = at.QuadPart;
        if (position)
            *position = at;
        return hr;
    }
    LONGLONG target;
    switch (origin) {
    case STREAM_SEEK_SET: target = offset.QuadPart; break;
    case STREAM_SEEK_CUR: target = (LONGLONG)place_ + offset.QuadPart; break;
    case STREAM_SEEK_END: target = (LONGLONG)length_ + offset.QuadPart; break;
    default: return STG_E_INVALIDFUNCTION;
    }
    place_ = target < 0 ? 0 : (ULONGLONG)target;
    if (position)
        position->QuadPart = place_;
    return S_OK;
}

DWORD ReadAhead::produce()
{
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int tail = 0;
    for (;;) {
        EnterCriticalSection(&lock_);
        while (full_ == kSlots && !stopping_)
            SleepConditionVariableCS(&emptied_, &lock_, INFINITE);
        const bool stop = stopping_;
        LeaveCriticalSection(&lock_);
        if (stop)
            break;
        // The slot at the tail is not the reader's until it is counted full.
        Slot& s = slots_[tail];
        ULONG got = 0;
        HRESULT hr = inner_->Read(s.data, chunk_, &got);
        if (got > chunk_)
            got = chunk_;
        s.bytes = FAILED(hr) ? 0 : got;
        s.hr = hr == S_OK && got == 0 ? S_FALSE : hr;
        const bool last = s.hr != S_OK;
        EnterCriticalSection(&lock_);
        ++full_;
        ended_ = last;
        LeaveCriticalSection(&lock_);
        WakeAllConditionVariable(&filled_);
        if (last)
            break;
        tail = (tail + 1) % kSlots;
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

void ReadAhead::stop()
{
    if (!thread_)
        return;
    EnterCriticalSection(&lock_);
    stopping_ = true;
    LeaveCriticalSection(&lock_);
    WakeAllConditionVariable(&emptied_);
    // A read in progress ends with its block: the mix callback checks for a
    // cancel while it waits.
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
    started_ = false;
    stopping_ = false;
    ended_ = false;
    head_ = full_ = 0;
    offset_ = 0;
}

HRESULT STDMETHODCALLTYPE ReadAhead::Read(void* buffer, ULONG bytes, ULONG* read)
{
    if (read)
        *read = 0;
    if (!buffer)
        return E_POINTER;
    if (started_ && place_ != delivered_) {
        // A read from another place: the ring's bytes are not the ones.
        stop();
        LARGE_INTEGER at{};
        at.QuadPart = (LONGLONG)place_;
        inner_->Seek(at, STREAM_SEEK_SET, nullptr);
        delivered_ = place_;
    }
    if (!started_) {
        started_ = true;
        thread_ = CreateThread(nullptr, 0, threadMain, this, 0, nullptr);
    }
    if (!thread_) {
        // No thread: the inner stream is read on this one.
        ULONG got = 0;
        const HRESULT hr = inner_->Read(buffer, bytes, &got);
        place_ = delivered_ = delivered_ + got;
        if (read)
            *read = got;
        return hr;
    }
    BYTE* out = static_cast<BYTE*>(buffer);
    ULONG done = 0;
    HRESULT result = S_OK;
    EnterCriticalSection(&lock_);
    while (done < bytes) {
        while (full_ == 0)
            SleepConditionVariableCS(&filled_, &lock_, INFINITE);
        Slot& s = slots_[head_];
        LeaveCriticalSection(&lock_);
        const ULONG take = s.bytes - offset_ < bytes - done ? s.bytes - offset_ : bytes - done;
        memcpy(out + done, s.data + offset_, take);
        done += take;
        offset_ += take;
        EnterCriticalSection(&lock_);
        if (offset_ < s.bytes)
            continue;
        if (s.hr != S_OK) {
            // The end or the failure: reported once the bytes before it are
            // read, and again to any later read (the slot stays).
            if (done == 0)
                result = s.hr;
            break;
        }
        offset_ = 0;
        head_ = (head_ + 1) % kSlots;
        --full_;
        WakeAllConditionVariable(&emptied_);
    }
    LeaveCriticalSection(&lock_);
    place_ = delivered_ = delivered_ + done;
    if (read)
        *read = done;
    return result;
}

}  // namespace

HRESULT RenderReadAhead_Create(IStream* inner, ULONG blockAlign, IStream** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!inner)
        return E_INVALIDARG;
    ReadAhead* r = new (std::nothrow) ReadAhead(inner, blockAlign);
    if (!r)
        return E_OUTOFMEMORY;
    if (!r->usable()) {
        r->Release();
        return E_OUTOFMEMORY;
    }
    r->measure();
    *out = r;
    return S_OK;
}
