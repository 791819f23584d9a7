// previewsource.h - the push source at the head of the video preview's
// graph: one output pin, "Preview Stream", whose stream thread asks the
// caller's frame callback for the picture of the frame number of "now"
// and delivers it as uncompressed RGB.
//
// Threads: the preview object's threads set the format, position, still
// flag, clock and callback; the pin's stream thread fills samples.
// Locks: the filter lock guards the output format; the pin lock guards the
// stream times while a sample is filled; the clock mutex guards the clock
// (the preview object owns it while it replaces the clock).  Order: pin
// lock, then clock mutex.  The stream thread calls the frame callback and
// the owner's overlay drawing under the pin lock only, and queues the
// owner's commands without waiting for them.
#pragma once
#include "sourcestream.h"
#include "talunk/video.h"

#include "darvix.h"

namespace darvix {

// What the source asks of the preview object that owns it.
class PreviewOwner {
public:
    virtual bool anyOverlay() const = 0;
    // Draws the overlays into a frame of the output format.
    virtual void drawOverlays(const BITMAPINFOHEADER* header, void* bits) = 0;
    // Queues a worker command; never waits for it.
    virtual void queueCommand(DWORD command) = 0;

protected:
    ~PreviewOwner() = default;
};

class PreviewSource : public dshow::BaseFilter {
public:
    static const CLSID kClassId;
    static PreviewSource* create();

    int pinCount() override { return 1; }
    dshow::BasePin* pin(int index) override;

    // The pictures' format and rate; E_INVALIDARG for a header or rate the
    // stream cannot carry, E_OUTOFMEMORY when a copy fails.
    HRESULT setFormat(const BITMAPINFOHEADER* header, const DWORD* values, double framesPerSecond);
    void setFrameRate(double framesPerSecond);
    // The position in 100 ns; the stream time restarts at 0.
    void setPosition(LONGLONG time);
    LONGLONG position() const { return position_; }
    void setStill(bool still) { still_ = still; }
    bool still() const { return still_; }
    void setOwner(PreviewOwner* owner) { owner_ = owner; }
    void setCallback(YQPREVIEWFRAMEPROC callback, void* user)
    {
        callback_ = callback;
        user_ = user;
    }
    void setLastFrame(LONG frame) { lastFrame_ = frame; }
    LONG lastFrame() const { return lastFrame_; }

    // The clock's mutex; created on first use.  Null when it cannot be.
    HANDLE clockMutex();
    // Replaces the clock (with a reference) under its mutex.
    HRESULT replaceClock(IClock* clock);
    IClock* clockHeld() const { return clock_; }

    // The frame number of "now".
    LONGLONG frameNow();
    // The average of the measured rates, or the nominal rate when none.
    double measuredRate();
    double framesPerSecond() const { return fps_; }
    LONGLONG frameDuration() const { return frameDuration_; }
    // The output format (for the tests and the overlay drawing).
    const VIDEOINFO& outputFormat() const { return out_; }
    bool converting() const { return converting_; }

private:
    class Pin;
    friend class Pin;
    PreviewSource();
    ~PreviewSource() override;
    void freeConversion();
    LONGLONG frameNowLocked(LONGLONG streamTime);

    VIDEOINFO out_ = {};
    LONGLONG frameDuration_ = 0;
    double fps_ = 0;
    bool converting_ = false;
    BITMAPINFOHEADER* callerHeader_ = nullptr;
    BYTE* convertBuffer_ = nullptr;
    DWORD convertSize_ = 0;
    DWORD values_[16] = {};
    bool hasValues_ = false;
    volatile LONGLONG position_ = 0;
    volatile bool still_ = false;
    HANDLE clockMutex_ = nullptr;
    IClock* clock_ = nullptr;
    YQPREVIEWFRAMEPROC callback_ = nullptr;
    void* user_ = nullptr;
    LONG lastFrame_ = -1;
    double rates_[10] = {};
    int rateNext_ = 0;
    int rateCount_ = 0;
    PreviewOwner* owner_ = nullptr;
    Pin* pin_;
};

}  // namespace darvix
