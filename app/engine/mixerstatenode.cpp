// mixerstatenode.cpp - single mixer nodes in the project stream: the
// settings of a bus or an assignable chain (ANSI texts after a fixed
// part), a node's effect graph (plug-in count, class id, the graph's own
// data, one switch per plug-in) and one plug-in (switch, value, class id
// and data).  The undo history and the clipboard carry these records.
//
// Threads: the thread that reads or writes the project stream; no locks.
#include <string.h>
#include <vector>
#include "talun/mixerstate.h"
#include "talun/engine.h"
#include "mixerstateio.h"

using namespace engine;

namespace {

// The fixed parts of the node settings record.
#pragma pack(push, 1)
struct BusSettings {
    BYTE levels[16];
    DWORD switchB;
    DWORD nameBytes;
    DWORD labelBytes;
    DWORD reserved;
};
struct ChainSettings {
    DWORD bus;
    DWORD reserved1;
    BYTE levels[16];
    BYTE info[16];
    RouteValues route;
    DWORD nameBytes;
    DWORD labelBytes;
    DWORD reserved2;
};
// A plug-in's switch and a word: reserved zero in a graph's records, the
// plug-in's value in a plug-in's own record.
struct PluginWords {
    DWORD switchSet;
    DWORD word;
};
#pragma pack(pop)
static_assert(sizeof(BusSettings) == 32, "bus settings are stored as 32 bytes");
static_assert(sizeof(ChainSettings) == 72, "chain settings are stored as 72 bytes");
static_assert(sizeof(PluginWords) == 8, "a plug-in's switch is stored as 8 bytes");

DWORD textBytes(const char* text) { return (DWORD)strlen(text) + 1; }

HRESULT writeTexts(IStream* s, const NodeTexts& t)
{
    HRESULT hr = writeExact(s, t.name, textBytes(t.name));
    return SUCCEEDED(hr) ? writeExact(s, t.label, textBytes(t.label)) : hr;
}

// An ANSI text of `bytes` bytes, kept up to 259 characters.
HRESULT readText(IStream* s, DWORD bytes, char (&text)[260])
{
    memset(text, 0, sizeof(text));
    const DWORD keep = bytes < sizeof(text) - 1 ? bytes : (DWORD)sizeof(text) - 1;
    HRESULT hr = readExact(s, text, keep);
    if (SUCCEEDED(hr))
        hr = skipBytes(s, bytes - keep);
    text[sizeof(text) - 1] = 0;
    return hr;
}

HRESULT readTexts(IStream* s, DWORD nameBytes, DWORD labelBytes, NodeTexts* t)
{
    HRESULT hr = readText(s, nameBytes, t->name);
    return SUCCEEDED(hr) ? readText(s, labelBytes, t->label) : hr;
}

// The plug-ins of a graph in chain order, each with its reference.
std::vector<IYQFilterWrapper*> pluginsOf(IYQGraph* graph)
{
    std::vector<IYQFilterWrapper*> all;
    IEnumYQFilterWrapper* e = nullptr;
    if (FAILED(graph->EnumFilters(&e)) || !e)
        return all;
    IYQFilterWrapper* w = nullptr;
    ULONG got = 0;
    while (e->Next(1, &w, &got) == S_OK && w) {
        all.push_back(w);
        w = nullptr;
    }
    e->Release();
    return all;
}

void releaseAll(std::vector<IYQFilterWrapper*>& all)
{
    for (IYQFilterWrapper* w : all)
        w->Release();
    all.clear();
}

// A class id as the system's stream helpers read it; a short read is
// short stream data.
HRESULT readClassId(IStream* s, CLSID* id)
{
    HRESULT hr = ReadClassStm(s, id);
    return FAILED(hr) ? YQ_E_READ : hr;
}

// An object's class id, then its persistent data (saved clearing its dirty state).
template <typename Persist> HRESULT saveWithClassId(IStream* s, Persist* object)
{
    CLSID id{};
    HRESULT hr = object->GetClassID(&id);
    if (SUCCEEDED(hr))
        hr = WriteClassStm(s, id);
    return SUCCEEDED(hr) ? object->Save(s, TRUE) : hr;
}

// The stored class id must be the object's own; then the object loads its data.
template <typename Persist> HRESULT loadWithClassId(IStream* s, Persist* object)
{
    CLSID stored{}, own{};
    HRESULT hr = readClassId(s, &stored);
    if (SUCCEEDED(hr) && (FAILED(object->GetClassID(&own)) || !IsEqualCLSID(stored, own)))
        hr = YQ_E_READ;
    return SUCCEEDED(hr) ? object->Load(s) : hr;
}

HRESULT pluginPersist(IYQFilterWrapper* plugin, IPersistStream** out)
{
    *out = nullptr;
    HRESULT hr = plugin->QueryFilterInterface(IID_IPersistStream, reinterpret_cast<void**>(out));
    if (SUCCEEDED(hr) && !*out)
        hr = E_NOINTERFACE;
    return hr;
}

}  // namespace

HRESULT MixerState_SaveNode(IStream* stream, DWORD_PTR, IMixerNode* node)
{
    if (!stream || !node)
        return E_POINTER;
    const DWORD kind = kindOf(node);
    if (!(kind & YQNK_MIXNODE))
        return E_UNEXPECTED;
    const NodeTexts texts = textsOf(node);
    double levels[2];
    channelValues(node, levels);
    HRESULT hr = S_OK;
    if (kind & YQNK_BUSBIT) {
        BusSettings b{};
        memcpy(b.levels, levels, 16);
        b.switchB = switchOf(node->IsMono());
        b.nameBytes = textBytes(texts.name);
        b.labelBytes = textBytes(texts.label);
        hr = writeExact(stream, &b, sizeof(b));
    } else if (kind & YQNK_EFFECTBIT) {
        ChainSettings c{};
        DWORD number = 0;
        node->GetProperty(YQNP_INDEX, &number);
        LONG bus = -1;
        if (IYQMixer* m = Engine_GetMixer())
            m->GetEffectSource((LONG)number, &bus);
        c.bus = (DWORD)bus;
        memcpy(c.levels, levels, 16);
        double info[2];
        channelValues(node, info, true);
        memcpy(c.info, info, 16);
        c.route = routeOf(node);
        c.nameBytes = textBytes(texts.name);
        c.labelBytes = textBytes(texts.label);
        hr = writeExact(stream, &c, sizeof(c));
    } else {
        return S_OK;  // a bus-class node of neither kind has no settings record
    }
    return SUCCEEDED(hr) ? writeTexts(stream, texts) : hr;
}

HRESULT MixerState_LoadNode(IStream* stream, DWORD_PTR, IMixerNode* node)
{
    if (!stream || !node)
        return E_POINTER;
    const DWORD kind = kindOf(node);
    if (!(kind & YQNK_MIXNODE))
        return E_UNEXPECTED;
    NodeTexts texts;
    HRESULT hr = S_OK;
    if (kind & YQNK_BUSBIT) {
        BusSettings b{};
        hr = readExact(stream, &b, sizeof(b));
        if (SUCCEEDED(hr))
            hr = readTexts(stream, b.nameBytes, b.labelBytes, &texts);
        if (FAILED(hr))
            return hr;
        setChannelValues(node, b.levels);
        node->SetMono(b.switchB != 0);
    } else if (kind & YQNK_EFFECTBIT) {
        ChainSettings c{};
        hr = readExact(stream, &c, sizeof(c));
        if (SUCCEEDED(hr))
            hr = readTexts(stream, c.nameBytes, c.labelBytes, &texts);
        if (FAILED(hr))
            return hr;
        DWORD number = 0;
        node->GetProperty(YQNP_INDEX, &number);
        if (IYQMixer* m = Engine_GetMixer())
            m->SetEffectSource((LONG)number, (LONG)c.bus);
        setChannelValues(node, c.levels);
        setChannelValues(node, c.info, true);
        setRoute(node, limitedRoute(c.route, false));
    } else {
        return S_OK;
    }
    node->SetName(texts.name);
    node->SetLabel(texts.label);
    return S_OK;
}

namespace {

// Runs the work on the node's effect graph; a node without one fails with
// the graph query's failure.
template <typename Work> HRESULT onGraph(IStream* stream, IMixerNode* node, Work work)
{
    if (!stream || !node)
        return E_POINTER;
    IYQGraph* graph = nullptr;
    HRESULT hr = graphOf(node, &graph);
    if (FAILED(hr))
        return hr;
    hr = work(graph);
    graph->Release();
    return hr;
}

}  // namespace

HRESULT MixerState_SaveNodeGraph(IStream* stream, DWORD_PTR, IMixerNode* node)
{
    return onGraph(stream, node, [&](IYQGraph* graph) {
        const LONG count = pluginCount(graph);
        HRESULT hr = writeDword(stream, (DWORD)(count > 0 ? count : 0));
        if (FAILED(hr) || count <= 0)
            return hr;
        hr = saveWithClassId(stream, graph);
        std::vector<IYQFilterWrapper*> plugins = pluginsOf(graph);
        for (LONG k = 0; SUCCEEDED(hr) && k < count; ++k) {
            PluginWords p{};
            if ((size_t)k < plugins.size())
                p.switchSet = switchOf(plugins[(size_t)k]->IsBypassed());
            hr = writeExact(stream, &p, sizeof(p));
        }
        releaseAll(plugins);
        return hr;
    });
}

HRESULT MixerState_LoadNodeGraph(IStream* stream, DWORD_PTR, IMixerNode* node)
{
    return onGraph(stream, node, [&](IYQGraph* graph) {
        graph->RemoveAll();
        LONG count = 0;
        HRESULT hr = readExact(stream, &count, 4);
        if (SUCCEEDED(hr) && count < 0)
            hr = YQ_E_READ;
        if (FAILED(hr) || count == 0)
            return hr;
        hr = loadWithClassId(stream, graph);
        if (FAILED(hr))
            return hr;
        // Every stored switch is read, so the stream stays in step even
        // when fewer plug-ins could be made than were stored.
        std::vector<IYQFilterWrapper*> plugins = pluginsOf(graph);
        bool tooFew = false;
        for (LONG k = 0; SUCCEEDED(hr) && k < count; ++k) {
            PluginWords p{};
            hr = readExact(stream, &p, sizeof(p));
            if (SUCCEEDED(hr) && (size_t)k < plugins.size())
                plugins[(size_t)k]->SetBypassed(p.switchSet != 0);
            else if (SUCCEEDED(hr))
                tooFew = true;
        }
        releaseAll(plugins);
        return SUCCEEDED(hr) && tooFew ? E_UNEXPECTED : hr;
    });
}

HRESULT MixerState_SaveNodePersist(IStream* stream, BOOL fFull, IYQFilterWrapper* plugin)
{
    if (!stream || !plugin)
        return E_POINTER;
    PluginWords head{};
    head.switchSet = switchOf(plugin->IsBypassed());
    BOOL value = FALSE;
    plugin->GetBypass(0, &value);
    head.word = (DWORD)value;
    HRESULT hr = writeExact(stream, &head, sizeof(head));
    if (FAILED(hr) || !fFull)
        return hr;
    IPersistStream* persist = nullptr;
    hr = pluginPersist(plugin, &persist);
    if (FAILED(hr))
        return hr;
    hr = saveWithClassId(stream, persist);
    persist->Release();
    return hr;
}

HRESULT MixerState_LoadNodePersist(IStream* stream, BOOL fFull, IYQFilterWrapper* plugin)
{
    if (!stream || !plugin)
        return E_POINTER;
    PluginWords head{};
    HRESULT hr = readExact(stream, &head, sizeof(head));
    if (FAILED(hr))
        return hr;
    plugin->SetBypassed(head.switchSet != 0);
    if (!fFull)
        return S_OK;
    BOOL value = (BOOL)head.word;
    plugin->SetBypass(0, &value);
    IPersistStream* persist = nullptr;
    hr = pluginPersist(plugin, &persist);
    if (FAILED(hr))
        return hr;
    hr = loadWithClassId(stream, persist);
    persist->Release();
    return hr;
}
