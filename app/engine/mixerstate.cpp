// mixerstate.cpp - the mixer state of a project in the project stream: the
// 24-byte audio settings block, the bus table (names, labels, channel
// values, switches and effect graphs of the buses, in three stored
// versions) and the assignable effect chains after it; collected from the
// current mixer on writing and rebuilt there on reading.
//
// Bus table (written version): size S, table id, version id, bus count N,
// then N entries of channel values (16), switch B, switch A, switch C, the
// name and the label as wide texts, the bus index, the graph image size G
// and the graph image.  S is the table's true byte count (40 plus, per
// entry, 40 + the two texts + G); readers walk the entries and accept
// slack after the last one.
//
// Threads: as the engine connection, the thread that reads or writes the
// project stream; no locks of its own.
#include <string.h>
#include <vector>
#include "talun/mixerstate.h"
#include "talun/engine.h"
#include "talun/project.h"
#include "mixerstateio.h"

using namespace engine;

namespace {

static_assert(sizeof(YQAUDIOSETTINGS) == 24, "the audio settings block is stored as 24 bytes");

constexpr DWORD kHeaderBytes = 40;      // size, table id, version id, count
constexpr DWORD kOldestHeaderBytes = 24; // size, table id, count
constexpr DWORD kEntryFixedBytes = 28;  // channel values and three switches

// One bus as the table stores it.
struct BusEntry {
    BYTE levels[16] = {};
    DWORD switchB = 0, switchA = 0, switchC = 0;
    bool hasSwitchC = true;
    char name[260] = "";
    char label[260] = "";
    DWORD index = 0;
    const BYTE* image = nullptr;  // inside the table
    DWORD imageBytes = 0;
};

// The layouts of the three versions of an entry.
enum class Version { Current, FixedText, Oldest };

// Parses the entry at `offset`; *next gets the offset after it.
bool parseEntry(const ByteView& t, size_t offset, Version v, BusEntry* e, size_t* next)
{
    if (!t.has(offset, 24))
        return false;
    memcpy(e->levels, t.at(offset), 16);
    t.dword(offset + 16, &e->switchB);
    t.dword(offset + 20, &e->switchA);
    size_t tail = 0;
    if (v == Version::Current) {
        if (!t.dword(offset + 24, &e->switchC))
            return false;
        size_t nameBytes = 0, labelBytes = 0;
        if (!t.wideText(offset + kEntryFixedBytes, e->name, sizeof(e->name), &nameBytes))
            return false;
        if (!t.wideText(offset + kEntryFixedBytes + nameBytes, e->label, sizeof(e->label), &labelBytes))
            return false;
        tail = offset + kEntryFixedBytes + nameBytes + labelBytes;
    } else if (v == Version::FixedText) {
        if (!t.dword(offset + 24, &e->switchC) ||
            !t.fixedText(offset + 28, kFixedTextUnits, e->name, sizeof(e->name)) ||
            !t.fixedText(offset + 548, kFixedTextUnits, e->label, sizeof(e->label)))
            return false;
        tail = offset + 1068;
    } else {
        e->hasSwitchC = false;
        if (!t.fixedText(offset + 24, kFixedTextUnits, e->name, sizeof(e->name)) ||
            !t.fixedText(offset + 544, kFixedTextUnits, e->label, sizeof(e->label)))
            return false;
        tail = offset + 1064;
    }
    if (!t.dword(tail, &e->index) || !t.dword(tail + 4, &e->imageBytes) || !t.has(tail + 8, e->imageBytes))
        return false;
    e->image = e->imageBytes ? t.at(tail + 8) : nullptr;
    *next = tail + 8 + e->imageBytes;
    return true;
}

void applyEntry(IMixerNode* bus, const BusEntry& e)
{
    setChannelValues(bus, e.levels);
    bus->SetMono(e.switchB != 0);
    // Solo clears mute in the engine: it goes first, so that a bus stored
    // both soloed and muted comes back that way.
    if (e.hasSwitchC)
        bus->SetSolo(e.switchC != 0);
    bus->SetMute(e.switchA != 0);
    bus->SetName(e.name);
    bus->SetLabel(e.label);
}

// One bus of the current mixer as the table stores it (its graph image in
// `image`, a kernel block the caller frees).
HRESULT collectBus(LONG number, std::vector<BYTE>& fixed, void** image, DWORD* imageBytes)
{
    *image = nullptr;
    *imageBytes = 0;
    IMixerNode* bus = nullptr;
    HRESULT hr = Engine_FindBus(&bus, number, nullptr);
    if (FAILED(hr))
        return hr;
    double levels[2];
    channelValues(bus, levels);
    const NodeTexts texts = textsOf(bus);
    put(fixed, levels, 16);
    putDword(fixed, switchOf(bus->IsMono()));
    putDword(fixed, switchOf(bus->IsMuted()));
    putDword(fixed, switchOf(bus->IsSoloed()));
    putWide(fixed, texts.name);
    putWide(fixed, texts.label);
    putDword(fixed, (DWORD)number);
    IYQGraph* graph = nullptr;
    if (SUCCEEDED(graphOf(bus, &graph))) {
        if (pluginCount(graph) == 0)
            bus->SetGraph(nullptr);  // an empty graph is not kept on the bus
        else
            hr = YqGraph_SaveToMem(graph, image, imageBytes);
        graph->Release();
    }
    bus->Release();
    return hr;
}

void freeImage(void* image)
{
    if (HGLOBAL h = imageHandle(image))
        GlobalFree(h);
}

// TRUE when there is an engine to apply the records to.
bool haveEngine() { return Engine_GetMixer() || Engine_GetMixerManager(); }

}  // namespace

HRESULT MixerState_CollectBuses(HGLOBAL* table, DWORD* size)
{
    if (!table || !size)
        return E_POINTER;
    *table = nullptr;
    *size = 0;
    const LONG buses = Engine_GetMixer() ? Engine_GetBusCount(nullptr) : 0;
    struct Collected {
        std::vector<BYTE> fixed;
        void* image = nullptr;
        DWORD imageBytes = 0;
    };
    std::vector<Collected> all((size_t)(buses > 0 ? buses : 0));
    HRESULT hr = S_OK;
    ULONGLONG total = kHeaderBytes;
    for (LONG i = 0; i < buses && SUCCEEDED(hr); ++i) {
        Collected& c = all[(size_t)i];
        hr = collectBus(i, c.fixed, &c.image, &c.imageBytes);
        total += c.fixed.size() + 4 + c.imageBytes;
    }
    if (SUCCEEDED(hr) && total > 0x7FFFFFFF)
        hr = E_OUTOFMEMORY;
    HGLOBAL h = nullptr;
    BYTE* p = nullptr;
    if (SUCCEEDED(hr)) {
        h = GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)total);
        p = h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr;
        if (!p)
            hr = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr)) {
        const DWORD s = (DWORD)total, n = (DWORD)buses;
        memcpy(p, &s, 4);
        memcpy(p + 4, &kBusTableId, 16);
        memcpy(p + 20, &kVersionCurrent, 16);
        memcpy(p + 36, &n, 4);
        size_t at = kHeaderBytes;
        for (const Collected& c : all) {
            memcpy(p + at, c.fixed.data(), c.fixed.size());
            at += c.fixed.size();
            memcpy(p + at, &c.imageBytes, 4);
            at += 4;
            if (c.imageBytes)
                memcpy(p + at, c.image, c.imageBytes);
            at += c.imageBytes;
        }
        GlobalUnlock(h);
        *table = h;
        *size = s;
    } else if (h) {
        GlobalFree(h);
    }
    for (const Collected& c : all)
        freeImage(c.image);
    return hr;
}

HRESULT MixerState_ApplyLayout(const void* table, DWORD available, DWORD_PTR)
{
    if (!table)
        return E_POINTER;
    const ByteView whole(static_cast<const BYTE*>(table), available);
    DWORD own = 0;
    if (!whole.dword(0, &own) || own == 0 || own > available)
        return 1;
    const ByteView t(whole.at(0), own);
    GUID id{}, version{};
    if (!t.guid(4, &id) || !IsEqualGUID(id, kBusTableId)) {
        Engine_RefreshMix();
        return S_OK;
    }
    HRESULT result = S_OK;
    Version v = Version::Oldest;
    size_t offset = kOldestHeaderBytes;
    DWORD count = 0;
    if (t.guid(20, &version) && IsEqualGUID(version, kVersionCurrent)) {
        v = Version::Current;
        offset = kHeaderBytes;
    } else if (t.guid(20, &version) && IsEqualGUID(version, kVersionFixedText)) {
        v = Version::FixedText;
        offset = kHeaderBytes;
    }
    if (!t.dword(offset - 4, &count))
        result = YQ_E_READ;
    // Entries apply by position; their images wait under their stored
    // index until every entry is in.
    const BYTE* images[YQ_BUSES] = {};
    DWORD imageBytes[YQ_BUSES] = {};
    for (DWORD i = 0; SUCCEEDED(result) && i < count; ++i) {
        BusEntry e;
        size_t next = 0;
        if (!parseEntry(t, offset, v, &e, &next)) {
            result = YQ_E_READ;
            break;
        }
        offset = next;
        IMixerNode* bus = nullptr;
        if (SUCCEEDED(Engine_FindBus(&bus, (LONG)i, nullptr)) && bus) {
            applyEntry(bus, e);
            bus->Release();
        }
        if (e.index < YQ_BUSES && e.image) {
            images[e.index] = e.image;
            imageBytes[e.index] = e.imageBytes;
        }
    }
    for (DWORD b = 0; b < YQ_BUSES; ++b) {
        if (!images[b])
            continue;
        IYQGraph* graph = nullptr;
        HRESULT hr = YqGraph_CreateFromMem(&graph, images[b], imageBytes[b], TRUE);
        if (SUCCEEDED(hr) && graph)
            hr = Engine_SetNodeGraph(graph, YQ_NODES_BUS, (LONG)b);
        if (graph)
            graph->Release();
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    Engine_RefreshMix();
    return result;
}

HRESULT MixerState_Save(YQAUDIOSETTINGS* block, IStream* stream, BOOL fFull)
{
    if (!block || !stream)
        return E_POINTER;
    const LONG chains = Engine_GetMixer() ? Engine_CountNodes(YQ_NODES_FX) : 0;
    block->cFxChains = chains > 0 ? (DWORD)chains : 0;
    HRESULT hr = writeExact(stream, block, sizeof(*block));
    if (FAILED(hr) || !fFull)
        return hr;
    HGLOBAL table = nullptr;
    DWORD size = 0;
    hr = MixerState_CollectBuses(&table, &size);
    if (FAILED(hr))
        return hr;
    hr = writeSizedBlock(stream, table, size);
    for (DWORD c = 0; SUCCEEDED(hr) && c < block->cFxChains; ++c)
        hr = AssignableFx_Save(stream, 0, (LONG)c);
    return hr;
}

void MixerState_ClampAudioSettings(YQAUDIOSETTINGS* audio, const YQAUDIOSETTINGS* currentSettings)
{
    const YQAUDIOSETTINGS& current = *currentSettings;
    if (audio->dwMixerConfig < 1 || audio->dwMixerConfig > 7)
        audio->dwMixerConfig = current.dwMixerConfig >= 1 && current.dwMixerConfig <= 7 ? current.dwMixerConfig : 1;
    if (audio->cBuses < 1)
        audio->cBuses = 1;
    if (audio->cBuses > YQ_BUSES)
        audio->cBuses = YQ_BUSES;
    if (audio->cFxChains > YQ_FXCHAINS)
        audio->cFxChains = YQ_FXCHAINS;
    if (audio->nSampleRate < 2000)
        audio->nSampleRate = 2000;
    if (audio->nSampleRate > 192000)
        audio->nSampleRate = 192000;
    const DWORD bits = audio->nBitsPerSample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        audio->nBitsPerSample = current.nBitsPerSample == 8 || current.nBitsPerSample == 24 ||
                                        current.nBitsPerSample == 32
                                    ? current.nBitsPerSample
                                    : 16;
}

HRESULT MixerState_Load(IStream* stream, BOOL fFull, YQPROJECT* project)
{
    if (!stream || !project)
        return E_POINTER;
    YQAUDIOSETTINGS block{};
    HRESULT hr = readExact(stream, &block, sizeof(block));
    if (FAILED(hr))
        return hr;
    MixerState_ClampAudioSettings(&block, &project->Audio);
    project->Audio = block;
    Project_AddRefresh(project, YQPR_AUDIOSETTINGS);
    const bool live = haveEngine();
    if (live) {
        hr = Engine_ApplyBusCount(&block, fFull, FALSE);
        if (FAILED(hr))
            return hr;
    }
    if (!fFull)
        return S_OK;
    std::vector<BYTE> bytes;
    hr = readSizedBlock(stream, bytes);
    if (FAILED(hr))
        return hr;
    if (live && !bytes.empty()) {
        hr = MixerState_ApplyLayout(bytes.data(), (DWORD)bytes.size(), 0);
        if (FAILED(hr))
            return hr;
    }
    for (DWORD c = 0; c < block.cFxChains; ++c) {
        hr = readSizedBlock(stream, bytes);
        if (FAILED(hr))
            return hr;
        if (!live)
            continue;
        tASSIGNABLEFXRECORD record{};
        hr = AssignableFx_UnpackRecord(&record, bytes.data(), (DWORD)bytes.size());
        if (SUCCEEDED(hr))
            hr = AssignableFx_LoadFromRecord(&record, (LONG)c);
        AssignableFx_FreeRecord(&record);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}
