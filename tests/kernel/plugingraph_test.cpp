// Tests of the audio plug-in graph: its stream image, defaults, processing
// through the test plug-ins with format conversion and bypass, the buffer
// pool's geometry, chain editing, modes, the chain state, and loading
// images that name plug-ins it must not create or that are damaged.
#include <gtest/gtest.h>
#include <algorithm>
#include <math.h>

#include "pluginhost_fixture.h"
#include "../../kernel/plugins/pluginhost.h"

using namespace pluginhost;

namespace {

// One frame here is 8 bytes (2 channels of 32 bits), so the 13,230 frames most tests push take
// 105,840 bytes. A chain opened in this format must convert around a 16-bit plug-in, which is what
// the gain tests measure.
const WAVEFORMATEX kFloatStereo = format(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);

// Pushes a float sine through the graph in place; the output as floats.
std::vector<float> processSine(IYQGraph* g, Output& out, const std::vector<float>& in)
{
    // Borrows a buffer from the graph's pool, fills it and hands the same pointer to Process. The
    // graph must already be running. On failure the result is empty, so callers compare sizes
    // before they look at samples.
    BYTE* data = nullptr;
    LONG size = 0;
    EXPECT_EQ(S_OK, g->GetBuffer(&data, &size));
    EXPECT_GE(size, (LONG)(in.size() * sizeof(float)));
    if (!data)
        return {};
    memcpy(data, in.data(), in.size() * sizeof(float));
    size_t before = out.bufferCount();
    EXPECT_EQ(S_OK, g->Process(data, (LONG)(in.size() * sizeof(float)), nullptr));
    // The count is read straight after Process, so the output callback has to have run before
    // Process returns, and exactly once for this one buffer.
    EXPECT_EQ(before + 1, out.bufferCount());
    if (out.bufferCount() != before + 1)
        return {};
    const std::vector<BYTE>& b = out.buffers.back();
    std::vector<float> result(b.size() / sizeof(float));
    memcpy(result.data(), b.data(), result.size() * sizeof(float));
    return result;
}

double maxError(const std::vector<float>& out, const std::vector<float>& in, double gain)
{
    // Compares only up to the shorter length, so an empty output would score a perfect 0. Callers
    // therefore check the sizes first.
    double worst = 0;
    for (size_t i = 0; i < in.size() && i < out.size(); ++i)
        worst = std::max(worst, fabs(out[i] - gain * in[i]));
    return worst;
}

}  // namespace

TEST(PluginGraphImage, EmptyGraphNamedAHasThePartSizesAndRoundTrips)
{
    IYQGraph* g = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateGraphObject((void**)&g));
    ASSERT_EQ(S_OK, g->InitNew());
    // Seeded with 5 so the test can see that the call writes zero even though it answers
    // E_NOTIMPL.
    LONG reserved = 5;
    EXPECT_EQ(E_NOTIMPL, g->Reserved31(nullptr, &reserved));
    EXPECT_EQ(0, reserved);
    WCHAR name[] = L"A";
    ASSERT_EQ(S_OK, g->SetParam(YQGRAPH_PARAM_NAME, name));
    std::vector<BYTE> body = saveGraph(g);
    EXPECT_EQ(70u, body.size());
    ULARGE_INTEGER max{};
    ASSERT_EQ(S_OK, g->GetSizeMax(&max));
    EXPECT_EQ(70u, max.QuadPart);

    void* image = nullptr;
    DWORD size = 0;
    ASSERT_EQ(S_OK, YqGraph_SaveToMem(g, &image, &size));
    // The memory image puts 20 bytes before the 70-byte body: a 4-byte length and a 16-byte class
    // id. The length does not count itself, so it reads 16 + 70 = 86 while the whole image is 90.
    ASSERT_EQ(90u, size);
    DWORD length = 0;
    memcpy(&length, image, 4);
    EXPECT_EQ(86u, length);
    CLSID clsid;
    memcpy(&clsid, (BYTE*)image + 4, 16);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_YqKernel));
    EXPECT_EQ(0, memcmp((BYTE*)image + 20, body.data(), body.size()));

    IYQGraph* back = nullptr;
    ASSERT_EQ(S_OK, YqGraph_CreateFromMem(&back, image, size, FALSE));
    EXPECT_EQ(body, saveGraph(back));
    // Loading already initialised the graph, so a later InitNew is refused. A graph gets either
    // InitNew or a load, not both.
    EXPECT_EQ(E_UNEXPECTED, back->InitNew()) << "a loaded graph";
    char text[16] = "x";
    EXPECT_EQ(S_OK, YqGraph_GetNameFromMem(image, size, text, sizeof text));
    EXPECT_STREQ("A", text);
    back->Release();
    // The image pointer is the locked address of a global memory block. The handle is recovered
    // from the address, unlocked, and then freed by the caller.
    HGLOBAL mem = GlobalHandle(image);
    GlobalUnlock(mem);
    GlobalFree(mem);
    g->Release();
}

TEST(PluginGraphImage, FileImageRestoresTheGraphAndShortFilesAreRefused)
{
    NEED_TEST_FILTERS();
    Output out;
    IYQGraph* g = openGraph(&out, &kFloatStereo);
    ASSERT_EQ(S_OK, g->AddFilter(CLSID_TalunTestGain16, L"Half", nullptr));
    char path[MAX_PATH];
    // GetTempPathA returns a path that ends in a backslash, so the file name can be appended
    // directly.
    GetTempPathA(MAX_PATH, path);
    lstrcatA(path, "graphimage.bin");
    HANDLE f = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    DWORD written = 0;
    ASSERT_EQ(S_OK, YqGraph_SaveToFile(g, f, &written));
    // 90 bytes was the size of a whole image with a one-letter name and no plug-ins, so anything
    // above it shows that the plug-in record was written.
    EXPECT_GT(written, 90u);
    // Saving leaves the file position at the end of the image. Without the rewind the load would
    // start reading there and find nothing.
    SetFilePointer(f, 0, nullptr, FILE_BEGIN);
    IYQGraph* back = nullptr;
    ASSERT_EQ(S_OK, YqGraph_CreateFromFile(&back, f));
    EXPECT_EQ(saveGraph(g), saveGraph(back));
    back->Release();
    // The same file cut short: the length word promises more than is there.
    SetFilePointer(f, (LONG)written - 10, nullptr, FILE_BEGIN);
    // SetEndOfFile cuts at the current position, which the seek put 10 bytes before the end of the
    // image. The next seek goes back to the start for reading.
    SetEndOfFile(f);
    SetFilePointer(f, 0, nullptr, FILE_BEGIN);
    EXPECT_TRUE(FAILED(YqGraph_CreateFromFile(&back, f)));
    // The variable still held the address of the graph released above, so a null here proves that
    // a failed load clears its out parameter.
    EXPECT_EQ(nullptr, back);
    CloseHandle(f);
    DeleteFileA(path);
    g->Release();
}

TEST(PluginGraphDefaults, InitNewGivesTheDefaultFormatBuffersAndModes)
{
    Output out;
    IYQGraph* g = openGraph(&out);
    ASSERT_TRUE(g);
    WAVEFORMATEX f{};
    ASSERT_EQ(S_OK, g->GetFormat(&f));
    EXPECT_EQ(WAVE_FORMAT_PCM, f.wFormatTag);
    EXPECT_EQ(2, f.nChannels);
    EXPECT_EQ(44100u, f.nSamplesPerSec);
    EXPECT_EQ(16, f.wBitsPerSample);
    EXPECT_EQ(4, f.nBlockAlign);
    BYTE* data = nullptr;
    LONG size = 0;
    ASSERT_EQ(S_OK, g->GetBuffer(&data, &size));
    EXPECT_EQ(52920, size);  // 13,230 frames of 0.3 s
    // Giving a buffer back takes both the data pointer and its sample header, which sampleHeaderOf
    // finds from the data pointer alone.
    g->ReleaseBuffer(data, (IMediaSample*)talunk::plugins::sampleHeaderOf(data));
    LONG modes = 0, selected = -1;
    g->GetModeCount(&modes);
    g->GetSelectedMode(&selected);
    EXPECT_EQ(3, modes);
    EXPECT_EQ(0, selected);
    WCHAR name[256] = {};
    ASSERT_EQ(S_OK, g->GetModeName(0, name, 256));
    EXPECT_STREQ(L"(Default)", name);
    // Filled with # so that a write past the stated length shows. A length of 4 includes the
    // terminator: three letters fit, the null goes in cut[3], and cut[5] must stay untouched.
    WCHAR cut[16] = {};
    for (auto& c : cut)
        c = L'#';
    ASSERT_EQ(S_OK, g->GetModeName(0, cut, 4));
    EXPECT_STREQ(L"(De", cut);
    EXPECT_EQ(L'#', cut[5]);
    // S_FALSE is a success code, so FAILED() does not catch a mode that does not exist. Callers
    // have to compare with S_OK.
    EXPECT_EQ(S_FALSE, g->GetModeName(7, name, 256));
    g->GetName(name);
    EXPECT_STREQ(L"New Graph", name);
    ASSERT_FALSE(out.codes.empty());
    EXPECT_EQ((DWORD)YQGRAPH_CB_OPENED, out.codes[0]);
    // Modes outside 0 ... count-1 are refused.
    EXPECT_EQ(S_FALSE, g->SelectMode(-1));
    EXPECT_EQ(S_FALSE, g->SelectMode(3));
    // The graph is open but Run has not been called, so Process is refused.
    EXPECT_EQ(E_UNEXPECTED, g->Process(nullptr, 0, nullptr));
    g->Release();
}

TEST(PluginGraphProcess, SixteenBitPluginInAFloatChainHalvesTheSine)
{
    NEED_TEST_FILTERS();
    Output out;
    IYQGraph* g = openGraph(&out, &kFloatStereo);
    ASSERT_TRUE(g);
    IYQFilterWrapper* w = nullptr;
    // The wrapper comes back with a reference that belongs to the caller, separate from the
    // chain's own, and is released at the end of the test.
    ASSERT_EQ(S_OK, g->AddFilter(CLSID_TalunTestGain16, L"Half", &w));
    ASSERT_TRUE(w);
    ASSERT_EQ(S_OK, g->Connect());
    ASSERT_EQ(S_OK, g->Run());
    std::vector<float> in = sine(13230);
    std::vector<float> result = processSine(g, out, in);
    ASSERT_EQ(in.size(), result.size());
    EXPECT_LE(maxError(result, in, 0.5), 1.0 / 32768) << "one 16-bit step";
    // Guards against a chain that passes the input through. The sine peaks at 0.8, so a halved
    // output differs from it by up to 0.4, while an untouched one would differ by 0.
    EXPECT_GT(maxError(result, in, 1.0), 0.3) << "the plug-in ran";
    ITalunTestGain* gain = gainOf(w);
    ASSERT_TRUE(gain);
    EXPECT_EQ(1, gain->GetReceived());

    // Bypassed: the plug-in still receives the buffer, the output is the input itself.
    ASSERT_EQ(S_OK, w->SetBypassed(TRUE));
    // IsBypassed answers through the success code: S_OK means bypassed and S_FALSE means active.
    // Both pass SUCCEEDED(), so the exact value has to be compared.
    EXPECT_EQ(S_OK, w->IsBypassed());
    result = processSine(g, out, in);
    ASSERT_EQ(in.size(), result.size());
    // A byte comparison, with no tolerance, shows that the bypassed output did not come back
    // through the 16-bit conversion, which would have rounded the samples.
    EXPECT_EQ(0, memcmp(result.data(), in.data(), in.size() * sizeof(float)));
    EXPECT_EQ(2, gain->GetReceived());
    gain->Release();
    w->Release();
    g->Stop(FALSE);
    g->Disconnect();
    g->Release();
}

TEST(PluginGraphProcess, ThreePluginsInARowGiveAnEighth)
{
    NEED_TEST_FILTERS();
    Output out;
    IYQGraph* g = openGraph(&out, &kFloatStereo);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(S_OK, g->AddFilter(CLSID_TalunTestGain16, nullptr, nullptr));
    LONG count = 0;
    g->GetParam(YQGRAPH_PARAM_COUNT, &count);
    EXPECT_EQ(3, count);
    ASSERT_EQ(S_OK, g->Connect());
    ASSERT_EQ(S_OK, g->Run());
    std::vector<float> in = sine(13230);
    std::vector<float> result = processSine(g, out, in);
    ASSERT_EQ(in.size(), result.size());
    // Three halvings give 0.5 * 0.5 * 0.5 = 0.125, so the 0.8 peak comes out at 0.1. The tolerance
    // is the same single step as for one plug-in, so rounding must not add up along the chain.
    EXPECT_LE(maxError(result, in, 0.125), 1.0 / 32768);
    g->Stop(TRUE);
    g->Disconnect();
    // The chain's codes: opened, connected, then a buffer, then disconnected.
    EXPECT_EQ((DWORD)YQGRAPH_CB_CONNECTED, out.codes[1]);
    EXPECT_EQ((DWORD)YQGRAPH_CB_DISCONNECTED, out.codes.back());
    g->Release();
}

TEST(PluginGraphProcess, FloatPluginTakesTheChainBufferInPlace)
{
    NEED_TEST_FILTERS();
    Output out;
    IYQGraph* g = openGraph(&out, &kFloatStereo);
    IYQFilterWrapper* w = nullptr;
    ASSERT_EQ(S_OK, g->AddFilter(CLSID_TalunTestFloat, nullptr, &w));
    ITalunTestGain* gain = gainOf(w);
    gain->SetGain(0.25f);
    ASSERT_EQ(S_OK, g->Connect());
    ASSERT_EQ(S_OK, g->Run());
    BYTE* data = nullptr;
    LONG size = 0;
    ASSERT_EQ(S_OK, g->GetBuffer(&data, &size));
    // 1,000 frames are 8,000 bytes, less than the buffer holds, so this also covers a partly
    // filled buffer.
    std::vector<float> in = sine(1000);
    memcpy(data, in.data(), in.size() * 4);
    ASSERT_EQ(S_OK, g->Process(data, (LONG)(in.size() * 4), nullptr));
    ASSERT_EQ(1u, out.bufferCount());
    EXPECT_EQ(data, out.pointers[0]) << "no conversion: the caller's buffer travels";
    EXPECT_TRUE(out.discontinuities[0]) << "the first buffer after Run";
    // Reads the copy made in the callback, not the pool buffer, because the callback has already
    // released the sample by now.
    std::vector<float> result(in.size());
    memcpy(result.data(), out.buffers[0].data(), in.size() * 4);
    // An error of exactly zero can be asked for because 0.25 is a power of two: multiplying a
    // float by it changes only the exponent and rounds nothing here.
    EXPECT_EQ(0.0, maxError(result, in, 0.25));
    gain->Release();
    w->Release();
    g->Release();
}

TEST(PluginGraphProcess, CopyModeSplitsIntoBuffersAndEmptyChainsHandBuffersOn)
{
    Output out;
    IYQGraph* g = openGraph(&out, nullptr, YQGRAPH_COPYMODE);
    // A chain with no plug-ins can run without a Connect call first.
    ASSERT_EQ(S_OK, g->Run());
    // Two and a half buffers: 52,920 * 5 / 2 = 132,300 bytes, which must arrive as 52,920, 52,920
    // and 26,460.
    std::vector<BYTE> data(52920 * 5 / 2);
    // The pattern repeats every 256 bytes, and 52,920 is not a multiple of 256. A lost, doubled or
    // swapped piece therefore shows up when the output is joined again.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (BYTE)(i * 7);
    ASSERT_EQ(S_OK, g->Process(data.data(), (LONG)data.size(), nullptr));
    ASSERT_EQ(3u, out.bufferCount());
    EXPECT_EQ(52920u, out.buffers[0].size());
    EXPECT_EQ(52920u / 2, out.buffers[2].size());
    std::vector<BYTE> joined;
    for (auto& b : out.buffers)
        joined.insert(joined.end(), b.begin(), b.end());
    EXPECT_EQ(data, joined);
    // Zero bytes are accepted as success and produce no callback, so the count stays at 3.
    EXPECT_EQ(S_OK, g->Process(data.data(), 0, nullptr));
    EXPECT_EQ(3u, out.bufferCount());
    g->Release();

    // In place with no plug-ins: the caller's own buffer reaches the callback.
    Output direct;
    g = openGraph(&direct);
    ASSERT_EQ(S_OK, g->Run());
    BYTE* buffer = nullptr;
    LONG size = 0;
    ASSERT_EQ(S_OK, g->GetBuffer(&buffer, &size));
    // Without copy mode, Process needs a pointer that came from GetBuffer. The same data.data()
    // pointer that copy mode took above is refused further down.
    ASSERT_EQ(S_OK, g->Process(buffer, 100, nullptr));
    ASSERT_EQ(1u, direct.bufferCount());
    EXPECT_EQ(buffer, direct.pointers[0]);
    // A pointer that is not one of the graph's buffers is refused.
    EXPECT_EQ(E_INVALIDARG, g->Process(data.data(), 100, nullptr));
    g->Release();
}

TEST(PluginGraphPool, StrideFromTheHeaderAndBuffersAreReused)
{
    Output out;
    IYQGraph* g = openGraph(&out);
    // The header and data sizes are added and rounded up to a multiple of 4; a sum of 52,970, for
    // example, becomes 52,972. The test breaks if the pool's rounding or the header's place in the
    // stride changes.
    const LONG stride = (52920 + (LONG)sizeof(talunk::plugins::SampleHeader) + 3) / 4 * 4;
    BYTE* a = nullptr;
    BYTE* b = nullptr;
    BYTE* c = nullptr;
    LONG size = 0;
    ASSERT_EQ(S_OK, g->GetBuffer(&a, &size));
    ASSERT_EQ(S_OK, g->GetBuffer(&b, &size));
    EXPECT_EQ(stride, (LONG)(b - a)) << "two buffers of one block";
    ASSERT_EQ(S_OK, g->GetBuffer(&c, &size));
    // A block holds two buffers and so spans two strides from a. Any address outside that range
    // belongs to another block.
    EXPECT_TRUE(c < a || c >= a + 2 * stride) << "a third buffer comes from a second block";
    IMediaSample* sa = talunk::plugins::sampleHeaderOf(a);
    // The free list now holds the second block's unused buffer followed by a. The list works first
    // in, first out, so d gets the former and again gets a.
    g->ReleaseBuffer(a, sa);
    // The free list hands out the second block's other buffer first, then the returned one.
    BYTE* d = nullptr;
    BYTE* again = nullptr;
    ASSERT_EQ(S_OK, g->GetBuffer(&d, &size));
    ASSERT_EQ(S_OK, g->GetBuffer(&again, &size));
    EXPECT_EQ(a, again) << "a returned buffer is reused";
    // A null data pointer is answered with S_FALSE, not an error, even with a valid header.
    EXPECT_EQ(S_FALSE, g->ReleaseBuffer(nullptr, sa));
    // The pointer again is the same buffer as a, so a is left out of the list; naming both would
    // return one buffer twice.
    for (BYTE* p : {again, b, c, d})
        g->ReleaseBuffer(p, talunk::plugins::sampleHeaderOf(p));
    g->Release();
}

TEST(PluginGraphChain, InsertMoveRemoveAndModes)
{
    NEED_TEST_FILTERS();
    Output out;
    IYQGraph* g = openGraph(&out, &kFloatStereo);
    IYQFilterWrapper* first = nullptr;
    IYQFilterWrapper* last = nullptr;
    IYQFilterWrapper* front = nullptr;
    ASSERT_EQ(S_OK, g->AddFilter(CLSID_TalunTestGain16, L"one", &first));
    // Position -1 appends and position 0 puts the plug-in at the front, which gives zero, one,
    // two.
    ASSERT_EQ(S_OK, g->InsertFilter(CLSID_TalunTestFloat, L"two", &last, -1));
    ASSERT_EQ(S_OK, g->InsertFilter(CLSID_TalunTestFloat, L"zero", &front, 0));
    // Lists the chain's wrappers for comparison by address. Next hands over a reference that is
    // dropped at once; the pointers stay valid because the test holds its own references to all
    // three.
    auto order = [&]() {
        std::vector<IYQFilterWrapper*> v;
        IEnumYQFilterWrapper* e = nullptr;
        g->EnumFilters(&e);
        IYQFilterWrapper* w = nullptr;
        ULONG got = 0;
        while (e->Next(1, &w, &got) == S_OK) {
            v.push_back(w);
            w->Release();
        }
        e->Release();
        return v;
    };
    EXPECT_EQ((std::vector<IYQFilterWrapper*>{front, first, last}), order());
    // The second argument is a distance, not a target index. The last plug-in sits at 2, and 2 + 1
    // is outside 0 to 2; the front one at 0 cannot go to -1. Moving the front one by 2 puts it at
    // the end.
    EXPECT_EQ(E_INVALIDARG, g->MoveFilter(last, 1));
    EXPECT_EQ(E_INVALIDARG, g->MoveFilter(front, -1));
    EXPECT_EQ(S_OK, g->MoveFilter(front, 2));
    EXPECT_EQ((std::vector<IYQFilterWrapper*>{first, last, front}), order());
    LONG max = 2;
    // A limit below the 3 plug-ins already in the chain is declined. A limit of 3 is taken, and
    // the chain is then full, so the next AddFilter also answers S_FALSE.
    EXPECT_EQ(S_FALSE, g->SetParam(YQGRAPH_PARAM_MAXCOUNT, &max));
    max = 3;
    EXPECT_EQ(S_OK, g->SetParam(YQGRAPH_PARAM_MAXCOUNT, &max));
    EXPECT_EQ(S_FALSE, g->AddFilter(CLSID_TalunTestFloat, nullptr, nullptr));

    // Mode 2 bypasses everything; activating one plug-in clears "bypass all".
    ASSERT_EQ(S_OK, g->SelectMode(2));
    DWORD all = 0;
    g->GetParam(YQGRAPH_PARAM_BYPASSALL, &all);
    EXPECT_EQ(1u, all);
    for (IYQFilterWrapper* w : {first, last, front})
        EXPECT_EQ(S_OK, w->IsBypassed());
    BOOL off = FALSE;
    ASSERT_EQ(S_OK, last->SetBypass(0, &off));
    g->GetParam(YQGRAPH_PARAM_BYPASSALL, &all);
    EXPECT_EQ(0u, all);
    EXPECT_EQ(S_FALSE, last->GetBypass(1, &off));

    EXPECT_EQ(S_OK, g->RemoveFilter(last));
    EXPECT_EQ((std::vector<IYQFilterWrapper*>{first, front}), order());
    // Emptying the chain also renames the graph. The wrappers themselves live on until the loop
    // below releases the test's references.
    EXPECT_EQ(S_OK, g->RemoveAll());
    WCHAR name[256];
    g->GetName(name);
    EXPECT_STREQ(L"Empty Graph", name);
    for (IYQFilterWrapper* w : {first, last, front})
        w->Release();
    g->Release();
}

TEST(PluginGraphChain, ChainStateCarriesStatesAndBypass)
{
    NEED_TEST_FILTERS();
    Output out;
    IYQGraph* g = openGraph(&out, &kFloatStereo);
    IYQFilterWrapper* a = nullptr;
    IYQFilterWrapper* b = nullptr;
    ASSERT_EQ(S_OK, g->AddFilter(CLSID_TalunTestFloat, L"A", &a));
    ASSERT_EQ(S_OK, g->AddFilter(CLSID_TalunTestGain16, L"B", &b));
    ITalunTestGain* ga = gainOf(a);
    // 0.75 has an exact float value, so the copied gain can be compared for equality after the
    // round trip.
    ga->SetGain(0.75f);
    ga->Release();
    b->SetBypassed(TRUE);
    tYQGRAPHSTATE* state = nullptr;
    ASSERT_EQ(S_OK, g->GetChainState(&state));
    ASSERT_EQ(2, state->count);
    a->Release();
    b->Release();

    IYQGraph* copy = openGraph(nullptr, &kFloatStereo);
    ASSERT_EQ(S_OK, copy->SetChainState(state));
    // The state belongs to the caller and is freed with its own function. It goes before the copy
    // is examined, so the checks below also show that the copy does not depend on that memory.
    YqGraph_FreeChainState(state);
    IEnumYQFilterWrapper* e = nullptr;
    copy->EnumFilters(&e);
    IYQFilterWrapper* w[2] = {};
    ULONG got = 0;
    // S_OK means that both wrappers asked for were delivered, so w[0] and w[1] can be used without
    // null checks.
    ASSERT_EQ(S_OK, e->Next(2, w, &got));
    e->Release();
    ITalunTestGain* g0 = gainOf(w[0]);
    EXPECT_EQ(0.75f, g0->GetGain());
    EXPECT_EQ(S_FALSE, w[0]->IsBypassed());
    EXPECT_EQ(S_OK, w[1]->IsBypassed());
    CLSID id;
    w[1]->GetClassID(&id);
    EXPECT_TRUE(IsEqualCLSID(id, CLSID_TalunTestGain16));
    g0->Release();
    w[0]->Release();
    w[1]->Release();
    copy->Release();
    g->Release();
}

namespace {

// A one-plug-in image whose plug-in record names another class.
std::vector<BYTE> imageNaming(const CLSID& clsid, IYQGraph* source)
{
    // Finds the class id by its bytes and overwrites it in place. Both ids are 16 bytes long, so
    // no length or offset in the image changes, and records of other plug-ins keep their own
    // class.
    std::vector<BYTE> body = saveGraph(source);
    // The first record's two class ids (the chain node's and the plug-in's own).
    for (size_t i = 0; i + 16 <= body.size(); ++i)
        if (memcmp(body.data() + i, &CLSID_TalunTestGain16, 16) == 0)
            memcpy(body.data() + i, &clsid, 16);
    return body;
}

// A local-server class whose server would leave a marker file if it ever ran.
struct LocalServerClass {
    // These bytes must spell the same class id as the two registry paths below. If they differ,
    // the test loads an unregistered class and no longer exercises the local server.
    CLSID id = {0x6B1E2F10, 0x4C1D, 0x4E8A, {0x9A, 0x11, 0x3D, 0x52, 0x70, 0x1A, 0x10, 0x20}};
    std::string marker;
    LocalServerClass()
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        marker = std::string(temp) + "localserver_ran.txt";
        // Removes a marker left by an earlier run, which would otherwise look as if the server had
        // just been started.
        DeleteFileA(marker.c_str());
        char system[MAX_PATH];
        GetSystemDirectoryA(system, MAX_PATH);
        // Both paths are quoted because the system and temporary folders may contain spaces.
        std::string cmd = "\"" + std::string(system) + "\\cmd.exe\" /c echo ran > \"" + marker + "\"";
        HKEY k = nullptr;
        RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{6B1E2F10-4C1D-4E8A-9A11-3D52701A1020}\\LocalServer32", 0, nullptr,
                        0, KEY_WRITE, nullptr, &k, nullptr);
        // A REG_SZ size includes the terminating null, hence the + 1.
        RegSetValueExA(k, nullptr, 0, REG_SZ, (const BYTE*)cmd.c_str(), (DWORD)cmd.size() + 1);
        RegCloseKey(k);
    }
    // Deletes the class key together with its LocalServer32 subkey. Being in the destructor, it
    // also runs when an ASSERT leaves the test early.
    ~LocalServerClass() { RegDeleteTreeA(HKEY_CLASSES_ROOT, "CLSID\\{6B1E2F10-4C1D-4E8A-9A11-3D52701A1020}"); }
};

}  // namespace

TEST(PluginGraphLoad, ClassesNotOnTheListAreNeverCreated)
{
    NEED_TEST_FILTERS();
    IYQGraph* source = openGraph(nullptr, &kFloatStereo);
    ASSERT_EQ(S_OK, source->AddFilter(CLSID_TalunTestGain16, L"Half", nullptr));
    LocalServerClass local;
    // Differs from the local server's id only in its last byte, 0x99 against 0x20, and is never
    // written to the registry by this test.
    const CLSID unregistered = {0x6B1E2F10, 0x4C1D, 0x4E8A, {0x9A, 0x11, 0x3D, 0x52, 0x70, 0x1A, 0x10, 0x99}};
    const CLSID* named[] = {&unregistered, &local.id, &CLSID_TalunTestUnlisted};
    for (const CLSID* id : named) {
        IStream* s = streamOf(imageNaming(*id, source));
        IYQGraph* g = nullptr;
        ASSERT_EQ(S_OK, YqAudio_CreateGraphObject((void**)&g));
        EXPECT_EQ(YQ_E_PLUGINNOTCREATED, g->Load(s));
        // Starts at -1 so that a count which was never filled in cannot pass for the expected 0.
        LONG count = -1;
        g->GetParam(YQGRAPH_PARAM_COUNT, &count);
        EXPECT_EQ(0, count);
        s->Release();
        g->Release();
    }
    // A server would run as a separate process and write its marker some time after Load returned,
    // so the check waits half a second.
    Sleep(500);
    EXPECT_FALSE(GetFileAttributesA(local.marker.c_str()) != INVALID_FILE_ATTRIBUTES) << "the local server ran";

    // Without clearing on failure the plug-ins that are installed load.
    std::vector<BYTE> two;
    {
        IYQGraph* both = openGraph(nullptr, &kFloatStereo);
        both->AddFilter(CLSID_TalunTestFloat, nullptr, nullptr);
        both->AddFilter(CLSID_TalunTestGain16, nullptr, nullptr);
        // Only the 16-bit plug-in's record is renamed; the float plug-in's record stays loadable.
        // Load then succeeds and leaves 1 of the 2 plug-ins in the chain.
        two = imageNaming(unregistered, both);
        both->Release();
    }
    IYQGraph* g = nullptr;
    YqAudio_CreateGraphObject((void**)&g);
    EXPECT_TRUE(g->SetClearOnLoadFailure(FALSE));
    IStream* s = streamOf(two);
    EXPECT_EQ(S_OK, g->Load(s));
    LONG count = 0;
    g->GetParam(YQGRAPH_PARAM_COUNT, &count);
    EXPECT_EQ(1, count);
    s->Release();
    g->Release();
    source->Release();
}

TEST(PluginGraphLoad, DamagedImagesGiveErrorsAndNothingElse)
{
    NEED_TEST_FILTERS();
    IYQGraph* source = openGraph(nullptr, &kFloatStereo);
    ASSERT_EQ(S_OK, source->AddFilter(CLSID_TalunTestGain16, L"Half", nullptr));
    const std::vector<BYTE> good = saveGraph(source);
    source->Release();
    // Each image gets a new graph, so nothing left by one failed load can influence the next.
    auto load = [](const std::vector<BYTE>& bytes) {
        IYQGraph* g = nullptr;
        YqAudio_CreateGraphObject((void**)&g);
        IStream* s = streamOf(bytes);
        HRESULT hr = g->Load(s);
        s->Release();
        g->Release();
        return hr;
    };
    ASSERT_EQ(S_OK, load(good));
    // Pins the layout that the damage table's offsets rely on. A change to the stream format fails
    // here first, and the offsets must then be worked out again.
    ASSERT_EQ(138u, good.size());
    // Tries every length from 0 to 137 bytes, including an empty stream. No shortened image may
    // load, wherever the cut falls.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_TRUE(FAILED(load(std::vector<BYTE>(good.begin(), good.begin() + cut)))) << "cut at " << cut;
    // Offsets in the image of a graph named "Half" holding one plug-in named "Half".
    struct Damage {
        // Offsets count from the start of the body. The data size at 122 ends at 126, which leaves
        // 138 - 126 = 12 bytes of data, so 13 is the smallest size that runs past the end.
        size_t offset;
        DWORD value;
        const char* what;
    } damages[] = {
        {20, 0x7FFFFFF0, "name length"},
        {64, 0x7FFFFFFF, "plug-in count"},
        {64, 0xFFFFFFFF, "negative count"},
        {64, 2, "one record more than there is"},
        {92, 0x7FFFFFF0, "plug-in name length"},
        {92, 0xFFFFFFFF, "plug-in name length past the end"},
        {122, 0x7FFFFFF0, "data size"},
        {122, 13, "data size past the record"},
        {54, 0, "block align"},
        {34, 0, "duration"},
    };
    for (const Damage& d : damages) {
        std::vector<BYTE> bad = good;
        ASSERT_LE(d.offset + 4, bad.size());
        // Always writes four bytes, so the entry at the 2-byte block align also zeroes the bits
        // per sample that follow it in WAVEFORMATEX.
        memcpy(bad.data() + d.offset, &d.value, 4);
        EXPECT_TRUE(FAILED(load(bad))) << d.what;
    }
}

namespace {

// Writes bare 32-bit floats with no header, so a reader must know the rate and channel count.
// Binary mode matters: text mode would insert a byte before each 0x0A in the samples.
void writeFloats(const std::string& dir, const char* name, const std::vector<float>& v)
{
    std::string path = dir + "\\" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
        fwrite(v.data(), sizeof(float), v.size(), f);
        fclose(f);
    }
}

// A chain of n 16-bit gain plug-ins on a float stereo sine; its output.
std::vector<float> chainOutput(int plugins, bool bypassed, const std::vector<float>& in)
{
    Output out;
    IYQGraph* g = openGraph(&out, &kFloatStereo);
    for (int i = 0; i < plugins; ++i) {
        IYQFilterWrapper* w = nullptr;
        EXPECT_EQ(S_OK, g->AddFilter(CLSID_TalunTestGain16, nullptr, &w));
        if (w) {
            // The bypass is set before Connect, and the wrapper can be released straight away
            // because the chain keeps its own reference.
            w->SetBypassed(bypassed);
            w->Release();
        }
    }
    g->Connect();
    g->Run();
    std::vector<float> result = processSine(g, out, in);
    g->Release();
    return result;
}

}  // namespace

// The Windows half of interop/pluginchain_test.py: a sine through one, three
// and a bypassed 16-bit gain plug-in, written as raw floats.
TEST(DISABLED_PluginChainFiles, WritesTheSineThroughTheChains)
{
    // The DISABLED_ prefix makes Google Test skip this unless disabled tests are asked for. It
    // also needs TALUN_OUT to name the folder for the output files.
    ASSERT_TRUE(testFiltersReady());
    const char* dir = getenv("TALUN_OUT");
    ASSERT_TRUE(dir);
    // 997 Hz shares no factor with 44,100, so the sampled wave does not repeat within these 13,230
    // frames; the default 441 Hz would repeat every 100 frames.
    std::vector<float> in = sine(13230, 997.0);
    writeFloats(dir, "input.f32", in);
    writeFloats(dir, "half.f32", chainOutput(1, false, in));
    writeFloats(dir, "eighth.f32", chainOutput(3, false, in));
    writeFloats(dir, "bypassed.f32", chainOutput(1, true, in));
}

TEST(PluginGraphFormats, MonoAndHalfRatePluginsGetConvertedBuffersAndGiveTheChainsFormatBack)
{
    NEED_TEST_FILTERS();
    // Both channels alike, so that a mono mix keeps the signal.
    std::vector<float> in = sine(13230, 100.0);
    // sine() makes the right channel the negative of the left, so a mono mix of it would cancel to
    // silence. Copying left over right prevents that.
    for (size_t i = 0; i < in.size(); i += 2)
        in[i + 1] = in[i];
    auto rms = [](const std::vector<float>& v) {
        double sum = 0;
        for (float x : v)
            sum += (double)x * x;
        // An empty vector divides by 1 and gives 0, not a division by zero.
        return sqrt(sum / (v.empty() ? 1 : v.size()));
    };
    const CLSID* kinds[] = {&CLSID_TalunTestMono, &CLSID_TalunTestRate22};
    for (const CLSID* kind : kinds) {
        Output out;
        IYQGraph* g = openGraph(&out, &kFloatStereo);
        IYQFilterWrapper* w = nullptr;
        ASSERT_EQ(S_OK, g->AddFilter(*kind, nullptr, &w)) << "the format search finds a format it takes";
        ASSERT_EQ(S_OK, g->Connect());
        ASSERT_EQ(S_OK, g->Run());
        std::vector<float> result = processSine(g, out, in);
        // The output must have 26,460 floats again, even where the plug-in itself worked on one
        // channel or on fewer frames.
        ASSERT_EQ(in.size(), result.size()) << "the chain's frame count again";
        ITalunTestGain* gain = gainOf(w);
        EXPECT_EQ(1, gain->GetReceived());
        gain->Release();
        bool alike = true;
        for (size_t i = 0; i < result.size(); i += 2)
            alike = alike && result[i] == result[i + 1];
        // Equal channels are required only of the mono plug-in, where both come from a single
        // channel. For the other kind the flag is computed but not checked.
        if (kind == &CLSID_TalunTestMono) {
            EXPECT_TRUE(alike) << "one channel spread back to both";
        }
        // Compares overall level, not single samples, since a rate conversion may shift or smooth
        // the wave. A gain of 0.5 or 1 falls inside 0.3 to 1.1, while silence or a doubled level
        // falls outside.
        const double ratio = rms(result) / rms(in);
        EXPECT_GT(ratio, 0.3);
        EXPECT_LT(ratio, 1.1);
        w->Release();
        g->Release();
    }
}
