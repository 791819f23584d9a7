// Tests of peak files and peak objects: the scanning kernel, building and
// reading through the three paths, staleness, names and updates.
#include <gtest/gtest.h>
#include <windows.h>
#include <math.h>
#include <string.h>
#include <string>
#include <algorithm>
#include <vector>
#include "talunk.h"
#include "temp_file.h"
#include "test_paths.h"

namespace {

// A folder of its own in the temporary folder, removed with its files.
class TempDir {
public:
    // GetTempFileNameA creates an empty file to reserve a unique name. The file has to be deleted
    // before a folder can take that name.
    TempDir()
    {
        char base[MAX_PATH], name[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        GetTempFileNameA(base, "yqp", 0, name);
        DeleteFileA(name);
        CreateDirectoryA(name, nullptr);
        path_ = name;
    }
    // Deletes plain files only, one level deep. A file still open could not be deleted, so tests
    // declare the folder before their peak objects: locals are destroyed in reverse order, and the
    // peaks let go of their files first.
    ~TempDir()
    {
        for (const std::string& f : filesMatching(path_, "*"))
            if (f != "." && f != "..")
                DeleteFileA((path_ + "\\" + f).c_str());
        RemoveDirectoryA(path_.c_str());
    }
    std::string file(const char* name) const { return path_ + "\\" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

WAVEFORMATEX format(WORD tag, WORD channels, WORD bits)
{
    // Zeroing also sets cbSize to 0, meaning that no extra format bytes follow. The remaining
    // fields are derived from the arguments, with the rate fixed at 44100 Hz.
    WAVEFORMATEX w = {};
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = 44100;
    w.wBitsPerSample = bits;
    w.nBlockAlign = (WORD)(channels * bits / 8);
    w.nAvgBytesPerSec = 44100 * w.nBlockAlign;
    return w;
}

// A canonical WAV file of the samples.
bool writeWav(const std::string& path, const WAVEFORMATEX& w, const void* samples, DWORD frames)
{
    Bytes b;
    DWORD data = frames * w.nBlockAlign;
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header make 36. Only the first 16 bytes of the structure are
    // written, which drops cbSize.
    b.fourcc("RIFF").u32(36 + data).fourcc("WAVE").fourcc("fmt ").u32(16).raw(&w, 16);
    b.fourcc("data").u32(data).raw(samples, data);
    return writeWholeFile(path, b.v.data(), b.v.size());
}

// Stereo 16-bit test signal: two sines with noise, odd length.
std::vector<short> testSignal(int frames)
{
    std::vector<short> s(2 * frames);
    // A fixed seed and wrapping unsigned arithmetic give the same noise on every run, so
    // independent calls with the same length return identical signals. The noise pushes outwards
    // by less than 200 and 300, which keeps both channels well within 16 bits.
    unsigned x = 1;
    for (int i = 0; i < frames; ++i) {
        x = x * 1103515245u + 12345u;
        s[2 * i] = (short)(20000 * sin(i * 0.013) + ((x >> 16) % 200));
        s[2 * i + 1] = (short)(-15000 * sin(i * 0.0031) - ((x >> 8) % 300));
    }
    return s;
}

// Plain per-block min/max of 16-bit data as the peak file defines it: block
// k covers the frames up to the one that completes it, starting with the
// last frame of the block before.
std::vector<short> expectedBlocks(const std::vector<short>& s, int channels, long long frames, int blockFrames)
{
    // The block count is rounded up and the frames are then spread evenly over the blocks, so a
    // block may cover fewer than blockFrames. For 1000 frames and 256 this gives 4 blocks and a
    // step of 1000 * 16384 / 4 = 4096000, which is 250 frames each.
    long long blocks = (frames + blockFrames - 1) / blockFrames;
    long long step = (long long)((double)frames * 16384 / blocks);
    std::vector<short> out;
    // Positions are counted in 1/16384 of a frame. What a block takes beyond its step stays in
    // phase and shortens the next one, so fractional block lengths even out over the stream.
    long long phase = 0, f = 0, prev = -1;
    for (long long b = 0; b < blocks; ++b) {
        std::vector<int> mn(channels, 32767), mx(channels, -32768);
        auto take = [&](long long i) {
            for (int c = 0; c < channels; ++c) {
                mn[c] = std::min<int>(mn[c], s[i * channels + c]);
                mx[c] = std::max<int>(mx[c], s[i * channels + c]);
            }
        };
        // The last frame of the previous block is counted again, so that neighbouring blocks meet
        // without a gap. The first block has no such frame.
        if (prev >= 0)
            take(prev);
        while (phase < step && f < frames) {
            take(f++);
            phase += 16384;
        }
        phase -= step;
        prev = f - 1;
        for (int c = 0; c < channels; ++c) {
            out.push_back((short)mn[c]);
            out.push_back((short)mx[c]);
        }
    }
    return out;
}

// Owns one reference and gives it back at the end of the scope. Creation functions write straight
// into p, so p must be null at that moment or the old object would never be released. A copy would
// release the same reference twice, so objects of this type are used in place.
struct Peak {
    IAudioPeak* p = nullptr;
    ~Peak() { if (p) p->Release(); }
    IAudioPeak* operator->() const { return p; }
};

// Returns an empty vector when the file cannot be opened. Sharing writes as well as reads lets a
// test look at a peak file that an object still holds open for writing.
std::vector<BYTE> fileBytes(const std::string& path)
{
    std::vector<BYTE> out;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    out.resize(GetFileSize(h, nullptr));
    DWORD got = 0;
    if (!out.empty())
        ReadFile(h, out.data(), (DWORD)out.size(), &got, nullptr);
    CloseHandle(h);
    return out;
}

// Replaces four bytes in the machine's little-endian order and writes the whole file anew. The
// four bytes must lie inside the file, because nothing extends the vector.
void patchFile(const std::string& path, DWORD offset, DWORD value)
{
    std::vector<BYTE> b = fileBytes(path);
    memcpy(&b[offset], &value, 4);
    writeWholeFile(path, b.data(), b.size());
}

// A source with a stream number, for the name rule.
class StreamSource final : public CAudioPeakSource {
public:
    // Keeps the name's pointer and not a copy, so the string must outlive the source.
    StreamSource(const char* name, int stream) : name_(name), stream_(stream) { wfx_ = format(1, 1, 16); }
    // The sources in these tests are locals, so a request to destroy one must not free it.
    void STDMETHODCALLTYPE Destroy(int) override {}
    HRESULT STDMETHODCALLTYPE Open() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Read(LONGLONG, int, void*, int, int* got) override { *got = 0; return S_OK; }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
    const WAVEFORMATEX* STDMETHODCALLTYPE GetFormat() override { return &wfx_; }
    int STDMETHODCALLTYPE GetStreamIndex() override { return stream_; }
    LONGLONG STDMETHODCALLTYPE GetLength() override { return 0; }
    HRESULT STDMETHODCALLTYPE GetName(char* b, int n) override { lstrcpynA(b, name_, n); return S_OK; }

private:
    const char* name_;
    int stream_;
    WAVEFORMATEX wfx_;
};

// Samples in memory under the name of a media file that may not exist.
class NamedMemorySource final : public CAudioPeakSource {
public:
    // Both the name and the samples are borrowed and must live as long as the source. The format
    // is fixed to 16-bit stereo, so the vector holds two values per frame.
    NamedMemorySource(const char* name, const std::vector<short>& s) : name_(name), s_(s) { wfx_ = format(1, 2, 16); }
    void STDMETHODCALLTYPE Destroy(int) override {}
    HRESULT STDMETHODCALLTYPE Open() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Read(LONGLONG pos, int, void* b, int n, int* got) override
    {
        // Position and count are in frames. Near the end the read is cut, and past it zero frames
        // are returned with S_OK: with 3000 frames, asking for 256 at 2900 gives 100. A frame is 4
        // bytes, hence the factor in the copy.
        LONGLONG frames = (LONGLONG)s_.size() / 2;
        *got = pos >= frames ? 0 : (int)std::min<LONGLONG>(n, frames - pos);
        memcpy(b, s_.data() + 2 * pos, (size_t)*got * 4);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
    const WAVEFORMATEX* STDMETHODCALLTYPE GetFormat() override { return &wfx_; }
    int STDMETHODCALLTYPE GetStreamIndex() override { return -1; }
    LONGLONG STDMETHODCALLTYPE GetLength() override { return (LONGLONG)s_.size() / 2; }
    HRESULT STDMETHODCALLTYPE GetName(char* b, int n) override { lstrcpynA(b, name_, n); return S_OK; }

private:
    const char* name_;
    const std::vector<short>& s_;
    WAVEFORMATEX wfx_;
};

// Lets a build run until the reported progress reaches at_: Step then returns 0, which asks the
// build to stop. It also records the range, the last progress and the final result, so that a test
// can check the whole sequence of calls afterwards.
class CancelAt final : public IAudioPeakProgress {
public:
    explicit CancelAt(LONGLONG at) : at_(at) {}
    void STDMETHODCALLTYPE Destroy(int) override {}
    int STDMETHODCALLTYPE Begin(const char*, int range, int) override { range_ = range; return 1; }
    int STDMETHODCALLTYPE Step(LONGLONG done) override { last_ = done; return done < at_; }
    int STDMETHODCALLTYPE End(HRESULT hr) override { end_ = hr; return 1; }
    LONGLONG at_, last_ = -1;
    int range_ = 0;
    HRESULT end_ = 0;
};

}  // namespace

TEST(PeakKernel, BlocksOf1000FramesShareTheirBoundaryFrame)
{
    std::vector<short> ramp(1000);
    for (int i = 0; i < 1000; ++i)
        ramp[i] = (short)(i * 7);
    // Running extremes for one channel: a 16-bit minimum followed by a 16-bit maximum. They start
    // inverted, at 32767 and -32768, so the first sample replaces both.
    BYTE mm[4];
    YqAudioPeak_InitMinMaxArray(YQST_S16, 1, mm);
    short mn0, mx0;
    memcpy(&mn0, mm, 2);
    memcpy(&mx0, mm + 2, 2);
    EXPECT_EQ(mn0, 32767);
    EXPECT_EQ(mx0, -32768);
    const void* p = ramp.data();
    // The pointer, the remaining frames and the phase are passed by address and moved on by each
    // call, which is how the loop below walks through the ramp. The step is 250 frames, as 1000
    // frames make 4 blocks.
    int frames = 1000, phase = 0, step = 1000 * 16384 / 4;
    short out[8];
    int made = 0;
    // Each TRUE means one finished block stored at index made. The call returns FALSE once the
    // input is used up, which ends the loop.
    while (YqAudioPeak_CalcMinMax(YQST_S16, nullptr, out, made, step, &p, &frames, &phase, 1, -1, mm))
        ++made;
    ASSERT_EQ(made, 4);
    EXPECT_EQ(frames, 0);
    std::vector<short> want = expectedBlocks(ramp, 1, 1000, 256);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], want[i]) << i;
    // Block 0 ends with frame 249 and block 1 starts with it.
    EXPECT_EQ(out[1], 249 * 7);
    EXPECT_EQ(out[2], 249 * 7);
    EXPECT_EQ(out[7], 999 * 7);
}

TEST(PeakKernel, ValuesFollowTheWidthTable)
{
    // Wider samples keep their top 16 bits and lose the rest, so the 0x77 bytes must not matter;
    // big-endian types differ only in byte order. Unsigned 8-bit data is centred first: 0x10 - 128
    // = -112, and times 256 that is -28672. The 8-bit result is the top byte of the 16-bit one.
    struct Case { YQSAMPLETYPE type; std::vector<BYTE> sample; short v16; signed char v8; } cases[] = {
        {YQST_U8, {0x10}, (short)((0x10 - 128) * 256), 0x10 - 128},
        {YQST_S8, {0xF0}, -16 * 256, -16},
        {YQST_S16, {0x34, 0x92}, (short)0x9234, (signed char)0x92},
        {YQST_S24, {0x77, 0x34, 0x92}, (short)0x9234, (signed char)0x92},
        {YQST_S32, {0x01, 0x77, 0x34, 0x92}, (short)0x9234, (signed char)0x92},
        {YQST_S16BE, {0x92, 0x34}, (short)0x9234, (signed char)0x92},
        {YQST_S24BE, {0x92, 0x34, 0x77}, (short)0x9234, (signed char)0x92},
    };
    for (const Case& c : cases) {
        BYTE mm[16];
        YqAudioPeak_InitMinMaxArray(c.type, 1, mm);
        const void* p = c.sample.data();
        int frames = 1, phase = 0;
        short o16[2];
        // A step of 16384 is exactly one frame, so a single sample completes a block and its
        // minimum equals its maximum. Which of the two output pointers is null selects the width
        // of the result.
        ASSERT_TRUE(YqAudioPeak_CalcMinMax(c.type, nullptr, o16, 0, 16384, &p, &frames, &phase, 1, -1, mm)) << c.type;
        EXPECT_EQ(o16[0], c.v16) << c.type;
        EXPECT_EQ(o16[1], c.v16) << c.type;
        // The first call moved the pointer, the frame count and the phase and left its sample in
        // the extremes, so all of them are reset before the 8-bit pass.
        YqAudioPeak_InitMinMaxArray(c.type, 1, mm);
        p = c.sample.data();
        frames = 1;
        phase = 0;
        signed char o8[2];
        ASSERT_TRUE(YqAudioPeak_CalcMinMax(c.type, o8, nullptr, 0, 16384, &p, &frames, &phase, 1, -1, mm));
        EXPECT_EQ(o8[0], c.v8) << c.type;
    }
}

TEST(PeakKernel, FloatsAreScaledTruncatedAndClamped)
{
    // Values are scaled by 32768: -0.5 gives -16384, while -3.0 lies far outside the range and has
    // to stop at -32768.
    float s[] = {-0.5f, -0.25f, -0.00004f, -3.0f};
    BYTE mm[8];
    YqAudioPeak_InitMinMaxArray(YQST_F32, 1, mm);
    const void* p = s;
    int frames = 3, phase = 0;
    short o[2];
    ASSERT_TRUE(YqAudioPeak_CalcMinMax(YQST_F32, nullptr, o, 0, 3 * 16384, &p, &frames, &phase, 1, -1, mm));
    EXPECT_EQ(o[0], -16384);
    EXPECT_EQ(o[1], -1);  // all negative: a negative maximum (truncated toward zero: -1.31 gives -1)
    // The pointer now stands on the fourth sample, so this single-frame block brings in the
    // out-of-range value.
    frames = 1;
    ASSERT_TRUE(YqAudioPeak_CalcMinMax(YQST_F32, nullptr, o, 0, 16384, &p, &frames, &phase, 1, -1, mm));
    EXPECT_EQ(o[0], -32768);
    EXPECT_FALSE(YqAudioPeak_CalcMinMax(YQST_S24IN32, nullptr, o, 0, 16384, &p, &frames, &phase, 1, -1, mm));
}

TEST(PeakObject, BuildWritesTheHeaderAndBlocksByteForByte)
{
    TempDir dir;
    // Not a multiple of 256: 10007 frames need 40 blocks of about 250.2 frames, so the fractional
    // step is exercised too.
    const int frames = 10007;
    std::vector<short> s = testSignal(frames);
    WAVEFORMATEX w = format(1, 2, 16);
    std::string media = dir.file("take.WAV");
    ASSERT_TRUE(writeWav(media, w, s.data(), frames));
    for (int bits : {16, 8}) {
        Peak peak;
        HRESULT hr = YqAudioPeak_CreateInstance(&peak.p, nullptr, media.c_str(), nullptr, 256, -1, 0);
        // A result of 1 means that the object exists but has no valid peak file yet. In the second
        // round the 16-bit file of the first one is found, hence S_OK.
        ASSERT_EQ(hr, bits == 16 ? 1 : S_OK);
        // A negative argument forces a new build, and its lowest bit selects the width: -1 is odd
        // and gives 16 bits, -2 is even and gives 8. Without the force, the second round could
        // keep the valid 16-bit file.
        ASSERT_EQ(peak->Build(bits == 16 ? -1 : -2, nullptr), S_OK);
        EXPECT_EQ(peak->IsValid(), 1);
        char name[MAX_PATH];
        ASSERT_EQ(peak->GetFileName(name, MAX_PATH), S_OK);
        // The media's ".WAV" is replaced whatever its case.
        EXPECT_EQ(std::string(name), dir.file("take.yqk"));
        ASSERT_EQ(peak->SetKeepOpen(FALSE), S_OK);
        std::vector<BYTE> b = fileBytes(name);
        ASSERT_GE(b.size(), 64u);
        EXPECT_EQ(memcmp(b.data(), "YQPK", 4), 0);
        // The seven words after the four magic bytes begin with version, header size, packed media
        // time, bits, channels and frames per block. The seventh is the low half of the 64-bit
        // frame count, which is read on its own below.
        DWORD f[7];
        memcpy(f, b.data() + 4, sizeof(f));
        EXPECT_EQ(f[0], 1u);
        EXPECT_EQ(f[1], 64u);
        EXPECT_EQ(f[2], YqDosGetDateTime(media.c_str()));
        EXPECT_EQ(f[3], (DWORD)bits);
        EXPECT_EQ(f[4], 2u);
        EXPECT_EQ(f[5], 256u);
        long long n;
        // The frame count sits at offset 28, which is not a multiple of 8, so it is copied out
        // instead of being read through a pointer.
        memcpy(&n, b.data() + 28, 8);
        EXPECT_EQ(n, frames);
        for (int i = 36; i < 64; ++i)
            EXPECT_EQ(b[i], 0) << i;
        std::vector<short> want = expectedBlocks(s, 2, frames, 256);
        // 40 blocks of two channels with a minimum and a maximum are 160 values: 384 bytes in all
        // at 16 bits and 224 at 8 bits.
        ASSERT_EQ(b.size(), 64 + want.size() * bits / 8);
        for (size_t i = 0; i < want.size(); ++i) {
            int got = bits == 16 ? (short)(b[64 + 2 * i] | (b[65 + 2 * i] << 8)) : (signed char)b[64 + i];
            ASSERT_EQ(got, bits == 16 ? want[i] : want[i] >> 8) << i;
        }
        // The buffer is larger than the 64-byte header, and the part beyond it must come back as
        // zero.
        BYTE header[70];
        ASSERT_EQ(peak->GetHeader(header, sizeof(header)), S_OK);
        EXPECT_EQ(memcmp(header, b.data(), 64), 0);
        EXPECT_EQ(header[64], 0);
    }
}

TEST(PeakObject, BuildOfManyChannelsFillsItsOutputAreaMoreThanOnce)
{
    // 32 channels of 16-bit peaks take 128 bytes a block, so the 128 KB
    // output area holds 1024 blocks: this build fills it, writes it, and
    // goes on over many source reads.
    TempDir dir;
    // Rounded up this is 1101 blocks, 77 more than the output area holds, and the last one still
    // has to be written from a partly filled area.
    const int channels = 32, frames = 256 * 1100 + 77;
    std::vector<short> s((size_t)frames * channels);
    unsigned x = 7;
    for (size_t i = 0; i < s.size(); ++i) {
        x = x * 1103515245u + 12345u;
        const int c = (int)(i % channels);
        // Each channel has its own frequency, so values stored under a wrong channel or block
        // would show. The sum stays below 30250 and cannot overflow a short.
        s[i] = (short)(30000 * sin((double)(i / channels) * (0.001 + 0.0007 * c)) + (int)((x >> 16) % 500) - 250);
    }
    WAVEFORMATEX w = format(1, channels, 16);
    std::string media = dir.file("wide.wav");
    ASSERT_TRUE(writeWav(media, w, s.data(), frames));
    Peak peak;
    ASSERT_TRUE(SUCCEEDED(YqAudioPeak_CreateInstance(&peak.p, nullptr, media.c_str(), nullptr, 256, -1, 0)));
    ASSERT_EQ(peak->Build(-1, nullptr), S_OK);
    char name[MAX_PATH];
    ASSERT_EQ(peak->GetFileName(name, MAX_PATH), S_OK);
    ASSERT_EQ(peak->SetKeepOpen(FALSE), S_OK);
    std::vector<BYTE> b = fileBytes(name);
    std::vector<short> want = expectedBlocks(s, channels, frames, 256);
    ASSERT_EQ(want.size(), (size_t)1101 * channels * 2);
    ASSERT_EQ(b.size(), 64 + want.size() * 2);
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ((short)(b[64 + 2 * i] | (b[65 + 2 * i] << 8)), want[i]) << "value " << i;
}

TEST(PeakObject, AiffSamplesAreReadBigEndian)
{
    TempDir dir;
    const int frames = 3001;
    std::vector<short> s = testSignal(frames);
    Bytes b;
    // AIFF stores its numbers with the high byte first, so the bytes are pushed from the top down.
    auto be32 = [&](DWORD x) { for (int i = 3; i >= 0; --i) b.v.push_back((BYTE)(x >> (8 * i))); };
    b.fourcc("FORM");
    // The size of the whole form is not known yet; this zero is overwritten once the samples have
    // been added.
    be32(0);
    b.fourcc("AIFF").fourcc("COMM");
    be32(18);
    const BYTE comm[18] = {0, 2, 0, 0, 0x0B, 0xB9, 0, 16, 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};  // 3001 frames, 44100 Hz
    b.raw(comm, sizeof(comm)).fourcc("SSND");
    // The sound chunk begins with two 32-bit words, offset and block size, both zero here. Its
    // size therefore counts 8 bytes more than the samples.
    be32(8 + frames * 4);
    be32(0);
    be32(0);
    for (short v : s) {
        b.v.push_back((BYTE)((unsigned short)v >> 8));
        b.v.push_back((BYTE)v);
    }
    // The size leaves out the identifier and the size field itself, 8 bytes together.
    DWORD form = (DWORD)b.v.size() - 8;
    for (int i = 0; i < 4; ++i)
        b.v[4 + i] = (BYTE)(form >> (24 - 8 * i));
    std::string media = dir.file("take.aiff");
    ASSERT_TRUE(writeWholeFile(media, b.v.data(), b.v.size()));
    Peak peak;
    ASSERT_EQ(YqAudioPeak_CreateInstance(&peak.p, nullptr, media.c_str(), nullptr, 256, -1, 0), 1);
    ASSERT_EQ(peak->Build(1, nullptr), S_OK);
    // Only a ".wav" ending is replaced; other extensions stay in the name, so media that differ
    // only in type do not share a peak file.
    std::vector<BYTE> yqk = fileBytes(dir.file("take.aiff.yqk"));
    std::vector<short> want = expectedBlocks(s, 2, frames, 256);
    ASSERT_EQ(yqk.size(), 64 + 2 * want.size());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ((short)(yqk[64 + 2 * i] | (yqk[65 + 2 * i] << 8)), want[i]) << i;
}

TEST(PeakObject, ThreeReadPathsGiveTheSamePairs)
{
    TempDir dir;
    const int frames = 256 * 2048;  // whole memory-level entries
    std::vector<short> s = testSignal(frames);
    WAVEFORMATEX w = format(1, 2, 16);
    std::string media = dir.file("paths.wav");
    ASSERT_TRUE(writeWav(media, w, s.data(), frames));

    // All three objects describe the same samples: one reads blocks from the file, one also keeps
    // a level of 2048 frames per entry in memory, and one has no file at all. The second finds the
    // first one's file, so its creation gives S_OK.
    Peak file, level, memory;
    ASSERT_EQ(YqAudioPeak_CreateInstance(&file.p, nullptr, media.c_str(), nullptr, 256, -1, 0), 1);
    ASSERT_EQ(file->Build(1, nullptr), S_OK);
    ASSERT_EQ(YqAudioPeak_CreateInstance(&level.p, nullptr, media.c_str(), nullptr, 256, 2048, 0), S_OK);
    ASSERT_EQ(level->Build(1, nullptr), S_OK);
    ASSERT_EQ(YqAudioPeak_CreateMemoryInstance(&memory.p, nullptr, &w, s.data(), frames, 256, 0), 1);
    ASSERT_EQ(memory->Build(1, nullptr), S_OK);
    EXPECT_EQ(memory->IsValid(), 1);

    // Zoomed out beyond one level entry: file blocks and memory level agree
    // (8-bit, the level's width) where outputs cover whole entries.
    for (int n : {256, 64, 16, 2}) {
        // Each output has four values, a minimum and a maximum for two channels. With 256 entries
        // in the level, these counts put 1, 4, 16 and 128 whole entries into an output, so
        // rounding at the edges cannot tell the paths apart.
        std::vector<signed char> a(4 * n), b(4 * n);
        int pa = 0, pb = 0;
        ASSERT_EQ(file->GetPeaks8(0, frames, a.data(), n, &pa), S_OK);
        ASSERT_EQ(level->GetPeaks8(0, frames, b.data(), n, &pb), S_OK);
        ASSERT_EQ(pa, n);
        ASSERT_EQ(pb, n);
        EXPECT_EQ(a, b) << n;
    }
    // One block per output: the file's blocks equal a plain min/max per block.
    const int blocks = frames / 256;
    std::vector<short> a(4 * blocks), b(4 * 2 * blocks);
    int pa = 0, pb = 0;
    ASSERT_EQ(file->GetPeaks16(0, frames, a.data(), blocks, &pa), S_OK);
    ASSERT_EQ(pa, blocks);
    EXPECT_EQ(a, expectedBlocks(s, 2, frames, 256));
    // Zoomed in below one block the source itself is scanned the same way.
    ASSERT_EQ(file->GetPeaks16(0, frames, b.data(), 2 * blocks, &pb), S_OK);
    // Twice as many outputs as blocks means 128 frames each, finer than the file can answer. The
    // expected values are therefore computed from the samples with a block of 128.
    ASSERT_EQ(pb, 2 * blocks);
    EXPECT_EQ(b, expectedBlocks(s, 2, frames, 128));
    // The memory instance's level (8-bit) holds the same blocks.
    std::vector<signed char> m(4 * blocks), f8(4 * blocks);
    ASSERT_EQ(memory->GetPeaks8(0, frames, m.data(), blocks, &pa), S_OK);
    ASSERT_EQ(file->GetPeaks8(0, frames, f8.data(), blocks, &pb), S_OK);
    ASSERT_EQ(pa, blocks);
    EXPECT_EQ(m, f8);
    // Two outputs of the whole stream: the extremes of each half.
    short two[8];
    ASSERT_EQ(level->GetPeaks16(0, frames, two, 2, &pa), S_OK);
    ASSERT_EQ(pa, 2);
    short lo = 32767, hi = -32768;
    for (int i = 0; i < frames / 2; ++i) {
        lo = std::min(lo, s[2 * i]);
        hi = std::max(hi, s[2 * i]);
    }
    // The level keeps 8 bits, so a 16-bit read returns the top byte times 256. The shift rounds
    // downwards: -20000 becomes -79 and comes back as -20224.
    EXPECT_EQ(two[0], (short)((lo >> 8) * 256));
    EXPECT_EQ(two[1], (short)((hi >> 8) * 256));
}

// The memory level's pairs of entries [u, v) merged plainly, channels
// first..last: the judge of reads zoomed out far beyond one entry.
void mergeEntries(const std::vector<signed char>& level, int channels, long long u, long long v, int first,
                  int last, std::vector<int>& out)
{
    // Entries lie one after another with their channels side by side, so (e * channels + c) * 2 is
    // a minimum and the next value its maximum. Pairs are appended to out, which lets the caller
    // collect many columns. An empty range would append the inverted pair 127 and -128, so callers
    // pass u below v.
    for (int c = first; c <= last; ++c) {
        int lo = 127, hi = -128;
        for (long long e = u; e < v; ++e) {
            lo = std::min<int>(lo, level[(size_t)(e * channels + c) * 2]);
            hi = std::max<int>(hi, level[(size_t)(e * channels + c) * 2 + 1]);
        }
        out.push_back(lo);
        out.push_back(hi);
    }
}

// What a read of n columns over [start, start + length) should give, merged
// from the 2,048-frame entries of level by hand: each column's pairs of
// channels first..last, ending at the first column past the entries.
std::vector<int> expectedColumns(const std::vector<signed char>& level, int channels, long long entries,
                                 long long start, long long length, int n, int first, int last)
{
    std::vector<int> expected;
    for (int i = 0; i < n; ++i) {
        // The column edges are computed from the start of the range each time, so rounding does
        // not add up from column to column.
        const long long t0 = (long long)((double)i * (double)length / n);
        const long long t1 = (long long)((double)(i + 1) * (double)length / n);
        // Both edges are rounded down to whole entries, so one column ends where the next begins.
        // With 1434834 frames in 350 columns, the first edge is frame 4099, and column 0 merges
        // entries 0 and 1.
        const long long u = (start + t0) / 2048, v = std::min(entries, (start + t1) / 2048);
        // Nothing is left to merge once the range runs past the last entry. The length of the
        // result therefore also says how many columns a read must report.
        if (v <= u)
            break;
        mergeEntries(level, channels, u, v, first, last, expected);
    }
    return expected;
}

TEST(PeakObject, ZoomedOutReadsMergeTheCoarseLevelsExactly)
{
    TempDir dir;
    const long long entries = 700;  // several coarse levels above the memory level
    // The 1234 frames at the end do not fill an entry, so a read of the whole length has a
    // remainder to deal with.
    const int frames = (int)(entries * 2048 + 1234);
    // Loudness changing every 1000 frames, apart in the two channels, so
    // that neighbouring entries have their own extremes.
    std::vector<short> s = testSignal(frames);
    unsigned x = 7;
    double gain[2] = {1, 1};
    for (int i = 0; i < frames; ++i) {
        if (i % 1000 == 0)
            for (double& g : gain) {
                x = x * 1103515245u + 12345u;
                // The factor lies between 0 and 0.999, so scaling can only shrink the samples and
                // never overflows.
                g = ((x >> 16) % 1000) / 1000.0;
            }
        for (int c = 0; c < 2; ++c)
            s[2 * i + c] = (short)(s[2 * i + c] * gain[c]);
    }
    WAVEFORMATEX w = format(1, 2, 16);
    std::string media = dir.file("coarse.wav");
    ASSERT_TRUE(writeWav(media, w, s.data(), frames));
    Peak level;
    ASSERT_EQ(YqAudioPeak_CreateInstance(&level.p, nullptr, media.c_str(), nullptr, 256, 2048, 0), 1);
    ASSERT_EQ(level->Build(1, nullptr), S_OK);

    // The memory level's entries from the file's blocks as the level is
    // built (E outputs over the whole length: entry k over the blocks of
    // frames k x L / E .. (k + 1) x L / E), taken to 8 bits.
    const std::vector<short> blocks = expectedBlocks(s, 2, frames, 256);
    std::vector<signed char> fromBlocks;
    // Entry k is not simply frames k * 2048 onwards. The whole length is divided among the
    // entries, about 2049.8 frames each, and the edges are then rounded down to blocks: entry 0
    // ends at 2049 / 256 = 8 and merges blocks 0 to 7.
    for (long long k = 0; k < entries; ++k) {
        const long long u = (long long)((double)k * frames / entries) / 256;
        const long long v = (long long)((double)(k + 1) * frames / entries) / 256;
        for (int c = 0; c < 2; ++c) {
            int lo = 32767, hi = -32768;
            for (long long b = u; b < v; ++b) {
                lo = std::min<int>(lo, blocks[(size_t)(b * 2 + c) * 2]);
                hi = std::max<int>(hi, blocks[(size_t)(b * 2 + c) * 2 + 1]);
            }
            // The extremes are merged at 16 bits and reduced afterwards. The shift keeps the order
            // of values, so reducing each block first would give the same bytes.
            fromBlocks.push_back((signed char)(lo >> 8));
            fromBlocks.push_back((signed char)(hi >> 8));
        }
    }
    // Each entry of a coarse level (one output over exactly its frames)
    // holds the extremes of the memory level's entries in its span.
    for (long long per : {4LL, 16LL, 64LL, 256LL}) {
        // Only whole groups are read: the 700 entries give 175, 43, 10 and 2 outputs. The range
        // ends exactly on a group, so each output matches one entry of a coarser level.
        const long long n = entries / per;
        std::vector<short> got((size_t)n * 4);
        int produced = 0;
        ASSERT_EQ(level->GetPeaks16(0, n * per * 2048, got.data(), (int)n, &produced), S_OK);
        ASSERT_EQ(produced, n);
        for (long long e = 0; e < n; ++e) {
            std::vector<int> expected;
            mergeEntries(fromBlocks, 2, e * per, (e + 1) * per, 0, 1, expected);
            for (int i = 0; i < 4; ++i)
                ASSERT_EQ(got[(size_t)e * 4 + i], expected[i] * 256) << per << " entry " << e << " value " << i;
        }
    }

    // Any range at any zoom gives the pairs of the memory level's entries
    // merged one by one, for both channels and for one.
    std::vector<signed char> fine((size_t)entries * 4);
    int produced = 0;
    ASSERT_EQ(level->GetPeaks8(0, entries * 2048, fine.data(), (int)entries, &produced), S_OK);
    ASSERT_EQ(produced, entries);
    // Once the object's own finest pairs are shown to equal those made from the blocks, they can
    // serve as the reference for all the ranges below.
    ASSERT_EQ(fine, fromBlocks);
    struct Case {
        long long start, length;
        int n;
    } cases[] = {{0, frames, 350}, {0, frames, 60}, {0, frames, 7}, {0, frames, 1}, {5000, frames - 5000, 333},
                 {123457, 1000000, 97}, {2047, 2049 * 300, 300}, {0, frames + 500000, 640},
                 {700000, 3 * 2048 * 64 + 17, 3}, {1, entries * 2048 - 1, 5}, {3000, 1LL << 56, 3}};
    // The ranges include starts inside an entry, columns barely longer than an entry, and lengths
    // far past the end. In the last case the first column takes entries 1 to 699 and the other two
    // lie beyond the media, so a single column is expected.
    for (const Case& k : cases) {
        for (int channel : {-1, 1}) {
            const int first = channel < 0 ? 0 : channel, last = channel < 0 ? 1 : channel;
            const std::vector<int> expected = expectedColumns(fine, 2, entries, k.start, k.length, k.n, first, last);
            std::vector<signed char> got8((size_t)k.n * 4);
            std::vector<short> got16((size_t)k.n * 4);
            int p8 = 0, p16 = 0;
            if (channel < 0) {
                ASSERT_EQ(level->GetPeaks8(k.start, k.length, got8.data(), k.n, &p8), S_OK);
                ASSERT_EQ(level->GetPeaks16(k.start, k.length, got16.data(), k.n, &p16), S_OK);
            } else {
                ASSERT_EQ(level->GetChannelPeaks8(k.start, k.length, channel, got8.data(), k.n, &p8), S_OK);
                ASSERT_EQ(level->GetChannelPeaks16(k.start, k.length, channel, got16.data(), k.n, &p16), S_OK);
            }
            const int per = last - first + 1;
            // Each column has a minimum and a maximum per channel read, so the number of columns
            // follows from the size of the expected list.
            ASSERT_EQ((size_t)p8 * 2 * per, expected.size()) << k.start << " " << k.length << " " << k.n;
            ASSERT_EQ(p16, p8);
            for (size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(got8[i], expected[i]) << k.start << " " << k.length << " " << k.n << " value " << i;
                ASSERT_EQ(got16[i], expected[i] * 256) << k.start << " " << k.length << " " << k.n << " value " << i;
            }
        }
    }
}

// Media with too many entries for a memory level: zoomed-out reads merge
// coarser copies of the file's blocks and give exactly the pairs of an
// object that reads the blocks one by one, also after blocks change.
TEST(PeakObject, WithoutRoomForAMemoryLevelReadsMergeCoarseCopiesOfTheBlocks)
{
    TempDir dir;
    const int frames = 131072 * 64 + 6437;  // one entry more than a memory level of 64 frames may hold
    std::vector<short> s = testSignal(frames);
    unsigned x = 3;
    // Only the left channel changes its loudness, every 700 frames. That is not a multiple of the
    // 64-frame blocks, so steps fall inside blocks as well as between them.
    for (int i = 0; i < frames; i += 700) {
        x = x * 1103515245u + 12345u;
        const double g = ((x >> 16) % 1000) / 1000.0;
        for (int j = i; j < std::min(frames, i + 700); ++j)
            s[2 * j] = (short)(s[2 * j] * g);
    }
    WAVEFORMATEX w = format(1, 2, 16);
    std::string media = dir.file("long.wav");
    ASSERT_TRUE(writeWav(media, w, s.data(), frames));
    struct Case {
        long long start, length;
        int n;
    } cases[] = {{0, frames, 1920}, {0, frames, 3}, {99999, frames - 99999, 777}, {4096 * 3 + 5, 64 * 4 * 1000 + 3, 250},
                 {1, frames + 100000, 1000}};
    for (int wide : {1, 0}) {
        // Both objects use the same peak file on disk: the first may keep coarser copies in
        // memory, while the second, created with -1, has to work from the blocks. Any difference
        // between them therefore comes from the copies.
        Peak coarse, plain;
        ASSERT_TRUE(SUCCEEDED(YqAudioPeak_CreateInstance(&coarse.p, nullptr, media.c_str(), nullptr, 64, 64, 0)));
        ASSERT_EQ(coarse->Build(wide | -2, nullptr), S_OK);  // negative: built anew at this width
        ASSERT_EQ(YqAudioPeak_CreateInstance(&plain.p, nullptr, media.c_str(), nullptr, 64, -1, 0), S_OK);
        ASSERT_EQ(plain->Build(wide, nullptr), S_OK);
        // Compares both objects over all ranges, for both channels at 16 bits and for the left one
        // at 8 bits. It is run again after the update, so copies that were not refreshed would be
        // caught.
        auto same = [&](const char* when) {
            for (const Case& k : cases) {
                std::vector<short> a((size_t)k.n * 4), b((size_t)k.n * 4);
                int pa = 0, pb = 0;
                ASSERT_EQ(coarse->GetPeaks16(k.start, k.length, a.data(), k.n, &pa), S_OK);
                ASSERT_EQ(plain->GetPeaks16(k.start, k.length, b.data(), k.n, &pb), S_OK);
                ASSERT_EQ(pa, pb) << when;
                ASSERT_GT(pa, 0);
                ASSERT_EQ(a, b) << when << " width " << (wide ? 16 : 8) << " " << k.start << " " << k.length << " " << k.n;
                std::vector<signed char> c((size_t)k.n * 2), d((size_t)k.n * 2);
                ASSERT_EQ(coarse->GetChannelPeaks8(k.start, k.length, 0, c.data(), k.n, &pa), S_OK);
                ASSERT_EQ(plain->GetChannelPeaks8(k.start, k.length, 0, d.data(), k.n, &pb), S_OK);
                ASSERT_EQ(c, d) << when << " channel 0 " << k.start << " " << k.length << " " << k.n;
            }
        };
        same("built");
        // A loud burst written over a quiet stretch changes the blocks.
        std::vector<short> burst(2 * 5000, 32000);
        ASSERT_EQ(plain->SetKeepOpen(FALSE), S_OK);
        ASSERT_EQ(coarse->SetKeepOpen(FALSE), S_OK);
        ASSERT_EQ(coarse->UpdatePeaks(burst.data(), 3000000, 5000), S_OK);
        // The second object is about to read the file, so the changed blocks must be on disk
        // first.
        ASSERT_EQ(coarse->Flush(1), S_OK);
        ASSERT_EQ(coarse->SetKeepOpen(TRUE), S_OK);
        plain.p->Release();
        // The pointer is cleared before the slot is filled again: if creation failed, the
        // destructor would otherwise release the old object a second time.
        plain.p = nullptr;
        ASSERT_EQ(YqAudioPeak_CreateInstance(&plain.p, nullptr, media.c_str(), nullptr, 64, -1, 0), S_OK);
        same("updated");
        short whole[4];
        int made = 0;
        ASSERT_EQ(coarse->GetPeaks16(0, frames, whole, 1, &made), S_OK);
        // 32000 is exactly 125 * 256, so the burst survives the 8-bit form unchanged and both
        // widths expect the same number.
        EXPECT_EQ(whole[1], wide ? 32000 : 32000 / 256 * 256);
    }
}

// A 16-bit signal of the channels whose loudness changes every 700 frames,
// apart in each channel, so that neighbouring entries differ.
std::vector<short> loudnessSteps(int frames, int channels)
{
    std::vector<short> s((size_t)frames * channels);
    // The seed is fixed, so each call with the same arguments gives the same samples. The
    // generator advances for every sample of every channel, which keeps the noise of the channels
    // apart.
    unsigned x = 11;
    std::vector<double> gain(channels, 1.0);
    for (int i = 0; i < frames; ++i) {
        if (i % 700 == 0)
            for (double& g : gain) {
                x = x * 1103515245u + 12345u;
                g = ((x >> 16) % 1000) / 1000.0;
            }
        for (int c = 0; c < channels; ++c) {
            x = x * 1103515245u + 12345u;
            // Each channel has its own frequency. The wave stays within about 30250 before the
            // gain, which is below 1, so the conversion to short cannot overflow.
            const double wave = 30000 * sin(i * (0.011 + 0.007 * c)) + (double)((x >> 16) % 500) - 250;
            s[(size_t)i * channels + c] = (short)(wave * gain[c]);
        }
    }
    return s;
}

// Zoomed-out reads take the extremes of whole runs of entries several at a
// time where the entries of all channels fit that evenly (1, 2, 4 and 8
// channels) and one by one otherwise: for each layout, and for all channels
// and single ones, the memory level's pairs equal the plain merge of its
// entries as built from the file's blocks, and the file's blocks read
// below the level equal those of an object that merges them one by one.
TEST(PeakObject, ZoomedOutReadsAreExactForEveryChannelLayout)
{
    TempDir dir;
    const long long entries = 600;
    const int frames = (int)(entries * 2048 + 999);
    // Three and five channels take the one-by-one way and the others the grouped one. Stereo is
    // left to the test of the coarse levels.
    for (int channels : {1, 3, 4, 5, 8}) {
        SCOPED_TRACE(channels);
        const std::vector<short> s = loudnessSteps(frames, channels);
        WAVEFORMATEX w = format(1, (WORD)channels, 16);
        // Each layout has its own media name, so no peak file from the previous turn is found and
        // creation must return 1.
        const std::string media = dir.file(("layout" + std::to_string(channels) + ".wav").c_str());
        ASSERT_TRUE(writeWav(media, w, s.data(), frames));
        Peak level;
        ASSERT_EQ(YqAudioPeak_CreateInstance(&level.p, nullptr, media.c_str(), nullptr, 256, 2048, 0), 1);
        ASSERT_EQ(level->Build(1, nullptr), S_OK);
        // The level's entries from the blocks, as the level is built.
        const std::vector<short> blocks = expectedBlocks(s, channels, frames, 256);
        std::vector<signed char> fromBlocks;
        for (long long k = 0; k < entries; ++k) {
            const long long u = (long long)((double)k * frames / entries) / 256;
            const long long v = (long long)((double)(k + 1) * frames / entries) / 256;
            for (int c = 0; c < channels; ++c) {
                int lo = 32767, hi = -32768;
                for (long long b = u; b < v; ++b) {
                    lo = std::min<int>(lo, blocks[(size_t)(b * channels + c) * 2]);
                    hi = std::max<int>(hi, blocks[(size_t)(b * channels + c) * 2 + 1]);
                }
                fromBlocks.push_back((signed char)(lo >> 8));
                fromBlocks.push_back((signed char)(hi >> 8));
            }
        }
        struct Case {
            long long start, length;
            int n;
        } cases[] = {{0, frames, 1}, {0, frames, 5}, {0, frames, 37}, {0, frames, 300}, {3001, frames - 3001, 211},
                     {2047, 2048 * 513 + 1, 64}, {100000, 2048 * 70, 9}, {0, frames + 300000, 500}};
        for (const Case& k : cases) {
            // The first and the last channel are the ones at the edges of an entry, where a wrong
            // offset would pick up a neighbour. For mono both are channel 0.
            for (int channel : {-1, 0, channels - 1}) {
                const int first = channel < 0 ? 0 : channel, last = channel < 0 ? channels - 1 : channel;
                const int per = last - first + 1;
                const std::vector<int> expected =
                    expectedColumns(fromBlocks, channels, entries, k.start, k.length, k.n, first, last);
                std::vector<signed char> got8((size_t)k.n * 2 * per);
                std::vector<short> got16((size_t)k.n * 2 * per);
                int p8 = 0, p16 = 0;
                if (channel < 0) {
                    ASSERT_EQ(level->GetPeaks8(k.start, k.length, got8.data(), k.n, &p8), S_OK);
                    ASSERT_EQ(level->GetPeaks16(k.start, k.length, got16.data(), k.n, &p16), S_OK);
                } else {
                    ASSERT_EQ(level->GetChannelPeaks8(k.start, k.length, channel, got8.data(), k.n, &p8), S_OK);
                    ASSERT_EQ(level->GetChannelPeaks16(k.start, k.length, channel, got16.data(), k.n, &p16), S_OK);
                }
                // The number of columns is checked before the values, because the loop below
                // indexes both results by the size of the expected list.
                ASSERT_EQ((size_t)p8 * 2 * per, expected.size()) << k.start << " " << k.length << " " << k.n;
                ASSERT_EQ(p16, p8);
                for (size_t i = 0; i < expected.size(); ++i) {
                    ASSERT_EQ(got8[i], expected[i]) << k.start << " " << k.length << " " << k.n << " channel "
                                                    << channel << " value " << i;
                    ASSERT_EQ(got16[i], expected[i] * 256) << k.start << " " << k.length << " " << k.n << " channel "
                                                           << channel << " value " << i;
                }
            }
        }
        // Zoomed in below the level, down to one block per output, the
        // blocks give the pairs of an object that merges them one by one.
        Peak plain;
        ASSERT_TRUE(SUCCEEDED(YqAudioPeak_CreateInstance(&plain.p, nullptr, media.c_str(), nullptr, 256, -1, 0)));
        ASSERT_EQ(plain->Build(1, nullptr), S_OK);
        // Each case asks for 256 to about 769 frames per output: at least one block, but less than
        // a level entry. In the first, 1229799 / 300 gives 4099 outputs of about 300 frames, so
        // the level cannot answer and the blocks must.
        const Case zoomedIn[] = {{0, frames, frames / 300}, {4321, 2048 * 50 + 7, 2048 * 50 / 700},
                                 {frames / 2, 256 * 1000 + 3, 333}, {255, 256 * 64, 64}};
        for (const Case& k : zoomedIn) {
            std::vector<short> a((size_t)k.n * 2 * channels), b((size_t)k.n * 2 * channels);
            int pa = 0, pb = 0;
            ASSERT_EQ(level->GetPeaks16(k.start, k.length, a.data(), k.n, &pa), S_OK);
            ASSERT_EQ(plain->GetPeaks16(k.start, k.length, b.data(), k.n, &pb), S_OK);
            ASSERT_GT(pa, 0);
            ASSERT_EQ(pa, pb);
            ASSERT_EQ(a, b) << k.start << " " << k.length << " " << k.n;
            std::vector<signed char> c((size_t)k.n * 2), d((size_t)k.n * 2);
            ASSERT_EQ(level->GetChannelPeaks8(k.start, k.length, channels - 1, c.data(), k.n, &pa), S_OK);
            ASSERT_EQ(plain->GetChannelPeaks8(k.start, k.length, channels - 1, d.data(), k.n, &pb), S_OK);
            ASSERT_EQ(c, d) << "last channel " << k.start << " " << k.length << " " << k.n;
        }
    }
}

// The same for the copies of the file's blocks of media too long for a
// memory level, in 16 and 8 bits, against an object that reads the blocks
// one by one: mono and four channels (the stereo case is above).
TEST(PeakObject, CoarseCopiesOfTheBlocksAreExactForOtherChannelCounts)
{
    TempDir dir;
    // This gives 131118 whole entries of 64 frames, more than the 131072 a memory level can take.
    const int frames = 131072 * 64 + 3001;
    struct Case {
        long long start, length;
        int n;
    } cases[] = {{0, frames, 1920}, {0, frames, 1}, {77777, frames - 77777, 613}, {64 * 8 * 9 + 5, 64 * 8 * 300 + 63, 40}};
    for (int channels : {1, 4}) {
        SCOPED_TRACE(channels);
        const std::vector<short> s = loudnessSteps(frames, channels);
        WAVEFORMATEX w = format(1, (WORD)channels, 16);
        const std::string media = dir.file(("blocks" + std::to_string(channels) + ".wav").c_str());
        ASSERT_TRUE(writeWav(media, w, s.data(), frames));
        for (int wide : {1, 0}) {
            Peak coarse, plain;
            ASSERT_TRUE(SUCCEEDED(YqAudioPeak_CreateInstance(&coarse.p, nullptr, media.c_str(), nullptr, 64, 64, 0)));
            // The or keeps the lowest bit and makes the number negative: 1 becomes -1 and 0 stays
            // -2. The second turn must replace the valid 16-bit file left by the first, which
            // needs the forced build.
            ASSERT_EQ(coarse->Build(wide | -2, nullptr), S_OK);
            ASSERT_EQ(YqAudioPeak_CreateInstance(&plain.p, nullptr, media.c_str(), nullptr, 64, -1, 0), S_OK);
            ASSERT_EQ(plain->Build(wide, nullptr), S_OK);
            for (const Case& k : cases) {
                std::vector<short> a((size_t)k.n * 2 * channels), b((size_t)k.n * 2 * channels);
                int pa = 0, pb = 0;
                ASSERT_EQ(coarse->GetPeaks16(k.start, k.length, a.data(), k.n, &pa), S_OK);
                ASSERT_EQ(plain->GetPeaks16(k.start, k.length, b.data(), k.n, &pb), S_OK);
                ASSERT_GT(pa, 0);
                ASSERT_EQ(pa, pb);
                ASSERT_EQ(a, b) << "width " << (wide ? 16 : 8) << " " << k.start << " " << k.length << " " << k.n;
                // In mono this is the only channel; with four it is the one at the highest offset
                // in each block.
                const int last = channels - 1;
                std::vector<signed char> c((size_t)k.n * 2), d((size_t)k.n * 2);
                ASSERT_EQ(coarse->GetChannelPeaks8(k.start, k.length, last, c.data(), k.n, &pa), S_OK);
                ASSERT_EQ(plain->GetChannelPeaks8(k.start, k.length, last, d.data(), k.n, &pb), S_OK);
                ASSERT_EQ(c, d) << "width " << (wide ? 16 : 8) << " last channel " << k.start << " " << k.n;
            }
        }
    }
}

TEST(PeakObject, ReverseOrderChannelsAndFramesBelowCount)
{
    TempDir dir;
    const int frames = 5000;
    std::vector<short> s = testSignal(frames);
    WAVEFORMATEX w = format(1, 2, 16);
    std::string media = dir.file("rev.wav");
    ASSERT_TRUE(writeWav(media, w, s.data(), frames));
    Peak peak;
    ASSERT_EQ(YqAudioPeak_CreateInstance(&peak.p, nullptr, media.c_str(), nullptr, 64, -1, 0), 1);
    ASSERT_EQ(peak->Build(1, nullptr), S_OK);
    // Ten outputs over 4000 frames are 400 frames each, more than the 64 of a block. Over 40
    // frames they are 4 each, so the samples themselves have to be read.
    for (LONGLONG length : {4000LL, 40LL}) {  // file path, source path
        std::vector<short> fwd(40), rev(40), one(20), oneRev(20);
        int p1 = 0, p2 = 0, p3 = 0, p4 = 0;
        ASSERT_EQ(peak->GetPeaks16(100, length, fwd.data(), 10, &p1), S_OK);
        // A negative count asks for the same outputs in reverse order.
        ASSERT_EQ(peak->GetPeaks16(100, length, rev.data(), -10, &p2), S_OK);
        ASSERT_EQ(peak->GetChannelPeaks16(100, length, 1, one.data(), 10, &p3), S_OK);
        ASSERT_EQ(peak->GetChannelPeaks16(100, length, 1, oneRev.data(), -10, &p4), S_OK);
        ASSERT_EQ(p1, 10);
        ASSERT_EQ(p2, 10);
        ASSERT_EQ(p3, 10);
        for (int k = 0; k < 10; ++k) {
            // Only the order of the outputs turns around; within each one the channels and the
            // minimum and maximum keep their places.
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(fwd[4 * k + i], rev[4 * (9 - k) + i]);
            // The pair of channel 1 is the second half of each group of four, at offsets 2 and 3.
            EXPECT_EQ(one[2 * k], fwd[4 * k + 2]);
            EXPECT_EQ(one[2 * k + 1], fwd[4 * k + 3]);
            EXPECT_EQ(oneRev[2 * k], one[2 * (9 - k)]);
        }
    }
    // Fewer frames than outputs: one output per frame, minimum equal to maximum.
    short out[4 * 20];
    int produced = 0;
    // The range reaches past the end, so only the 7 frames that exist are reported. Each output is
    // its own frame alone, without the last frame of the output before it.
    ASSERT_EQ(peak->GetPeaks16(frames - 7, 20, out, 20, &produced), S_OK);
    ASSERT_EQ(produced, 7);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(out[4 * k], s[2 * (frames - 7 + k)]);
        EXPECT_EQ(out[4 * k + 1], s[2 * (frames - 7 + k)]);
    }
    // An empty range and a channel number equal to the channel count are both refused as bad
    // arguments.
    EXPECT_EQ(peak->GetPeaks16(0, 0, out, 5, &produced), E_INVALIDARG);
    EXPECT_EQ(peak->GetChannelPeaks16(0, 100, 2, out, 5, &produced), E_INVALIDARG);
}

TEST(PeakObject, StaleWhenHeaderDiffersValidWithOtherBlockSize)
{
    TempDir dir;
    const int frames = 3000;
    std::vector<short> s = testSignal(frames);
    WAVEFORMATEX w = format(1, 2, 16);
    std::string media = dir.file("stale.wav");
    ASSERT_TRUE(writeWav(media, w, s.data(), frames));
    std::string yqk = dir.file("stale.yqk");
    {
        // The object is released at the end of this scope, before the file's bytes are taken as
        // the good copy.
        Peak peak;
        ASSERT_EQ(YqAudioPeak_CreateInstance(&peak.p, nullptr, media.c_str(), nullptr, 128, -1, 0), 1);
        ASSERT_EQ(peak->Build(0, nullptr), S_OK);
    }
    const std::vector<BYTE> good = fileBytes(yqk);
    // The object is released when the lambda returns, so the peak file is free to be overwritten
    // for the next case.
    auto createResult = [&](int blockFrames) {
        Peak peak;
        return YqAudioPeak_CreateInstance(&peak.p, nullptr, media.c_str(), nullptr, blockFrames, -1, 0);
    };
    EXPECT_EQ(createResult(128), S_OK);
    EXPECT_EQ(createResult(512), S_OK);  // a valid file keeps its own block size
    // Each row changes one header field by its offset: 12 is the packed media time, 24 the frames
    // per block and 28 the low half of the frame count. The rows with 0 and 32 show that not every
    // block size is accepted.
    struct Case { const char* name; DWORD offset, value; } cases[] = {
        {"magic", 0, 0x4B505158}, {"version 2", 4, 2}, {"header 60", 8, 60}, {"source time", 12, 1234},
        {"bits 12", 16, 12}, {"channels", 20, 1}, {"block frames 0", 24, 0}, {"block frames 32", 24, 32},
        {"source frames", 28, frames + 1},
    };
    for (const Case& c : cases) {
        // The good bytes are restored first, so exactly one field is wrong in each case.
        writeWholeFile(yqk, good.data(), good.size());
        patchFile(yqk, c.offset, c.value);
        EXPECT_EQ(createResult(128), 1) << c.name;
    }
    // A file cut short of its blocks is stale too.
    writeWholeFile(yqk, good.data(), good.size() - 1);
    EXPECT_EQ(createResult(128), 1);
    // 40 bytes do not even hold the 64-byte header.
    writeWholeFile(yqk, good.data(), 40);
    EXPECT_EQ(createResult(128), 1);

    // Reading with the valid file's own block size.
    writeWholeFile(yqk, good.data(), good.size());
    Peak peak;
    ASSERT_EQ(YqAudioPeak_CreateInstance(&peak.p, nullptr, media.c_str(), nullptr, 512, -1, 0), S_OK);
    short out[4 * 10];
    int produced = 0;
    // 1280 frames in 10 outputs are 128 each, one block of the file as it was built, although 512
    // was asked for at creation.
    ASSERT_EQ(peak->GetPeaks16(0, 1280, out, 10, &produced), S_OK);
    EXPECT_EQ(produced, 10);

    // Touching the media makes it stale.
    HANDLE h = CreateFileA(media.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME ft;
    GetFileTime(h, nullptr, nullptr, &ft);
    ULARGE_INTEGER t{{ft.dwLowDateTime, ft.dwHighDateTime}};
    // File times count units of 100 ns, so this adds 10 seconds. The packed time has steps of 2
    // seconds, and a smaller change might not show in it. The 64-bit union carries from the low
    // half to the high one.
    t.QuadPart += 10ull * 10000000;
    ft = {t.LowPart, t.HighPart};
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
    // The object was valid when it was created; the answer changes without creating it again.
    EXPECT_EQ(peak->IsValid(), 0);
}

TEST(PeakObject, NamesBesideTheMedia)
{
    // The suffix replaces ".wav" in either case but follows any other extension. A stream number
    // of 0 or more is appended to it, and -1 adds nothing.
    struct Case { const char* media; int stream; const char* name; } cases[] = {
        {"C:\\a\\take.WAV", -1, "C:\\a\\take.yqk"},
        {"C:\\a\\take.mp3", -1, "C:\\a\\take.mp3.yqk"},
        {"C:\\a\\take.wav", 0, "C:\\a\\take.yqk0"},
        {"C:\\a\\take.avi", 12, "C:\\a\\take.avi.yqk12"},
    };
    for (const Case& c : cases) {
        StreamSource src(c.media, c.stream);
        Peak peak;
        ASSERT_TRUE(SUCCEEDED(YqAudioPeak_CreateInstance(&peak.p, &src, nullptr, nullptr, 0, -1, YQPEAK_READONLY)));
        char name[MAX_PATH];
        ASSERT_EQ(peak->GetFileName(name, MAX_PATH), S_OK);
        EXPECT_STREQ(name, c.name);
        char small[6];
        // A buffer that is too small is no error: the name is cut to five characters and the
        // terminator.
        ASSERT_EQ(peak->GetFileName(small, sizeof(small)), S_OK);
        EXPECT_EQ(std::string(small), std::string(c.name).substr(0, 5));
    }
    // Without ".wav" the path has 253 characters, and ".yqk123" would make it 260, one more than
    // MAX_PATH leaves room for. The path gives up one character and the suffix stays whole.
    std::string longName = "C:\\" + std::string(250, 'x') + ".wav";
    StreamSource src(longName.c_str(), 123);
    Peak peak;
    ASSERT_TRUE(SUCCEEDED(YqAudioPeak_CreateInstance(&peak.p, &src, nullptr, nullptr, 0, -1, 0)));
    char name[MAX_PATH];
    ASSERT_EQ(peak->GetFileName(name, MAX_PATH), S_OK);
    EXPECT_EQ(strlen(name), 259u);
    EXPECT_STREQ(name + 252, ".yqk123");
}

TEST(PeakObject, TemporaryFilesTakeTheFirstFreeNameAndGoOnRelease)
{
    TempDir media, temp;
    std::vector<short> s = testSignal(1000);
    WAVEFORMATEX w = format(1, 2, 16);
    std::string path = media.file("t.wav");
    ASSERT_TRUE(writeWav(path, w, s.data(), 1000));
    // The first temporary name is already taken, so the object must move on to the next number and
    // leave this file's single byte alone.
    ASSERT_TRUE(writeWholeFile(temp.file("YQKT000.TMP"), "x", 1));
    std::string folder = temp.path();
    {
        Peak peak;
        ASSERT_EQ(YqAudioPeak_CreateInstance(&peak.p, nullptr, path.c_str(), folder.c_str(), 64, -1,
                                             YQPEAK_TEMPORARY), 1);
        ASSERT_EQ(peak->Build(0, nullptr), S_OK);
        char name[MAX_PATH];
        ASSERT_EQ(peak->GetFileName(name, MAX_PATH), S_OK);
        EXPECT_EQ(std::string(name), temp.file("YQKT001.TMP"));
        // The file exists while the object lives; after the scope ends it must be gone. Nothing
        // may appear beside the media at any time.
        EXPECT_TRUE(YqDoesFileExist(name));
        EXPECT_EQ(fileBytes(temp.file("YQKT000.TMP")).size(), 1u);  // never truncated
    }
    EXPECT_FALSE(YqDoesFileExist(temp.file("YQKT001.TMP").c_str()));
    EXPECT_FALSE(YqDoesFileExist(media.file("t.yqk").c_str()));
}

TEST(PeakObject, UnwritableMediaFolderFallsBackToTheTemporaryFolder)
{
    TempDir temp;
    std::vector<short> s = testSignal(3000);
    NamedMemorySource src("Z:\\no\\such\\folder\\take.wav", s);
    // The folder is given with a trailing backslash here and without one in the test before; both
    // must lead to the same kind of name.
    std::string folder = temp.path() + "\\";
    {
        Peak peak;
        ASSERT_EQ(YqAudioPeak_CreateInstance(&peak.p, &src, nullptr, folder.c_str(), 256, -1, 0), 1);
        ASSERT_EQ(peak->Build(1, nullptr), S_OK);
        char name[MAX_PATH];
        ASSERT_EQ(peak->GetFileName(name, MAX_PATH), S_OK);
        EXPECT_EQ(std::string(name), temp.file("YQKT000.TMP"));
        short out[4 * 11];
        int produced = 0;
        // 2816 is 11 * 256, so each output is one block, and the 44 values are compared with the
        // first 11 of the 12 blocks.
        ASSERT_EQ(peak->GetPeaks16(0, 2816, out, 11, &produced), S_OK);
        ASSERT_EQ(produced, 11);
        std::vector<short> want = expectedBlocks(s, 2, 3000, 256);
        EXPECT_TRUE(std::equal(out, out + 44, want.begin()));
    }
    EXPECT_FALSE(YqDoesFileExist(temp.file("YQKT000.TMP").c_str()));
}

TEST(PeakObject, CancelledBuildLeavesNoPeakFile)
{
    TempDir dir;
    const int frames = 100000;
    std::vector<short> s = testSignal(frames);
    WAVEFORMATEX w = format(1, 2, 16);
    std::string media = dir.file("c.wav");
    ASSERT_TRUE(writeWav(media, w, s.data(), frames));
    Peak peak;
    ASSERT_EQ(YqAudioPeak_CreateInstance(&peak.p, nullptr, media.c_str(), nullptr, 256, -1, 0), 1);
    // Progress is reported on a scale of 0 to 10000, so this stops the build at about three
    // tenths, when part of the peaks has been made.
    CancelAt cancel(3000);
    EXPECT_EQ(peak->Build(0, &cancel), YQ_E_CANCELLED);
    EXPECT_EQ(cancel.range_, 10000);
    // End must be called for a cancelled build too, and with the same code that Build returns.
    EXPECT_EQ(cancel.end_, YQ_E_CANCELLED);
    EXPECT_FALSE(YqDoesFileExist(dir.file("c.yqk").c_str()));
    // The limit lies above the whole range, so this build runs through. It uses the same object,
    // which shows that a cancelled build can be repeated.
    CancelAt never(20000);
    EXPECT_EQ(peak->Build(0, &never), S_OK);
    EXPECT_EQ(never.last_, 10000);
    EXPECT_EQ(peak->IsValid(), 1);
}

TEST(PeakObject, UpdatesMatchARebuildAndReleaseFlushes)
{
    TempDir dir;
    const int frames = 20000;
    std::vector<short> s = testSignal(frames);
    WAVEFORMATEX w = format(1, 2, 16);
    std::string media = dir.file("u.wav");
    ASSERT_TRUE(writeWav(media, w, s.data(), frames));
    std::string yqk = dir.file("u.yqk");
    {
        Peak peak;
        ASSERT_EQ(YqAudioPeak_CreateInstance(&peak.p, nullptr, media.c_str(), nullptr, 256, -1, 0), 1);
        ASSERT_EQ(peak->Build(1, nullptr), S_OK);
        // New samples in the middle of the media, written to the file first.
        for (int i = 5000; i < 5600; ++i) {
            // Even frames get the low extreme and odd ones the high, so a block inside the new
            // stretch must show both.
            s[2 * i] = (short)(i % 2 ? 32000 : -32000);
            s[2 * i + 1] = 7;
        }
        ASSERT_TRUE(writeWav(media, w, s.data(), frames));
        // The pointer addresses the first changed frame, not the start of the media; the position
        // and the count are in frames.
        ASSERT_EQ(peak->UpdatePeaks(s.data() + 2 * 5000, 5000, 600), S_OK);
        // Released without Flush: the window is still written back.
    }
    std::vector<BYTE> updated = fileBytes(yqk);
    {
        Peak peak;
        // S_OK shows that the file is accepted as valid although the media was rewritten after the
        // build.
        ASSERT_EQ(YqAudioPeak_CreateInstance(&peak.p, nullptr, media.c_str(), nullptr, 256, -1, 0), S_OK);
        short out[4];
        int produced = 0;
        // Frames 5120 to 5375 lie entirely within the changed 5000 to 5599, so no old sample can
        // take part.
        ASSERT_EQ(peak->GetPeaks16(5120, 256, out, 1, &produced), S_OK);  // block 20
        EXPECT_EQ(out[0], -32000);
        EXPECT_EQ(out[1], 32000);
        EXPECT_EQ(out[2], 7);
        EXPECT_EQ(out[3], 7);
    }
    // The updated blocks hold the extremes of each whole block of the new samples.
    std::vector<short> blockwise;
    // Updated blocks are cut at exact multiples of 256 frames and do not include the last frame of
    // the block before, so expectedBlocks cannot be used here.
    for (int b = 0; b < (frames + 255) / 256; ++b)
        for (int c = 0; c < 2; ++c) {
            short lo = 32767, hi = -32768;
            for (int i = b * 256; i < std::min(frames, b * 256 + 256); ++i) {
                lo = std::min(lo, s[2 * i + c]);
                hi = std::max(hi, s[2 * i + c]);
            }
            blockwise.push_back(lo);
            blockwise.push_back(hi);
        }
    // The update touches blocks 19 to 21. Block 19 begins at frame 4864, before the first new
    // sample, so its unchanged frames must count in the result as well. A block takes 8 bytes in
    // the file: two channels with two 16-bit values.
    for (int b = 5000 / 256; b <= 5599 / 256; ++b)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ((short)(updated[64 + 8 * b + 2 * i] | (updated[65 + 8 * b + 2 * i] << 8)), blockwise[4 * b + i])
                << b;
}

TEST(PeakObject, UpdateThatCannotReachTheFileLeavesItStale)
{
    TempDir dir;
    const int frames = 4000;
    std::vector<short> s = testSignal(frames);
    WAVEFORMATEX w = format(1, 2, 16);
    std::string media = dir.file("f.wav");
    ASSERT_TRUE(writeWav(media, w, s.data(), frames));
    std::string yqk = dir.file("f.yqk");
    Peak peak;
    ASSERT_EQ(YqAudioPeak_CreateInstance(&peak.p, nullptr, media.c_str(), nullptr, 256, -1, 0), 1);
    ASSERT_EQ(peak->Build(1, nullptr), S_OK);
    // The media changes, and someone else holds the peak file without sharing writes.
    HANDLE m = CreateFileA(media.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME ft;
    GetFileTime(m, nullptr, nullptr, &ft);
    ULARGE_INTEGER t{{ft.dwLowDateTime, ft.dwHighDateTime}};
    // Ten seconds are enough to change the packed media time, which has steps of 2 seconds, so the
    // header no longer matches.
    t.QuadPart += 10ull * 10000000;
    ft = {t.LowPart, t.HighPart};
    SetFileTime(m, nullptr, nullptr, &ft);
    CloseHandle(m);
    // Sharing reads only makes any attempt to open the file for writing fail while this handle is
    // open.
    HANDLE other = CreateFileA(yqk.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(peak->UpdatePeaks(s.data(), 0, 100), YQ_E_CANTOPEN);
    CloseHandle(other);
    Peak again;
    // The other handle is closed by now, so the result of 1 comes from the file's contents: its
    // header still has the time of the old media.
    EXPECT_EQ(YqAudioPeak_CreateInstance(&again.p, nullptr, media.c_str(), nullptr, 256, -1, 0), 1);
}

TEST(PeakObject, SetLengthCutsTheFile)
{
    TempDir dir;
    const int frames = 4000;
    std::vector<short> s = testSignal(frames);
    WAVEFORMATEX w = format(1, 2, 16);
    std::string media = dir.file("l.wav");
    ASSERT_TRUE(writeWav(media, w, s.data(), frames));
    Peak peak;
    ASSERT_EQ(YqAudioPeak_CreateInstance(&peak.p, nullptr, media.c_str(), nullptr, 256, -1, 0), 1);
    ASSERT_EQ(peak->Build(1, nullptr), S_OK);
    ASSERT_EQ(peak->SetLength(1000), S_OK);
    std::vector<BYTE> b = fileBytes(dir.file("l.yqk"));
    // 1000 frames make 4 blocks of 8 bytes each, after the 64-byte header. The frame count in the
    // header must shrink with them.
    EXPECT_EQ(b.size(), 64u + 4 * 8);
    long long n;
    memcpy(&n, b.data() + 28, 8);
    EXPECT_EQ(n, 1000);
    Peak ro;
    ASSERT_TRUE(SUCCEEDED(YqAudioPeak_CreateInstance(&ro.p, nullptr, media.c_str(), nullptr, 256, -1, YQPEAK_READONLY)));
    // An object opened for reading only refuses to change the file.
    EXPECT_EQ(ro->SetLength(10), YQ_E_CANTOPEN);
}

TEST(PeakObject, InterfaceAndSources)
{
    std::vector<short> s = testSignal(100);
    WAVEFORMATEX w = format(1, 2, 16);
    Peak peak;
    ASSERT_EQ(YqAudioPeak_CreateMemoryInstance(&peak.p, nullptr, &w, s.data(), 100, 64, 0), 1);
    void* q = nullptr;
    EXPECT_EQ(peak->QueryInterface(IID_IAudioPeak, &q), S_OK);
    // The query hands out the same object with one more reference. Releasing it leaves one, which
    // belongs to the Peak above.
    EXPECT_EQ(q, peak.p);
    EXPECT_EQ(peak->Release(), 1u);
    // Even the base interface is refused, and the output pointer is cleared instead of keeping its
    // old value.
    EXPECT_EQ(peak->QueryInterface(IID_IUnknown, &q), E_NOINTERFACE);
    EXPECT_EQ(q, nullptr);
    char name[MAX_PATH];
    // An object over samples in memory has no peak file, so there is no name to give.
    EXPECT_EQ(peak->GetFileName(name, MAX_PATH), E_FAIL);
    CAudioPeakSource* src = nullptr;
    // The source is used while the peak object is alive, and the test does not destroy it.
    ASSERT_EQ(peak->GetSource(&src), S_OK);
    EXPECT_EQ(src->GetName(name, MAX_PATH), 1);
    EXPECT_STREQ(name, "::(Memory)::");
    ASSERT_EQ(src->Open(), S_OK);
    short buf[2 * 20];
    // Starts at a value no read returns, so the checks show that each call has set it.
    int got = -1;
    // Only 10 of the 20 frames lie before the end at 100. A short read is a success, while a
    // negative position is an error that reports 0 frames.
    EXPECT_EQ(src->Read(90, 0, buf, 20, &got), S_OK);
    EXPECT_EQ(got, 10);
    EXPECT_EQ(src->Read(-1, 0, buf, 20, &got), YQ_E_READ);
    EXPECT_EQ(got, 0);
    src->Close();

    Peak missing;
    EXPECT_EQ(YqAudioPeak_CreateInstance(&missing.p, nullptr, "Z:\\no\\such.wav", nullptr, 0, -1, 0), YQ_E_CANTOPEN);
    // A failed creation must leave the pointer null, since the destructor of Peak releases
    // whatever is there.
    EXPECT_EQ(missing.p, nullptr);
}

// Creates a peak object on every in_*.wav of the interop folder, calls
// line(name, created, peak) for each and writes the lines to reportName.
template <class F>
void reportOnWavs(const char* reportName, F line)
{
    std::string dir = interopOutDir();
    // The assertion macros return from the function on failure, which is why it returns nothing
    // and hands its result over as a file.
    ASSERT_FALSE(dir.empty());
    std::string report;
    for (const std::string& name : filesMatching(dir, "in_*.wav")) {
        // Declared inside the loop, so each object is released before the next file is opened. It
        // stays null when creation fails, and the callback must be ready for that.
        Peak peak;
        HRESULT created = YqAudioPeak_CreateInstance(&peak.p, nullptr, (dir + "\\" + name).c_str(), nullptr, 256, -1, 0);
        report += name + " " + hexCode(created) + " " + line(name, peak.p) + "\n";
    }
    ASSERT_TRUE(writeWholeFile(dir + "\\" + reportName, report.data(), report.size()));
}

// Builds the peak file of every WAV (16-bit values for names ending in
// "_b16.wav", else 8-bit): "name created built valid".
TEST(DISABLED_PeakFileInterop, Build)
{
    reportOnWavs("built.txt", [](const std::string& name, IAudioPeak* peak) -> std::string {
        if (!peak)
            return "- -";
        // The length is compared first because the subtraction is unsigned and would wrap on a
        // name shorter than the suffix.
        bool wide = name.size() > 8 && name.compare(name.size() - 8, 8, "_b16.wav") == 0;
        HRESULT built = peak->Build(wide ? 1 : 0, nullptr);
        return hexCode(built) + " " + std::to_string(peak->IsValid());
    });
}

// Every WAV without building: "name created valid".
TEST(DISABLED_PeakFileInterop, Validity)
{
    reportOnWavs("valid.txt", [](const std::string&, IAudioPeak* peak) -> std::string {
        // -1 stands for a file on which no object could be created, apart from the values that
        // IsValid gives.
        return std::to_string(peak ? peak->IsValid() : -1);
    });
}
