// aviadapter.cpp - the file library's AVI reading through Video for
// Windows in the campaign: file information, open, every stream's record,
// frames and samples from the start, after a seek and at the end, and the
// markers of the file.
#include "campaign.h"
#include "yqfileio.h"

namespace mutation {

extern const Adapter dsAviAdapter;

namespace {

std::vector<uint8_t> u32s(std::initializer_list<uint32_t> values)
{
    Bytes b;
    for (uint32_t v : values)
        b.u32(v);
    return b.v;
}

// One AVI of a video stream (24-bit frames or 8-bit RLE) and an audio
// stream (16-bit PCM or IMA ADPCM), interleaved, with an index and markers.
std::vector<uint8_t> aviFile(bool rle, bool ima)
{
    const uint32_t w = 8, h = 6, frames = 4;
    const uint32_t rate = 8000;
    const uint32_t audioAlign = ima ? 256 : 2;
    const uint32_t audioBlocks = ima ? 2 : 1600;  // 505 samples per IMA block
    // The frames.
    std::vector<std::vector<uint8_t>> pictures;
    for (uint32_t f = 0; f < frames; ++f) {
        Bytes p;
        if (rle) {
            for (uint32_t y = 0; y < h; ++y)
                p.u8(3).u8((uint8_t)(f + y)).u8(5).u8((uint8_t)(7 * y)).u8(0).u8(0);
            p.v[p.v.size() - 1] = 1;
        } else {
            std::vector<uint8_t> ramp = rampBytes(w * 3 * h, f + 1);
            p.raw(ramp.data(), ramp.size());
        }
        pictures.push_back(p.v);
    }
    std::vector<uint8_t> audio = rampBytes(audioBlocks * audioAlign, 5);
    if (ima)
        for (uint32_t b = 0; b < audioBlocks; ++b)
            audio[b * audioAlign + 2] = 0, audio[b * audioAlign + 3] = 0;  // step index 0

    Bytes bih;
    bih.u32(40).u32(w).u32(h).u16(1).u16(rle ? 8 : 24).u32(rle ? 1 : 0).u32(rle ? 0 : w * h * 3)
        .u32(0).u32(0).u32(rle ? 16 : 0).u32(0);
    for (uint32_t i = 0; rle && i < 16; ++i)
        bih.u8((uint8_t)(i * 16)).u8((uint8_t)(255 - i * 16)).u8((uint8_t)(i * 9)).u8(0);
    Bytes wfx;
    const uint32_t avgBytes = ima ? 4055 : rate * 2;
    wfx.u16(ima ? 0x11 : 1).u16(1).u32(rate).u32(avgBytes).u16((uint16_t)audioAlign)
        .u16(ima ? 4 : 16);
    if (ima)
        wfx.u16(2).u16(505);
    RiffBuilder vstrl, astrl, hdrl, movi, adtl;
    Bytes strh;
    strh.fourcc("vids").fourcc(rle ? "mrle" : "DIB ").u32(0).u16(0).u16(0).u32(0).u32(1).u32(4).u32(0)
        .u32(frames).u32(w * h * 3).u32(0xFFFFFFFF).u32(0).u16(0).u16(0).u16((uint16_t)w).u16((uint16_t)h);
    vstrl.chunk("strh", strh.v).chunk("strf", bih.v);
    // Audio counts blocks: scale the block size, rate the bytes per second.
    Bytes ash;
    ash.fourcc("auds").u32(0).u32(0).u16(0).u16(0).u32(0).u32(audioAlign).u32(avgBytes).u32(0)
        .u32(audioBlocks).u32(audioAlign * 64).u32(0xFFFFFFFF).u32(audioAlign).u32(0).u32(0);
    astrl.chunk("strh", ash.v).chunk("strf", wfx.v);
    Bytes avih;
    avih.u32(250000).u32(0).u32(0).u32(0x10).u32(frames).u32(0).u32(2).u32(0).u32(w).u32(h).zeros(16);
    hdrl.chunk("avih", avih.v).list("strl", vstrl).list("strl", astrl);
    Bytes idx;
    uint32_t offset = 4;
    // Whole audio blocks beside the frames, as far as they go.
    const size_t audioPiece = ima ? audioAlign : audio.size() / frames;
    for (uint32_t f = 0; f < frames; ++f) {
        movi.chunk(rle ? "00dc" : "00db", pictures[f]);
        idx.fourcc(rle ? "00dc" : "00db").u32(0x10).u32(offset).u32((uint32_t)pictures[f].size());
        offset += 8 + (uint32_t)((pictures[f].size() + 1) & ~(size_t)1);
        if ((f + 1) * audioPiece > audio.size())
            continue;
        std::vector<uint8_t> piece(audio.begin() + f * audioPiece, audio.begin() + (f + 1) * audioPiece);
        movi.chunk("01wb", piece);
        idx.fourcc("01wb").u32(0x10).u32(offset).u32((uint32_t)piece.size());
        offset += 8 + (uint32_t)((piece.size() + 1) & ~(size_t)1);
    }
    Bytes labl;
    labl.u32(1).raw("name", 5);
    Bytes ltxt;
    ltxt.u32(2).u32(400).fourcc("rgn ").zeros(8);
    adtl.chunk("labl", labl.v).chunk("ltxt", ltxt.v);
    RiffBuilder top;
    top.list("hdrl", hdrl).list("movi", movi).chunk("idx1", idx.v)
        .chunk("cue ", u32s({2, 1, 100, 0x61746164, 0, 0, 100, 2, 900, 0x61746164, 0, 0, 900}))
        .list("adtl", adtl);
    return top.file("AVI ");
}

std::vector<Sample> samples()
{
    std::vector<Sample> all;
    for (int kind = 0; kind < 2; ++kind) {
        Sample s{kind ? "RLE8 video, IMA ADPCM audio" : "24-bit video, PCM audio", aviFile(kind != 0, kind != 0),
                 {}, {}};
        describeRiff(s);
        all.push_back(s);
    }
    return all;
}

void readStream(Mutant& m, IYqFileFilter* f, YQFILTERFILE file, LONG index)
{
    YQFILTERSTREAM s = 0;
    HRESULT hr = f->OpenStream(file, index, 0, nullptr, &s);
    m.require(SUCCEEDED(hr), "a stream does not open");
    if (FAILED(hr) || !s)
        return;
    YQSTREAMINFO info = {};
    LONGLONG length = -1;
    f->GetLength(s, &length);
    if (SUCCEEDED(f->GetStreamInfo(s, &info, 0))) {
        if (info.kind == YQSTREAM_AUDIO && info.format) {
            const DWORD align = ((const WAVEFORMATEX*)info.format)->nBlockAlign;
            if (align == 0 || align > 0x10000) {
                m.fail("delivered block align %lu", (unsigned long)align);
            } else {
                for (int pass = 0; pass < 3; ++pass) {
                    const LONGLONG at = pass == 0 ? 0 : pass == 1 ? (LONGLONG)m.random().below(4096) : length - 5;
                    f->Seek(s, at < 0 ? 0 : at, 0, nullptr);
                    const LONG n = 1 + (LONG)m.random().below(3000);
                    uint8_t* buffer = m.buffer((size_t)n * align);
                    LONG got = -1;
                    if (!buffer)
                        break;
                    hr = f->Read(s, buffer, n, &got);
                    if (SUCCEEDED(hr) && (got < 0 || got > n))
                        m.fail("a read of %ld samples answers %ld", (long)n, (long)got);
                    if (m.pristine() && pass == 0 && hr != S_OK)
                        m.fail("the undamaged sample's audio does not read (0x%08lX)", (unsigned long)hr);
                }
            }
        } else if (info.kind == YQSTREAM_VIDEO) {
            for (int i = 0; i < 6; ++i) {
                void* bits = nullptr;
                hr = f->ReadFrame(s, &bits, nullptr);
                if (m.pristine() && i < 4 && hr != S_OK)
                    m.fail("the undamaged sample's frame %d does not read (0x%08lX)", i, (unsigned long)hr);
                if (FAILED(hr))
                    break;
            }
        }
        f->FreeStreamInfo(&info);
    }
    f->CloseStream(s);
}

// A mutant that Video for Windows refuses can still be an AVI the DirectShow
// AVI filter (the file library's cookie 5) reads; the system's filter graph
// keeps a handle for every graph released under Wine, which is not the
// reader's.
const LONG kDirectShowAvi = 5;
long long g_directShowFiles = 0;
unsigned g_graphHandlesPerFile = 0;

void read(Mutant& m)
{
    YQFILEINFO info;
    if (SUCCEEDED(YqGetFileInfo(m.path().c_str(), &info, 0)))
        YqFreeFileInfo(&info);
    HYQFILE file = nullptr;
    HRESULT hr = YqOpenFile(&file, m.path().c_str(), 0);
    m.require(hr == S_OK, "the file does not open");
    if (FAILED(hr) || !file)
        return;
    IYqFileFilter* f = file->filter;
    if (file->cookie == kDirectShowAvi && !m.pristine())
        ++g_directShowFiles;
    YQFILEINFO fi = {};
    if (SUCCEEDED(f->GetFileInfo(file->file, &fi, 0))) {
        m.require(fi.streamCount == 2, "two streams");
        for (LONG i = 0; i < fi.streamCount && i < 8; ++i)
            readStream(m, f, file->file, i);
    }
    HYQLIST list = nullptr;
    if (SUCCEEDED(YqList_CreateExZ(&list, sizeof(void*), 8, 8, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr))) {
        f->GetSummaryInfo(file->file, list, YQSUMMARY_MARKERS);
        m.require(list->count == 2, "two markers");
        YqList_Destroy(list);
    }
    YqCloseFile(file);
}

void setUp()
{
    dsAviAdapter.setUp();
    // A file that the DirectShow AVI filter takes is described through one
    // graph and opened through three (see dsavifilteradapter.cpp).
    g_graphHandlesPerFile = *dsAviAdapter.platformHandlesPerFile / 2 * 4;
    YqFindFileTypes(0x101);
}

void tearDown()
{
    YqReleaseFileTypes();
    dsAviAdapter.tearDown();
}

}  // namespace

extern const Adapter aviAdapter = {".avi", samples, read, setUp, tearDown, &g_graphHandlesPerFile,
                                   &g_directShowFiles};

}  // namespace mutation
