// Compressed WAV files through the system's codecs: writing and reading
// back every codec format the system encodes, lengths with and without
// "fact", the end of a compressed stream, formats no codec converts, the
// filter's list of codec formats and the codec list cache.
#include <gtest/gtest.h>
#include "createdwav.h"
#include <algorithm>
#include <math.h>
#include <msacm.h>

namespace {

struct CodecFormat {
    BYTE bytes[256] = {};
    WAVEFORMATEX* wfx() { return (WAVEFORMATEX*)bytes; }
};

// The codec's own suggestion of its format for the PCM source.
bool suggest(WORD tag, const WAVEFORMATEX& pcm, CodecFormat* out)
{
    out->wfx()->wFormatTag = tag;
    return acmFormatSuggest(nullptr, (LPWAVEFORMATEX)&pcm, out->wfx(), sizeof(out->bytes),
                            ACM_FORMATSUGGESTF_WFORMATTAG) == MMSYSERR_NOERROR;
}

HRESULT writeCodec(const std::string& path, const WAVEFORMATEX* codec, const std::vector<unsigned char>& samples,
                   const WAVEFORMATEX& pcm)
{
    IStream* source = memorySource(samples);
    HRESULT hr = writeCodecWav(path, codec, source, pcm);
    source->Release();
    return hr;
}

std::vector<unsigned char> sine16(size_t frames, WORD channels, DWORD rate)
{
    std::vector<unsigned char> v(frames * channels * 2);
    short* s = (short*)v.data();
    for (size_t i = 0; i < frames; ++i)
        for (WORD c = 0; c < channels; ++c)
            s[i * channels + c] = (short)(12000 * sin(2 * 3.14159265 * (250.0 + 170 * c) * i / rate));
    return v;
}

// Reads a whole stream through the library: length, and every frame.
struct Decoded {
    HRESULT opened = E_FAIL;
    LONGLONG length = -1;
    std::vector<short> samples;
};
Decoded decodeAll(const std::string& path)
{
    Decoded d;
    HYQFILE file = nullptr;
    d.opened = YqOpenFile(&file, path.c_str(), 0);
    if (FAILED(d.opened))
        return d;
    IYqDataStream* ds = nullptr;
    d.opened = YqGetStream(&ds, file, 0, 0, nullptr);
    if (SUCCEEDED(d.opened)) {
        IYqAudioDataStream* a = (IYqAudioDataStream*)ds;
        a->GetLength(&d.length);
        WAVEFORMATEX* f = nullptr;
        a->GetFormat(&f, nullptr);
        std::vector<short> buf(4096 * 8);
        for (;;) {
            LONG got = 0;
            HRESULT hr = a->Read(buf.data(), 4096, &got);
            if (FAILED(hr) || got == 0)
                break;
            d.samples.insert(d.samples.end(), buf.begin(), buf.begin() + got * f->nChannels);
        }
        ds->Release();
    }
    YqCloseFile(file);
    return d;
}

double rmsDifference(const std::vector<short>& a, const std::vector<unsigned char>& b)
{
    const short* s = (const short*)b.data();
    const size_t n = b.size() / 2;
    double sum = 0;
    for (size_t i = 0; i < n && i < a.size(); ++i)
        sum += (double)(a[i] - s[i]) * (a[i] - s[i]);
    return n ? sqrt(sum / n) / 32768.0 : 1.0;
}

}  // namespace

// Every format the system's codecs write here: the file keeps the input's
// frame count in "fact", and reads back close to the input (ADPCM within
// its quantisation, G.711 within its companding).
TEST(WavCodecs, WrittenFilesReadBackWithTheInputsFrames)
{
    FileTypes types;
    struct Case {
        WORD tag, channels;
        DWORD rate;
        size_t frames;
        double tolerance;
    } cases[] = {
        {17, 1, 8000, 12345, 0.03},  // IMA ADPCM: 24 blocks and a part
        {17, 2, 22050, 1010, 0.03},  // exactly two blocks
        {17, 2, 44100, 3, 0.03},     // less than a block
        {7, 1, 8000, 5001, 0.005},   // mu-law
        {6, 2, 11025, 777, 0.005},   // A-law
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << c.tag << ", " << c.frames << " frames");
        const WAVEFORMATEX pcm = waveFormat(WAVE_FORMAT_PCM, c.channels, c.rate, 16);
        CodecFormat codec;
        ASSERT_TRUE(suggest(c.tag, pcm, &codec));
        TempPath path;
        const std::vector<unsigned char> input = sine16(c.frames, c.channels, c.rate);
        ASSERT_EQ(writeCodec(path.str(), codec.wfx(), input, pcm), S_OK);
        const WrittenHead head = parseHead(readAll(path.str()));
        ASSERT_TRUE(head.valid);
        EXPECT_EQ(head.fmt.wFormatTag, c.tag);
        EXPECT_EQ(head.dataSize % codec.wfx()->nBlockAlign, 0u) << "whole codec blocks";
        Decoded d = decodeAll(path.str());
        ASSERT_EQ(d.opened, S_OK);
        EXPECT_EQ(d.length, (LONGLONG)c.frames);
        ASSERT_EQ(d.samples.size(), c.frames * c.channels);
        EXPECT_LT(rmsDifference(d.samples, input), c.tolerance);
    }
}

// Without "fact" the length is the codec's estimate for the data: whole
// blocks of IMA ADPCM.
TEST(WavCodecs, LengthWithoutFactComesFromTheCodec)
{
    FileTypes types;
    const WAVEFORMATEX pcm = waveFormat(WAVE_FORMAT_PCM, 1, 8000, 16);
    CodecFormat codec;
    ASSERT_TRUE(suggest(17, pcm, &codec));
    TempPath path;
    ASSERT_EQ(writeCodec(path.str(), codec.wfx(), sine16(2000, 1, 8000), pcm), S_OK);
    std::vector<unsigned char> b = readAll(path.str());
    const WrittenHead head = parseHead(b);
    // The same file with its "fact" chunk renamed.
    const size_t fact = 12 + 8 + head.fmtSize + (head.fmtSize & 1);
    ASSERT_EQ(std::string((const char*)&b[fact], 4), "fact");
    memcpy(&b[fact], "xact", 4);
    TempPath bare;
    ASSERT_TRUE(writeWholeFile(bare.str(), b.data(), b.size()));
    const WORD perBlock = *(const WORD*)(codec.bytes + 18);
    const DWORD blocks = head.dataSize / codec.wfx()->nBlockAlign;
    Decoded d = decodeAll(bare.str());
    EXPECT_EQ(d.length, (LONGLONG)blocks * perBlock);
    EXPECT_EQ(d.samples.size(), (size_t)blocks * perBlock);
}

// At the end a compressed stream reads 0 frames and success; a PCM stream
// gives the end-of-data code.
TEST(WavCodecs, EndOfACompressedStream)
{
    FileTypes types;
    const WAVEFORMATEX pcm = waveFormat(WAVE_FORMAT_PCM, 1, 8000, 16);
    CodecFormat codec;
    ASSERT_TRUE(suggest(7, pcm, &codec));
    TempPath ulaw, plain;
    ASSERT_EQ(writeCodec(ulaw.str(), codec.wfx(), sine16(100, 1, 8000), pcm), S_OK);
    IStream* source = memorySource(sine16(100, 1, 8000));
    ASSERT_EQ(writeWav(plain.c_str(), pcm, source, pcm), S_OK);
    source->Release();
    IYqFileFilter* filter = nullptr;
    ASSERT_EQ(YqFileIO_GetFilter(&filter, 0), S_OK);
    for (const TempPath* p : {&ulaw, &plain}) {
        YQFILTERFILE file = 0;
        ASSERT_EQ(filter->Open(p->c_str(), 0, &file), S_OK);
        YQFILTERSTREAM s = 0;
        ASSERT_EQ(filter->OpenStream(file, 0, 0, nullptr, &s), S_OK);
        LONGLONG at = -1;
        EXPECT_EQ(filter->Seek(s, 0, YQSEEK_END, &at), S_OK);
        EXPECT_EQ(at, 100);
        short buf[16];
        LONG got = 7;
        EXPECT_EQ(filter->Read(s, buf, 16, &got), p == &ulaw ? S_OK : YQ_E_ENDOFDATA);
        EXPECT_EQ(got, 0);
        // Back to the start and across the whole stream again.
        EXPECT_EQ(filter->Seek(s, 90, YQSEEK_SET, &at), S_OK);
        EXPECT_EQ(filter->Read(s, buf, 16, &got), S_OK);
        EXPECT_EQ(got, 10);
        filter->CloseStream(s);
        filter->Close(file);
    }
}

// Tags no codec converts, the extensible tag and the kernel's private tags
// among them, are refused with the codec error both ways.
TEST(WavCodecs, FormatsNoCodecConvertsAreRefused)
{
    FileTypes types;
    for (WORD tag : {(WORD)0xFE00, (WORD)0xFE02, (WORD)0x1234, (WORD)WAVE_FORMAT_EXTENSIBLE}) {
        SCOPED_TRACE(tag);
        WAVEFORMATEX f = waveFormat(tag, 1, 8000, 16);
        f.cbSize = 0;
        TempFile file(WavBuilder().fmt(f, 18).chunk("data", rampBytes(400)).bytes());
        HYQFILE h = nullptr;
        ASSERT_EQ(YqOpenFile(&h, file.path().c_str(), 0), S_OK);
        IYqDataStream* ds = nullptr;
        EXPECT_EQ(YqGetStream(&ds, h, 0, 0, nullptr), YQ_E_CODEC);
        YqCloseFile(h);
        TempPath out;
        EXPECT_EQ(writeCodec(out.str(), &f, sine16(100, 1, 8000), waveFormat(WAVE_FORMAT_PCM, 1, 8000, 16)),
                  YQ_E_CODEC);
    }
}

// The writable formats: the system's codec tags (no PCM among them), then
// PCM last.
TEST(WavCodecs, FormatListEndsWithPcm)
{
    FileTypes types;
    IYqFileFilter* filter = nullptr;
    ASSERT_EQ(YqFileIO_GetFilter(&filter, 0), S_OK);
    LONG count = 0;
    ASSERT_EQ(filter->BuildFormatList(&count), S_OK);
    ASSERT_GE(count, 1);
    std::vector<std::string> names;
    for (LONG i = 0; i < count; ++i) {
        YQFILEFORMATINFO info = {};
        ASSERT_EQ(filter->GetFormatInfo(i, &info), S_OK);
        EXPECT_EQ(info.formatIndex, i);
        names.push_back(info.name);
    }
    YQFILEFORMATINFO past = {};
    EXPECT_EQ(filter->GetFormatInfo(count, &past), E_INVALIDARG);
    EXPECT_EQ(names.back(), "PCM");
    // Each tag name the codec manager gives for the tags it writes is listed.
    for (WORD tag : {(WORD)17, (WORD)6, (WORD)7}) {
        ACMFORMATTAGDETAILSA d = {};
        d.cbStruct = sizeof(d);
        d.dwFormatTag = tag;
        if (acmFormatTagDetailsA(nullptr, &d, ACM_FORMATTAGDETAILSF_FORMATTAG) == MMSYSERR_NOERROR) {
            EXPECT_NE(std::find(names.begin(), names.end() - 1, std::string(d.szFormatTag)), names.end() - 1)
                << d.szFormatTag;
        }
    }
}

TEST(WavCodecs, LargestFormatSizeAddsTheMargin)
{
    FileTypes types;
    DWORD acm = 0, ours = 0, wave64 = 0;
    ASSERT_EQ(acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &acm), 0u);
    EXPECT_EQ(acmMetricsMaxSizeFormat(&ours), 0u);
    EXPECT_EQ(wave64_acmMetricsMaxSizeFormat(&wave64), 0u);
    EXPECT_EQ(ours, acm + 64);
    EXPECT_EQ(wave64, ours);
}

// The cache process writes what this process enumerates; the cache is
// read bounded and values of the wrong shape are passed over.
TEST(WavCodecs, CodecListCache)
{
    const char* key = "Software\\Halvorn Ostrel\\ACMCache";
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
    std::vector<YQDRVFMT_DATAFMTS> local(YQACM_MAXENTRIES), cached(YQACM_MAXENTRIES);
    LONG n = -1;
    // In this process only: nothing is cached.
    EXPECT_EQ(YqACM_CreateList(&n, local.data(), 14), S_FALSE);
    ASSERT_GT(n, 0);
    HKEY h = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h), ERROR_SUCCESS);
    LONG m = -1;
    EXPECT_EQ(YqACM_CreateList(&m, cached.data(), 4), S_OK);  // the child, then the cache
    ASSERT_EQ(m, n);
    for (LONG i = 0; i < n; ++i) {
        bool found = false;
        for (LONG j = 0; j < m; ++j)
            found |= !strcmp(local[i].name, cached[j].name) && local[i].formatTag == cached[j].formatTag;
        EXPECT_TRUE(found) << local[i].name;
        EXPECT_NE(local[i].formatTag, (DWORD)WAVE_FORMAT_PCM);
    }
    // A cache of 150 values, some of the wrong shape, reads 100.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    for (int i = 0; i < 150; ++i) {
        char name[32];
        wsprintfA(name, "codec %03d", i);
        const DWORD data[3] = {(DWORD)i + 1000, 7, 9};
        RegSetValueExA(h, name, 0, i % 10 == 3 ? REG_SZ : REG_BINARY, (const BYTE*)data, i % 10 == 5 ? 12 : 8);
    }
    RegCloseKey(h);
    std::vector<YQDRVFMT_DATAFMTS> many(YQACM_MAXENTRIES + 1);
    many.back().formatTag = 0xABCD;
    EXPECT_EQ(YqACM_CreateList(&m, many.data(), 8), S_OK);
    EXPECT_EQ(m, YQACM_MAXENTRIES);
    EXPECT_EQ(many.back().formatTag, 0xABCDu);
    for (LONG i = 0; i < m; ++i) {
        if (many[i].formatTag < 1000)
            continue;  // one of the child's
        const DWORD k = (many[i].formatTag - 1000) % 10;
        EXPECT_TRUE(k != 3 && k != 5) << many[i].name << " is not 8 bytes of binary data";
    }
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
}
