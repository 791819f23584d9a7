// vfxrecordadapter.cpp - the stream form of video effect records in the
// campaign, as the program's projects keep them: records of the test
// invert effect (its state and keyframes) and of the cross-fade, read back
// one after another with YqVideoFilterCache_Create; what reads persists
// again and renders once.
#include "campaign.h"
#include "talunk.h"
#include "vfxsetup.h"
#include "videotestfx.h"

namespace mutation {
namespace {

// Walks the sample as a chain of records, each 40 header bytes, the state, then the keyframes,
// each 32 bytes and its data. The sizes come from the bytes themselves: with a state of 8 bytes
// and three keyframes of 4 bytes, the next record starts 40 + 8 + 3 * 36 = 156 bytes further on.
void describe(Sample& s)
{
    for (size_t at = 0; at + 40 <= s.bytes.size();) {
        uint32_t state = 0, keys = 0;
        memcpy(&state, &s.bytes[at + 20], 4);
        memcpy(&keys, &s.bytes[at + 24], 4);
        s.boundaries.push_back(at);
        s.fields.push_back({at, 4, "record.headerSize"});
        s.fields.push_back({at + 4, 4, "record.clsid"});
        s.fields.push_back({at + 20, 4, "record.stateSize"});
        s.fields.push_back({at + 24, 4, "record.keyframeCount"});
        at += 40 + state;
        // The second condition ends the walk at the end of the bytes, whatever count the header
        // gives.
        for (uint32_t k = 0; k < keys && at + 32 <= s.bytes.size(); ++k) {
            uint32_t data = 0;
            memcpy(&data, &s.bytes[at + 24], 4);
            s.boundaries.push_back(at);
            s.fields.push_back({at, 4, "keyframe.headerSize"});
            s.fields.push_back({at + 8, 8, "keyframe.time"});
            s.fields.push_back({at + 16, 4, "keyframe.curve"});
            s.fields.push_back({at + 24, 4, "keyframe.dataSize"});
            at += 32 + data;
        }
        // The end of one record is also the start of the next, so that offset enters the list
        // twice.
        s.boundaries.push_back(at);
    }
}

// Persists one record to a memory stream and adds its bytes after those already there, so that
// calls in turn build a sample of several records. If no stream can be made, the bytes stay as
// they were.
void append(std::vector<uint8_t>& bytes, tYQVIDEOFILTERCACHE* r)
{
    IStream* s = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &s)))
        return;
    YqVideoFilterCache_Persist(r, s, 0);
    STATSTG st = {};
    // The stream's size is the record's length; STATFLAG_NONAME means there is no name string to
    // free.
    s->Stat(&st, STATFLAG_NONAME);
    LARGE_INTEGER zero = {};
    // Persisting leaves the position behind the record, so without the seek the read would find
    // nothing.
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    const size_t at = bytes.size();
    bytes.resize(at + (size_t)st.cbSize.QuadPart);
    ULONG got = 0;
    s->Read(bytes.data() + at, (ULONG)st.cbSize.QuadPart, &got);
    s->Release();
}

// The test plug-ins registered and the kernel's class served, once (the
// samples are made before the campaign's set-up).
void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    CoInitialize(nullptr);
    setUpTestVideoPlugins();
}

std::vector<Sample> samples()
{
    // The two classes must be registered before the caches below are set up by their class ids.
    setUp();
    std::vector<Sample> all;
    tYQVIDEOFILTERCACHE invert = {}, fade = {};
    if (FAILED(YqVideoFilterCache_Init(&invert, &CLSID_TalunTestInvert, nullptr)) ||
        FAILED(YqVideoFilterCache_Init(&fade, &CLSID_TalunTestCrossFade, nullptr)))
        return all;
    float amounts[] = {0.0f, 1.0f, 0.5f};
    // Each keyframe carries one float, hence 4 data bytes. The third time lies just below the top
    // of the 32-bit range.
    YqVideoKeyframe_Insert(&invert, 0, 0, 2, nullptr, &amounts[0], 4, nullptr);
    YqVideoKeyframe_Insert(&invert, 100, 0, 3, nullptr, &amounts[1], 4, nullptr);
    YqVideoKeyframe_Insert(&invert, 0xFFFFFFF0u, -1, 0, nullptr, &amounts[2], 4, nullptr);
    Sample one{"invert with three keyframes", {}, {}, {}};
    append(one.bytes, &invert);
    describe(one);
    all.push_back(one);
    Sample two{"cross-fade, then the invert", {}, {}, {}};
    append(two.bytes, &fade);
    append(two.bytes, &invert);
    describe(two);
    all.push_back(two);
    YqVideoFilterCache_UnInit(&invert);
    YqVideoFilterCache_UnInit(&fade);
    return all;
}

void read(Mutant& m)
{
    // The flag is kept per thread and takes the call's result, so a failed call is tried again
    // with the next mutant.
    static thread_local bool served = false;
    if (!served)
        served = serveKernelClass();
    const std::vector<uint8_t>& bytes = m.bytes();
    IStream* s = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &s)))
        return;
    ULONG done = 0;
    s->Write(bytes.data(), (ULONG)bytes.size(), &done);
    LARGE_INTEGER zero = {};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    HYQLIST list = nullptr;
    HRESULT first = E_FAIL;
    // The bound ends the loop even if damaged bytes keep giving records; the samples hold two at
    // most.
    for (int i = 0; i < 8; ++i) {
        HRESULT hr = YqVideoFilterCache_Create(s, 0, &list);
        if (i == 0)
            first = hr;
        // This one error code does not end the reading: the loop goes on with what follows in the
        // stream.
        if (hr != S_OK && hr != (HRESULT)0x8004E084L)
            break;
    }
    // Later results are not required, since a call after the last record has nothing left to read.
    m.require(first == S_OK, "the first record does not read");
    if (list) {
        BITMAPINFOHEADER* dib = nullptr;
        YqDibAlloc(&dib, YQPIXEL_RGB32, 8, 4, nullptr, 0, 1);
        for (LONG i = 0; i < list->count; ++i) {
            tYQVIDEOFILTERCACHE* r = ((tYQVIDEOFILTERCACHE**)list->storage)[i];
            if (!r->transform)
                m.fail("record %ld has no plug-in", (long)i);
            IStream* again = nullptr;
            if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &again))) {
                YqVideoFilterCache_Persist(r, again, 0);
                again->Release();
            }
            // The bitmap is both source and target, so one small allocation serves the rendering
            // of each record.
            if (dib && r->blend)
                YqVideoPlugin_ApplyFilterAuto(dib, nullptr, nullptr, nullptr, 50, 0, dib, nullptr, nullptr, nullptr,
                                              50, 0, r, nullptr, 0.5, FALSE, 0, 0, 0);
        }
        YqDibFree(dib, 0);
        YqVideoPlugin_DestroyCacheList(list);
    }
    s->Release();
}

}  // namespace

extern const Adapter vfxRecordAdapter = {".vfx", samples, read, setUp, nullptr};

}  // namespace mutation
