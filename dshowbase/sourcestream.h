// sourcestream.h - the push source bases: an output pin with a stream
// thread of its own that fills samples of its allocator (fillBuffer) and
// delivers them downstream, and a source filter over such pins.
//
// Threads: the graph's thread changes the state: Active starts the stream
// thread, Inactive ends it and waits for it.  The stream thread calls
// fillBuffer and delivers.  Locks: the filter lock guards the connection
// and the thread handle; the stream thread never takes it.  A fillBuffer
// that waits must also wake when inactive() begins (the derived pin signals
// its own stop before calling the base), else Inactive waits for it.
#pragma once
#include "basefilter.h"
#include "basepin.h"

namespace dshow {

class SourceStream : public BaseOutputPin {
public:
    SourceStream(BaseFilter* filter, const wchar_t* name) : BaseOutputPin(filter, name) {}
    ~SourceStream() override;

    HRESULT active() override;
    HRESULT inactive() override;

    // Fills one sample: S_OK delivers it, S_FALSE ends the stream (end of
    // stream is sent downstream), a failure ends the thread with an error.
    virtual HRESULT fillBuffer(IMediaSample* sample) = 0;
    // The stream thread starts, has started and ends.
    virtual HRESULT onThreadCreate() { return S_OK; }
    virtual HRESULT onThreadStartPlay() { return S_OK; }
    virtual HRESULT onThreadDestroy() { return S_OK; }

    bool stopping() const { return stopping_; }

private:
    static DWORD WINAPI threadMain(void* self);
    void run();
    HANDLE thread_ = nullptr;
    volatile bool stopping_ = false;
};

}  // namespace dshow
