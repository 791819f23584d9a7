// pushsource.h - the reader's push source for writing: one output pin
// whose stream thread takes each caller buffer, cuts it into samples of
// the negotiated size, stamps them from the format and delivers them.
// writeData returns once its buffer has gone downstream, so a caller never
// has more than one buffer in flight.
//
// Threads: the caller's thread in writeData and the pin's stream thread in
// fillBuffer exchange one buffer through four manual-reset events:
// data-available, buffer-free, consumed and stop.  Locks: the stream lock
// guards the buffers and the running time while a sample is filled; the
// filter lock guards the format.  Order: filter lock, then stream lock.
// Stopping the graph sets stop first, so neither side waits past a stop.
#pragma once
#include "sourcestream.h"

namespace darvix {

class MiniSource : public dshow::BaseFilter {
public:
    static MiniSource* create();

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) override;
    int pinCount() override { return 1; }
    dshow::BasePin* pin(int index) override;

    HRESULT setAudioFormat(const WAVEFORMATEX* wfx);
    HRESULT setVideoFormat(const BITMAPINFOHEADER* bih, double framesPerSecond);
    // 0 when the bytes went downstream, E_FAIL when streaming stopped.
    HRESULT writeData(const BYTE* buffer, DWORD bytes);

private:
    class Pin;
    friend class Pin;
    MiniSource();
    ~MiniSource() override;

    DWORD kind_ = 0;
    BYTE audio_[18] = {};
    VIDEOINFO video_ = {};
    BYTE* data_ = nullptr;
    DWORD dataCapacity_ = 0;
    DWORD pending_ = 0;
    BYTE* carry_ = nullptr;
    DWORD carryCapacity_ = 0;
    DWORD carried_ = 0;
    HANDLE dataAvailable_, bufferFree_, stop_, consumed_;
    talun::CriticalSection streamLock_;
    Pin* pin_;
};

}  // namespace darvix
