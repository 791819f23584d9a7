// peakfileadapter.cpp - peak files in the campaign: the kernel's peak
// object opens a damaged peak file beside an intact media file and answers
// peak queries at several zooms into buffers of exactly the pairs asked.
#include "campaign.h"
#include "talunk.h"
#include "test_waveformat.h"

namespace mutation {
namespace {

// Not a multiple of the block: 39 blocks of 256 hold 9,984 frames and the last one holds 23.
const int kFrames = 10007;
const int kChannels = 2;
const int kBlockFrames = 256;

// The media lies beside the mutant, under the name the peak file belongs to.
std::string mediaPath() { return workFolder() + "mutant.wav"; }

// Releases the peak object on each way out of a scope, early returns included. Copying adds no
// reference, so it must not be copied.
struct PeakRef {
    IAudioPeak* p = nullptr;
    ~PeakRef()
    {
        if (p)
            p->Release();
    }
};

// Needs a file of at least 128 bytes, which samples tests first: the last boundary would wrap for
// an empty one.
void describePeakFile(Sample& s)
{
    static const char* names[] = {"magic", "version", "cbHeader", "sourceTime", "bits", "channels", "blockFrames"};
    for (unsigned i = 0; i < 7; ++i)
        s.fields.push_back({4 * i, 4, names[i]});
    s.fields.push_back({28, 8, "sourceFrames"});
    s.fields.push_back({36, 4, "reserved"});
    s.boundaries = {0, 4, 28, 36, 63, 64, 66, 128, s.bytes.size() / 2, s.bytes.size() - 1};
}

// Writes the media file once and leaves it there, because read opens each mutant through it. A
// failure gives an empty list, even when the first kind of peaks is already built.
std::vector<Sample> samples()
{
    std::vector<short> pcm((size_t)kFrames * kChannels);
    // Values lie between -30,000 and 29,999 and so fit a short; the first two are -30,000 and
    // -22,081.
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = (short)((i * 7919) % 60000 - 30000);
    WAVEFORMATEX f = testWaveFormat(WAVE_FORMAT_PCM, kChannels, 16);
    RiffBuilder wav;
    // The first 16 bytes only: a PCM format chunk can go without the cbSize at the end of
    // WAVEFORMATEX.
    wav.chunk("fmt ", std::vector<uint8_t>((uint8_t*)&f, (uint8_t*)&f + 16))
        .chunk("data", std::vector<uint8_t>((uint8_t*)pcm.data(), (uint8_t*)(pcm.data() + pcm.size())));
    std::vector<Sample> all;
    if (!writeFile(mediaPath(), wav.file("WAVE")))
        return all;
    const std::string peakPath = workFolder() + "mutant.yqk";
    for (int flags : {-1, -2}) {
        // Both passes build at the same path, so the earlier file must go first.
        DeleteFileA(peakPath.c_str());
        PeakRef peak;
        if (FAILED(YqAudioPeak_CreateInstance(&peak.p, nullptr, mediaPath().c_str(), nullptr, kBlockFrames, -1, 0)) ||
            peak.p->Build(flags, nullptr) != S_OK)
            return {};
        peak.p->SetKeepOpen(FALSE);
        Sample s{flags == -1 ? "16-bit peaks" : "8-bit peaks", readFile(peakPath), {}, {}};
        if (s.bytes.size() < 128)
            return {};
        describePeakFile(s);
        all.push_back(s);
    }
    return all;
}

// A negative count is judged by its size: -50 allows 0 to 50 outputs.
void check(Mutant& m, HRESULT hr, int produced, int count, const char* what)
{
    const int most = count < 0 ? -count : count;
    if (SUCCEEDED(hr) && (produced < 0 || produced > most))
        m.fail("%s of %d outputs produced %d", what, count, produced);
    m.require(hr == S_OK, what);
}

void read(Mutant& m)
{
    PeakRef peak;
    const int level = m.random().below(3) == 0 ? 2048 : -1;
    // The call names the media, not the mutant: the peak object looks beside it for the matching
    // name. The mutant must therefore lie in the work folder as mutant.yqk.
    HRESULT hr = YqAudioPeak_CreateInstance(&peak.p, nullptr, mediaPath().c_str(), nullptr, kBlockFrames, level,
                                            YQPEAK_READONLY);
    m.require(hr == S_OK, "the peak file is not taken as valid");
    if (FAILED(hr) || !peak.p)
        return;
    m.require(peak.p->IsValid() == 1, "IsValid");
    uint8_t* header = m.buffer(64);
    if (header)
        peak.p->GetHeader(header, 64);
    // Zoomed out over the whole source, around one block, and below it;
    // starts and lengths also past the source's end.
    const LONGLONG starts[] = {0, 100, kFrames - 10, kFrames + 500};
    const LONGLONG lengths[] = {kFrames, kBlockFrames, 37, 3 * kFrames};
    for (int q = 0; q < 4; ++q) {
        const LONGLONG start = starts[m.random().below(4)];
        const LONGLONG length = lengths[m.random().below(4)];
        int count = 1 + (int)m.random().below(200);
        if (m.random().below(4) == 0)
            count = -count;
        const int n = count < 0 ? -count : count;
        const int channel = (int)m.random().below(kChannels);
        int produced = -1;
        // For the start past the end (10,507) check gets S_OK in place of the call's result, so
        // only the count of outputs is judged.
        const bool inside = start < kFrames;
        // Two values for each output and channel: 200 outputs take 800 bytes here and 1,600 at 16
        // bits.
        signed char* all8 = (signed char*)m.buffer((size_t)n * kChannels * 2);
        if (all8) {
            hr = peak.p->GetPeaks8(start, length, all8, count, &produced);
            check(m, inside ? hr : S_OK, produced, count, "all channels, 8 bits");
        }
        short* all16 = (short*)m.buffer((size_t)n * kChannels * 2 * sizeof(short));
        if (all16) {
            // Reset before the call, so that the previous call's count cannot pass for this one's.
            produced = -1;
            hr = peak.p->GetPeaks16(start, length, all16, count, &produced);
            check(m, inside ? hr : S_OK, produced, count, "all channels, 16 bits");
        }
        signed char* one8 = (signed char*)m.buffer((size_t)n * 2);
        if (one8) {
            produced = -1;
            hr = peak.p->GetChannelPeaks8(start, length, channel, one8, count, &produced);
            check(m, inside ? hr : S_OK, produced, count, "one channel, 8 bits");
        }
        short* one16 = (short*)m.buffer((size_t)n * 2 * sizeof(short));
        if (one16) {
            produced = -1;
            hr = peak.p->GetChannelPeaks16(start, length, channel, one16, count, &produced);
            check(m, inside ? hr : S_OK, produced, count, "one channel, 16 bits");
        }
    }
}

}  // namespace

extern const Adapter peakFileAdapter = {".yqk", samples, read, nullptr, nullptr};

}  // namespace mutation
