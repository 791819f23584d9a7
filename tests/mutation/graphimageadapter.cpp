// graphimageadapter.cpp - the audio plug-in graph's images in the campaign:
// memory images (as projects keep bus and track chains) read through
// YqGraph_CreateFromMem and YqGraph_GetNameFromMem, and file images through
// YqGraph_CreateFromFile.  The plug-in records name the test filters, which
// setUp registers and lists, so that damaged plug-in blocks reach a real
// plug-in's Load.
#include <string>
#include "campaign.h"
#include "talunk.h"
#include "registration.h"

namespace mutation {
namespace {

// Saves small plug-in graphs to memory and gives damaged copies to the graph's readers. samples
// builds one graph and saves it twice, first empty and then with two filters, while describe marks
// where the fields lie. read loads a mutant from memory, runs one buffer through any graph that
// results, then reads the name from the same image and the graph once more from a file. The two
// class ids must be those of the test filters, which have to be registered before a graph can
// create them.
const CLSID kGain16 = {0x6B1E2F10, 0x4C1D, 0x4E8A, {0x9A, 0x11, 0x3D, 0x52, 0x70, 0x1A, 0x10, 0x01}};
const CLSID kFloat = {0x6B1E2F10, 0x4C1D, 0x4E8A, {0x9A, 0x11, 0x3D, 0x52, 0x70, 0x1A, 0x10, 0x02}};

// Takes the place of a real output. The sample's reference is handed to the callback, so it is
// released here or it would leak.
void YQAPI ignoreOutput(IYQGraph*, DWORD, DWORD_PTR, IMediaSample* sample, BYTE*, LONG, BOOL)
{
    if (sample)
        sample->Release();
}

// The fields of a memory image: length, the graph's header, each record.
void describe(Sample& s, int records, size_t graphName, const size_t* pluginNames)
{
    s.fields.push_back({0, 4, "image.length"});
    s.fields.push_back({20, 4, "graph.version"});
    size_t at = 40;
    s.fields.push_back({at, 4, "graph.nameLength"});
    // Name lengths are in bytes and include the terminator. The empty chain's name "A" takes 4, so
    // its header goes on at 40 + 4 + 4 = 48.
    at += 4 + graphName;
    s.boundaries.push_back(at);
    s.fields.push_back({at, 8, "graph.duration"});
    // The duration takes 8 bytes and the 18-byte WAVEFORMATEX follows; the second number in each
    // offset is the member's place in that structure. In the empty chain the format starts at 56
    // and the flags at 74.
    s.fields.push_back({at + 8 + 2, 2, "format.nChannels"});
    s.fields.push_back({at + 8 + 4, 4, "format.nSamplesPerSec"});
    s.fields.push_back({at + 8 + 12, 2, "format.nBlockAlign"});
    s.fields.push_back({at + 8 + 14, 2, "format.wBitsPerSample"});
    at += 8 + 18;
    s.fields.push_back({at, 4, "graph.flags"});
    s.fields.push_back({at + 4, 4, "graph.count"});
    s.fields.push_back({at + 8, 4, "graph.maxCount"});
    at += 12;
    for (int i = 0; i < records; ++i) {
        s.boundaries.push_back(at);
        s.fields.push_back({at, 4, "record.clsid"});
        s.fields.push_back({at + 16, 4, "record.bypass"});
        s.fields.push_back({at + 20, 4, "record.nameLength"});
        // A record has 24 bytes before its name: a 16-byte class id, the bypass value and the name
        // length.
        at += 24 + pluginNames[i];
        s.fields.push_back({at + 16, 4, "record.dataSize"});
        s.fields.push_back({at + 20, 4, "record.gain"});
        s.fields.push_back({at + 24, 4, "record.preset"});
        at += 28;
    }
    s.boundaries.push_back(at);
    s.fields.push_back({at, 4, "graph.bypassAll"});
}

Sample imageOf(const char* label, IYQGraph* g, int records, size_t graphName, const size_t* pluginNames)
{
    void* image = nullptr;
    DWORD size = 0;
    Sample s{label, {}, {}, {}};
    if (SUCCEEDED(YqGraph_SaveToMem(g, &image, &size)) && image) {
        s.bytes.assign((const uint8_t*)image, (const uint8_t*)image + size);
        // SaveToMem returns a pointer to locked global memory. The handle has to be recovered from
        // it, and the block unlocked, before it can be freed.
        HGLOBAL mem = GlobalHandle(image);
        GlobalUnlock(mem);
        GlobalFree(mem);
    }
    describe(s, records, graphName, pluginNames);
    return s;
}

std::vector<Sample> samples()
{
    std::vector<Sample> all;
    IYQGraph* g = nullptr;
    if (FAILED(YqAudio_CreateGraphObject((void**)&g)))
        return all;
    g->InitNew();
    WCHAR name[] = L"A";
    g->SetParam(YQGRAPH_PARAM_NAME, name);
    // Saved before a format is set or a filter added, so this image ends with the graph's header
    // and the closing bypass value.
    all.push_back(imageOf("empty chain", g, 0, 4, nullptr));
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    f.nChannels = 2;
    f.nSamplesPerSec = 44100;
    f.wBitsPerSample = 32;
    // One frame is 2 channels * 32 bits / 8 = 8 bytes, which also gives the bytes per second
    // below.
    f.nBlockAlign = 8;
    f.nAvgBytesPerSec = 44100 * 8;
    g->SetFormat(&f);
    g->Open(0, ignoreOutput, 0);
    // Both filters must be added with exactly S_OK; otherwise the second sample is left out, since
    // its description counts on two records.
    if (g->AddFilter(kGain16, L"Half", nullptr) == S_OK && g->AddFilter(kFloat, L"Level", nullptr) == S_OK) {
        // Bytes of the two names as wide text with terminator: "Half" is 5 * 2 = 10 and "Level" is
        // 6 * 2 = 12. The order must match the AddFilter calls.
        const size_t names[] = {10, 12};
        IYQFilterWrapper* w = nullptr;
        IEnumYQFilterWrapper* e = nullptr;
        if (SUCCEEDED(g->EnumFilters(&e)) && e) {
            ULONG got = 0;
            // The enumerator hands out a reference to the first filter, which is released once its
            // bypass is set.
            if (e->Next(1, &w, &got) == S_OK) {
                w->SetBypassed(TRUE);
                w->Release();
            }
            e->Release();
        }
        all.push_back(imageOf("two plug-ins, the first bypassed", g, 2, 12, names));
    }
    g->Release();
    return all;
}

void read(Mutant& m)
{
    const std::vector<uint8_t>& bytes = m.bytes();
    uint8_t* image = m.buffer(bytes.size());
    memcpy(image, bytes.data(), bytes.size());
    IYQGraph* g = nullptr;
    HRESULT hr = YqGraph_CreateFromMem(&g, image, (DWORD)bytes.size(), FALSE);
    m.require(SUCCEEDED(hr) && g, "pristine memory image");
    // The result and the pointer must agree: a graph with a failure code would leak in callers
    // that test the code, and success without a graph would have them use null.
    if (SUCCEEDED(hr) != (g != nullptr))
        m.fail("CreateFromMem gave 0x%08lX with graph %p", (unsigned long)hr, (void*)g);
    if (g) {
        // A graph that loaded saves again and takes a buffer through its chain.
        IStream* s = nullptr;
        if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &s))) {
            // The result is not checked, nor are those of most calls below: damaged settings may
            // make them fail, and a failure is an acceptable answer.
            g->Save(s, TRUE);
            s->Release();
        }
        // The graph is opened and connected before it runs, and a buffer is asked for once Run has
        // succeeded. Stop and Disconnect follow in either case, before the last reference goes.
        g->Open(0, ignoreOutput, 0);
        g->Connect();
        if (SUCCEEDED(g->Run())) {
            BYTE* data = nullptr;
            LONG size = 0;
            if (g->GetBuffer(&data, &size) == S_OK)
                g->Process(data, size, nullptr);
        }
        g->Stop(FALSE);
        g->Disconnect();
        g->Release();
    }
    char* name = (char*)m.buffer(64);
    hr = YqGraph_GetNameFromMem(image, (DWORD)bytes.size(), name, 64);
    // The 64-byte buffer is checked after a success alone; on a failure its contents are not
    // looked at.
    if (SUCCEEDED(hr) && !memchr(name, 0, 64))
        m.fail("the name is not terminated");
    HANDLE f = m.open();
    if (f != INVALID_HANDLE_VALUE) {
        IYQGraph* fromFile = nullptr;
        YqGraph_CreateFromFile(&fromFile, f);
        if (fromFile)
            fromFile->Release();
        // The file handle is still this function's to close after the graph has been read from it.
        CloseHandle(f);
    }
}

}  // namespace

// Registers the test filters and lists them in the plug-in cache, so that
// the readers' plug-in records reach real plug-ins (shared with the chain
// blobs' adapter).
void setUpTestFilters()
{
    CoInitialize(nullptr);
    registerTestFilters();
    int count = 0;
    // The list is freed at once, as the call is made for its effect on the plug-in cache. It has
    // to come after the registration, or the test filters would not be found.
    YqPlugIn_FreeList(YqPlugIn_CreateList(&count, YQPLUGIN_DIRECTX));
}

extern const Adapter graphImageAdapter = {".yqgraph", samples, read, setUpTestFilters, nullptr};

}  // namespace mutation
