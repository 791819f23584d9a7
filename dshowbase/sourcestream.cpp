// sourcestream.cpp - the stream thread of a push source pin.
#include "sourcestream.h"

namespace dshow {

SourceStream::~SourceStream()
{
    if (thread_) {
        stopping_ = true;
        WaitForSingleObject(thread_, 5000);
        CloseHandle(thread_);
    }
}

HRESULT SourceStream::active()
{
    HRESULT hr = BaseOutputPin::active();
    if (FAILED(hr) || !isConnected() || thread_)
        return hr;
    stopping_ = false;
    thread_ = CreateThread(nullptr, 0, threadMain, this, 0, nullptr);
    if (!thread_) {
        BaseOutputPin::inactive();
        return HRESULT_FROM_WIN32(GetLastError());
    }
    return S_OK;
}

HRESULT SourceStream::inactive()
{
    stopping_ = true;
    // Decommitting frees a thread waiting for a buffer.
    HRESULT hr = BaseOutputPin::inactive();
    if (thread_) {
        // The thread ends once its fill or delivery returns; the derived
        // pin has woken its fill, and the downstream filter is stopped
        // before this one.
        if (WaitForSingleObject(thread_, 10000) != WAIT_OBJECT_0)
            OutputDebugStringA("dshow: a source's stream thread did not end within 10 s\n");
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    return hr;
}

DWORD WINAPI SourceStream::threadMain(void* self)
{
    static_cast<SourceStream*>(self)->run();
    return 0;
}

void SourceStream::run()
{
    if (FAILED(onThreadCreate())) {
        onThreadDestroy();
        return;
    }
    onThreadStartPlay();
    while (!stopping_) {
        IMemAllocator* alloc = allocator();
        IMediaSample* sample = nullptr;
        if (!alloc || FAILED(alloc->GetBuffer(&sample, nullptr, nullptr, 0)) || !sample)
            break;
        HRESULT hr = fillBuffer(sample);
        if (hr == S_OK && !stopping_) {
            hr = deliver(sample);
            sample->Release();
            if (hr != S_OK && !stopping_) {
                // Downstream refused the sample: the stream ends.
                deliverEndOfStream();
                break;
            }
            continue;
        }
        sample->Release();
        if (hr == S_FALSE && !stopping_)
            deliverEndOfStream();
        break;
    }
    onThreadDestroy();
}

}  // namespace dshow
