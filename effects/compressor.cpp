// compressor.cpp - the track compressor: input gain, a gain computer that
// reduces peaks above a threshold by a ratio with attack and release,
// automatic gain, output gain, and level meters posted to the page.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "filterframe.h"
#include "filters.h"

namespace corv {

namespace {

// Scales audio in place by one gain per frame, computed from the loudest channel of that frame.
// The interface and the presets work on rec_; recompute turns copy_ into linear constants, and
// processBlock picks a loop by sample format that calls step for each frame. Detector and gain
// state carries over from block to block, so recompute has to run before the first block. The
// peaks before and after the gain, and the deepest reduction of the block, go to the page's window
// when there is one.
const PresetRow<CompressorParams> kPresets[] = {
    {"(Default)", {0, 0, 0, 1, 15, 250, 1, 0, 0}},
    {"Soft Limiter", {0, 0, -6, 25, 0, 250, 0, 1, 0}},
    {"Default all parameters", {0, 0, 0, 1, 15, 250, 1, 0, 0}},
    {"1.5:1 compression starting at -24 dB", {0, 0, -24, 1.5f, 15, 250, 0, 1, 0}},
    {"2:1 compression starting at -18 dB", {0, 0, -18, 2, 15, 250, 1, 0, 0}},
    {"3:1 compression starting at -15 dB", {0, 0, -15, 3, 15, 250, 1, 1, 0}},
    {"6:1 compression starting at -12 dB", {0, 0, -12, 6, 15, 250, 1, 1, 0}},
    {"10:1 compression starting at -9 dB", {0, 0, -9, 10, 15, 250, 1, 1, 0}},
    {"Limit levels to -6 dB (hard limiter)", {0, 0, -6, 50, 0, 250, 0, 0, 0}},
};
// Follows the table, so a new row needs no change here. Rows list the fields in record order, and
// row 0 is the one the constructor applies.
constexpr LONG kPresetCount = sizeof kPresets / sizeof kPresets[0];

// This is 1 / 0.999: overGain_ grows by it in each frame in which the envelope shrinks by 0.999.
constexpr double kDecay = 1.001001001001001;
constexpr double kHoldA = -0.99645073068706, kHoldB = 0.99290146137413;
constexpr double kSmoothA = 0.014048380811045, kSmoothB = 0.97190323837791;
// The compressor page handles the same three message numbers; change both together.
constexpr UINT kMeterIn = 0x601, kMeterOut = 0x602, kMeterReduction = 0x603;

// The single-value setters repeat these limits, so keep them in step. recompute relies on a ratio
// of at least 1, takes a ratio of 50 as a full limiter and a gain of -60 as silence.
void clampCompressor(CompressorParams& p)
{
    p.inputGain = clampFloat(p.inputGain, -60, 25);
    p.outputGain = clampFloat(p.outputGain, -60, 25);
    p.threshold = clampFloat(p.threshold, -60, 0);
    p.ratio = clampFloat(p.ratio, 1, 50);
    p.attack = clampFloat(p.attack, 0, 500);
    p.release = clampFloat(p.release, 0, 5000);
    p.autoGain = clampInt(p.autoGain, 0, 1);
    p.smoothSaturation = clampInt(p.smoothSaturation, 0, 1);
}

// A meter value in units of 2^-30 as a 32-bit integer: rounded, halves away
// from zero, limited to the integer's range, NaN as 0.
LPARAM meterValue(double v)
{
    if (std::isnan(v))
        return 0;
    // 0.5 becomes 536870912; 2.0 would be 2^31 and is held at 2147483647.
    double s = v * 1073741824.0;
    double r = s < 0 ? -std::floor(-s + 0.5) : std::floor(s + 0.5);
    // The limits are tested before the cast, because converting an out-of-range double to an
    // integer is undefined.
    if (r >= 2147483647.0)
        return LPARAM(INT32(2147483647));
    if (r <= -2147483648.0)
        return LPARAM(INT32(-2147483647 - 1));
    return LPARAM(INT32(r));
}

}  // namespace

class Compressor : public CorvFilter, public IYqCompressorParams {
public:
    explicit Compressor(IUnknown* outer)
        : CorvFilter(outer, CLSID_CorvCompressor, CLSID_CorvCompressorPage, IID_IYqCompressorParams)
    {
        // Called from this body and not from a base constructor, because the virtual preset and
        // record hooks reach this class's overrides only once the bases are built.
        ApplyPreset(0);
    }
    ~Compressor() override
    {
        talun::Lock receive(receiveLock_);
        params_.streaming = false;
    }

    DSHOW_DELEGATING_UNKNOWN

    // IYqCompressorParams
    HRESULT STDMETHODCALLTYPE GetParams(CompressorParams* out) override { return getRecord(out); }
    HRESULT STDMETHODCALLTYPE SetParams(const CompressorParams* in) override { return setRecord(in); }
    HRESULT STDMETHODCALLTYPE SetParamsV1(const void* in24) override
    {
        if (!in24)
            return E_POINTER;
        CompressorParams p;
        // The 24 bytes fill the six float fields; the remaining three are set here, with automatic
        // gain on.
        memcpy(&p, in24, 24);
        p.autoGain = 1;
        p.smoothSaturation = 0;
        p.reserved = 0;
        return setRecord(&p);
    }
    HRESULT STDMETHODCALLTYPE SetParamsV2(const void* in32) override
    {
        if (!in32)
            return E_POINTER;
        CompressorParams p;
        // The 32 bytes also hold the two switches, which leaves just reserved to fill.
        memcpy(&p, in32, 32);
        p.reserved = 0;
        return setRecord(&p);
    }
    HRESULT STDMETHODCALLTYPE GetFormat(YqFilterFormat* out) override { return getFormat(out); }
    HRESULT STDMETHODCALLTYPE SetNotify(HWND window, UINT id) override { return params_.setNotify(window, id); }
    HRESULT STDMETHODCALLTYPE GetInputGain(float* out) override { return getValue(rec_.inputGain, out); }
    HRESULT STDMETHODCALLTYPE SetInputGain(float v) override { return setValue(rec_.inputGain, clampFloat(v, -60, 25)); }
    HRESULT STDMETHODCALLTYPE GetOutputGain(float* out) override { return getValue(rec_.outputGain, out); }
    HRESULT STDMETHODCALLTYPE SetOutputGain(float v) override { return setValue(rec_.outputGain, clampFloat(v, -60, 25)); }
    HRESULT STDMETHODCALLTYPE GetThreshold(float* out) override { return getValue(rec_.threshold, out); }
    HRESULT STDMETHODCALLTYPE SetThreshold(float v) override { return setValue(rec_.threshold, clampFloat(v, -60, 0)); }
    HRESULT STDMETHODCALLTYPE GetRatio(float* out) override { return getValue(rec_.ratio, out); }
    HRESULT STDMETHODCALLTYPE SetRatio(float v) override { return setValue(rec_.ratio, clampFloat(v, 1, 50)); }
    HRESULT STDMETHODCALLTYPE GetAttack(float* out) override { return getValue(rec_.attack, out); }
    HRESULT STDMETHODCALLTYPE SetAttack(float v) override { return setValue(rec_.attack, clampFloat(v, 0, 500)); }
    HRESULT STDMETHODCALLTYPE GetRelease(float* out) override { return getValue(rec_.release, out); }
    HRESULT STDMETHODCALLTYPE SetRelease(float v) override { return setValue(rec_.release, clampFloat(v, 0, 5000)); }
    HRESULT STDMETHODCALLTYPE GetAutoGain(INT32* out) override { return getValue(rec_.autoGain, out); }
    HRESULT STDMETHODCALLTYPE SetAutoGain(INT32 v) override { return setValue(rec_.autoGain, clampInt(v, 0, 1)); }
    HRESULT STDMETHODCALLTYPE GetSmoothSaturation(INT32* out) override { return getValue(rec_.smoothSaturation, out); }
    HRESULT STDMETHODCALLTYPE SetSmoothSaturation(INT32 v) override
    {
        return setValue(rec_.smoothSaturation, clampInt(v, 0, 1));
    }

    HRESULT startStreaming() override
    {
        params_.streaming = true;
        params_.format = &wfx_;
        // peaksOf needs an entry for each channel and reports silence if there are fewer.
        peaks_.assign(std::max(2, channels()), YqCorvFindPeak{});
        // recompute reads copy_ and not rec_, so the parameters are taken first.
        takeParams();
        return recompute(0);
    }
    HRESULT stopStreaming() override
    {
        params_.streaming = false;
        return S_OK;
    }

protected:
    IUnknown* paramInterface() override { return static_cast<IYqCompressorParams*>(this); }
    void* record() override { return &rec_; }
    void* processCopy() override { return &copy_; }
    ULONG recordSize() const override { return sizeof(CompressorParams); }
    void clampRecord(void* rec) override { clampCompressor(*static_cast<CompressorParams*>(rec)); }
    LONG presetCount() const override { return kPresetCount; }
    const char* presetName(LONG i) const override { return kPresets[i].name; }
    const void* presetRecord(LONG i) const override { return &kPresets[i].record; }

    // Streams of 56 bytes are this layout; 44 and 52 are older ones.
    HRESULT loadRecord(IStream* stream, ULONG size, const GUID& id) override
    {
        BYTE rec[36] = {};
        HRESULT hr;
        // Each size is 20 bytes more than the record read from it: 56 for 36, 44 for 24 and 52 for
        // 32.
        if (size == 56) {
            if (!IsEqualGUID(id, IID_IYqCompressorParams))
                return E_FAIL;
            hr = readExact(stream, rec, 36);
            if (SUCCEEDED(hr))
                SetParams(reinterpret_cast<CompressorParams*>(rec));
        } else if (size == 44) {
            hr = readExact(stream, rec, 24);
            if (SUCCEEDED(hr))
                SetParamsV1(rec);
        } else if (size == 52) {
            hr = readExact(stream, rec, 32);
            if (SUCCEEDED(hr))
                SetParamsV2(rec);
        } else {
            return E_FAIL;
        }
        // Reached after a failed read too, whereas an unknown size or a wrong id has already
        // returned.
        params_.notify(4);
        return hr;
    }

    // Derives the constants that step uses and resets the detector. With keepGain set, gain_ stays
    // as it is, so the sound glides from the present gain to the new target instead of jumping.
    HRESULT recompute(int keepGain) override
    {
        const CompressorParams& p = copy_;
        const double R = rate();
        double gi = p.inputGain > -60 ? std::pow(10.0, p.inputGain * 0.05) : 0.0;
        double go = p.outputGain > -60 ? std::pow(10.0, p.outputGain * 0.05) : 0.0;
        double t = p.threshold > -60 ? std::pow(10.0, p.threshold * 0.05) : 1e-3;
        envelope_ = 0;
        // Moves level from the input gain to the output gain so that t stays at or below 0.708. At
        // threshold 0, d = 0.708 makes t 0.708 instead of 1, where the division by 1 - t below
        // would fail. The product go * gi is unchanged.
        if (p.threshold > -3) {
            double d = std::pow(10.0, (-3 - p.threshold) * 0.05);
            gi *= d;
            t *= d;
            go /= d;
        }
        double f, c;
        if (p.ratio < 50) {
            // f is the level that full scale is reduced to, and c is how far the curve bends to
            // get there. For t = 0.1 and ratio 2, f = 0.316 and c = 0.684 / 0.9 = 0.76; ratio 1
            // gives f = 1 and c = 0.
            f = std::pow(t, 1 - 1.0 / p.ratio);
            c = (1 - f) / (1 - t);
        } else {
            f = t;
            c = 1;
        }
        // At ratio 1, f is 1, so automatic gain adds nothing and the settled gain is 1 at every
        // level, whatever the threshold.
        bypass_ = p.ratio == 1 && p.inputGain == 0 && p.outputGain == 0;
        // Divides go by f to the power 0.7: f = 0.316 gives 0.447, a make-up gain of about 7 dB.
        if (p.autoGain)
            go = go / std::pow(10.0, 0.7 * std::log10(f));
        attackCoef_ = coefficient(std::trunc(R * p.attack * 0.001));
        releaseCoef_ = coefficient(std::trunc(R * p.release * 0.001));
        if (!keepGain)
            gain_ = go;
        // With gi at 0 the division for detect_ would give infinity. A tiny gi keeps it finite,
        // and go = 0 makes the target gains zero.
        if (gi == 0) {
            gi = 1e-9;
            go = 0;
        }
        // Above the detector threshold the target gain is overC_ + overK_ / p, so the output is go
        // * ((1 - c) * gi * p + c * t), a straight line in amplitude. It meets the lower branch at
        // gi * p = t, which avoids a step there, and reaches go * f at gi * p = 1.
        overK_ = t * go * c;
        overC_ = (1 - c) * go * gi;
        detect_ = t / gi;
        detectF_ = float(detect_);
        underGain_ = go * gi;
        overGain_ = 1.0;
        envelopeF_ = 0;
        smooth_ = p.smoothSaturation != 0;
        // Replaces the coefficients above: smooth mode uses a tenth of the set times, and the
        // low-pass in step adds its own lag. Without it, an attack of 0 becomes 1 ms, 48 frames at
        // 48 kHz, instead of an instant jump.
        if (smooth_) {
            attackCoef_ = coefficient(std::trunc(p.attack * 0.0001 * R));
            releaseCoef_ = coefficient(std::trunc(p.release * 0.0001 * R));
        } else if (p.attack == 0) {
            attackCoef_ = coefficient(std::trunc(R * 0.001));
        }
        attackMix_ = 1 - attackCoef_;
        releaseMix_ = 1 - releaseCoef_;
        gi_ = gi;
        go_ = go;
        holdState_ = 0;
        // The smoothing filter rests at half the gain it passes, so 0.5 stands for a settled gain
        // of 1.
        smoothState_ = 0.5;
        params_.designed = true;
        return S_OK;
    }

    HRESULT processBlock(BYTE* data, long& frames, int keepGain, bool fromProcess, LONG tailOnly) override
    {
        if (fromProcess && tailOnly)
            return noTail(frames);
        prepareBlock(keepGain, fromProcess);
        SampleKind k = kind();
        // Float32 has its own path, which skips the meters when no window wants them and the gain
        // loop when bypass_ is set.
        if (k == SampleKind::Float32) {
            runFloat32(reinterpret_cast<float*>(data), frames);
            return S_OK;
        }
        withSampleFormat(k, [&](auto fmt) { runMetered(fmt, data, frames); });
        return S_OK;
    }

private:
    // The factor that leaves a tenth of the distance after n frames: 15 ms at 48 kHz is n = 720
    // and gives about 0.9968. For n = 0 the result is 0, an immediate change.
    static double coefficient(double n) { return n > 0 ? std::pow(0.1, 1.0 / n) : 0.0; }

    // Steps 2-5 of the per-frame gain computer for a frame peak p; Env is
    // the precision the detector envelope is kept in.
    template <class Env>
    void step(double p, Env& envelope, Env detect)
    {
        flushTiny(holdState_);
        // The difference h - holdState_ turns positive when the peak drops, and fills the gap.
        // After a long steady 1.0, a frame at 0 counts as 0.996 and the next one as 0.989, so the
        // detector does not follow the dips between wave crests.
        double h = kHoldA * p + kHoldB * holdState_;
        if (h - holdState_ > 0)
            p += h - holdState_;
        holdState_ = h;
        double t;
        if (p > envelope) {
            envelope = Env(p);
            if (p > detect) {
                overGain_ = overK_ / p;
                envelope = Env(0.999) * Env(p);
                t = overC_ + overGain_;
            } else {
                t = underGain_;
            }
        } else if (envelope > detect) {
            // The division is done on a new peak; after that overGain_ rises as the envelope falls
            // and stays at about 0.999 * overK_ / envelope.
            overGain_ *= kDecay;
            envelope = Env(0.999) * envelope;
            t = overC_ + overGain_;
        } else {
            t = underGain_;
        }
        // A falling gain moves at the attack rate, a rising one at the release rate.
        if (t < gain_)
            gain_ = t * attackMix_ + gain_ * attackCoef_;
        else
            gain_ = t * releaseMix_ + gain_ * releaseCoef_;
        if (smooth_) {
            flushTiny(smoothState_);
            // A low-pass that passes a steady gain unchanged, as old and new state each settle at
            // half of it. The filtered value stays in gain_, so the next frame's attack or release
            // starts from it.
            double o = kSmoothA * gain_ + kSmoothB * smoothState_;
            gain_ = o + smoothState_;
            smoothState_ = o;
        }
    }

    // Runs the frames; with meter the block's reduction value is returned
    // in r (min of gain / Gi).
    template <class S, class Env>
    void runFrames(typename S::T* s, long frames, int ch, bool meter, double& r, Env& envelope, Env detect)
    {
        for (long f = 0; f < frames; ++f, s += ch) {
            double p = 0;
            // One peak for all channels means one shared gain, which preserves the balance between
            // them.
            for (int c = 0; c < ch; ++c)
                p = std::max(p, std::fabs(S::in(s[c])));
            step(p, envelope, detect);
            for (int c = 0; c < ch; ++c)
                s[c] = S::out(S::in(s[c]) * gain_);
            if (meter)
                r = std::min(r, gain_ / gi_);
        }
    }

    void peaksOf(const void* data, long frames, double scale, double level[2])
    {
        level[0] = level[1] = 0;
        // With no frames, too few entries or a failed scan, both levels stay 0.
        if (frames <= 0 || peaks_.size() < size_t(channels()) || FAILED(YqAudio_FindPeaks(&wfx_, 0, data, int(frames), peaks_.data())))
            return;
        level[0] = scale * peaks_[0].peak;
        level[1] = channels() > 1 ? scale * peaks_[1].peak : 0;
    }

    // Below the threshold gain / gi settles at go, so 1 means no reduction. Silenced output has
    // go_ = 0 and reads 0 instead of dividing by it.
    double reductionOf(double r) const { return go_ != 0 ? r / go_ : 0.0; }

    template <class S>
    void runMetered(S, BYTE* data, long frames)
    {
        auto* s = reinterpret_cast<typename S::T*>(data);
        double in[2], out[2];
        // The samples have not had the input gain yet, so the meter's scale supplies it.
        peaksOf(data, frames, std::pow(10.0, copy_.inputGain * 0.05), in);
        double r = 1000000.0;
        runFrames<S>(s, frames, channels(), true, r, envelope_, detect_);
        peaksOf(data, frames, 1.0, out);
        postMeters(in, out, reductionOf(r));
    }

    void runFloat32(float* s, long frames)
    {
        // The metered run keeps its detector in envelope_ even for stereo, while the unmetered
        // stereo loop uses envelopeF_; recompute therefore has to reset both.
        if (params_.liveWindow()) {
            double in[2], out[2];
            peaksOf(s, frames, gi_, in);
            double r = 1.0;
            if (bypass_) {
                out[0] = in[0];
                out[1] = in[1];
            } else {
                // A start far above real gains, so that the first frame's value replaces it.
                r = 1000000.0;
                runFrames<Float32>(s, frames, channels(), true, r, envelope_, detect_);
                r = reductionOf(r);
                peaksOf(s, frames, 1.0, out);
            }
            postMeters(in, out, r);
            return;
        }
        if (bypass_)
            return;
        double unused = 0;
        // The stereo loop keeps its detector in single precision.
        if (channels() == 2)
            runFrames<Float32>(s, frames, 2, false, unused, envelopeF_, detectF_);
        else
            runFrames<Float32>(s, frames, channels(), false, unused, envelope_, detect_);
    }

    void postMeters(const double in[2], const double out[2], double r)
    {
        // runMetered calls this without looking for a window, so the check is needed here. Posting
        // does not wait for the page to handle the message.
        HWND w = params_.liveWindow();
        if (!w)
            return;
        PostMessageW(w, kMeterIn, WPARAM(meterValue(in[0])), meterValue(in[1]));
        PostMessageW(w, kMeterOut, WPARAM(meterValue(out[0])), meterValue(out[1]));
        PostMessageW(w, kMeterReduction, WPARAM(meterValue(r)), 0);
    }

    // The record that the interface reads and writes; the audio code works from copy_.
    CompressorParams rec_ = {};
    CompressorParams copy_ = {};
    std::vector<YqCorvFindPeak> peaks_;
    // These change from frame to frame, while the coefficients and levels below stay constant
    // between calls of recompute.
    double gain_ = 0, envelope_ = 0, overGain_ = 1, holdState_ = 0, smoothState_ = 0.5;
    float envelopeF_ = 0, detectF_ = 0;
    double attackCoef_ = 0, releaseCoef_ = 0, attackMix_ = 1, releaseMix_ = 1;
    double gi_ = 1, go_ = 1, overK_ = 0, overC_ = 0, detect_ = 0, underGain_ = 1;
    bool bypass_ = false, smooth_ = false;
};

dshow::INonDelegatingUnknown* createCompressor(IUnknown* outer, HRESULT* hr)
{
    return createFilter<Compressor>(outer, hr);
}

}  // namespace corv
