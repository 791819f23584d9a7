// recordpeaks.cpp - the live peaks of a take while it records: one peak of
// a minimum and a maximum byte per 512 frames and channel, kept in a ring of
// 32,768 entries, and the peak object the track view reads them through
// while the take grows.
#include <windows.h>
#include <new>
#include <string.h>
#include "recordinternal.h"
#include "playprefs.h"
#include "talunk/audioformat.h"

namespace playback {

namespace {

constexpr int kStepUnit = 16384;  // the kernel's peak steps are in 1/16384 frame
constexpr int kPeakStep = (int)kPeakFrames * kStepUnit;
constexpr DWORD kRingEntries = kRingBytes / 2;
constexpr DWORD kClearedAhead = 48;  // ring entries cleared just ahead of the newest peak

void storePeak(RecordFile& rf, LONGLONG peak, const signed char* pairs, int channels)
{
    for (int c = 0; c < channels; ++c) {
        const DWORD at = (DWORD)(((ULONGLONG)peak * channels + c) % kRingEntries) * 2;
        rf.ring[at] = (BYTE)pairs[2 * c];
        rf.ring[at + 1] = (BYTE)pairs[2 * c + 1];
    }
}

}  // namespace

void scanPeaks(RecordFile& rf, const BYTE* data, DWORD bytes, bool commit, bool finish)
{
    const WAVEFORMATEX take = takeFormat(rf);
    const int channels = take.nChannels;
    const YQSAMPLETYPE type = YqAudio_GetSampleType(&take);
    if (!rf.ring || channels < 1 || channels > kMaxPeakChannels || type == YQST_NONE || !take.nBlockAlign)
        return;
    BYTE minmax[sizeof(rf.minmax)];
    memcpy(minmax, rf.minmax, sizeof(minmax));
    int phase = rf.phase;
    LONGLONG peaks = rf.peaks;
    signed char pairs[2 * kMaxPeakChannels];
    const void* p = data;
    int frames = data ? (int)(bytes / take.nBlockAlign) : 0;
    while (frames > 0 &&
           YqAudioPeak_CalcMinMax(type, pairs, nullptr, 0, kPeakStep, &p, &frames, &phase, channels, -1, minmax))
        storePeak(rf, peaks++, pairs, channels);
    if (finish && phase > 0) {
        int none = 0;
        if (YqAudioPeak_CalcMinMax(type, pairs, nullptr, 0, phase, &p, &none, &phase, channels, -1, minmax))
            storePeak(rf, peaks++, pairs, channels);
        phase = 0;
    }
    // The entries just ahead of the data are cleared, so that a wrapped ring
    // never shows old peaks right behind the newest.
    for (DWORD i = 0; i < kClearedAhead; ++i) {
        const DWORD at = (DWORD)(((ULONGLONG)peaks * channels + i) % kRingEntries) * 2;
        rf.ring[at] = rf.ring[at + 1] = 0;
    }
    if (commit) {
        memcpy(rf.minmax, minmax, sizeof(minmax));
        rf.phase = phase;
        rf.peaks = peaks;
    }
}

// The peak object attached to the take's audio stream while it records.
class LivePeaks final : public IAudioPeak {
public:
    explicit LivePeaks(RecordFile* rf) : rf_(rf) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IAudioPeak)) {
            *out = static_cast<IAudioPeak*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG n = InterlockedDecrement(&refs_);
        if (n == 0)
            delete this;
        return (ULONG)n;
    }
    int STDMETHODCALLTYPE IsValid() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetFileName(char*, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Build(int, IAudioPeakProgress*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UpdatePeaks(const void*, LONGLONG, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetLength(LONGLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Flush(int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSource(CAudioPeakSource**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHeader(void*, unsigned) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetKeepOpen(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPeaks8(LONGLONG, LONGLONG, signed char*, int, int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelPeaks8(LONGLONG, LONGLONG, int, signed char*, int, int*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetPeaks16(LONGLONG start, LONGLONG length, short* out, int count,
                                         int* produced) override
    {
        return read(start, length, -1, out, count, produced);
    }
    HRESULT STDMETHODCALLTYPE GetChannelPeaks16(LONGLONG start, LONGLONG length, int channel, short* out, int count,
                                                int* produced) override
    {
        return read(start, length, channel, out, count, produced);
    }

    void detach()
    {
        talun::Lock l(recordLock());
        rf_ = nullptr;
    }

private:
    HRESULT read(LONGLONG start, LONGLONG length, int channel, short* out, int count, int* produced);

    volatile LONG refs_ = 1;
    RecordFile* rf_;
};

// Entries of 16-bit (minimum, maximum) pairs over the range, from the ring:
// peaks still in the ring give the extremes of their bytes shifted up by 8
// bits; older ones, which the ring has overwritten, a hatch.
HRESULT LivePeaks::read(LONGLONG start, LONGLONG length, int channel, short* out, int count, int* produced)
{
    if (produced)
        *produced = 0;
    if (!out || count <= 0 || start < 0 || length <= 0)
        return E_INVALIDARG;
    talun::Lock l(recordLock());
    if (!rf_ || !rf_->ring)
        return E_UNEXPECTED;
    const RecordFile& rf = *rf_;
    const int channels = takeFormat(rf).nChannels;
    if (channels < 1 || channels > kMaxPeakChannels || channel >= channels)
        return E_INVALIDARG;
    const int first = channel < 0 ? 0 : channel, last = channel < 0 ? channels - 1 : channel;
    const int per = last - first + 1;
    const LONGLONG newest = rf.peaks;
    // The peaks the ring still holds: one ring behind the newest, less the
    // entries cleared ahead of it.
    const LONGLONG ringPeaks = (kRingEntries - kClearedAhead) / channels;
    // In a loop recording the entries are taken within the current pass.
    LONGLONG passFirst = 0, passPeaks = -1;
    if (rf.rangeValue && rf.rangeLength > 0 && rf.input.nSamplesPerSec) {
        const LONGLONG passFrames = playback::timeToFrames(rf.rangeLength, rf.input.nSamplesPerSec);
        if (passFrames > 0) {
            const LONGLONG frames = takeFrames(rf);
            const LONGLONG pass = frames / passFrames;
            // The pass's first peak: the first that begins inside the pass.
            passFirst = (pass * passFrames + kPeakFrames - 1) / kPeakFrames;
            passPeaks = newest - passFirst;
        }
    }
    int made = 0;
    for (int i = 0; i < count; ++i) {
        LONGLONG from = (start + (LONGLONG)i * length / count) / kPeakFrames;
        LONGLONG to = (start + (LONGLONG)(i + 1) * length / count) / kPeakFrames;
        if (to <= from)
            to = from + 1;
        short* entry = out + (size_t)i * per * 2;
        if (passPeaks >= 0) {
            if (from >= passPeaks) {
                memset(entry, 0, sizeof(short) * per * 2);
                ++made;
                continue;
            }
            from += passFirst;
            to += passFirst;
            if (to > newest)
                to = newest;
        } else if (from >= newest) {
            break;
        }
        if (to > newest)
            to = newest;
        if (from < newest - ringPeaks) {
            for (int c = 0; c < per; ++c) {
                entry[2 * c] = (i & 1) ? (short)-32760 : 0;
                entry[2 * c + 1] = (i & 1) ? (short)32760 : 0;
            }
            ++made;
            continue;
        }
        for (int c = first; c <= last; ++c) {
            int lo = 127, hi = -128;
            for (LONGLONG k = from; k < to; ++k) {
                const DWORD at = (DWORD)(((ULONGLONG)k * channels + c) % kRingEntries) * 2;
                const int mn = (signed char)rf.ring[at], mx = (signed char)rf.ring[at + 1];
                if (mn < lo)
                    lo = mn;
                if (mx > hi)
                    hi = mx;
            }
            entry[2 * (c - first)] = (short)(lo * 256);
            entry[2 * (c - first) + 1] = (short)(hi * 256);
        }
        ++made;
    }
    if (produced)
        *produced = made;
    return S_OK;
}

IAudioPeak* createLivePeaks(RecordFile* rf) { return new (std::nothrow) LivePeaks(rf); }

void detachLivePeaks(IAudioPeak* peaks)
{
    if (peaks)
        static_cast<LivePeaks*>(peaks)->detach();
}

}  // namespace playback
