// inplace_test.cpp - the in-place transform of the DirectShow layer in a
// chain of its own filters (test source, an effect, the test sink), and in
// a DirectShow graph of the system's filters (file source, wave parser)
// against the float interface.
#include <cmath>
#include <cstring>

#include "effectsfixture.h"
#include "testsink.h"

using namespace effects_test;

namespace {

// Describes 16-bit stereo PCM: 4 bytes per frame, 176400 per second. The result points into wfx,
// which must outlive it, so the format block must not be freed.
AM_MEDIA_TYPE pcmType(WAVEFORMATEX& wfx)
{
    wfx = {WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    AM_MEDIA_TYPE mt = {};
    mt.majortype = MEDIATYPE_Audio;
    mt.subtype = MEDIASUBTYPE_PCM;
    mt.bFixedSizeSamples = TRUE;
    mt.lSampleSize = 4;
    mt.formattype = FORMAT_WaveFormatEx;
    mt.cbFormat = sizeof wfx;
    mt.pbFormat = reinterpret_cast<BYTE*>(&wfx);
    return mt;
}

// Returns the pin with the reference that FindPin added; the caller has to release it.
IPin* findPin(IBaseFilter* f, const wchar_t* name)
{
    IPin* p = nullptr;
    f->FindPin(name, &p);
    return p;
}

// Fills one buffer of the upstream allocator and passes it to the input pin, as an upstream filter
// would. The allocator must be committed and its buffers large enough for data, since nothing is
// checked here. The address stored in where outlives the Release because the memory belongs to the
// allocator, so a test can look at it afterwards until the buffer is used again.
HRESULT pushSample(IMemAllocator* allocator, IMemInputPin* input, const std::vector<INT16>& data, BYTE** where)
{
    IMediaSample* s = nullptr;
    HRESULT hr = allocator->GetBuffer(&s, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    BYTE* p = nullptr;
    s->GetPointer(&p);
    memcpy(p, data.data(), data.size() * 2);
    s->SetActualDataLength(long(data.size() * 2));
    *where = p;
    hr = input->Receive(s);
    s->Release();
    return hr;
}

// Builds the chain source, equaliser, sink by hand without a graph and sends the same samples
// twice: first as writable, then declared read-only. Comparing buffer addresses at both ends shows
// whether the filter worked in place or on a copy.
TEST(InPlaceTransform, ProcessesWritableSamplesInPlaceAndCopiesReadOnlyOnes)
{
    ComScope com;
    WAVEFORMATEX wfx;
    AM_MEDIA_TYPE mt = pcmType(wfx);
    TestSource* source = new TestSource(mt);
    TestSink* sink = new TestSink;
    Ref<IBaseFilter> eq;
    ASSERT_EQ(S_OK, createEffect(CLSID_CorvEq, IID_IBaseFilter, eq.outVoid()));
    Ref<IYqPresetList> presets;
    ASSERT_EQ(S_OK, eq->QueryInterface(IID_IYqPresetList, presets.outVoid()));
    ASSERT_EQ(S_OK, presets->ApplyPreset(7));  // a bass boost
    IPin* in = findPin(eq.get(), L"Input");
    IPin* out = findPin(eq.get(), L"Output");
    IPin* sinkIn = findPin(sink->filter(), L"In");
    ASSERT_TRUE(in && out && sinkIn);
    // The output cannot connect before the input has a type.
    EXPECT_TRUE(FAILED(out->Connect(sinkIn, nullptr)));
    ASSERT_EQ(S_OK, source->output().Connect(in, &mt));
    ASSERT_EQ(S_OK, out->Connect(sinkIn, nullptr));
    AM_MEDIA_TYPE got = {};
    ASSERT_EQ(S_OK, sinkIn->ConnectionMediaType(&got));
    // An in-place filter passes its input type on unchanged, so the sink must have got the very
    // format of the source.
    EXPECT_EQ(0, memcmp(got.pbFormat, &wfx, sizeof wfx));
    dshow::freeMediaType(got);

    // Started from the sink upwards, so that each filter is ready to receive before the one above
    // it can deliver. The stops further down run the other way.
    ASSERT_EQ(S_OK, sink->filter()->Pause());
    ASSERT_EQ(S_OK, eq->Pause());
    ASSERT_EQ(S_OK, source->filter()->Pause());
    IMemAllocator* allocator = source->output().allocator();
    ASSERT_TRUE(allocator);
    Ref<IMemInputPin> mem;
    ASSERT_EQ(S_OK, in->QueryInterface(IID_IMemInputPin, mem.outVoid()));

    std::vector<INT16> data(2048);
    // One cycle takes about 628 values, or 314 stereo frames, which is near 140 Hz: low enough for
    // the bass boost to change it.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = INT16(8000 * std::sin(i * 0.01));
    BYTE* where = nullptr;
    ASSERT_EQ(S_OK, pushSample(allocator, mem.get(), data, &where));
    ASSERT_EQ(1u, sink->pointers().size());
    EXPECT_EQ(where, sink->pointers()[0]) << "a writable sample is changed where it lies";
    EXPECT_NE(0, memcmp(where, data.data(), data.size() * 2)) << "the boost changed it";

    // Upstream declares its samples read-only: they are copied first.
    ASSERT_EQ(S_OK, mem->NotifyAllocator(allocator, TRUE));
    ASSERT_EQ(S_OK, pushSample(allocator, mem.get(), data, &where));
    ASSERT_EQ(2u, sink->pointers().size());
    EXPECT_NE(where, sink->pointers()[1]);
    EXPECT_EQ(0, memcmp(where, data.data(), data.size() * 2)) << "the upstream buffer is untouched";
    std::vector<BYTE> received = sink->data();
    // The sink strings its samples together, so the second one starts after the 4096 bytes of the
    // first.
    EXPECT_NE(0, memcmp(received.data() + data.size() * 2, data.data(), data.size() * 2));

    EXPECT_EQ(S_OK, source->filter()->Stop());
    EXPECT_EQ(S_OK, eq->Stop());
    EXPECT_EQ(S_OK, sink->filter()->Stop());
    // Disconnect acts on one pin only, so both ends of each connection are taken apart.
    EXPECT_EQ(S_OK, out->Disconnect());
    EXPECT_EQ(S_OK, sinkIn->Disconnect());
    EXPECT_EQ(S_OK, in->Disconnect());
    EXPECT_EQ(S_OK, source->output().Disconnect());
    in->Release();
    out->Release();
    sinkIn->Release();
    source->filter()->Release();
    sink->filter()->Release();
}

const CLSID kWaveParser = {0xD51BD5A1, 0x7548, 0x11CF, {0xA5, 0x20, 0x00, 0x80, 0xC7, 0x7E, 0xF5, 0x8A}};

// Returns the first pin of the wanted direction, or null if there is none or the pins cannot be
// listed. The loop stops at the match and leaves its reference to the caller; pins passed over are
// released at once.
IPin* pinOf(IBaseFilter* f, PIN_DIRECTION want)
{
    IEnumPins* e = nullptr;
    if (FAILED(f->EnumPins(&e)))
        return nullptr;
    IPin* p = nullptr;
    IPin* found = nullptr;
    while (!found && e->Next(1, &p, nullptr) == S_OK) {
        PIN_DIRECTION d;
        p->QueryDirection(&d);
        if (d == want)
            found = p;
        else
            p->Release();
    }
    e->Release();
    return found;
}

// The float samples of a WAV file (IEEE float data chunk).
std::vector<float> wavFloats(const std::vector<BYTE>& file, int* channels, int* rate)
{
    std::vector<float> out;
    // The first 12 bytes are the RIFF header; after it come chunks of a 4-byte name, a 4-byte size
    // and the data.
    size_t pos = 12;
    while (pos + 8 <= file.size()) {
        DWORD size;
        memcpy(&size, &file[pos + 4], 4);
        if (memcmp(&file[pos], "fmt ", 4) == 0 && size >= 16) {
            WORD ch;
            DWORD r;
            // Offsets count from the chunk name: the 8-byte chunk header, 2 bytes of format tag,
            // then the channels at 10 and the rate at 12. The format chunk has to come before the
            // data, because the search ends there.
            memcpy(&ch, &file[pos + 10], 2);
            memcpy(&r, &file[pos + 12], 4);
            *channels = ch;
            *rate = int(r);
        } else if (memcmp(&file[pos], "data", 4) == 0) {
            // The size in the header may promise more than the file holds; it is cut to what is
            // there.
            size = DWORD(std::min<size_t>(size, file.size() - pos - 8));
            out.resize(size / 4);
            memcpy(out.data(), &file[pos + 8], out.size() * 4);
            break;
        }
        // Chunks are padded to an even length: one of 5 bytes moves pos by 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    return out;
}

// One effect and the preset to run it with; a negative preset marks the filter that is set through
// its parameters instead.
struct GraphCase {
    const char* name;
    CLSID clsid;
    LONG preset;
};

// Run by graph_test.py on a WAV made by sox: the same file through a
// DirectShow graph and through the float interface gives the same samples.
TEST(DISABLED_EffectsGraph, GraphGivesTheFloatPathsSamples)
{
    // The DISABLED_ prefix keeps this test out of a normal run; it has to be asked for and needs
    // input.wav in place.
    ComScope com;
    std::string wav = outPath("input.wav");
    std::vector<BYTE> file = readFile("input.wav");
    int channels = 0, rate = 0;
    std::vector<float> input = wavFloats(file, &channels, &rate);
    // With no input the comparisons at the end would have nothing to compare.
    ASSERT_FALSE(input.empty());
    wchar_t wpath[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, wav.c_str(), -1, wpath, MAX_PATH);
    const GraphCase cases[] = {
        {"compressor", CLSID_CorvCompressor, 6},
        {"eq", CLSID_CorvEq, 9},
        {"gate", CLSID_CorvNoiseGate, 5},
        {"dither", CLSID_CorvDither, -1},
    };
    for (const GraphCase& c : cases) {
        Ref<IGraphBuilder> graph;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                         graph.outVoid()));
        Ref<IBaseFilter> reader, parser, effect;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         reader.outVoid()));
        ASSERT_EQ(S_OK, CoCreateInstance(kWaveParser, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         parser.outVoid()));
        ASSERT_EQ(S_OK, createEffect(c.clsid, IID_IBaseFilter, effect.outVoid()));
        // Both the filter in the graph and the one behind the float interface are set up here, so
        // they run with the same parameters.
        auto configure = [&](IUnknown* f) {
            if (c.preset >= 0) {
                Ref<IYqPresetList> pl;
                ASSERT_EQ(S_OK, f->QueryInterface(IID_IYqPresetList, pl.outVoid()));
                ASSERT_EQ(S_OK, pl->ApplyPreset(c.preset));
            } else {
                // Without dither the requantiser is deterministic.
                Ref<IYqDitherParams> dp;
                ASSERT_EQ(S_OK, f->QueryInterface(IID_IYqDitherParams, dp.outVoid()));
                DitherParams p = {0, 0, 0};
                ASSERT_EQ(S_OK, dp->SetParams(&p));
            }
        };
        configure(effect.get());
        TestSink* sink = new TestSink;
        Ref<IFileSourceFilter> fs;
        ASSERT_EQ(S_OK, reader->QueryInterface(IID_IFileSourceFilter, fs.outVoid()));
        ASSERT_EQ(S_OK, fs->Load(wpath, nullptr));
        ASSERT_EQ(S_OK, graph->AddFilter(reader.get(), L"File Source (Async)"));
        ASSERT_EQ(S_OK, graph->AddFilter(parser.get(), L"Wave Parser"));
        ASSERT_EQ(S_OK, graph->AddFilter(effect.get(), L"Effect"));
        ASSERT_EQ(S_OK, graph->AddFilter(sink->filter(), L"Sink"));
        Ref<IPin> readerOut(pinOf(reader.get(), PINDIR_OUTPUT)), parserIn(pinOf(parser.get(), PINDIR_INPUT));
        ASSERT_EQ(S_OK, graph->ConnectDirect(readerOut.get(), parserIn.get(), nullptr));
        Ref<IPin> parserOut(pinOf(parser.get(), PINDIR_OUTPUT)), effectIn(findPin(effect.get(), L"Input"));
        Ref<IPin> effectOut(findPin(effect.get(), L"Output")), sinkIn(findPin(sink->filter(), L"In"));
        ASSERT_TRUE(parserOut && effectIn && effectOut && sinkIn);
        // ConnectDirect joins exactly these two pins. The graph's automatic connection could put
        // converters in between and change the samples.
        ASSERT_EQ(S_OK, graph->ConnectDirect(parserOut.get(), effectIn.get(), nullptr)) << c.name;
        ASSERT_EQ(S_OK, graph->ConnectDirect(effectOut.get(), sinkIn.get(), nullptr)) << c.name;
        Ref<IMediaFilter> mf;
        ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaFilter, mf.outVoid()));
        // Without a clock the graph runs as fast as the data flows instead of in real time.
        mf->SetSyncSource(nullptr);
        Ref<IMediaControl> control;
        ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaControl, control.outVoid()));
        HRESULT run = control->Run();
        // Run may return S_FALSE while filters are still changing state, so any success code is
        // accepted.
        ASSERT_TRUE(SUCCEEDED(run)) << std::hex << run;
        EXPECT_TRUE(sink->waitEnd(60000)) << c.name;
        control->Stop();
        // Results are copied out after the graph has stopped and before the test gives up its own
        // reference to the sink.
        std::vector<BYTE> got = sink->data();
        std::vector<long> lengths = sink->lengths();
        sink->filter()->Release();

        Ref<IYqFloatProcess> fp;
        ASSERT_EQ(S_OK, createEffect(c.clsid, IID_IYqFloatProcess, fp.outVoid()));
        configure(fp.get());
        // The float path runs the same blocks as the graph's samples: the
        // filters flush decayed states at block starts.
        std::vector<float> want = input;
        ASSERT_EQ(S_OK, fp->SetFormat(channels, rate));
        size_t at = 0;
        for (long bytes : lengths) {
            // Sample lengths are in bytes and a float has 4: 4096 bytes of stereo make 512 frames.
            LONG frames = LONG(bytes / (4 * channels));
            // Guards the in-place call below against running past the input if the graph delivered
            // more than the file holds.
            ASSERT_LE(at + size_t(frames) * channels, want.size());
            ASSERT_TRUE(SUCCEEDED(fp->Process(want.data() + at, &frames, 0)));
            at += size_t(frames) * channels;
        }
        // Equal sizes are required first, because the byte comparison reads got.size() bytes from
        // both sides.
        ASSERT_EQ(want.size() * 4, got.size()) << c.name;
        EXPECT_EQ(0, memcmp(want.data(), got.data(), got.size())) << c.name;
        // Without this, two paths that both passed the input through untouched would count as
        // agreeing.
        EXPECT_NE(0, memcmp(input.data(), got.data(), got.size())) << c.name << " changed the samples";
        // Leaves the graph's output as raw floats under the case's name, such as eq.f32.
        writeFile((std::string(c.name) + ".f32").c_str(), got.data(), got.size());
    }
}

}  // namespace
