// dsaviadapter.cpp - the media reader on damaged AVI files: the file
// reader and AVI splitter graph, then the audio read to its end and every
// video frame handed out, each frame checked against its header's size.
// Every answer must come within the reader's time-outs.
#include "campaign.h"
#include "darvix.h"
#include "process_counts.h"

#include <dshow.h>

#include <objbase.h>
#include <algorithm>

namespace mutation {
namespace {

const CLSID kAviSplitter = {0x1B544C20, 0xFD0B, 0x11CE, {0x8C, 0x63, 0x00, 0xAA, 0x00, 0x44, 0xB5, 0x1E}};
const uint32_t kWidth = 16, kHeight = 8, kFrames = 4, kRate = 8000;

std::vector<uint8_t> aviFile(bool withAudio)
{
    // A row is 16 * 3 = 48 bytes, already a multiple of four, so rows need no padding and a frame
    // is 48 * 8 = 384 bytes.
    const uint32_t frameBytes = kWidth * kHeight * 3;
    const uint32_t audioPerFrame = kRate / 10 * 2;  // 10 fps, mono 16-bit
    Bytes avih;
    // The frame time of 100000 microseconds has to agree with the rate of 10 over a scale of 1 in
    // the video stream header below.
    avih.u32(100000).u32(0).u32(0).u32(0x10).u32(kFrames).u32(0).u32(withAudio ? 2 : 1).u32(frameBytes)
        .u32(kWidth).u32(kHeight).zeros(16);
    Bytes vstrh;
    vstrh.fourcc("vids").fourcc("DIB ").u32(0).u16(0).u16(0).u32(0).u32(1).u32(10).u32(0).u32(kFrames)
        .u32(frameBytes).u32(0xFFFFFFFF).u32(0).u16(0).u16(0).u16((uint16_t)kWidth).u16((uint16_t)kHeight);
    Bytes vstrf;
    vstrf.u32(40).u32(kWidth).u32(kHeight).u16(1).u16(24).u32(0).u32(frameBytes).zeros(16);
    RiffBuilder hdrl;
    hdrl.chunk("avih", avih.v);
    hdrl.list("strl", RiffBuilder().chunk("strh", vstrh.v).chunk("strf", vstrf.v));
    if (withAudio) {
        Bytes astrh;
        // The stream length counts samples, not bytes: 4 * 1600 / 2 = 3200, the total that
        // readKind expects from the undamaged file.
        astrh.fourcc("auds").u32(0).u32(0).u16(0).u16(0).u32(0).u32(1).u32(kRate).u32(0)
            .u32(kFrames * audioPerFrame / 2).u32(audioPerFrame).u32(0xFFFFFFFF).u32(2).zeros(8);
        Bytes astrf;
        astrf.u16(1).u16(1).u32(kRate).u32(kRate * 2).u16(2).u16(16);
        hdrl.list("strl", RiffBuilder().chunk("strh", astrh.v).chunk("strf", astrf.v));
    }
    RiffBuilder movi;
    Bytes idx1;
    // Index offsets count from the "movi" list type, so the first chunk lies at 4. Each chunk then
    // adds its 8-byte header and its data: with audio the offsets run 4, 396, 2004. Both data
    // sizes are even, so no RIFF pad byte has to be counted.
    uint32_t offset = 4;
    for (uint32_t f = 0; f < kFrames; ++f) {
        movi.chunk("00db", rampBytes(frameBytes, f + 1));
        idx1.fourcc("00db").u32(0x10).u32(offset).u32(frameBytes);
        offset += 8 + frameBytes;
        if (withAudio) {
            movi.chunk("01wb", rampBytes(audioPerFrame, f + 9));
            idx1.fourcc("01wb").u32(0x10).u32(offset).u32(audioPerFrame);
            offset += 8 + audioPerFrame;
        }
    }
    RiffBuilder file;
    file.list("hdrl", hdrl);
    file.list("movi", movi);
    file.chunk("idx1", idx1.v);
    return file.file("AVI ");
}

std::vector<Sample> samples()
{
    std::vector<Sample> all;
    all.push_back({"uncompressed video and PCM audio", aviFile(true), {}, {}});
    all.push_back({"uncompressed video alone", aviFile(false), {}, {}});
    for (Sample& s : all)
        describeRiff(s);
    return all;
}

std::wstring widePath(const std::string& path)
{
    // One wide character per byte is enough for the converted path, and one more takes the
    // terminator that the length of -1 includes. The resize below then cuts the string at that
    // terminator.
    std::wstring w(path.size() + 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &w[0], (int)w.size());
    w.resize(wcslen(w.c_str()));
    return w;
}

// Takes the graph down from the stream outwards. readKind calls it whether or not the open
// succeeded, so it must cope with a structure that is only partly filled. A last filter still set
// after DarvixClose is released here, before the structure itself goes.
void close(DARVIX_INFO* info)
{
    DarvixCloseStream(info);
    if (info->pLastFilter && info->pLastFilter != info->pFilter)
        DarvixDelLastFilter(info);
    DarvixClose(info);
    if (info->pLastFilter) {
        info->pLastFilter->Release();
        info->pLastFilter = nullptr;
    }
    DarvixFreeStruct(info);
}

// Opens the file afresh for one kind of stream, so each file is read through two graphs. Each step
// runs only if the one before succeeded, and the kind is set before the start.
void readKind(Mutant& m, DWORD kind)
{
    DARVIX_INFO info = {};
    const std::wstring path = widePath(m.path());
    HRESULT hr = DarvixOpenRaw(path.c_str(), &info, DARVIX_OPEN_READ);
    if (SUCCEEDED(hr))
        hr = DarvixAddFilter(&info, kAviSplitter, 0);
    if (SUCCEEDED(hr)) {
        info.streamKind = kind;
        hr = DarvixStartRaw(&info);
    }
    static const char kAuds[] = "auds";
    // The sample without audio rightly has no audio stream to start, so a start is demanded only
    // where the bytes hold an "auds" header. The end at kAuds + 4 leaves the string's terminator
    // out of the search.
    const bool hasAudio = std::search(m.bytes().begin(), m.bytes().end(), kAuds, kAuds + 4) != m.bytes().end();
    if (m.pristine() && (kind == DARVIX_KIND_VIDEO || hasAudio))
        m.require(SUCCEEDED(hr), "the stream does not start");
    if (SUCCEEDED(hr) && kind == DARVIX_KIND_AUDIO && info.pWaveFormat) {
        const DWORD align = info.pWaveFormat->nBlockAlign;
        LONGLONG total = 0;
        // The block size comes from a damaged header: zero or more than 64 skips the reading,
        // which keeps the buffer within 256 * 64 = 16384 bytes. The undamaged 3200 frames need 13
        // reads, well below the limit of 64, which ends a stream that never runs dry.
        for (int i = 0; align && align <= 64 && i < 64; ++i) {
            uint8_t* buffer = m.buffer(256 * align);
            DWORD got = 0;
            hr = DarvixReadAudioSamples(&info, buffer, 256, &got);
            if (got > 256)
                m.fail("a read of 256 frames answers %lu", (unsigned long)got);
            if (!got)
                break;
            total += got;
        }
        if (m.pristine() && total != kFrames * kRate / 10)
            m.fail("the undamaged audio reads %lld frames", (long long)total);
    }
    if (SUCCEEDED(hr) && kind == DARVIX_KIND_VIDEO && info.pVideoHeader) {
        int frames = 0;
        // The limit lies above the four frames of the sample, so surplus frames are counted and
        // reported too.
        for (; frames < 16; ++frames) {
            const void* bits = nullptr;
            LONG size = 0;
            if (FAILED(DarvixGetFrameBits(&info, &bits, &size)) || !bits)
                break;
            // Every byte the header promises is there to read.
            const BITMAPINFOHEADER* h = info.pVideoHeader;
            // A negative height marks a top-down image. It is widened before the sign changes, as
            // the lowest LONG has no positive counterpart.
            const LONGLONG rows = h->biHeight < 0 ? -(LONGLONG)h->biHeight : h->biHeight;
            // Rows are rounded up to 32 bits: 16 * 24 = 384 bits make 12 units or 48 bytes, times
            // 8 rows is 384.
            const LONGLONG need = ((LONGLONG)h->biWidth * h->biBitCount + 31) / 32 * 4 * rows;
            if (need > size)
                m.fail("a frame of %ld bytes for a header of %lld", (long)size, (long long)need);
            uint8_t* copy = m.buffer((size_t)size);
            // The copy touches every byte the reader claims to have handed out.
            memcpy(copy, bits, (size_t)size);
        }
        if (m.pristine() && frames != (int)kFrames)
            m.fail("the undamaged video hands out %d frames", frames);
    }
    close(&info);
}

void read(Mutant& m)
{
    readKind(m, DARVIX_KIND_AUDIO);
    readKind(m, DARVIX_KIND_VIDEO);
}

// Handles the system's filter graph keeps after it is released (one per
// graph under Wine), times the two graphs a file is read through.
unsigned g_graphHandlesPerFile = 0;

void setUp()
{
    CoInitialize(nullptr);
    const int graphs = 8;
    const int before = openHandleCount();
    for (int i = 0; i < graphs; ++i) {
        IGraphBuilder* g = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                       (void**)&g)))
            g->Release();
    }
    const int kept = openHandleCount() - before;
    // Rounds up per graph, then doubles for the two graphs of a file: 8 handles kept over 8 graphs
    // give 2, and 9 give 4. A count that did not grow gives 0, so no negative number reaches the
    // unsigned cast.
    g_graphHandlesPerFile = kept > 0 ? 2 * (unsigned)((kept + graphs - 1) / graphs) : 0;
}

void tearDown() { CoUninitialize(); }

}  // namespace

// The handle count is passed by address because setUp fills it in only later. Without extern a
// const object would be local to its source file, and the filter adapter uses this one as well.
extern const Adapter dsAviAdapter = {".avi", samples, read, setUp, tearDown, &g_graphHandlesPerFile};

}  // namespace mutation
