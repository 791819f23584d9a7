// noisegate.cpp - the track noise gate: silences the signal while its level
// stays below a threshold, opening with a linear attack ramp and closing
// through a short hold and a linear release ramp.
#include <algorithm>
#include <cmath>

#include "filterframe.h"
#include "filters.h"

namespace corv {

namespace {

// Columns are attack in ms, release in ms and threshold in tenths of a dB, all within the clamp
// ranges below. {1, 300, -60} opens at -6 dB, an amplitude of about 0.501. The two rows at -800
// turn gating off, because recompute derives off_ from that value.
const PresetRow<NoiseGateParams> kPresets[] = {
    {"(Default)", {3, 100, -800}},
    {"Default all parameters", {3, 100, -800}},
    {"Strong beats only", {1, 300, -60}},
    {"Long decay time", {10, 1000, -380}},
    {"Noise gate 1", {10, 500, -600}},
    {"Noise gate 2", {1, 500, -320}},
    {"Slow attack", {300, 1000, -400}},
};
constexpr LONG kPresetCount = sizeof kPresets / sizeof kPresets[0];

constexpr double kHoldA = -0.99786741651855, kHoldB = 0.99573483303711;
constexpr double kSmoothA = 0.014048380811045, kSmoothB = 0.97190323837791;

INT32 clampAttack(INT32 v) { return clampInt(v, 0, 500); }
INT32 clampRelease(INT32 v) { return clampInt(v, 1, 5000); }
INT32 clampThreshold(INT32 v) { return clampInt(v, -800, 0); }

// The usual round is kClosed, kAttacking, kOpen, kHolding, kReleasing and back to kClosed. A loud
// signal can also turn a release straight into an attack, and an attack that ends below the
// opening level goes to kHolding.
enum GateMode { kReleasing = 0, kOpen = 1, kAttacking = 2, kClosed = 3, kHolding = 4 };

}  // namespace

class NoiseGate : public CorvFilter, public IYqNoiseGateParams {
public:
    explicit NoiseGate(IUnknown* outer)
        : CorvFilter(outer, CLSID_CorvNoiseGate, CLSID_CorvNoiseGatePage, IID_IYqNoiseGateParams)
    {
        // Must run in this constructor's body rather than in the base class, since the overrides
        // of this class are in effect only from here on.
        ApplyPreset(0);
    }
    ~NoiseGate() override
    {
        talun::Lock receive(receiveLock_);
        params_.streaming = false;
    }

    DSHOW_DELEGATING_UNKNOWN

    HRESULT STDMETHODCALLTYPE GetParams(NoiseGateParams* out) override { return getRecord(out); }
    HRESULT STDMETHODCALLTYPE SetParams(const NoiseGateParams* in) override { return setRecord(in); }
    HRESULT STDMETHODCALLTYPE GetFormat(YqFilterFormat* out) override { return getFormat(out); }
    HRESULT STDMETHODCALLTYPE SetNotify(HWND window, UINT id) override { return params_.setNotify(window, id); }
    HRESULT STDMETHODCALLTYPE GetAttack(INT32* out) override { return getValue(rec_.attack, out); }
    // The setters clamp before they store, so SetAttack(900) passes on 500 and a later read shows
    // the limited value.
    HRESULT STDMETHODCALLTYPE SetAttack(INT32 v) override { return setValue(rec_.attack, clampAttack(v)); }
    HRESULT STDMETHODCALLTYPE GetRelease(INT32* out) override { return getValue(rec_.release, out); }
    HRESULT STDMETHODCALLTYPE SetRelease(INT32 v) override { return setValue(rec_.release, clampRelease(v)); }
    HRESULT STDMETHODCALLTYPE GetThreshold(INT32* out) override { return getValue(rec_.threshold, out); }
    HRESULT STDMETHODCALLTYPE SetThreshold(INT32 v) override { return setValue(rec_.threshold, clampThreshold(v)); }

    HRESULT startStreaming() override
    {
        params_.streaming = true;
        params_.format = &wfx_;
        // The order matters: recompute works from copy_, so the record has to be taken over first.
        // The argument 0 makes every stream start with a closed gate.
        takeParams();
        recompute(0);
        // The detection window never has fewer than one frame.
        windowSamples_ = std::max(1, int(std::trunc(rate() * 0.02)));
        // A 4 ms hold, which is 176 frames at 44100 Hz; the 20 ms detection window there is 882
        // frames.
        holdSamples_ = int(std::trunc(rate() * 0.004));
        windowCount_ = 0;
        return S_OK;
    }
    HRESULT stopStreaming() override
    {
        params_.streaming = false;
        return S_OK;
    }

    // For the library's tests: the frames of an attack ramp.
    int attackSamples() const { return attackSamples_; }

protected:
    IUnknown* paramInterface() override { return static_cast<IYqNoiseGateParams*>(this); }
    void* record() override { return &rec_; }
    void* processCopy() override { return &copy_; }
    ULONG recordSize() const override { return sizeof(NoiseGateParams); }
    // Applies the same limits as the single setters, so a whole record cannot bring in a release
    // of 0 or a threshold above 0 dB.
    void clampRecord(void* rec) override
    {
        auto& p = *static_cast<NoiseGateParams*>(rec);
        p.attack = clampAttack(p.attack);
        p.release = clampRelease(p.release);
        p.threshold = clampThreshold(p.threshold);
    }
    LONG presetCount() const override { return kPresetCount; }
    const char* presetName(LONG i) const override { return kPresets[i].name; }
    const void* presetRecord(LONG i) const override { return &kPresets[i].record; }

    HRESULT recompute(int keepGain) override
    {
        const NoiseGateParams& p = copy_;
        const double R = rate();
        // The factor 0.005 is 1/20 for dB to amplitude times 1/10 for the tenths: -400 gives 10^-2
        // = 0.01. At -800 a fixed small level takes the place of the formula's 0.0001.
        open_ = p.threshold == -800 ? 3.0517e-05 : std::pow(10.0, p.threshold * 0.005);
        // Closing lies 15 percent below opening, so a level hovering around the threshold does not
        // make the gate chatter.
        close_ = 0.85 * open_;
        attackSamples_ = int(std::trunc(p.attack * 0.001 * R));
        releaseSamples_ = int(std::trunc(p.release * 0.001 * R));
        off_ = p.threshold <= -800;
        holdState_ = 0;
        // 0.5 is the state at which the smoother in frameGain rests for a gain of 1, so output
        // after a reset starts near unity and glides down if the gate is closed.
        smoothState_ = 0.5;
        rampCount_ = 0;
        holdCount_ = 0;
        // The counters are reset either way; a nonzero keepGain only preserves the current mode.
        if (!keepGain)
            mode_ = kClosed;
        params_.designed = true;
        return S_OK;
    }

    HRESULT processBlock(BYTE* data, long& frames, int keepGain, bool fromProcess, LONG tailOnly) override
    {
        if (fromProcess && tailOnly)
            return noTail(frames);
        prepareBlock(keepGain, fromProcess);
        // With gating off the samples stay untouched and the detector does not advance.
        if (off_)
            return S_OK;
        withSampleFormat(kind(), [&](auto fmt) { run(fmt, data, frames); });
        return S_OK;
    }

private:
    // Takes the peak of one frame and returns the gain for it. It must be called exactly once per
    // frame in order, as every counter and filter state moves on by one frame.
    double frameGain(double p)
    {
        // Starts a new peak window. Within a window the peak can only rise, so a single loud frame
        // keeps the level up until the window ends.
        if (windowCount_ % windowSamples_ == 0) {
            windowPeak_ = 0;
            windowCount_ = 0;
        }
        ++windowCount_;
        flushTiny(holdState_);
        // holdState_ follows the level as a large negative value, about -234 for a steady peak of
        // 1. If the input then drops to 0, the state rises by 0.998 in the first frame, and adding
        // that rise to p turns the drop into a gradual decay.
        double h = kHoldA * p + kHoldB * holdState_;
        if (h - holdState_ > 0)
            p += h - holdState_;
        holdState_ = h;
        windowPeak_ = std::max(windowPeak_, p);
        const double q = windowPeak_;
        switch (mode_) {
        case kReleasing:
            if (rampCount_ < releaseSamples_) {
                gateGain_ = double(releaseSamples_ - rampCount_) / double(releaseSamples_);
                ++rampCount_;
                // The attack takes over with the present rampCount_; only an attack from kClosed
                // resets the counter.
                if (q >= open_)
                    mode_ = kAttacking;
            } else {
                gateGain_ = 0;
                rampCount_ = 0;
                mode_ = kClosed;
            }
            break;
        case kOpen:
            gateGain_ = 1;
            if (q < close_)
                mode_ = kHolding;
            break;
        case kAttacking:
            // With an attack of 0 ms this branch is skipped, which also avoids dividing by zero,
            // and the gate is fully open in one frame. A ramp once begun runs to its end even if
            // the level falls meanwhile.
            if (rampCount_ < attackSamples_) {
                gateGain_ = double(rampCount_) / double(attackSamples_);
                ++rampCount_;
            } else {
                gateGain_ = 1;
                rampCount_ = 0;
                mode_ = q >= open_ ? kOpen : kHolding;
            }
            break;
        case kClosed:
            gateGain_ = 0;
            if (q >= open_) {
                mode_ = kAttacking;
                rampCount_ = 0;
            }
            break;
        case kHolding:
            ++holdCount_;
            gateGain_ = 1;
            if (holdCount_ > holdSamples_) {
                holdCount_ = 0;
                mode_ = kReleasing;
            }
            // Comes after the timeout on purpose: a level back above close_ overrides the change
            // to kReleasing and restarts the hold. The mode stays kHolding, which has the same
            // gain of 1 as kOpen.
            if (q >= close_) {
                mode_ = kHolding;
                holdCount_ = 0;
            }
            break;
        }
        flushTiny(smoothState_);
        // One-pole smoothing that rounds the corners of the linear ramps. The output is the sum of
        // the new and old state, which settles at 0.5 + 0.5 = 1 for a gain of 1.
        double o = kSmoothA * gateGain_ + kSmoothB * smoothState_;
        gateGain_ = o + smoothState_;
        smoothState_ = o;
        return gateGain_;
    }

    template <class S>
    void run(S, BYTE* data, long frames)
    {
        auto* s = reinterpret_cast<typename S::T*>(data);
        const int ch = channels();
        for (long f = 0; f < frames; ++f, s += ch) {
            // The loudest channel decides for the whole frame, and all channels get the same gain,
            // so the balance between them is kept.
            double p = 0;
            for (int c = 0; c < ch; ++c)
                p = std::max(p, std::fabs(S::in(s[c])));
            double g = frameGain(p);
            for (int c = 0; c < ch; ++c)
                s[c] = S::out(S::in(s[c]) * g);
        }
    }

    // The getters and setters work on rec_, while recompute reads only copy_; a change therefore
    // has no effect on the sound until it has been copied over.
    NoiseGateParams rec_ = {};
    NoiseGateParams copy_ = {};
    double open_ = 1, close_ = 0.85, windowPeak_ = 0, gateGain_ = 0, holdState_ = 0, smoothState_ = 0.5;
    // windowSamples_ starts at 1 because frameGain uses it as a divisor.
    int attackSamples_ = 0, releaseSamples_ = 0, holdSamples_ = 0, windowSamples_ = 1, windowCount_ = 0;
    int mode_ = kClosed, rampCount_ = 0, holdCount_ = 0;
    bool off_ = true;
};

dshow::INonDelegatingUnknown* createNoiseGate(IUnknown* outer, HRESULT* hr)
{
    return createFilter<NoiseGate>(outer, hr);
}

}  // namespace corv
