// wavadapter.cpp - the file library's WAV reading in the campaign: file
// information, open, the stream record and reads, as stored and as other
// sample types, each read into a buffer sized by the format handed out.
#include "campaign.h"
#include "yqfileio.h"
#include "test_waveformat.h"

namespace mutation {
namespace {

// The caller picks how much of the structure is stored: 16 bytes for bare PCM, 18 with cbSize, 40
// for the extensible form.
std::vector<uint8_t> formatBytes(const void* format, size_t bytes)
{
    const uint8_t* p = (const uint8_t*)format;
    return std::vector<uint8_t>(p, p + bytes);
}

// The fields of "fmt " and "fact" on top of the container's.
void describeWave(Sample& s)
{
    describeRiff(s);
    const size_t fmt = riffChunkData(s.bytes, "fmt ");
    // At least the 16 bytes common to all formats must be there before their fields are listed.
    if (fmt != SIZE_MAX && fmt + 16 <= s.bytes.size()) {
        // A chunk's size stands in the 4 bytes before its data. The low two bytes are enough for
        // the sizes used here: 16, 18 and 40.
        const uint32_t size = (uint32_t)s.bytes[fmt - 4] | ((uint32_t)s.bytes[fmt - 3] << 8);
        s.fields.push_back({fmt + 0, 2, "fmt.wFormatTag"});
        s.fields.push_back({fmt + 2, 2, "fmt.nChannels"});
        s.fields.push_back({fmt + 4, 4, "fmt.nSamplesPerSec"});
        s.fields.push_back({fmt + 8, 4, "fmt.nAvgBytesPerSec"});
        s.fields.push_back({fmt + 12, 2, "fmt.nBlockAlign"});
        s.fields.push_back({fmt + 14, 2, "fmt.wBitsPerSample"});
        // The later fields are listed only if the chunk is long enough, or they would point into
        // the next chunk.
        if (size >= 18)
            s.fields.push_back({fmt + 16, 2, "fmt.cbSize"});
        if (size >= 40) {
            s.fields.push_back({fmt + 18, 2, "fmt.wValidBitsPerSample"});
            s.fields.push_back({fmt + 20, 4, "fmt.dwChannelMask"});
            s.fields.push_back({fmt + 24, 2, "fmt.SubFormat.tag"});
            // The GUID starts at 24 with its 4-byte first part, whose low half is the format tag;
            // these 4 bytes are its second and third parts.
            s.fields.push_back({fmt + 28, 4, "fmt.SubFormat.tail"});
        }
    }
    const size_t fact = riffChunkData(s.bytes, "fact");
    if (fact != SIZE_MAX)
        s.fields.push_back({fact, 4, "fact.frames"});
}

// Wraps a format and dataBytes of ramp data in a file. With extras there are chunks before the
// format, between format and data, and after the data, so a reader has to find its chunks by name.
// The 13 bytes of the first are odd, which also brings in a pad byte.
Sample waveSample(const char* name, const std::vector<uint8_t>& fmt, size_t dataBytes, bool extras = false)
{
    RiffBuilder b;
    if (extras)
        b.chunk("JUNK", rampBytes(13, 3));
    b.chunk("fmt ", fmt);
    if (extras) {
        b.chunk("fact", Bytes().u32((uint32_t)dataBytes).v);
        b.list("INFO", RiffBuilder().chunk("INAM", {'t', 'o', 'n', 'e', 0}));
    }
    b.chunk("data", rampBytes(dataBytes, (unsigned)dataBytes));
    if (extras)
        b.chunk("cue ", Bytes().u32(0).v);
    Sample s{name, b.file("WAVE"), {}, {}};
    describeWave(s);
    return s;
}

// bits is the size of the container and validBits the part of it in use, as with 24 in 32.
WAVEFORMATEXTENSIBLE extensible(WORD subTag, WORD channels, WORD bits, WORD validBits)
{
    WAVEFORMATEXTENSIBLE x = {};
    x.Format = testWaveFormat(WAVE_FORMAT_EXTENSIBLE, channels, bits, 48000);
    // 22 is what the extensible form adds: 40 bytes in all, less the 18 of WAVEFORMATEX.
    x.Format.cbSize = 22;
    x.Samples.wValidBitsPerSample = validBits;
    // Sets one bit for each channel, from the lowest up: 4 channels give 0xF.
    x.dwChannelMask = (1u << channels) - 1;
    // The standard audio subformat GUID with the tag in front, so PCM and float differ in the
    // first part only.
    x.SubFormat = {subTag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    return x;
}

std::vector<Sample> samples()
{
    std::vector<Sample> all;
    WAVEFORMATEX f = testWaveFormat(WAVE_FORMAT_PCM, 2, 16, 44100);
    // The data sizes are block align times frames, here 4 * 200, so no sample ends in a partial
    // frame.
    all.push_back(waveSample("pcm16 stereo", formatBytes(&f, 16), 4 * 200));
    f = testWaveFormat(WAVE_FORMAT_PCM, 1, 8, 8000);
    // One byte a frame and 301 frames make an odd data chunk, with more chunks behind it.
    all.push_back(waveSample("pcm8 mono, odd data, extra chunks", formatBytes(&f, 16), 301, true));
    f = testWaveFormat(WAVE_FORMAT_PCM, 3, 24, 96000);
    all.push_back(waveSample("pcm24 three channels", formatBytes(&f, 18), 9 * 150));
    f = testWaveFormat(WAVE_FORMAT_PCM, 2, 32, 48000);
    all.push_back(waveSample("pcm32 stereo", formatBytes(&f, 16), 8 * 100, true));
    f = testWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 1, 32, 44100);
    all.push_back(waveSample("float32 mono", formatBytes(&f, 18), 4 * 250));
    f = testWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 64, 22050);
    all.push_back(waveSample("float64 stereo", formatBytes(&f, 18), 16 * 60, true));
    WAVEFORMATEXTENSIBLE x = extensible(WAVE_FORMAT_IEEE_FLOAT, 2, 32, 32);
    all.push_back(waveSample("extensible float stereo", formatBytes(&x, 40), 8 * 120));
    x = extensible(WAVE_FORMAT_PCM, 4, 32, 24);
    all.push_back(waveSample("extensible pcm 24 in 32, four channels", formatBytes(&x, 40), 16 * 70, true));
    f = testWaveFormat(2, 1, 4, 8000);
    // A compressed block of 256 bytes; the 512 data bytes are two of them. readStream() lets this
    // sample's stream be refused.
    f.nBlockAlign = 256;
    f.cbSize = 0;
    all.push_back(waveSample("compressed", formatBytes(&f, 18), 512, true));
    return all;
}

// Every sample type the kernel converts between, as a wanted format.
const WAVEFORMATEX kWanted[] = {
    testWaveFormat(WAVE_FORMAT_PCM, 2, 8, 44100),
    testWaveFormat(WAVE_FORMAT_PCM, 2, 16, 44100),
    testWaveFormat(WAVE_FORMAT_PCM, 2, 24, 44100),
    testWaveFormat(WAVE_FORMAT_PCM, 2, 32, 44100),
    testWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 32, 44100),
    testWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 64, 44100),
    testWaveFormat(WAVE_FORMAT_YQ_UNPACKED, 2, 24, 44100),
    testWaveFormat(WAVE_FORMAT_YQ_UNPACKED, 2, 32, 44100),
    testWaveFormat(WAVE_FORMAT_YQ_SIGNED, 2, 8, 44100),
    testWaveFormat(WAVE_FORMAT_YQ_BIGENDIAN, 2, 16, 44100),
    testWaveFormat(WAVE_FORMAT_YQ_BIGENDIAN, 2, 24, 44100),
    testWaveFormat(WAVE_FORMAT_YQ_BIGENDIAN, 2, 32, 44100),
};
// The entries all ask for two channels at 44100, whatever the file holds. The checks in
// readStream() go by the format the stream hands out, not by the one asked for.
const size_t kWantedCount = sizeof(kWanted) / sizeof(kWanted[0]);

// Bytes of one sample of the type the format names, 0 for none.
unsigned typeBytes(const WAVEFORMATEX* f)
{
    // Byte order and sign do not change the size, so those variants share a case. 24 bits in 32
    // take the full 4 bytes.
    switch (YqAudio_GetSampleType(f)) {
    case YQST_U8: case YQST_S8: return 1;
    case YQST_S16: case YQST_S16BE: return 2;
    case YQST_S24: case YQST_S24BE: return 3;
    case YQST_S32: case YQST_S32BE: case YQST_F32: case YQST_S24IN32: return 4;
    case YQST_F64: return 8;
    default: return 0;
    }
}

// One read into a buffer of exactly frames x the handed-out block align.
void readInto(Mutant& m, IYqAudioDataStream* a, LONGLONG at, LONG frames, DWORD align, LONGLONG length,
              bool sequential)
{
    uint8_t* buffer = m.buffer((size_t)frames * align);
    if (!buffer)
        return;
    // -1 marks a count the call never set; the checks below report it after a success as well as
    // after a failure.
    LONG got = -1;
    HRESULT hr = sequential ? a->Read(buffer, frames, &got) : a->ReadAt(at, buffer, frames, &got);
    if (SUCCEEDED(hr) && (got < 0 || got > frames))
        m.fail("a read of %ld frames at %lld answers %ld frames", (long)frames, (long long)at, (long)got);
    // A failed read must say 0 frames, so that a caller who adds up the counts is not misled.
    if (FAILED(hr) && got != 0)
        m.fail("a failed read answers %ld frames", (long)got);
    // Positions before the first frame read from the first frame.
    const LONGLONG from = at < 0 ? 0 : at;
    // The exact count is known only for the undamaged file and a given position; a sequential read
    // goes on from where the stream stands.
    if (m.pristine() && !sequential && from < length) {
        // The frames left, or those asked for if fewer: with a length of 200, a read of 50 at 197
        // must give 3.
        const LONGLONG want = length - from < frames ? length - from : frames;
        if (hr != S_OK || got != want)
            m.fail("the undamaged sample reads %ld of %lld frames at %lld (0x%08lX)", (long)got, (long long)want,
                   (long long)at, (unsigned long)hr);
    }
}

// Opens one stream, as stored if want is null, checks its format and length, and reads it at the
// start, in sequence, around the end and before the start.
void readStream(Mutant& m, HYQFILE file, const WAVEFORMATEX* want)
{
    YQSTREAMINFO wanted = {};
    wanted.kind = YQSTREAM_AUDIO;
    wanted.format = (void*)want;
    IYqDataStream* s = nullptr;
    HRESULT hr = YqGetStream(&s, file, 0, 0, want ? &wanted : nullptr);
    // Compressed samples need a decoder: their stream is refused.
    const size_t fmt = riffChunkData(m.bytes(), "fmt ");
    // The low byte of the format tag is 2 in the compressed sample only; the others store 1, 3 or
    // 0xFE there.
    const bool compressed = fmt != SIZE_MAX && fmt < m.bytes().size() && m.bytes()[fmt] == 2;
    m.require(SUCCEEDED(hr) || compressed, "the stream does not open");
    if (FAILED(hr) || !s)
        return;
    IYqAudioDataStream* a = nullptr;
    s->QueryInterface(IID_IYqAudioDataStream, (void**)&a);
    // The audio interface holds its own reference, so the first one can go at once, also when the
    // query fails.
    s->Release();
    if (!a) {
        m.fail("the stream has no audio interface");
        return;
    }
    WAVEFORMATEX* f = nullptr;
    hr = a->GetFormat(&f, nullptr);
    m.require(SUCCEEDED(hr) && f, "no format");
    LONGLONG length = -1;
    HRESULT lengthResult = a->GetLength(&length);
    if (SUCCEEDED(hr) && f && SUCCEEDED(lengthResult)) {
        const DWORD align = f->nBlockAlign;
        // A frame has to be channels times sample size, such as 3 * 3 = 9 bytes for three channels
        // of 24 bits. Types of unknown size give 0 and are not compared.
        const unsigned bytes = typeBytes(f);
        if (align == 0)
            m.fail("the stream hands out a format of block align 0");
        else if (bytes && (DWORD)f->nChannels * bytes != align)
            m.fail("the stream hands out %u channels of %u-byte samples in frames of %lu bytes", f->nChannels,
                   bytes, (unsigned long)align);
        if (length < 0)
            m.fail("negative length %lld", (long long)length);
        // A block align of 0 has been reported above; here it would divide by zero.
        if (align) {
            // Buffers of at most 4 MB: a frame may be up to 64 KB.
            LONG most = (LONG)(0x400000 / align);
            if (most < 1)
                most = 1;
            // Asks for 1 to 300 frames, cut to the limit: a block align of 65535 allows 64.
            auto frames = [&] {
                LONG n = 1 + (LONG)m.random().below(300);
                return n < most ? n : most;
            };
            readInto(m, a, 0, frames(), align, length, false);
            // The position counts only for ReadAt; for the two sequential reads it is passed just
            // to fill the message.
            readInto(m, a, 0, frames(), align, length, true);
            readInto(m, a, 0, frames(), align, length, true);
            // Starts three frames before the end, so most lengths asked for run past it and must
            // come back short.
            readInto(m, a, length > 3 ? length - 3 : 0, frames(), align, length, false);
            readInto(m, a, (LONGLONG)m.random().below((uint64_t)(length > 0 ? length : 0) + 8), frames(), align,
                     length, false);
            readInto(m, a, -5, frames(), align, length, false);
        }
    }
    // The information is freed only after a successful call, once for each of the two flag values.
    for (DWORD flags = 0; flags < 2; ++flags) {
        YQSTREAMINFO info = {};
        if (SUCCEEDED(a->GetStreamInfo(&info, flags)))
            a->FreeStreamInfo(&info);
    }
    LONGLONG start = 0, size = 0;
    HANDLE raw = nullptr;
    // The range must lie within the mutant's real size, whatever its header claims.
    if (SUCCEEDED(a->GetRawDataInfo(&start, &size, &raw)) &&
        (start < 0 || size < 0 || (ULONGLONG)(start + size) > m.bytes().size()))
        m.fail("the raw data (%lld, %lld bytes) lies outside the file", (long long)start, (long long)size);
    LONGLONG time = 0;
    // Neither the result nor the time is checked: any answer will do, as long as the call returns.
    a->SeekTime(10000000, YQSEEK_SET, &time);
    a->Release();
}

void read(Mutant& m)
{
    YQFILEINFO info;
    if (SUCCEEDED(YqGetFileInfo(m.path().c_str(), &info, 0)))
        YqFreeFileInfo(&info);
    // The file is opened once and shared by the streams below, each of which is released before
    // the next is opened.
    HYQFILE file = nullptr;
    HRESULT hr = YqOpenFile(&file, m.path().c_str(), 0);
    m.require(SUCCEEDED(hr), "the file does not open");
    if (FAILED(hr) || !file)
        return;
    // The undamaged samples are read as every type; mutants as three.
    readStream(m, file, nullptr);
    if (m.pristine()) {
        for (size_t i = 0; i < kWantedCount; ++i)
            readStream(m, file, &kWanted[i]);
    } else {
        for (int i = 0; i < 3; ++i)
            readStream(m, file, &kWanted[m.random().below(kWantedCount)]);
    }
    YqCloseFile(file);
}

void setUp() { YqFindFileTypes(0x101); }
void tearDown() { YqReleaseFileTypes(); }

}  // namespace

// YqFindFileTypes in the set-up is matched by YqReleaseFileTypes in the tear-down, so the two have
// to stay a pair.
extern const Adapter wavAdapter = {".wav", samples, read, setUp, tearDown};

}  // namespace mutation
