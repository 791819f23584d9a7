// Windows half of interop/wavacm_test.py: decodes the compressed WAV files
// that sox and ffmpeg made, sequentially and at random positions, and
// encodes a signal into IMA ADPCM and the G.711 formats for the tools.
#include <gtest/gtest.h>
#include "createdwav.h"
#include "test_paths.h"
#include <msacm.h>

namespace {

// The positions and counts of the random reads: the same rule on both
// sides (a small linear congruential sequence from the length).
std::vector<std::pair<LONGLONG, LONG>> randomReads(LONGLONG frames)
{
    std::vector<std::pair<LONGLONG, LONG>> reads;
    // The seed is fixed and unsigned arithmetic wraps modulo 2^64, so each run gives the same
    // sequence for the same length. Code in a language with unbounded integers has to cut the
    // product to 64 bits to follow it.
    unsigned long long x = 12345;
    for (int i = 0; i < 200; ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        // Shifting by 33 leaves 31 bits, so positions stay below both 2^31 and the length. An
        // empty stream gives position 0 instead of a division by zero.
        const LONGLONG at = frames ? (LONGLONG)((x >> 33) % (unsigned long long)frames) : 0;
        // Counts run from 1 to 3000 whatever the position, so a read that starts near the end asks
        // for more frames than remain.
        const LONG count = 1 + (LONG)((x >> 20) % 3000);
        reads.push_back({at, count});
    }
    return reads;
}

}  // namespace

// The DISABLED_ prefix keeps googletest from running this unless disabled tests are asked for,
// since it needs the tools' files in the interop directory.
TEST(DISABLED_WavAcmInterop, DecodeToolFiles)
{
    const std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    FileTypes types;
    std::string report;
    for (const std::string& name : filesMatching(out, "in_*.wav")) {
        SCOPED_TRACE(name);
        const std::string path = out + "\\" + name;
        HYQFILE file = nullptr;
        ASSERT_EQ(YqOpenFile(&file, path.c_str(), 0), S_OK);
        IYqDataStream* ds = nullptr;
        ASSERT_EQ(YqGetStream(&ds, file, 0, 0, nullptr), S_OK);
        IYqAudioDataStream* a = (IYqAudioDataStream*)ds;
        WAVEFORMATEX* f = nullptr;
        ASSERT_EQ(a->GetFormat(&f, nullptr), S_OK);
        ASSERT_EQ(f->wFormatTag, WAVE_FORMAT_PCM);
        const DWORD align = f->nBlockAlign;
        LONGLONG length = 0;
        ASSERT_EQ(a->GetLength(&length), S_OK);
        report += name + " " + std::to_string(f->nChannels) + " " + std::to_string(f->nSamplesPerSec) + " " +
                  std::to_string(f->wBitsPerSample) + " " + std::to_string(length) + "\n";
        // Sequential reads of odd sizes, to the end.
        std::string seq;
        // Room for 4099 frames is enough: the largest count the loop can ask for is 2999 + 1013 =
        // 4012.
        std::vector<char> buf((size_t)4099 * align);
        // The counts go 1, 1014, 2027, 3040, 1053 and so on, so reads keep starting and ending at
        // shifting places within the codec's blocks.
        for (LONG n = 1;; n = n % 3000 + 1013) {
            LONG got = 0;
            HRESULT hr = a->Read(buf.data(), n, &got);
            // Compressed and PCM streams end with different codes, so both are accepted and the
            // zero count alone ends the loop.
            ASSERT_TRUE(hr == S_OK || hr == YQ_E_ENDOFDATA) << std::hex << hr;
            if (got == 0)
                break;
            seq.append(buf.data(), (size_t)got * align);
        }
        ASSERT_TRUE(writeWholeFile(path + ".seq", seq.data(), seq.size()));
        std::string rnd;
        for (const auto& r : randomReads(length)) {
            std::vector<char> b((size_t)r.second * align);
            LONG got = 0;
            ASSERT_EQ(a->ReadAt(r.first, b.data(), r.second, &got), S_OK) << r.first;
            // Only the frames delivered are kept, so a read cut short by the end adds fewer bytes
            // and the records in ".rand" have no fixed size.
            rnd.append(b.data(), (size_t)got * align);
        }
        ASSERT_TRUE(writeWholeFile(path + ".rand", rnd.data(), rnd.size()));
        ds->Release();
        YqCloseFile(file);
    }
    // Written last: a failed ASSERT in the loop leaves the test first, so no report appears unless
    // every file decoded.
    ASSERT_TRUE(writeWholeFile(out + "\\decoded.txt", report.data(), report.size()));
}

TEST(DISABLED_WavAcmInterop, EncodeSignal)
{
    const std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    FileTypes types;
    struct Target {
        const char* name;
        WORD tag, channels;
        DWORD rate;
    } targets[] = {
        {"out_ima_mono.wav", 17, 1, 8000},
        {"out_ima_stereo.wav", 17, 2, 22050},
        {"out_ulaw.wav", 7, 1, 8000},
        {"out_alaw.wav", 6, 2, 11025},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        // The raw signal is picked by channel count alone, so both stereo targets encode the same
        // samples, labelled 22050 Hz in one and 11025 Hz in the other.
        std::vector<unsigned char> signal = readAll(out + "\\signal_" + std::to_string(t.channels) + ".raw");
        ASSERT_FALSE(signal.empty());
        WAVEFORMATEX pcm = waveFormat(WAVE_FORMAT_PCM, t.channels, t.rate, 16);
        BYTE codec[256] = {};
        WAVEFORMATEX* wfx = (WAVEFORMATEX*)codec;
        // The tag is the one field filled in; the flag below holds the suggestion to it and the
        // codec supplies the rest, including extra bytes past the 18 of WAVEFORMATEX.
        wfx->wFormatTag = t.tag;
        ASSERT_EQ(acmFormatSuggest(nullptr, &pcm, wfx, sizeof(codec), ACM_FORMATSUGGESTF_WFORMATTAG), 0u);
        IStream* source = memorySource(signal);
        ASSERT_EQ(writeCodecWav(out + "\\" + t.name, wfx, source, pcm), S_OK);
        source->Release();
    }
}
