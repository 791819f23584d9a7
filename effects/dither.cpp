// dither.cpp - the dither filter: requantises every sample to 8..32 bits,
// with an optional uniform dither and first- or second-order noise shaping.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "filterframe.h"
#include "filters.h"
#include "r250.h"

namespace corv {

namespace {

// Requantises sample blocks in place to a chosen bit depth, with dither and error feedback. The
// setters work on rec_, while prepare reads copy_, the processing side's record, and derives from
// it the scale, the noise gain and the shaping order that run uses. startStreaming must have made
// the generator and the per-channel error memories first; without a generator processBlock returns
// with the data untouched. Each block refreshes the parameters, then either restarts or prepares,
// and only then runs in the stream's sample format.
const PresetRow<DitherParams> kPresets[] = {
    {"(Default)", {2, 1, 0}},
    {"Default all parameters", {2, 1, 0}},
};
constexpr LONG kPresetCount = sizeof kPresets / sizeof kPresets[0];

const int kDepthBits[7] = {8, 12, 16, 18, 20, 24, 32};

// An index outside the table counts as 32 bits, in step with clampDepth.
int depthBits(int index) { return index >= 0 && index < 7 ? kDepthBits[index] : 32; }

double fromBits(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}
// 2^-33 + 2^-65, and 0.6 of it.
const double kNoiseScale = fromBits(0x3DE0000000100000ull);
const double kShapedNoiseScale = fromBits(0x3DD3333333466666ull);

// Rounds half away from zero, limited to the signed 32-bit range.
double roundAway(double v)
{
    if (std::isnan(v))
        return 0;
    // Working on the magnitude makes both signs round alike: 2.5 gives 3 and -2.5 gives -3. The
    // limits below differ by one because the signed range reaches -2147483648 but only 2147483647.
    double a = std::floor(std::fabs(v) + 0.5);
    if (v < 0)
        return a > 2147483648.0 ? -2147483648.0 : -a;
    return a > 2147483647.0 ? 2147483647.0 : a;
}

// A depth outside 0..6 keeps its meaning (32 bits).
INT32 clampDepth(INT32 v) { return v < 0 || v > 6 ? 6 : v; }
// The setter's bounds differ from clampDepth's rule for whole records, where -1 becomes index 6
// (32 bits) and not the nearest valid index.
INT32 clampSetterDepth(INT32 v) { return clampInt(v, 0, 6); }
INT32 clampAmount(INT32 v) { return clampInt(v, 0, 2); }

// One channel's feedback, in output steps: e1 is the last rounding error, and e2 is 0.75 of the
// one before it, used by second-order shaping alone.
struct ErrorMemory {
    double e1, e2;
};

}  // namespace

class Dither : public CorvFilter, public IYqDitherParams {
public:
    explicit Dither(IUnknown* outer)
        : CorvFilter(outer, CLSID_CorvDither, CLSID_CorvDitherPage, IID_IYqDitherParams)
    {
        ApplyPreset(0);
    }
    ~Dither() override
    {
        talun::Lock receive(receiveLock_);
        release();
    }

    DSHOW_DELEGATING_UNKNOWN

    HRESULT STDMETHODCALLTYPE GetParams(DitherParams* out) override { return getRecord(out); }
    HRESULT STDMETHODCALLTYPE SetParams(const DitherParams* in) override { return setRecord(in); }
    HRESULT STDMETHODCALLTYPE GetFormat(YqFilterFormat* out) override { return getFormat(out); }
    HRESULT STDMETHODCALLTYPE SetNotify(HWND window, UINT id) override { return params_.setNotify(window, id); }
    HRESULT STDMETHODCALLTYPE GetQuantizeDepth(INT32* out) override { return getValue(rec_.depthIndex, out); }
    HRESULT STDMETHODCALLTYPE SetQuantizeDepth(INT32 v) override { return setValue(rec_.depthIndex, clampSetterDepth(v)); }
    HRESULT STDMETHODCALLTYPE GetDitherDepth(INT32* out) override { return getValue(rec_.ditherDepth, out); }
    HRESULT STDMETHODCALLTYPE SetDitherDepth(INT32 v) override { return setValue(rec_.ditherDepth, clampAmount(v)); }
    HRESULT STDMETHODCALLTYPE GetNoiseShape(INT32* out) override { return getValue(rec_.noiseShape, out); }
    HRESULT STDMETHODCALLTYPE SetNoiseShape(INT32 v) override { return setValue(rec_.noiseShape, clampAmount(v)); }
    HRESULT STDMETHODCALLTYPE GetReserved(INT32* out) override
    {
        if (!out)
            return E_POINTER;
        talun::Lock l(params_.lock);
        *out = 0;
        return S_OK;
    }

    HRESULT startStreaming() override
    {
        params_.format = &wfx_;
        release();
        rng_.reset(new (std::nothrow) R250);
        if (!rng_)
            return E_OUTOFMEMORY;
        rng_->seed(GetTickCount());
        // The exception is turned into a result code so that it does not leave a COM method.
        // Dropping the generator as well keeps processBlock from running without error memories.
        try {
            errors_.assign(channels(), ErrorMemory{0, 0});
        } catch (const std::bad_alloc&) {
            rng_.reset();
            return E_OUTOFMEMORY;
        }
        params_.streaming = true;
        restart();
        return S_OK;
    }
    HRESULT stopStreaming() override
    {
        // The flag is read before it is cleared, so that a stop without a start sends no
        // notification.
        bool was = params_.streaming;
        release();
        params_.streaming = false;
        if (was)
            params_.notify(5);
        return S_OK;
    }

protected:
    IUnknown* paramInterface() override { return static_cast<IYqDitherParams*>(this); }
    void* record() override { return &rec_; }
    void* processCopy() override { return &copy_; }
    ULONG recordSize() const override { return sizeof(DitherParams); }
    void clampRecord(void* rec) override
    {
        auto& p = *static_cast<DitherParams*>(rec);
        p.depthIndex = clampDepth(p.depthIndex);
        p.ditherDepth = clampAmount(p.ditherDepth);
        p.noiseShape = clampAmount(p.noiseShape);
    }
    LONG presetCount() const override { return kPresetCount; }
    const char* presetName(LONG i) const override { return kPresets[i].name; }
    const void* presetRecord(LONG i) const override { return &kPresets[i].record; }
    WORD replacedCode() const override { return 6; }

    // keepGain 0 forces the preparation.
    HRESULT recompute(int keepGain) override
    {
        prepare(keepGain == 0);
        return S_OK;
    }

    HRESULT processBlock(BYTE* data, long& frames, int keepGain, bool fromProcess, LONG tailOnly) override
    {
        bool was = takeParams();
        // restart() clears restartPending_ and a processed block sets it again. Repeated calls
        // with keepGain 0 and no audio between them therefore restart once, and the first block
        // after startStreaming does not restart a second time.
        if (keepGain == 0 && restartPending_)
            restart();
        else if (was || !params_.designed)
            prepare(keepGain == 0);
        // A tail-only call checks the parameters and leaves the buffer and its count alone.
        if (fromProcess && tailOnly)
            return S_FALSE;
        restartPending_ = true;
        if (!rng_)
            return S_OK;
        withSampleFormat(kind(), [&](auto fmt) { run(fmt, data, frames); });
        return S_OK;
    }

private:
    void release()
    {
        rng_.reset();
        errors_.clear();
    }

    void restart()
    {
        takeParams();
        prepare(true);
        restartPending_ = false;
    }

    void prepare(bool force)
    {
        int bits = depthBits(copy_.depthIndex);
        int depth = copy_.ditherDepth;
        // Noise shaping is switched off at rates of 32000 and below, whatever the parameter says.
        int shape = rate() <= 32000 ? 0 : copy_.noiseShape;
        bool changed = bits != bits_ || depth != depth_ || shape != shape_;
        bits_ = bits;
        depth_ = depth;
        shape_ = shape;
        // Full scale in output steps: 16 bits gives 32768. As a power of two, its reciprocal is
        // exact.
        x_ = std::ldexp(1.0, bits - 1);
        invX_ = 1.0 / x_;
        if (force || changed) {
            if (shape == 0) {
                // Unshaped noise is added before the multiplication by x_, so the gain is divided
                // by x_ here. The shaped paths add it after scaling and need no division. Clearing
                // the errors lets shaping that is turned on later begin without old feedback.
                g_ = depth * kNoiseScale / x_;
                for (ErrorMemory& e : errors_)
                    e = {0, 0};
            } else if (shape == 1 || shape == 2) {
                g_ = depth * kShapedNoiseScale;
            }
        }
        params_.designed = true;
    }

    template <class S>
    void run(S, BYTE* data, long frames)
    {
        auto* s = reinterpret_cast<typename S::T*>(data);
        // Limiting the loop to the error memories keeps errors_[c] in range, while the stride
        // still steps over whole frames.
        const int ch = std::min<int>(channels(), int(errors_.size()));
        const int stride = channels();
        for (long f = 0; f < frames; ++f, s += stride) {
            // One draw serves all channels of a frame.
            double C = double(rng_->draw()) * g_;
            switch (shape_) {
            case 0:
                for (int c = 0; c < ch; ++c)
                    s[c] = S::out(roundAway(x_ * (S::in(s[c]) + C)) * invX_);
                break;
            case 1:
                // Each frame's noise takes in -0.99 of the previous one. That damps slow noise to
                // about half (1/1.99) and strengthens noise that alternates from frame to frame.
                C += carry_;
                for (int c = 0; c < ch; ++c) {
                    // The last error is subtracted before rounding, so errors cancel over time.
                    // With no noise, a steady 10.4 gives 10 (error -0.4), then 10.8 gives 11
                    // (error 0.2), then 10.2 gives 10, and the average tends to 10.4.
                    double w = x_ * S::in(s[c]) - errors_[c].e1;
                    double r = roundAway(w + C);
                    errors_[c].e1 = r - w;
                    s[c] = S::out(r * invX_);
                }
                carry_ = -0.99 * C;
                break;
            case 2:
                C += carry_;
                for (int c = 0; c < ch; ++c) {
                    ErrorMemory& e = errors_[c];
                    double w = x_ * S::in(s[c]) - e.e1 + e.e2;
                    double r = roundAway(w + C);
                    // e2 must be taken from the old e1 before the next line overwrites it.
                    e.e2 = 0.75 * e.e1;
                    e.e1 = r - w;
                    s[c] = S::out(r * invX_);
                }
                carry_ = -0.99 * C;
                break;
            default:
                break;
            }
        }
    }

    DitherParams rec_ = {};
    DitherParams copy_ = {};
    std::unique_ptr<R250> rng_;
    std::vector<ErrorMemory> errors_;
    // Values that no parameter set produces, so the first prepare counts as a change.
    int bits_ = 0, depth_ = -1, shape_ = -1;
    double x_ = 1, invX_ = 1, g_ = 0, carry_ = 0;
    bool restartPending_ = true;
};

dshow::INonDelegatingUnknown* createDither(IUnknown* outer, HRESULT* hr)
{
    return createFilter<Dither>(outer, hr);
}

}  // namespace corv
