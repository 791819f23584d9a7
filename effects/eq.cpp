// eq.cpp - the four-band EQ filter: its parameter record and interface,
// presets and the drive of the section design and processing.
#include <cstdlib>
#include <cstring>

#include "eqdesign.h"
#include "filterframe.h"
#include "filters.h"

namespace corv {

namespace {

// Rows of the preset table: gains, widths, frequencies, types, enabled, band.
#define EQ_ROW(name, g0, g1, g2, g3, w0, w1, w2, w3, f0, f1, f2, f3, t0, t1, t2, t3, e0, e1, e2, e3, cb) \
    {name, {{g0, g1, g2, g3}, {w0, w1, w2, w3}, {f0, f1, f2, f3}, {t0, t1, t2, t3}, {1, 1, 1, 1}, {e0, e1, e2, e3}, cb}}

// Gains are tenths of a decibel and widths tenths of an octave: -150 stands for -15 dB and 10 for
// one octave. The -250 rows lie below clampGain's range, but gainFactor gives 0 for -15 dB and for
// anything lower, so they filter the same whether or not they are clamped. Row 0 is the one the
// constructor applies.
const PresetRow<EqParams> kPresets[] = {
    EQ_ROW("(Default)", 0, 0, 0, 0, 10, 10, 10, 10, 100, 300, 1000, 5000, 1, 2, 2, 3, 1, 1, 1, 1, 0),
    EQ_ROW("Reset all parameters", 0, 0, 0, 0, 10, 10, 10, 10, 100, 300, 1000, 5000, 1, 2, 2, 3, 1, 1, 1, 1, 0),
    EQ_ROW("15 dB notch centered at 1000 Hz", 0, 0, -150, 0, 10, 10, 10, 10, 100, 300, 1000, 5000, 1, 2, 2, 3, 0,
           0, 1, 0, 2),
    EQ_ROW("60 Hz hum notch using four stacked filters", -250, -250, -250, -250, 3, 3, 3, 3, 60, 60, 60, 60, 2, 2,
           2, 2, 1, 1, 1, 1, 0),
    EQ_ROW("Add air (3 dB peak at 15 kHz)", 0, 0, 0, 30, 10, 10, 10, 7, 100, 300, 1000, 15000, 2, 2, 2, 2, 0, 0, 0,
           1, 3),
    EQ_ROW("Add air (boost above 16k by 6 dB)", 0, 0, 0, 60, 10, 10, 10, 10, 100, 300, 1000, 16000, 1, 2, 2, 3, 0,
           0, 0, 1, 3),
    EQ_ROW("Anti-DTMF Talkoff", -250, -250, -250, -250, 3, 3, 3, 3, 1209, 1336, 1447, 1633, 2, 2, 2, 2, 1, 1, 1, 1,
           0),
    EQ_ROW("Boost bass frequencies below 250 Hz by 4 dB", 40, 0, 0, 0, 10, 10, 10, 10, 250, 300, 1000, 5000, 1, 2,
           2, 3, 1, 0, 0, 0, 0),
    EQ_ROW("Boost frequencies above 7 kHz", 0, 0, 0, 30, 10, 10, 10, 10, 100, 300, 1000, 7000, 1, 2, 2, 3, 0, 0, 0,
           1, 3),
    EQ_ROW("Fletcher-Munson curve (low volume compensation)", 60, 0, -120, 60, 10, 10, 10, 10, 200, 300, 4000,
           8000, 1, 2, 2, 3, 1, 0, 1, 1, 0),
    EQ_ROW("Hiss cut (cut above 8 kHz by 6 dB)", 0, 0, 0, -60, 10, 10, 10, 10, 100, 300, 1000, 8000, 1, 2, 2, 3, 0,
           0, 0, 1, 3),
    EQ_ROW("Remove low rumble below 80 Hz", -250, 0, 0, 0, 10, 10, 10, 10, 80, 300, 1000, 5000, 1, 2, 2, 3, 1, 0,
           0, 0, 0),
    EQ_ROW("Remove very low and inaudible frequencies below 20 Hz", -250, 0, 0, 0, 10, 10, 10, 10, 20, 300, 1000,
           5000, 1, 2, 2, 3, 1, 0, 0, 0, 0),
};
#undef EQ_ROW
constexpr LONG kPresetCount = sizeof kPresets / sizeof kPresets[0];

// Tenths of a decibel. The lowest value is special: at -15 dB the design takes the factor as 0, so
// the band is removed instead of turned down.
INT32 clampGain(INT32 v) { return clampInt(v, -150, 150); }
// Tenths of an octave, 0.1 to 4. The lower end must stay above 0, since EqDesignBand divides by
// half the distance between the band's edges.
INT32 clampWidth(INT32 v) { return clampInt(v, 1, 40); }
// In Hz and independent of the stream. EqSections::design separately holds the value to half the
// sample rate.
INT32 clampFrequency(INT32 v) { return clampInt(v, 20, 20000); }
INT32 clampType(INT32 v) { return clampInt(v, 1, 3); }
// The upper end must match the four state pairs in EqSectionCoeffs::w, one for each stage.
INT32 clampStages(INT32 v) { return clampInt(v, 1, 4); }
INT32 clampEnabled(INT32 v) { return clampInt(v, 0, 1); }
// Compared unsigned: negative values become 4 (none) too.
INT32 clampBand(INT32 v) { return UINT32(v) > 4 ? 4 : v; }

}  // namespace

// Setters write rec_, the design reads copy_, and sections_ holds the coefficients and recursion
// states made from it. Keeping the two records apart lets an interface call change a value while a
// block is being filtered.
class Eq : public CorvFilter, public IYqEqParams {
public:
    explicit Eq(IUnknown* outer) : CorvFilter(outer, CLSID_CorvEq, CLSID_CorvEqPage, IID_IYqEqParams)
    {
        // The zeros in rec_ are not valid settings (type 0, 0 Hz), so a preset is loaded at once.
        // Virtual calls made from this body already reach this class's overrides, which they would
        // not do from the base constructor.
        ApplyPreset(0);
    }
    ~Eq() override
    {
        // Holding the receive lock keeps the tables from being freed while a block is being
        // filtered. The cleanup has to happen here, because sections_ is gone by the time the base
        // destructor runs.
        talun::Lock receive(receiveLock_);
        stopStreaming();
    }

    DSHOW_DELEGATING_UNKNOWN

    HRESULT STDMETHODCALLTYPE GetParams(EqParams* out) override { return getRecord(out); }
    HRESULT STDMETHODCALLTYPE SetParams(const EqParams* in) override { return setRecord(in); }
    HRESULT STDMETHODCALLTYPE GetFormat(YqFilterFormat* out) override { return getFormat(out); }
    HRESULT STDMETHODCALLTYPE SetNotify(HWND window, UINT id) override { return params_.setNotify(window, id); }

// One getter and setter for one band: Gain with N = 2 gives GetGain2 and SetGain2 on rec_.gain[2].
// Setters pull a value into range without reporting it, so SetGain2(900) stores 150.
#define EQ_PAIR(Name, field, clampFn, N)                                                                 \
    HRESULT STDMETHODCALLTYPE Get##Name##N(INT32* out) override { return getValue(rec_.field[N], out); } \
    HRESULT STDMETHODCALLTYPE Set##Name##N(INT32 v) override { return setValue(rec_.field[N], clampFn(v)); }
#define EQ_PAIRS(Name, field, clampFn) \
    EQ_PAIR(Name, field, clampFn, 0) EQ_PAIR(Name, field, clampFn, 1) EQ_PAIR(Name, field, clampFn, 2) EQ_PAIR(Name, field, clampFn, 3)
    EQ_PAIRS(Gain, gain, clampGain)
    EQ_PAIRS(Width, width, clampWidth)
    EQ_PAIRS(Frequency, frequency, clampFrequency)
    EQ_PAIRS(Type, bandType, clampType)
    EQ_PAIRS(Stages, stages, clampStages)
    EQ_PAIRS(Enabled, enabled, clampEnabled)
#undef EQ_PAIRS
#undef EQ_PAIR
    HRESULT STDMETHODCALLTYPE GetCurrentBand(INT32* out) override { return getValue(rec_.currentBand, out); }
    HRESULT STDMETHODCALLTYPE SetCurrentBand(INT32 v) override { return setValue(rec_.currentBand, clampBand(v)); }

    // The indexed getters read the same arrays as the numbered ones, but take the band at run time
    // and so have to check it.
    HRESULT STDMETHODCALLTYPE GetFrequencyAt(INT32* out, INT32 band) override { return getAt(rec_.frequency, out, band); }
    HRESULT STDMETHODCALLTYPE GetGainAt(INT32* out, INT32 band) override { return getAt(rec_.gain, out, band); }
    HRESULT STDMETHODCALLTYPE GetWidthAt(INT32* out, INT32 band) override { return getAt(rec_.width, out, band); }
    HRESULT STDMETHODCALLTYPE GetTypeAt(INT32* out, INT32 band) override { return getAt(rec_.bandType, out, band); }
    HRESULT STDMETHODCALLTYPE GetStagesAt(INT32* out, INT32 band) override { return getAt(rec_.stages, out, band); }
    HRESULT STDMETHODCALLTYPE GetEnabledAt(INT32* out, INT32 band) override { return getAt(rec_.enabled, out, band); }

    HRESULT startStreaming() override
    {
        params_.streaming = true;
        params_.format = &wfx_;
        // The tables must exist before recompute, which does nothing without them. On failure
        // prepare leaves no tables, so only the streaming flag has to be taken back.
        HRESULT hr = sections_.prepare(wfx_);
        if (FAILED(hr)) {
            params_.streaming = false;
            return hr;
        }
        // Comes before recompute, because the design works from copy_ and not from rec_.
        takeParams();
        hr = recompute(0);
        srand(GetTickCount() >> 3);
        return hr;
    }
    HRESULT stopStreaming() override
    {
        // Harmless when repeated or when nothing was started: freeing empty tables changes
        // nothing. Afterwards prepared() is false and recompute leaves the design alone.
        params_.streaming = false;
        sections_.free();
        return S_OK;
    }

    const EqSections& sections() const { return sections_; }

protected:
    IUnknown* paramInterface() override { return static_cast<IYqEqParams*>(this); }
    void* record() override { return &rec_; }
    void* processCopy() override { return &copy_; }
    ULONG recordSize() const override { return sizeof(EqParams); }
    // Puts a whole record through the same limits as the single setters, so both ways in keep the
    // same ranges. A frequency of 5 becomes 20, and a current band of -1 becomes 4.
    void clampRecord(void* rec) override
    {
        auto& p = *static_cast<EqParams*>(rec);
        for (int b = 0; b < 4; ++b) {
            p.gain[b] = clampGain(p.gain[b]);
            p.width[b] = clampWidth(p.width[b]);
            p.frequency[b] = clampFrequency(p.frequency[b]);
            p.bandType[b] = clampType(p.bandType[b]);
            p.stages[b] = clampStages(p.stages[b]);
            p.enabled[b] = clampEnabled(p.enabled[b]);
        }
        p.currentBand = clampBand(p.currentBand);
    }
    LONG presetCount() const override { return kPresetCount; }
    // The index is not checked here; callers must stay within 0 to presetCount() - 1.
    const char* presetName(LONG i) const override { return kPresets[i].name; }
    const void* presetRecord(LONG i) const override { return &kPresets[i].record; }

    HRESULT recompute(int) override
    {
        // Without tables there is nothing to design, and that counts as success. Changes made
        // while stopped take effect when startStreaming designs again.
        if (!sections_.prepared())
            return S_OK;
        HRESULT hr = sections_.design(copy_, rate());
        // processBlock reads this flag and designs again before filtering while it is false.
        params_.designed = SUCCEEDED(hr);
        return hr;
    }

    HRESULT processBlock(BYTE* data, long& frames, int, bool fromProcess, LONG tailOnly) override
    {
        if (fromProcess) {
            // A call for the tail alone ends early once the recursion states have died away, since
            // filtering on would add nothing audible.
            if (tailOnly && sections_.settled())
                return noTail(frames);
            if (!params_.designed) {
                takeParams();
                recompute(1);
            }
        } else {
            // Blocks that do not come from the process call pick up parameter changes here, ahead
            // of the filtering, so one block runs with one set of coefficients.
            refreshParams(1);
        }
        sections_.process(kind(), data, frames, channels());
        return S_OK;
    }

private:
    // The array comes in by reference, so the element is read only inside the lock. A null pointer
    // is reported before a bad band.
    HRESULT getAt(const INT32 (&field)[4], INT32* out, INT32 band)
    {
        if (!out)
            return E_POINTER;
        if (band < 0 || band > 3)
            return E_INVALIDARG;
        talun::Lock l(params_.lock);
        *out = field[band];
        return S_OK;
    }

    // What the interface reads and writes, under params_.lock.
    EqParams rec_ = {};
    // What the design uses; it is handed out by processCopy().
    EqParams copy_ = {};
    EqSections sections_;
};

dshow::INonDelegatingUnknown* createEq(IUnknown* outer, HRESULT* hr) { return createFilter<Eq>(outer, hr); }

}  // namespace corv
