// effectsadapter.cpp - the track effects' persisted parameter streams in
// the campaign: every mutant is loaded by each of the four filters (a
// filter refuses another's stream), a loaded record must be clamped (saving
// and loading it again changes nothing), and the filter must then process
// audio into finite samples.
#include "campaign.h"

#include <cmath>
#include <cstring>

#include "yqcorv1.h"

namespace mutation {
namespace {

// The library's class ids (the header declares them for one definition).
const CLSID kFilters[4] = {
    {0x23C9F225, 0x40EC, 0x11D2, {0x9D, 0x36, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x1E}},
    {0x8CB69A0A, 0x10E8, 0x11D2, {0x9B, 0x89, 0x00, 0x10, 0x4B, 0x8D, 0x13, 0xC2}},
    {0x260DF3E1, 0xAC77, 0x11D2, {0x9E, 0x93, 0x00, 0xC0, 0x4F, 0x68, 0xBE, 0x44}},
    {0x869419DD, 0x501F, 0x11D3, {0x8C, 0xDC, 0x00, 0xC0, 0x4F, 0x6B, 0x8E, 0x4C}},
};
const IID kPersistStream = {0x00000109, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kFloatProcess = {0x8568D2A1, 0x2A86, 0x11D3, {0x9E, 0x94, 0x00, 0xC0, 0x4F, 0x68, 0xBE, 0x44}};
const IID kPresetList = {0x36A22460, 0x0CC9, 0x11D0, {0x85, 0x74, 0x00, 0xA0, 0xC9, 0x05, 0x39, 0x12}};
const IID kClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
// create() tests g_get alone: it stays null both when the library does not load and when the entry
// point is not found.
HMODULE g_library = nullptr;
GetClassObject g_get = nullptr;

void loadLibrary()
{
    // A successful load happens once per process, while a failed one is tried again on the next
    // call.
    if (g_library)
        return;
    g_library = LoadLibraryA("yqcorv1.dll");
    if (g_library)
        g_get = reinterpret_cast<GetClassObject>(GetProcAddress(g_library, "DllGetClassObject"));
}

// Asks the library's own DllGetClassObject for the factory, so the class need not be registered on
// the machine. The caller owns the returned reference; null means that the library, the factory or
// the object was not available.
IPersistStream* create(const CLSID& clsid)
{
    loadLibrary();
    IClassFactory* factory = nullptr;
    if (!g_get || FAILED(g_get(clsid, kClassFactory, reinterpret_cast<void**>(&factory))))
        return nullptr;
    IPersistStream* p = nullptr;
    factory->CreateInstance(nullptr, kPersistStream, reinterpret_cast<void**>(&p));
    factory->Release();
    return p;
}

// Returns a stream over a copy of the bytes, positioned at the start. The TRUE hands the memory to
// the stream, so the caller's last Release frees it too.
IStream* streamOf(const uint8_t* data, size_t size)
{
    IStream* s = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &s)))
        return nullptr;
    // saved() passes a null pointer with size 0 to get an empty stream to write into.
    if (size)
        s->Write(data, ULONG(size), nullptr);
    // Write leaves the position at the end of the data; without this seek a Load would find
    // nothing to read.
    LARGE_INTEGER zero = {};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    return s;
}

// Saves the filter into a memory stream and returns the bytes. An empty vector stands for a
// failure, so callers get no separate error.
std::vector<uint8_t> saved(IPersistStream* p)
{
    std::vector<uint8_t> out;
    IStream* s = streamOf(nullptr, 0);
    if (!s)
        return out;
    if (SUCCEEDED(p->Save(s, TRUE))) {
        STATSTG st = {};
        // The stream's size tells how much Save wrote. STATFLAG_NONAME keeps Stat from allocating
        // a name that would have to be freed here.
        s->Stat(&st, STATFLAG_NONAME);
        out.resize(size_t(st.cbSize.QuadPart));
        LARGE_INTEGER zero = {};
        s->Seek(zero, STREAM_SEEK_SET, nullptr);
        ULONG got = 0;
        s->Read(out.data(), ULONG(out.size()), &got);
        out.resize(got);
    }
    s->Release();
    return out;
}

// Makes a sample from what a new filter saves about itself. Preset 0 leaves the filter in the
// state it was created in; a positive number is applied before saving.
Sample streamSample(const CLSID& clsid, const char* name, long preset)
{
    Sample s{name, {}, {}, {}};
    IPersistStream* p = create(clsid);
    if (!p)
        return s;
    IYqPresetList* presets = nullptr;
    if (preset > 0 && SUCCEEDED(p->QueryInterface(kPresetList, reinterpret_cast<void**>(&presets)))) {
        presets->ApplyPreset(preset);
        presets->Release();
    }
    s.bytes = saved(p);
    p->Release();
    s.fields.push_back({0, 4, "size"});
    s.fields.push_back({4, 4, "id.Data1"});
    // The stream starts with a 4-byte size and a 16-byte class id. Data4 lies 8 bytes into the id,
    // hence 4 + 8 = 12, and the record starts at 4 + 16 = 20.
    s.fields.push_back({12, 4, "id.Data4"});
    // The record is marked as consecutive 4-byte values; the bound leaves out a last piece shorter
    // than 4 bytes.
    for (size_t at = 20; at + 4 <= s.bytes.size(); at += 4)
        s.fields.push_back({at, 4, "record+" + std::to_string(at - 20)});
    s.boundaries = {4, 20, s.bytes.size()};
    return s;
}

std::vector<Sample> samples()
{
    std::vector<Sample> all;
    all.push_back(streamSample(kFilters[0], "compressor, soft limiter", 1));
    all.push_back(streamSample(kFilters[1], "eq, Fletcher-Munson", 9));
    all.push_back(streamSample(kFilters[2], "dither, default", 0));
    all.push_back(streamSample(kFilters[3], "noise gate, slow attack", 6));
    // The compressor's older layouts of 44 and 52 bytes.
    for (uint32_t size : {44u, 52u}) {
        Sample s{size == 44 ? "compressor, 44-byte layout" : "compressor, 52-byte layout", {}, {}, {}};
        Bytes b;
        // The size field counts the whole stream, itself included: 4 + 16 + 6 * 4 = 44, and the
        // two extra values below make 52.
        b.u32(size).zeros(16);
        const float v[6] = {-3, 2, -20, 4, 10, 300};
        b.raw(v, sizeof v);
        if (size == 52)
            b.u32(1).u32(1);
        s.bytes = b.v;
        s.fields.push_back({0, 4, "size"});
        for (size_t at = 20; at + 4 <= s.bytes.size(); at += 4)
            s.fields.push_back({at, 4, "record+" + std::to_string(at - 20)});
        s.boundaries = {20, s.bytes.size()};
        all.push_back(s);
    }
    return all;
}

// Offers the same bytes to all four filters. A refusal is a normal answer here, so the checks
// apply to the filters that accept, and the last line asks that the undamaged stream finds at
// least one.
void read(Mutant& m)
{
    bool loadedAny = false;
    for (const CLSID& clsid : kFilters) {
        IPersistStream* p = create(clsid);
        if (!p) {
            m.fail("the filter could not be created");
            continue;
        }
        const std::vector<uint8_t>& bytes = m.bytes();
        uint8_t* copy = m.buffer(bytes.size());
        // An empty mutant may have a null data pointer, which memcpy must not be given even for a
        // length of 0.
        if (!bytes.empty())
            memcpy(copy, bytes.data(), bytes.size());
        IStream* s = streamOf(copy, bytes.size());
        HRESULT hr = s ? p->Load(s) : E_OUTOFMEMORY;
        if (s)
            s->Release();
        if (SUCCEEDED(hr)) {
            loadedAny = true;
            // A loaded record is clamped: it loads again to the same bytes.
            std::vector<uint8_t> first = saved(p);
            // The filter is loaded with its own output and saved again. A value that the first
            // load left out of range, but that a save or a second load corrects, shows up as a
            // difference between the two saves.
            IStream* again = streamOf(first.data(), first.size());
            if (!again || FAILED(p->Load(again)))
                m.fail("a saved record does not load again");
            if (again)
                again->Release();
            if (saved(p) != first)
                m.fail("a loaded record was not clamped to its ranges");
            IYqFloatProcess* fp = nullptr;
            if (SUCCEEDED(p->QueryInterface(kFloatProcess, reinterpret_cast<void**>(&fp)))) {
                const LONG frames = 256;
                // Interleaved stereo: 256 frames * 2 channels * 4 bytes = 2048 bytes.
                float* audio = reinterpret_cast<float*>(m.buffer(frames * 2 * sizeof(float)));
                // The input is finite and stays within 0.9 of zero, so an infinity or NaN found
                // afterwards came from the filter and its loaded parameters.
                for (LONG i = 0; i < frames * 2; ++i)
                    audio[i] = float(std::sin(i * 0.05) * 0.9);
                // Process takes the frame count by pointer and may change it, so the check below
                // goes by n and not by frames.
                LONG n = frames;
                if (SUCCEEDED(fp->SetFormat(2, 44100)) && SUCCEEDED(fp->Process(audio, &n, 0))) {
                    for (LONG i = 0; i < n * 2; ++i)
                        if (!std::isfinite(audio[i])) {
                            m.fail("processing after the load gave a sample that is not finite");
                            // One bad sample is enough; going on could report the same fault up to
                            // 512 times for one filter.
                            break;
                        }
                }
                fp->Stop();
                fp->Release();
            }
        }
        p->Release();
    }
    m.require(loadedAny, "a filter's own stream loads");
}

// One filter lives through the campaign: it keeps the library's control
// set started, so that each mutant's filters do not read its settings
// file again.
IPersistStream* g_keeper = nullptr;

void setUp()
{
    loadLibrary();
    g_keeper = create(kFilters[0]);
}

void tearDown()
{
    // The library itself stays loaded until the process ends.
    if (g_keeper)
        g_keeper->Release();
    // Cleared so that a second tear-down does not release the filter twice.
    g_keeper = nullptr;
}

}  // namespace

extern const Adapter effectsAdapter = {".stream", samples, read, setUp, tearDown};

}  // namespace mutation
