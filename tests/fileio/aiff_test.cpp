// The AIFF filter: hand-made AIFF and AIFC files read, damaged files
// refused, and the bytes of written files (the 80-bit rate, sizes, pad).
#include <gtest/gtest.h>
#include "test_aiff.h"
#include "wavfixture.h"

namespace {

const LONG kAiffCookie = 2;

struct ReadResult {
    HRESULT open = E_FAIL;
    WAVEFORMATEX format = {};
    LONGLONG frames = -1;
    std::vector<uint8_t> samples;  // every frame, read in blocks of 7
};

ReadResult readAiff(const std::vector<uint8_t>& bytes)
{
    ReadResult r;
    TempFile file(bytes);
    HYQFILE h = nullptr;
    r.open = YqOpenFile(&h, file.path().c_str(), 0);
    if (FAILED(r.open))
        return r;
    YQSTREAMINFO si;
    if (SUCCEEDED(YqGetStreamInfo(h, 0, &si, 0))) {
        r.format = *(const WAVEFORMATEX*)si.format;
        r.frames = si.sampleCount;
        YqFreeStreamInfo(&si);
    }
    IYqDataStream* ds = nullptr;
    if (SUCCEEDED(YqGetStream(&ds, h, 0, 0, nullptr))) {
        IYqAudioDataStream* a = (IYqAudioDataStream*)ds;
        std::vector<uint8_t> block((size_t)7 * r.format.nBlockAlign);
        for (;;) {
            LONG got = 0;
            HRESULT hr = a->Read(block.data(), 7, &got);
            if (hr != S_OK || got <= 0) {
                EXPECT_EQ(hr, YQ_E_ENDOFDATA) << "the end reads as the end";
                break;
            }
            r.samples.insert(r.samples.end(), block.begin(), block.begin() + (size_t)got * r.format.nBlockAlign);
        }
        ds->Release();
    }
    YqCloseFile(h);
    return r;
}

std::vector<uint8_t> countingBytes(size_t n)
{
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = (uint8_t)(i * 7 + 3);
    return b;
}

}  // namespace

TEST(AiffRead, LayoutsAndSampleSizes)
{
    FileTypes list;
    struct Case {
        const char* name;
        uint16_t channels, bits;
        const char* compression;
        WORD tag, handedBits;
    } cases[] = {
        {"8-bit mono", 1, 8, nullptr, WAVE_FORMAT_YQ_SIGNED, 8},
        {"16-bit stereo", 2, 16, nullptr, WAVE_FORMAT_YQ_BIGENDIAN, 16},
        {"12-bit in two bytes", 2, 12, nullptr, WAVE_FORMAT_YQ_BIGENDIAN, 16},
        {"20-bit in three bytes", 3, 20, nullptr, WAVE_FORMAT_YQ_BIGENDIAN, 24},
        {"24-bit six channels", 6, 24, nullptr, WAVE_FORMAT_YQ_BIGENDIAN, 24},
        {"32-bit", 2, 32, nullptr, WAVE_FORMAT_YQ_BIGENDIAN, 32},
        {"AIFC NONE", 2, 16, "NONE", WAVE_FORMAT_YQ_BIGENDIAN, 16},
        {"AIFC twos", 1, 24, "twos", WAVE_FORMAT_YQ_BIGENDIAN, 24},
        {"AIFC sowt is little-endian", 2, 16, "sowt", WAVE_FORMAT_PCM, 16},
        {"AIFC sowt 8-bit", 1, 8, "sowt", WAVE_FORMAT_YQ_SIGNED, 8},
    };
    for (const Case& c : cases) {
        AiffSpec spec;
        spec.channels = c.channels;
        spec.bits = c.bits;
        spec.frames = 101;
        spec.compression = c.compression;
        spec.extras = true;
        spec.offset = c.compression ? 6 : 0;
        const size_t align = (size_t)c.channels * ((c.bits + 7) / 8);
        spec.samples = countingBytes(align * spec.frames);
        ReadResult r = readAiff(aiffFile(spec));
        ASSERT_EQ(r.open, S_OK) << c.name;
        EXPECT_EQ(r.format.wFormatTag, c.tag) << c.name;
        EXPECT_EQ(r.format.wBitsPerSample, c.handedBits) << c.name;
        EXPECT_EQ(r.format.nChannels, c.channels) << c.name;
        EXPECT_EQ(r.format.nBlockAlign, align) << c.name;
        EXPECT_EQ(r.format.nSamplesPerSec, 44100u) << c.name;
        EXPECT_EQ(r.format.nAvgBytesPerSec, 44100u * align) << c.name;
        EXPECT_EQ(r.frames, 101) << c.name;
        EXPECT_EQ(r.samples, spec.samples) << c.name << ": the file's own bytes";
    }
}

TEST(AiffRead, RatesThroughTheExtendedValue)
{
    FileTypes list;
    struct Case { std::vector<uint8_t> bytes; DWORD rate; } cases[] = {
        {{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 44100},
        {{0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}, 8000},
        {{0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}, 48000},
        {{0x40, 0x10, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}, 192000},
        {{0x40, 0x11, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}, 384000},
        {{0x40, 0x13, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}, 1536000},
        {{0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 1},
        {{0x40, 0x0D, 0xFA, 0x00, 0x80, 0, 0, 0, 0, 0}, 32000},  // 32000.25 truncated
        {{0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 44100},     // sign bit
        {extendedRate(0xFFFFFFFFu), 0},  // its byte rate passes 32 bits
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        AiffSpec spec;
        spec.rate = cases[i].bytes;
        ReadResult r = readAiff(aiffFile(spec));
        if (cases[i].rate == 0) {
            EXPECT_EQ(r.open, YQ_E_UNSUPPORTED) << "case " << i;
            continue;
        }
        ASSERT_EQ(r.open, S_OK) << "case " << i;
        EXPECT_EQ(r.format.nSamplesPerSec, cases[i].rate) << "case " << i;
    }
}

TEST(AiffRead, DamagedFilesAreRefused)
{
    FileTypes list;
    auto with = [](void (*change)(AiffSpec&)) {
        AiffSpec s;
        change(s);
        return aiffFile(s);
    };
    auto patched = [](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> f = aiffFile(AiffSpec());
        for (size_t i = 0; i < bytes.size(); ++i)
            f[at + i] = bytes[i];
        return f;
    };
    std::vector<uint8_t> good = aiffFile(AiffSpec());
    std::vector<uint8_t> noSsnd(good.begin(), good.begin() + 12 + 8 + 18);
    noSsnd[4] = 0, noSsnd[5] = 0, noSsnd[6] = 0, noSsnd[7] = (uint8_t)(noSsnd.size() - 8);
    std::vector<uint8_t> commCut(good.begin(), good.begin() + 12 + 8 + 10);
    struct Case { const char* name; std::vector<uint8_t> bytes; HRESULT want; } cases[] = {
        {"AIFC ulaw", with([](AiffSpec& s) { s.compression = "ulaw"; }), YQ_E_UNSUPPORTED},
        {"AIFC fl32", with([](AiffSpec& s) { s.compression = "fl32"; }), YQ_E_UNSUPPORTED},
        {"no channels", with([](AiffSpec& s) { s.channels = 0; }), YQ_E_UNSUPPORTED},
        {"negative channels", with([](AiffSpec& s) { s.channels = 0x8000; }), YQ_E_UNSUPPORTED},
        {"0 bits", with([](AiffSpec& s) { s.bits = 0; }), YQ_E_UNSUPPORTED},
        {"33 bits", with([](AiffSpec& s) { s.bits = 33; s.samples = {1, 2}; }), YQ_E_UNSUPPORTED},
        {"frames too large for a block", with([](AiffSpec& s) { s.channels = 30000; s.bits = 24; s.samples = {1, 2}; }),
         YQ_E_UNSUPPORTED},
        {"rate 0", with([](AiffSpec& s) { s.rate = std::vector<uint8_t>(10, 0); }), YQ_E_UNSUPPORTED},
        {"rate below 1 Hz", with([](AiffSpec& s) { s.rate = {0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}; }),
         YQ_E_UNSUPPORTED},
        {"infinite rate", with([](AiffSpec& s) { s.rate = {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}; }),
         YQ_E_UNSUPPORTED},
        {"SSND offset past the chunk", patched(12 + 26 + 8, {0x7F, 0xFF, 0xFF, 0xF0}), YQ_E_UNSUPPORTED},
        {"SSND shorter than its fields", patched(12 + 26 + 4, {0, 0, 0, 4}), YQ_E_UNSUPPORTED},
        {"COMM shorter than 18 bytes", patched(12 + 4, {0, 0, 0, 16}), YQ_E_UNSUPPORTED},
        {"no SSND", noSsnd, YQ_E_UNSUPPORTED},
        {"COMM cut by the file", commCut, YQ_E_READ},
    };
    for (const Case& c : cases) {
        ReadResult r = readAiff(c.bytes);
        EXPECT_EQ(r.open, c.want) << c.name;
    }
    // Not AIFF at all: no type claims the file.
    std::vector<uint8_t> other = good;
    memcpy(other.data() + 8, "8SVX", 4);
    EXPECT_FALSE(SUCCEEDED(readAiff(other).open));
}

TEST(AiffRead, LengthIsTheShorterOfCommAndData)
{
    FileTypes list;
    AiffSpec spec;
    spec.frames = 1000;
    spec.samples = countingBytes(4 * 250);
    ReadResult r = readAiff(aiffFile(spec));
    ASSERT_EQ(r.open, S_OK);
    EXPECT_EQ(r.frames, 250);
    EXPECT_EQ(r.samples, spec.samples);
    // A file cut inside its samples: the frames that are there.
    spec.frames = 250;
    std::vector<uint8_t> cut = aiffFile(spec);
    cut.resize(cut.size() - 401);
    r = readAiff(cut);
    ASSERT_EQ(r.open, S_OK);
    EXPECT_EQ(r.frames, 149);
    EXPECT_EQ(r.samples, std::vector<uint8_t>(spec.samples.begin(), spec.samples.begin() + 149 * 4));
}

TEST(AiffRead, SeekAndTypeInformation)
{
    FileTypes list;
    IYqFileFilter* f = nullptr;
    ASSERT_EQ(YqFileIO_GetFilter(&f, kAiffCookie), S_OK);
    char text[128];
    f->GetName(text, sizeof(text));
    EXPECT_STREQ(text, "Audio Interchange File Format (AIFF)");
    f->GetFilterString(text, sizeof(text));
    EXPECT_STREQ(text, "AIFF (*.aif)|*.aif|");
    DWORD caps = 0;
    f->GetCaps(&caps);
    EXPECT_EQ(caps, 3u);

    AiffSpec spec;
    spec.samples = countingBytes(4 * 100);
    TempFile file(aiffFile(spec));
    LONG cookie = -1;
    EXPECT_EQ(YqGetFileInfoCookie(nullptr, file.path().c_str(), &cookie), S_OK);
    EXPECT_EQ(cookie, kAiffCookie) << "found by its content";
    YQFILTERFILE h = 0;
    ASSERT_EQ(f->Open(file.path().c_str(), 0, &h), S_OK);
    YQFILTERSTREAM s = 0;
    ASSERT_EQ(f->OpenStream(h, 0, 0, nullptr, &s), S_OK);
    LONGLONG pos = -1;
    struct { LONGLONG frames; DWORD origin; LONGLONG want; } seeks[] = {
        {10, YQSEEK_SET, 10}, {5, YQSEEK_CUR, 15}, {3, YQSEEK_END, 97}, {-50, YQSEEK_SET, 0}, {500, YQSEEK_SET, 100},
    };
    for (auto& k : seeks) {
        EXPECT_EQ(f->Seek(s, k.frames, k.origin, &pos), S_OK);
        EXPECT_EQ(pos, k.want);
    }
    EXPECT_EQ(f->Seek(s, 0, 3, &pos), E_INVALIDARG);
    LONG got = -1;
    uint8_t frame[4];
    EXPECT_EQ(f->Read(s, frame, 1, &got), YQ_E_ENDOFDATA);
    f->Seek(s, 42, YQSEEK_SET, &pos);
    ASSERT_EQ(f->Read(s, frame, 1, &got), S_OK);
    EXPECT_EQ(got, 1);
    EXPECT_EQ(memcmp(frame, spec.samples.data() + 42 * 4, 4), 0);
    double seconds = 0;
    f->GetDuration(s, &seconds);
    EXPECT_DOUBLE_EQ(seconds, 100.0 / 44100);
    f->CloseStream(s);
    f->Close(h);
}

TEST(AiffWrite, HeaderRateAndPad)
{
    FileTypes list;
    struct Case { DWORD rate; WORD channels, bits; LONG frames; std::vector<uint8_t> rateBytes; } cases[] = {
        {44100, 2, 16, 1000, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {8000, 1, 8, 1001, {0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0}},
        {192000, 6, 24, 333, {0x40, 0x10, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
        {22050, 1, 32, 17, {0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {11025, 1, 8, 7, {0x40, 0x0C, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The source has the file's sample size as little-endian PCM.
        WAVEFORMATEX src = waveFormat(WAVE_FORMAT_PCM, c.channels, c.rate, c.bits);
        std::vector<unsigned char> pcm = rampBytes((size_t)c.frames * src.nBlockAlign);
        TempPath path(".aif");
        IStream* source = memorySource(pcm);
        ASSERT_EQ(writeWav(path.c_str(), src, source, src, nullptr, nullptr, 0, kAiffCookie), S_OK);
        source->Release();
        std::vector<unsigned char> b = readAll(path.str());
        const size_t data = (size_t)c.frames * src.nBlockAlign;
        ASSERT_EQ(b.size(), 54 + data + (data & 1)) << c.rate;
        auto be32 = [&](size_t at) { return (DWORD)b[at] << 24 | (DWORD)b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]; };
        EXPECT_EQ(memcmp(b.data(), "FORM", 4), 0);
        EXPECT_EQ(be32(4), b.size() - 8) << "FORM counts the pad";
        EXPECT_EQ(memcmp(b.data() + 8, "AIFFCOMM", 8), 0);
        EXPECT_EQ(be32(16), 18u);
        EXPECT_EQ(b[20] << 8 | b[21], c.channels);
        EXPECT_EQ(be32(22), (DWORD)c.frames);
        EXPECT_EQ(b[26] << 8 | b[27], c.bits);
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + 28, b.begin() + 38), c.rateBytes) << c.rate;
        EXPECT_EQ(memcmp(b.data() + 38, "SSND", 4), 0);
        EXPECT_EQ(be32(42), data + 8) << "SSND does not count the pad";
        EXPECT_EQ(be32(46), 0u);
        // Samples: big-endian, and signed at 8 bits.
        const unsigned bytes = c.bits / 8;
        bool same = true;
        for (size_t i = 0; i < data && same; ++i) {
            const size_t sample = i / bytes, k = i % bytes;
            unsigned char want = pcm[sample * bytes + (bytes - 1 - k)];
            if (bytes == 1)
                want ^= 0x80;
            same = b[54 + i] == want;
        }
        EXPECT_TRUE(same) << c.rate;
        if (data & 1) {
            EXPECT_EQ(b.back(), 0);
        }
        // And it reads back as written.
        ReadResult r = readAiff(b);
        ASSERT_EQ(r.open, S_OK);
        EXPECT_EQ(r.format.nSamplesPerSec, c.rate);
        EXPECT_EQ(r.frames, c.frames);
        EXPECT_EQ(r.samples, std::vector<uint8_t>(b.begin() + 54, b.begin() + 54 + data));
    }
}

TEST(AiffWrite, FailingSourceAndCancelAreReported)
{
    FileTypes list;
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    std::vector<unsigned char> pcm = rampBytes(4 * 30000);
    {
        TempPath path(".aif");
        TestSource* source = new TestSource(pcm, 0x7FFFFFFF, 40000);
        EXPECT_EQ(writeWav(path.c_str(), f, source, f, nullptr, nullptr, 0, kAiffCookie), E_FAIL);
        source->Release();
    }
    TempPath path(".aif");
    IStream* source = memorySource(pcm);
    WRITE_STATUS status = {};
    status.total = 100;
    auto cancel = [](WRITE_STATUS* st, LONGLONG position) -> int { return position < st->total / 2; };
    EXPECT_EQ(writeWav(path.c_str(), f, source, f, &status, cancel, 0, kAiffCookie), YQ_E_CANCELLED);
    source->Release();
}
