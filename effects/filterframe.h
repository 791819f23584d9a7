// filterframe.h - the frame shared by the library's four in-place audio
// filters: the parameter state with its lock and change flags, change
// notification of the property page by posted messages, IPersistStream
// with the 20-byte header, the built-in presets, ISpecifyPropertyPages and
// the float-buffer interface.  Each filter derives from CorvFilter and
// supplies its record, its clamping, its presets and its block routines.
//
// Threads: the graph's streaming thread (Receive/transform), a host thread
// calling IYqFloatProcess, and the page's user-interface thread.
// Locks, in their one order: the filter lock (dshowbase), then the receive
// lock (taken by Receive, by Stop around stopStreaming, and by every
// IYqFloatProcess call, so processing state is touched by one thread at a
// time), then the parameter lock (guards the record, changed, persistDirty
// and the notification slots; held only to copy or store, never while
// processing or posting... posting happens under it but PostMessage never
// waits).  Nothing is sent to a window, only posted.
#pragma once
#include <windows.h>
#include <dshow.h>
#include <mmreg.h>

#include <common/lock.h>
#include <transinplace.h>
#include <yqcorv1.h>

#include "samples.h"

namespace corv {

// Largest channel count the filters take through SetFormat.
constexpr LONG kMaxChannels = 64;
// Lowest sample rate the filters take through SetFormat.
constexpr LONG kMinRate = 50;

// A built-in preset: a 64-byte name and the filter's record.
template <class Record>
struct PresetRow {
    char name[64];
    Record record;
};

// The filter's parameter state: one per filter.
struct ParamState {
    talun::CriticalSection lock;
    bool changed = true;       // written since the processing path took a copy
    bool persistDirty = false; // IPersistStream's dirty flag
    bool designed = false;     // derived values match the last copy (processing side)
    bool streaming = false;    // between startStreaming and stopStreaming
    const WAVEFORMATEX* format = nullptr;
    struct Slot {
        HWND window;
        UINT id;
    } slots[2] = {};

    HRESULT setNotify(HWND window, UINT id);
    // Posts WM_COMMAND (code << 16 | id) to every live registered window;
    // dead windows leave their slot.
    void notify(WORD code);
    // The first registered window that still exists, or null.
    HWND liveWindow();
};

// IYqFloatProcess with its Stop renamed: IMediaFilter has a Stop of the
// same signature, and the two must stay apart.
struct FloatProcessFace : public IYqFloatProcess {
    HRESULT STDMETHODCALLTYPE Stop() final { return floatStop(); }
    virtual HRESULT floatStop() = 0;
};

class CorvFilter : public dshow::TransInPlaceFilter,
                   public ISpecifyPropertyPages,
                   public IPersistStream,
                   public IYqPresetList,
                   public FloatProcessFace {
public:
    CorvFilter(IUnknown* outer, REFCLSID clsid, REFCLSID page, REFIID paramIid);
    ~CorvFilter() override;

    DSHOW_DELEGATING_UNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override { return BaseFilter::GetClassID(clsid); }

    // ISpecifyPropertyPages
    HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;
    // IPersistStream
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
    // IYqPresetList
    HRESULT STDMETHODCALLTYPE GetPresetCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetPresetName(LONG index, WCHAR* name, LONG length) override;
    HRESULT STDMETHODCALLTYPE ApplyPreset(LONG index) override;
    // IYqFloatProcess
    HRESULT STDMETHODCALLTYPE SetFormat(LONG channels, LONG rate) override;
    HRESULT STDMETHODCALLTYPE Process(float* buffer, LONG* frames, LONG tailOnly) override;
    HRESULT STDMETHODCALLTYPE GetTail(LONG value, LONG* out) override;
    HRESULT floatStop() override;
    HRESULT STDMETHODCALLTYPE IsUnchanged() override;
    HRESULT STDMETHODCALLTYPE UpdateParams(LONG force, double value) override;

    // In-place filter overrides common to the four filters.
    HRESULT checkInputType(const AM_MEDIA_TYPE& mt) override;
    HRESULT setMediaType(PIN_DIRECTION dir, const AM_MEDIA_TYPE& mt) override;
    HRESULT transform(IMediaSample* sample) override;
    const dshow::FilterSetup* setupData() override;

protected:
    // --- what each filter supplies ---
    virtual IUnknown* paramInterface() = 0;
    virtual void* record() = 0;              // the stored record (under the lock)
    virtual void* processCopy() = 0;         // the processing side's copy
    virtual ULONG recordSize() const = 0;
    virtual void clampRecord(void* rec) = 0; // clamps every field in place
    virtual LONG presetCount() const = 0;
    virtual const char* presetName(LONG index) const = 0;
    virtual const void* presetRecord(LONG index) const = 0;
    // Code notified after a preset or a stream load.
    virtual WORD replacedCode() const { return 4; }
    // Recomputes the derived values from the processing copy.
    virtual HRESULT recompute(int keepGain) = 0;
    // Runs the block routine of the stored format over frames in place;
    // frames comes back as the frames processed.
    virtual HRESULT processBlock(BYTE* data, long& frames, int keepGain, bool fromProcess, LONG tailOnly) = 0;
    // Reads the record that follows a 20-byte header whose size field is
    // size; E_FAIL without notification for a stream that is not ours.
    virtual HRESULT loadRecord(IStream* stream, ULONG size, const GUID& id);

    // --- shared by the filters ---
    // The whole-record setter: stores, marks changed and dirty, clamps.
    HRESULT setRecord(const void* rec);
    HRESULT getRecord(void* rec);
    HRESULT getFormat(YqFilterFormat* out);
    // Copies the record into the processing copy; true when it had changed.
    bool takeParams();
    // Takes a copy and recomputes when it changed or nothing is designed.
    HRESULT refreshParams(int keepGain);
    // Before a block of the compressor and the gate: from a graph a pending
    // change or a discontinuity (keepGain 0) recomputes; from the float
    // interface only what is not designed (changes come in by UpdateParams).
    void prepareBlock(int keepGain, bool fromProcess);
    // The answer of a filter without a tail to a tail request.
    HRESULT noTail(long& frames);
    // The single-value setter: stores and marks only a changed value.
    template <class T>
    HRESULT setValue(T& field, T clamped)
    {
        talun::Lock lock(params_.lock);
        if (!(field == clamped)) {
            field = clamped;
            params_.changed = true;
            params_.persistDirty = true;
        }
        return S_OK;
    }
    template <class T>
    static HRESULT getValue(const T& field, T* out)
    {
        if (!out)
            return E_POINTER;
        *out = field;
        return S_OK;
    }
    // Reads exactly size bytes; a short read is E_FAIL.
    static HRESULT readExact(IStream* stream, void* buffer, ULONG size);

    // The stored format's sample kind, channels and rate.
    SampleKind kind() const { return sampleKind(wfx_); }
    int channels() const { return wfx_.nChannels; }
    double rate() const { return wfx_.nSamplesPerSec; }
    // Sets the float format of SetFormat.
    void setFloatFormat(LONG channels, LONG rate);

    ParamState params_;
    WAVEFORMATEX wfx_ = {};
    CLSID page_;
    IID paramIid_;
};

// Creates a filter object of class T for the class factory.
template <class T>
dshow::INonDelegatingUnknown* createFilter(IUnknown* outer, HRESULT* hr)
{
    T* obj = new (std::nothrow) T(outer);
    if (!obj) {
        *hr = E_OUTOFMEMORY;
        return nullptr;
    }
    *hr = S_OK;
    return obj;
}

// Clamping helpers of the parameter setters.
inline INT32 clampInt(INT32 v, INT32 lo, INT32 hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Below the minimum, or not a number, gives the minimum.
inline float clampFloat(float v, float lo, float hi)
{
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

}  // namespace corv
