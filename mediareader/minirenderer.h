// minirenderer.h - the reader's sample-grabbing renderer: it holds one
// media sample at a time in a slot, the reader copies bytes out of it or
// takes the whole sample as a video frame, and the streaming thread may
// render the next sample only once the slot is empty.
//
// Threads: the graph's streaming thread (doRenderSample, endOfStream and
// the flush calls), the thread that changes the graph's state (start and
// stop of streaming) and the reader's thread (readData, getFrame,
// waitForData).  Locks: the slot lock (a critical section) guards the
// slots and the end-of-stream flag; it is held only to look at or change
// them, never across a wait.  Waits: the reader waits at most 2 s (4 s in
// the playing build) for a sample, and wakes at once when streaming stops.
#pragma once
#include "renderer.h"

namespace darvix {

class MiniRenderer : public dshow::BaseRenderer {
public:
    static MiniRenderer* create();

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE Pause() override;

    // Restricts the connection to a format (kind 1 audio, 2 video); a
    // format the renderer cannot take leaves it open to any it can.
    HRESULT setExpectedFormat(DWORD kind, const void* format, DWORD size);
    // Copies up to bytes out of the slots, waiting for samples.
    HRESULT readData(void* buffer, DWORD bytes, DWORD* read);
    // Hands out the next sample's bits; valid until the next call.  With
    // start and stop, also the sample's stream times (-1 when it has none).
    HRESULT getFrame(const void** bits, DWORD* size, LONGLONG* start = nullptr, LONGLONG* stop = nullptr);
    // Lets go of every sample held, so that none from before a seek is read.
    void discardSamples();
    // Bytes in the slot, waiting up to 2 s for a sample; 0 when none came.
    DWORD waitForData();

    HRESULT checkMediaType(const AM_MEDIA_TYPE& mt) override;
    HRESULT setMediaType(const AM_MEDIA_TYPE& mt) override;
    bool scheduleSample(IMediaSample* sample) override;
    HRESULT doRenderSample(IMediaSample* sample) override;
    HRESULT endOfStream() override;
    void beginFlush() override;
    HRESULT onStartStreaming() override;
    HRESULT onStopStreaming() override;

private:
    struct Slot {
        DWORD remaining = 0;
        DWORD consumed = 0;
        BYTE* data = nullptr;
        IMediaSample* sample = nullptr;
        void release();
    };
    MiniRenderer();
    ~MiniRenderer() override;
    void dropSamples();
    DWORD copyOut(BYTE* to, DWORD bytes);

    HANDLE dataReady_;  // manual reset: a sample is in the slot, or the stream ended
    HANDLE stopped_;    // manual reset: set while streaming is stopped
    talun::CriticalSection slotLock_;
    DWORD expectedKind_ = 0;
    BYTE* expected_ = nullptr;
    DWORD expectedSize_ = 0;
    Slot current_;
    Slot spare_;
    bool endOfStream_ = false;
    DWORD generation_ = 0;     // counts the drops: a sample waiting for the slot across one is stale
    DWORD scheduledGeneration_ = 0;  // generation_ when the sample being rendered was scheduled
    DWORD blockAlign_ = 1;     // audio: leading bytes of early samples are cut in whole frames
    DWORD bytesPerSecond_ = 0;
};

}  // namespace darvix
