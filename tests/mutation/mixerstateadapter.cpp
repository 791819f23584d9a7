// mixerstateadapter.cpp - the mixer's records of the project stream in the
// campaign, read into the kernel's own mixer bound to the program's
// transport: the whole mixer state (settings block, bus table of the
// written and the two older versions, assignable chain blocks), and the
// single records of one chain, one node's settings, one node's graph and
// one plug-in.  The graphs name the test filters (registered and listed by
// the set-up the graph images' adapter shares), so damaged graph data also
// reaches a real plug-in's Load.
#include <string.h>
#include "campaign.h"
#include "talunk.h"
#include "talun/engine.h"
#include "talun/mixerstate.h"
#include "talun/project.h"
#include "mixernodes.h"

namespace mutation {

// Declared outside the unnamed namespace, so it names the function defined in the other file.
// Inside, it would declare a separate local function without a body.
void setUpTestFilters();  // graphimageadapter.cpp

namespace {

// Follows the size word in both hand-built older tables of stateSamples().
const GUID kTableId = {0xFF4AAA40, 0x61F9, 0x11D2, {0x86, 0xF5, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
// Follows kTableId in the fixed-text table only. The oldest table has no such id, so its count
// sits at offset 20 instead of 36.
const GUID kFixedText = {0xC22C018B, 0x1834, 0x11D3, {0x87, 0x90, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F}};

// Set by engineReady() and kept from then on, so changes left by one input are still there when
// the next is read.
YQPROJECT* g_doc = nullptr;

// The program's transport and a three-bus mixer, made once.
bool engineReady()
{
    // -1 means not tried yet, 0 failed, 1 ready.
    static int ready = -1;
    if (ready >= 0)
        return ready == 1;
    // Marked as failed before the first step, so an early return below is remembered and later
    // calls do not repeat a half-done set-up.
    ready = 0;
    setUpTestFilters();
    g_doc = Project_Create();
    if (!g_doc || FAILED(TransportCtl_Create()))
        return false;
    TransportCtl_SetProject(g_doc);
    // In the order describeState() names them: layout 1, three buses, no chains, reserved, 44100
    // Hz, 16 bits.
    YQAUDIOSETTINGS a{1, 3, 0, 0, 44100, 16};
    Project_SetAudioSettings(g_doc, &a);
    ready = SUCCEEDED(Engine_ApplyBusCount(&a, TRUE, FALSE)) ? 1 : 0;
    return ready == 1;
}

using mixernodes::graphOf;
// The callers here test the node for null and release it when done.
IMixerNode* busNode(LONG i) { return mixernodes::bus(i); }
void addPlugin(IMixerNode* node) { mixernodes::addFloatPlugin(node, 0.5f); }

// The first plug-in of bus 2's graph (made when missing).
IYQFilterWrapper* pluginOfBus2()
{
    // Adds the test filter only when the graph is empty, which a state read earlier may have left
    // it, then takes the first wrapper from the enumeration. Returns null if the bus, its graph or
    // the filter is not available; otherwise the caller releases the wrapper.
    IMixerNode* b2 = busNode(2);
    IYQFilterWrapper* w = nullptr;
    if (IYQGraph* g = graphOf(b2)) {
        LONG count = 0;
        g->GetParam(YQGRAPH_PARAM_COUNT, &count);
        IYQFilterWrapper* added = nullptr;
        // This reference is dropped at once because the enumeration below fetches the wrapper with
        // a reference of its own.
        if (count == 0 && SUCCEEDED(g->AddFilter(CLSID_TalunTestFloat, L"gain", &added)) && added)
            added->Release();
        IEnumYQFilterWrapper* e = nullptr;
        if (SUCCEEDED(g->EnumFilters(&e)) && e) {
            e->Next(1, &w, nullptr);
            e->Release();
        }
        g->Release();
    }
    if (b2)
        b2->Release();
    return w;
}

// Writes the bytes into a growing stream and rewinds it, so a reader starts at the first byte.
// With n of 0 it gives the empty stream the save calls write into.
IStream* streamOf(const uint8_t* p, size_t n)
{
    IStream* s = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &s);
    if (!s)
        return nullptr;
    ULONG put = 0;
    if (n)
        s->Write(p, (ULONG)n, &put);
    LARGE_INTEGER zero{};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    return s;
}

// Rewinds before reading, because a stream just saved to stands at its end. The position is moved,
// unlike a read through the stream's memory.
std::vector<uint8_t> bytesOf(IStream* s)
{
    STATSTG st{};
    s->Stat(&st, STATFLAG_NONAME);
    std::vector<uint8_t> b((size_t)st.cbSize.QuadPart);
    LARGE_INTEGER zero{};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG got = 0;
    if (!b.empty())
        s->Read(b.data(), (ULONG)b.size(), &got);
    return b;
}

// Gives 0 when the four bytes do not all fit, so describeState() can follow offsets through a
// short or empty stream: at 28 in 30 bytes the result is 0. The copy also allows offsets that are
// not aligned.
DWORD dwordAt(const std::vector<uint8_t>& b, size_t at)
{
    DWORD v = 0;
    if (at + 4 <= b.size())
        memcpy(&v, b.data() + at, 4);
    return v;
}

// Fields and boundaries of a mixer state stream of the written version.
void describeState(Sample& s)
{
    // Walks the stream by its own lengths: 24 bytes of settings, the word S, a table of S bytes,
    // then one block per chain. After a failed save the bytes are empty, both loops end at once
    // and only the fixed offsets are listed.
    const std::vector<uint8_t>& b = s.bytes;
    const char* settings[] = {"layout", "buses", "chains", "reserved", "rate", "bits"};
    // Six words of four bytes, from layout at 0 to bits at 20, which puts S at 24 and the table at
    // 28.
    for (size_t i = 0; i < 6; ++i)
        s.fields.push_back({4 * i, 4, settings[i]});
    s.boundaries = {24, 28};
    const DWORD size = dwordAt(b, 24);
    s.fields.push_back({24, 4, "S"});
    s.fields.push_back({28, 4, "table.size"});
    s.fields.push_back({28 + 4, 4, "table.id"});
    s.fields.push_back({28 + 20, 4, "table.version"});
    s.fields.push_back({28 + 36, 4, "table.count"});
    // The table header takes 40 bytes: size 4, two ids of 16 each, count 4. The first entry is
    // therefore at 68.
    size_t at = 28 + 40;
    // Bounded by the count and by the data, as an entry's fixed part of 28 bytes must still fit.
    for (DWORD i = 0; i < dwordAt(b, 28 + 36) && at + 28 <= b.size(); ++i) {
        s.boundaries.push_back(at);
        s.fields.push_back({at, 8, "entry.level"});
        s.fields.push_back({at + 16, 4, "entry.switchB"});
        s.fields.push_back({at + 24, 4, "entry.switchC"});
        // Two zero-terminated 16-bit texts follow the fixed part, so the offsets after them depend
        // on their lengths. "Keys" takes 10 bytes with its terminator.
        size_t t = at + 28;
        for (int text = 0; text < 2; ++text) {
            // Both bytes must be zero to end the text, since a plain ASCII character already has a
            // zero high byte.
            while (t + 1 < b.size() && (b[t] || b[t + 1]))
                t += 2;
            t += 2;
        }
        s.fields.push_back({t, 4, "entry.index"});
        s.fields.push_back({t + 4, 4, "entry.G"});
        s.boundaries.push_back(t + 8);
        // G is the number of graph bytes after the entry; with G of 0 the next entry starts right
        // at t + 8.
        at = t + 8 + dwordAt(b, t + 4);
    }
    // The chain blocks are found from S, not from where the entry walk stopped. With S of 200 the
    // first block is at 228.
    at = 28 + size;
    while (at + 8 <= b.size()) {
        s.boundaries.push_back(at);
        const DWORD blockBytes = dwordAt(b, at);
        // The g graph bytes lie between this word and the next two, so all later offsets in the
        // block shift by g. The node record starts at 20 + g: three words, the graph, two words.
        const DWORD g = dwordAt(b, at + 8);
        s.fields.push_back({at, 4, "chain.B"});
        s.fields.push_back({at + 4, 4, "chain.bus"});
        s.fields.push_back({at + 8, 4, "chain.g"});
        s.fields.push_back({at + 12 + g, 4, "chain.a"});
        s.fields.push_back({at + 16 + g, 4, "chain.i"});
        const size_t node = at + 20 + g;
        s.boundaries.push_back(node);
        s.fields.push_back({node, 4, "node.version"});
        s.fields.push_back({node + 48, 4, "node.route1"});
        s.fields.push_back({node + 60, 4, "node.route4"});
        s.fields.push_back({node + 64, 4, "node.route5"});
        // The block length does not count its own word, hence the 4: a block with 100 in that word
        // ends 104 bytes after its start.
        at += 4 + blockBytes;
    }
}

void putDword(std::vector<uint8_t>& b, DWORD v) { b.insert(b.end(), (uint8_t*)&v, (uint8_t*)&v + 4); }
// Writes a 520-byte field of 260 16-bit characters, padded with zeros. "Old" fills 6 bytes and
// leaves 514 zero. The text must be ASCII and at most 259 characters to fit with its terminator.
void putFixed(std::vector<uint8_t>& b, const char* text)
{
    std::vector<uint8_t> f(520, 0);
    for (size_t i = 0; text[i]; ++i)
        f[2 * i] = (uint8_t)text[i];
    b.insert(b.end(), f.begin(), f.end());
}

// The current form is saved by the mixer itself after it has been given labels, plug-ins and
// chains; the two older forms are put together by hand. The changes stay in the shared mixer.
// Returns no samples if the engine cannot be set up.
std::vector<Sample> stateSamples()
{
    std::vector<Sample> all;
    if (!engineReady())
        return all;
    IMixerNode* b1 = busNode(1);
    if (b1) {
        b1->SetLabel("Keys");
        b1->SetMute(TRUE);
        addPlugin(b1);
        b1->Release();
    }
    Engine_CreateNode(nullptr, 1, 0);
    Engine_CreateNode(nullptr, 2, 1);
    IMixerNode* c0 = nullptr;
    if (SUCCEEDED(Engine_GetNode(&c0, YQ_NODES_FX, 0)) && c0) {
        addPlugin(c0);
        c0->SetLabel("Hall");
        c0->Release();
    }
    // Fetched after the chains are made, so the save gets the settings the project holds now, not
    // the ones engineReady() began with.
    YQAUDIOSETTINGS a{};
    Project_GetAudioSettings(g_doc, &a);
    IStream* s = streamOf(nullptr, 0);
    Sample current{"written version", {}, {}, {}};
    if (SUCCEEDED(MixerState_Save(&a, s, TRUE)))
        current.bytes = bytesOf(s);
    s->Release();
    describeState(current);
    all.push_back(current);

    // The older tables, each with the image of bus 1's graph, and no chains.
    std::vector<uint8_t> image;
    {
        IMixerNode* n = busNode(1);
        IYQGraph* g = graphOf(n);
        void* p = nullptr;
        DWORD size = 0;
        if (g && SUCCEEDED(YqGraph_SaveToMem(g, &p, &size)) && p) {
            image.assign((uint8_t*)p, (uint8_t*)p + size);
            // The image is known only by its address, so the handle is looked up from it, unlocked
            // and freed, after the bytes were copied out. If the graph could not be saved, image
            // stays empty and the entries below carry no graph.
            HGLOBAL h = GlobalHandle(p);
            GlobalUnlock(h);
            GlobalFree(h);
        }
        if (g)
            g->Release();
        if (n)
            n->Release();
    }
    // Pass 0 writes the fixed-text table, pass 1 the oldest one, which lacks the second id and the
    // third word of each entry.
    for (int oldest = 0; oldest < 2; ++oldest) {
        Sample o{oldest ? "oldest table" : "fixed-text table", {}, {}, {}};
        std::vector<uint8_t>& b = o.bytes;
        // The settings block: layout 1, two buses, no chains, reserved, 44100 Hz, 16 bits. The bus
        // count matches the two entries written below.
        for (DWORD v : {1ul, 2ul, 0ul, 0ul, 44100ul, 16ul})
            putDword(b, v);
        putDword(b, 0);  // S, below
        // Always 28 here: six settings words and S come before it.
        const size_t table = b.size();
        putDword(b, 0);
        b.insert(b.end(), (const uint8_t*)&kTableId, (const uint8_t*)&kTableId + 16);
        if (!oldest)
            b.insert(b.end(), (const uint8_t*)&kFixedText, (const uint8_t*)&kFixedText + 16);
        putDword(b, 2);
        for (DWORD e = 0; e < 2; ++e) {
            o.boundaries.push_back(b.size());
            const double level = 0.5;
            b.insert(b.end(), (const uint8_t*)&level, (const uint8_t*)&level + 8);
            b.insert(b.end(), (const uint8_t*)&level, (const uint8_t*)&level + 8);
            putDword(b, 1);
            putDword(b, 0);
            if (!oldest)
                putDword(b, 1);
            putFixed(b, "Old");
            putFixed(b, "Label");
            // Recorded before the word is written, while the size of b is still the word's offset.
            o.fields.push_back({b.size(), 4, "entry.index"});
            putDword(b, e);
            o.fields.push_back({b.size(), 4, "entry.G"});
            // Entry 0 has no graph and entry 1 has the image, so both cases occur in one table.
            putDword(b, e ? (DWORD)image.size() : 0);
            if (e)
                b.insert(b.end(), image.begin(), image.end());
        }
        // Known only now, because the image length varies. The same number goes into S and into
        // the table's own first word. Without an image the oldest table is 24 + 2 * 1072 = 2168
        // bytes, the fixed-text one 40 + 2 * 1076 = 2192.
        const DWORD size = (DWORD)(b.size() - table);
        memcpy(b.data() + 24, &size, 4);
        memcpy(b.data() + table, &size, 4);
        o.fields.push_back({24, 4, "S"});
        o.fields.push_back({table, 4, "table.size"});
        // The count follows the size word and one id (4 + 16 = 20) or two ids (36); the first
        // entry starts four bytes later.
        o.fields.push_back({table + (oldest ? 20 : 36), 4, "table.count"});
        o.boundaries.push_back(24);
        o.boundaries.push_back(table + (oldest ? 24 : 40));
        all.push_back(o);
    }
    return all;
}

// The mixer must stay within what the engine takes, whatever was read.
void checkMixer(Mutant& m)
{
    // Looks at the project's settings first, then at the buses and chains the engine really has.
    // Both readers call it whatever the load returned, so a refused input must leave the mixer in
    // range too.
    YQAUDIOSETTINGS a{};
    Project_GetAudioSettings(g_doc, &a);
    const DWORD bits = a.nBitsPerSample;
    if (a.dwMixerConfig < 1 || a.dwMixerConfig > 7 || a.cBuses < 1 || a.cBuses > YQ_BUSES ||
        a.cFxChains > YQ_FXCHAINS || a.nSampleRate < 2000 || a.nSampleRate > 192000 ||
        (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        m.fail("the project took settings out of range (layout %lu, %lu buses, %lu chains, %lu Hz, %lu bits)",
               (unsigned long)a.dwMixerConfig, (unsigned long)a.cBuses, (unsigned long)a.cFxChains,
               (unsigned long)a.nSampleRate, (unsigned long)bits);
    const LONG buses = Engine_GetBusCount(nullptr);
    if (buses < 1 || buses > 26)
        m.fail("the mixer has %ld buses", (long)buses);
    const LONG chains = Engine_CountNodes(YQ_NODES_FX);
    if (chains < 0 || chains > YQ_FXCHAINS)
        m.fail("the mixer has %ld chains", (long)chains);
    // Each number from 0 to chains - 1 must give a node. The loop stops at the first gap, so one
    // gap is reported once.
    for (LONG c = 0; c < chains; ++c) {
        IMixerNode* n = nullptr;
        if (FAILED(Engine_GetNode(&n, YQ_NODES_FX, c)) || !n) {
            m.fail("chain numbers are not dense: %ld missing of %ld", (long)c, (long)chains);
            break;
        }
        n->Release();
    }
}

// Loads the input twice: as a whole through a stream, then from offset 28 as a bare table in
// memory.
void readState(Mutant& m)
{
    if (!engineReady()) {
        m.fail("no engine");
        return;
    }
    const std::vector<uint8_t>& bytes = m.bytes();
    IStream* s = streamOf(bytes.data(), bytes.size());
    const HRESULT hr = MixerState_Load(s, TRUE, g_doc);
    s->Release();
    m.require(hr == S_OK, "pristine mixer state");
    checkMixer(m);
    // The bus table once more from a guarded buffer: no read past its end.
    if (bytes.size() > 28) {
        // The table starts after the settings and S. The size test above keeps this subtraction
        // from wrapping and n above zero. n runs to the end of the input, so it also covers any
        // chain blocks behind the table.
        const size_t n = bytes.size() - 28;
        uint8_t* table = m.buffer(n);
        memcpy(table, bytes.data() + 28, n);
        const HRESULT applied = MixerState_ApplyLayout(table, (DWORD)n, 0);
        m.require(applied == S_OK, "pristine bus table");
    }
}

// Single records: a selector word, then the record.
enum Selector : DWORD { kBusSettings, kChainSettings, kNodeGraph, kPlugin, kChain, kSelectors };

// Puts the selector in front of the whole content of the record's stream; readNode() takes it off
// again.
Sample single(const char* name, DWORD selector, IStream* record)
{
    Sample s{name, {}, {}, {}};
    putDword(s.bytes, selector);
    const std::vector<uint8_t> b = bytesOf(record);
    s.bytes.insert(s.bytes.end(), b.begin(), b.end());
    s.fields.push_back({0, 4, "selector"});
    s.boundaries.push_back(4);
    // Lists whole words only, and at most 24 fields with the selector, so the words listed end at
    // byte 96 at the latest.
    for (size_t at = 4; at + 4 <= s.bytes.size() && s.fields.size() < 24; at += 4)
        s.fields.push_back({at, 4, "word"});
    return s;
}

// Saves each record into a new stream, because single() takes everything the stream holds. Needs
// bus 0 and chain 0 and gives no samples without them.
std::vector<Sample> nodeSamples()
{
    std::vector<Sample> all;
    if (!engineReady())
        return all;
    // Samples may be made with no chain in the mixer, and chain 0 is needed for two of the
    // records.
    if (Engine_CountNodes(YQ_NODES_FX) == 0)
        Engine_CreateNode(nullptr, 1, 0);
    IMixerNode* b0 = busNode(0);
    IMixerNode* c0 = nullptr;
    Engine_GetNode(&c0, YQ_NODES_FX, 0);
    if (!b0 || !c0)
        return all;
    addPlugin(b0);
    addPlugin(c0);
    b0->SetLabel("Drums");
    c0->SetPan(0.5f, -0.5f, 0.25f, 0.75f, 9);
    IStream* s = streamOf(nullptr, 0);
    MixerState_SaveNode(s, 0, b0);
    all.push_back(single("bus settings", kBusSettings, s));
    s->Release();
    s = streamOf(nullptr, 0);
    MixerState_SaveNode(s, 0, c0);
    all.push_back(single("chain settings", kChainSettings, s));
    s->Release();
    s = streamOf(nullptr, 0);
    MixerState_SaveNodeGraph(s, 0, b0);
    all.push_back(single("node graph", kNodeGraph, s));
    s->Release();
    // The plug-in sample is left out when bus 2 yields no wrapper; the others are still made.
    if (IYQFilterWrapper* w = pluginOfBus2()) {
        s = streamOf(nullptr, 0);
        MixerState_SaveNodePersist(s, TRUE, w);
        all.push_back(single("plug-in", kPlugin, s));
        s->Release();
        w->Release();
    }
    s = streamOf(nullptr, 0);
    AssignableFx_Save(s, 0, 0);
    all.push_back(single("chain", kChain, s));
    s->Release();
    b0->Release();
    c0->Release();
    return all;
}

// Loads the record into the same kind of target nodeSamples() saved it from, then checks the
// mixer.
void readNode(Mutant& m)
{
    if (!engineReady()) {
        m.fail("no engine");
        return;
    }
    const std::vector<uint8_t>& bytes = m.bytes();
    DWORD selector = 0;
    if (bytes.size() >= 4)
        memcpy(&selector, bytes.data(), 4);
    // An input shorter than the selector gives an empty stream and keeps selector 0, so it is read
    // as bus settings.
    IStream* s = streamOf(bytes.data() + (bytes.size() >= 4 ? 4 : 0), bytes.size() >= 4 ? bytes.size() - 4 : 0);
    // An earlier input may have left no chains, and the chain settings case needs chain 0.
    if (Engine_CountNodes(YQ_NODES_FX) == 0)
        Engine_CreateNode(nullptr, 1, 0);
    // Starts as a failure, so a missing bus, chain or plug-in is not taken for a successful load.
    HRESULT hr = E_INVALIDARG;
    // The remainder maps any damaged selector to one of the five records: 7 % 5 = 2 reads a node
    // graph.
    switch (selector % kSelectors) {
    case kBusSettings:
    case kNodeGraph: {
        IMixerNode* b0 = busNode(0);
        if (b0) {
            hr = selector % kSelectors == kBusSettings ? MixerState_LoadNode(s, 0, b0)
                                                       : MixerState_LoadNodeGraph(s, 0, b0);
            b0->Release();
        }
        break;
    }
    case kChainSettings: {
        IMixerNode* c0 = nullptr;
        if (SUCCEEDED(Engine_GetNode(&c0, YQ_NODES_FX, 0)) && c0) {
            hr = MixerState_LoadNode(s, 0, c0);
            c0->Release();
        }
        break;
    }
    case kPlugin:
        if (IYQFilterWrapper* w = pluginOfBus2()) {
            hr = MixerState_LoadNodePersist(s, TRUE, w);
            w->Release();
        }
        break;
    case kChain:
        // One chain inserted at 0 before the one there: the count stays bounded.
        if (Engine_CountNodes(YQ_NODES_FX) >= 2)
            Engine_DeleteAllAssignableFx(nullptr, FALSE);
        hr = AssignableFx_Load(s, 0, 0);
        break;
    }
    s->Release();
    m.require(hr == S_OK, "pristine single record");
    checkMixer(m);
}

}  // namespace

// Both adapters work on the one mixer that engineReady() makes, whichever of them runs first.
extern const Adapter mixerStateAdapter = {".yqmix", stateSamples, readState, nullptr, nullptr};
extern const Adapter mixerNodeAdapter = {".yqnode", nodeSamples, readNode, nullptr, nullptr};

}  // namespace mutation
