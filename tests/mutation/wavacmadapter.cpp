// wavacmadapter.cpp - compressed WAV data decoded through the system's
// codecs in the campaign: sequential reads to the end, reads at random
// positions, and seeks, over damaged formats, "fact" counts and blocks.
#include "campaign.h"
#include "yqfileio.h"
#include "test_waveformat.h"
#include <math.h>
#include <msacm.h>

namespace mutation {
namespace {

// The codec's format for the PCM input, and the input encoded with it.
bool encode(WORD tag, WORD channels, DWORD rate, size_t frames, std::vector<uint8_t>* fmt,
            std::vector<uint8_t>* data)
{
    // The input is 16-bit PCM, which is why the source lengths below are samples times 2.
    WAVEFORMATEX pcm = testWaveFormat(WAVE_FORMAT_PCM, channels, 16, rate);
    BYTE codec[256] = {};
    WAVEFORMATEX* wfx = (WAVEFORMATEX*)codec;
    wfx->wFormatTag = tag;
    // Only the tag is given; the codec manager fills in the rest. The buffer is larger than a
    // WAVEFORMATEX because codecs add their own fields behind it.
    if (acmFormatSuggest(nullptr, &pcm, wfx, sizeof(codec), ACM_FORMATSUGGESTF_WFORMATTAG) != MMSYSERR_NOERROR)
        return false;
    // 18 is the size of WAVEFORMATEX up to and including cbSize. With 2 extra bytes, as IMA ADPCM
    // has, the chunk is 20 bytes long.
    fmt->assign(codec, codec + 18 + wfx->cbSize);
    std::vector<short> in(frames * channels);
    // A sine with a small sawtooth on top, at most 9000 + 300 * 6 = 10800, so the cast to short
    // never overflows.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (short)(9000 * sin(0.03 * (double)i) + 300 * (double)(i % 7));
    HACMSTREAM s = nullptr;
    // Without the non-real-time flag a codec that cannot keep up with real time may refuse to
    // open.
    if (acmStreamOpen(&s, nullptr, &pcm, wfx, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR)
        return false;
    DWORD outSize = 0;
    acmStreamSize(s, (DWORD)(in.size() * 2), &outSize, ACM_STREAMSIZEF_SOURCE);
    // The size asked for is an estimate, so some room is added; the buffer is cut to the real
    // length at the end.
    data->assign(outSize + 4096, 0);
    ACMSTREAMHEADER h = {};
    h.cbStruct = sizeof(h);
    h.pbSrc = (BYTE*)in.data();
    h.cbSrcLength = (DWORD)(in.size() * 2);
    h.pbDst = data->data();
    h.cbDstLength = (DWORD)data->size();
    // With BLOCKALIGN only whole blocks are converted, and input frames that do not fill the last
    // block are left out.
    bool ok = acmStreamPrepareHeader(s, &h, 0) == MMSYSERR_NOERROR &&
              acmStreamConvert(s, &h, ACM_STREAMCONVERTF_BLOCKALIGN) == MMSYSERR_NOERROR;
    // The header has to be unprepared while the stream is still open.
    acmStreamUnprepareHeader(s, &h, 0);
    acmStreamClose(s, 0);
    data->resize(h.cbDstLengthUsed);
    return ok && !data->empty();
}

// Builds a whole WAV file around the encoded data. If the codec is missing or fails, the sample
// has no bytes and samples() leaves it out.
Sample compressed(const char* name, WORD tag, WORD channels, DWORD rate, size_t frames, bool fact)
{
    std::vector<uint8_t> fmt, data;
    if (!encode(tag, channels, rate, frames, &fmt, &data))
        return Sample{name, {}, {}, {}};
    RiffBuilder b;
    b.chunk("fmt ", fmt);
    if (fact)
        b.chunk("fact", Bytes().u32((uint32_t)frames).v);
    b.chunk("data", data);
    Sample s{name, b.file("WAVE"), {}, {}};
    describeRiff(s);
    const size_t f = riffChunkData(s.bytes, "fmt ");
    s.fields.push_back({f + 0, 2, "fmt.wFormatTag"});
    s.fields.push_back({f + 2, 2, "fmt.nChannels"});
    s.fields.push_back({f + 4, 4, "fmt.nSamplesPerSec"});
    s.fields.push_back({f + 12, 2, "fmt.nBlockAlign"});
    s.fields.push_back({f + 14, 2, "fmt.wBitsPerSample"});
    s.fields.push_back({f + 16, 2, "fmt.cbSize"});
    // The samples per block exist only where the format has at least 2 bytes after cbSize, as in
    // IMA ADPCM.
    if (fmt.size() >= 20)
        s.fields.push_back({f + 18, 2, "fmt.samplesPerBlock"});
    const size_t fa = riffChunkData(s.bytes, "fact");
    if (fa != SIZE_MAX)
        s.fields.push_back({fa, 4, "fact.frames"});
    const size_t d = riffChunkData(s.bytes, "data");
    // nBlockAlign, low byte first, is the distance between blocks. The loop tests it because a
    // step of 0 would never end.
    const WORD align = (WORD)(fmt[12] | (fmt[13] << 8));
    for (size_t at = d; align && at < s.bytes.size(); at += align) {
        s.boundaries.push_back(at);
        s.fields.push_back({at, 2, "block.predictor"});
        s.fields.push_back({at + 2, 1, "block.step"});
    }
    return s;
}

std::vector<Sample> samples()
{
    std::vector<Sample> all;
    for (Sample s : {compressed("IMA ADPCM mono", 17, 1, 8000, 2020, true),
                     compressed("IMA ADPCM stereo, no fact", 17, 2, 22050, 1500, false),
                     compressed("mu-law stereo", 7, 2, 8000, 900, true),
                     compressed("A-law mono, no fact", 6, 1, 11025, 700, false)})
        if (!s.bytes.empty())
            all.push_back(s);
    return all;
}

// Opens the mutant, reads it to the end, then at random positions. Each answer is checked against
// the frames asked for, and the sum against the stream's own length.
void read(Mutant& m)
{
    HYQFILE file = nullptr;
    HRESULT hr = YqOpenFile(&file, m.path().c_str(), 0);
    m.require(SUCCEEDED(hr), "the file does not open");
    if (FAILED(hr))
        return;
    IYqDataStream* ds = nullptr;
    hr = YqGetStream(&ds, file, 0, 0, nullptr);
    m.require(SUCCEEDED(hr), "the stream does not open");
    if (SUCCEEDED(hr) && ds) {
        IYqAudioDataStream* a = (IYqAudioDataStream*)ds;
        WAVEFORMATEX* f = nullptr;
        LONGLONG length = -1;
        // The buffers are sized in frames times block align, so a format with a block align of 0
        // is not read.
        if (SUCCEEDED(a->GetFormat(&f, nullptr)) && f && f->nBlockAlign && SUCCEEDED(a->GetLength(&length))) {
            const DWORD align = f->nBlockAlign;
            if (length < 0)
                m.fail("negative length %lld", (long long)length);
            // Sequential reads to the end: never more than the length.
            LONGLONG total = 0;
            // The cap ends the loop for a damaged stream that never reports its end.
            for (int i = 0; i < 10000; ++i) {
                const LONG want = 1 + (LONG)m.random().below(1500);
                uint8_t* buffer = m.buffer((size_t)want * align);
                if (!buffer)
                    break;
                // Starting from -1 shows a read that leaves the count unset, even one that fails.
                LONG got = -1;
                hr = a->Read(buffer, want, &got);
                if (got < 0 || got > want)
                    m.fail("a read of %ld frames answers %ld", (long)want, (long)got);
                if (FAILED(hr) || got <= 0)
                    break;
                total += got;
            }
            if (total > length)
                m.fail("%lld frames read from a stream of %lld", (long long)total, (long long)length);
            // Only the undamaged file must give all its frames; a mutant may stop early, but never
            // pass its length.
            if (m.pristine() && total != length)
                m.fail("the undamaged sample reads %lld of %lld frames", (long long)total, (long long)length);
            for (int i = 0; i < 6; ++i) {
                // Positions run from 10 before the start to 39 past the end: for a length of 2020,
                // from -10 to 2059.
                const LONGLONG at = (LONGLONG)m.random().below((uint64_t)(length > 0 ? length : 0) + 50) - 10;
                const LONG want = 1 + (LONG)m.random().below(800);
                uint8_t* buffer = m.buffer((size_t)want * align);
                LONG got = -1;
                if (buffer && SUCCEEDED(a->ReadAt(at, buffer, want, &got)) && (got < 0 || got > want))
                    m.fail("a read at %lld answers %ld of %ld frames", (long long)at, (long)got, (long)want);
            }
        }
        // The stream comes from the file, so it is released before the file is closed.
        ds->Release();
    }
    YqCloseFile(file);
}

void setUp() { YqFindFileTypes(0x101); }
void tearDown() { YqReleaseFileTypes(); }

}  // namespace

extern const Adapter wavAcmAdapter = {".wav", samples, read, setUp, tearDown};

}  // namespace mutation
