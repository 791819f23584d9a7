// assignablefx.cpp - assignable effect chains in the project stream: a
// chain of the current mixer as an unpacked record (graph image, feeding
// bus, node block), the stored block of that record, and one chain written
// or read and inserted on its own.
//
// Chain block: feeding bus, graph image size g, the image, a = 2 x (graph
// name length + 1), node block size i, the node block, then a bytes of
// zero padding (never read).  Node block (written version): version id,
// channel values, node information, four route floats and a route word,
// 28 reserved bytes, switch A, switch C, then name and label as wide
// texts.  Older node blocks have 260-unit texts, the oldest no version id.
//
// Threads: the thread that reads or writes the project stream; no locks.
#include <string.h>
#include <vector>
#include "talun/mixerstate.h"
#include "talun/engine.h"
#include "mixerstateio.h"

using namespace engine;

namespace {

constexpr DWORD kBlockFixedBytes = 16;  // bus, g, a, i
constexpr DWORD kNodeFixedBytes = 104;  // up to the name of the written version

// Offsets of the node block's fields in each version.
struct NodeLayout {
    size_t levels, info, route, word, switchA, switchC, name, label, fixedEnd;
    bool hasInfo, fixedTexts;
};
constexpr size_t kNone = (size_t)-1;
const NodeLayout kCurrentNode = {16, 32, 48, 64, 96, 100, 104, kNone, 104, true, false};
const NodeLayout kFixedTextNode = {16, 32, 48, 64, 96, 100, 104, 624, 1144, true, true};
const NodeLayout kOldestNode = {0, kNone, 16, 32, 64, kNone, 68, 588, 1108, false, true};

std::vector<BYTE> nodeBlockOf(IMixerNode* node)
{
    std::vector<BYTE> b;
    double levels[2], info[2];
    channelValues(node, levels);
    channelValues(node, info, true);
    const RouteValues route = routeOf(node);
    const NodeTexts texts = textsOf(node);
    put(b, &kVersionCurrent, 16);
    put(b, levels, 16);
    put(b, info, 16);
    put(b, &route, sizeof(route));
    b.insert(b.end(), 28, 0);
    putDword(b, switchOf(node->IsMuted()));
    putDword(b, switchOf(node->IsSoloed()));
    putWide(b, texts.name);
    putWide(b, texts.label);
    return b;
}

// Sets the chain node from a node block of any version.
HRESULT applyNodeBlock(IMixerNode* node, const ByteView& b)
{
    GUID id{};
    const NodeLayout* l = &kOldestNode;
    if (b.guid(0, &id) && IsEqualGUID(id, kVersionCurrent))
        l = &kCurrentNode;
    else if (b.guid(0, &id) && IsEqualGUID(id, kVersionFixedText))
        l = &kFixedTextNode;
    NodeTexts texts;
    if (!b.has(0, l->fixedEnd))
        return YQ_E_READ;
    if (l->fixedTexts) {
        b.fixedText(l->name, kFixedTextUnits, texts.name, sizeof(texts.name));
        b.fixedText(l->label, kFixedTextUnits, texts.label, sizeof(texts.label));
    } else {
        size_t nameBytes = 0, labelBytes = 0;
        if (!b.wideText(l->name, texts.name, sizeof(texts.name), &nameBytes) ||
            !b.wideText(l->name + nameBytes, texts.label, sizeof(texts.label), &labelBytes))
            return YQ_E_READ;
    }
    RouteValues route;
    memcpy(route.v, b.at(l->route), 16);
    b.dword(l->word, &route.word);
    DWORD switchA = 0, switchC = 0;
    b.dword(l->switchA, &switchA);
    setChannelValues(node, b.at(l->levels));
    if (l->hasInfo)
        setChannelValues(node, b.at(l->info), true);
    setRoute(node, limitedRoute(route, true));
    if (l->switchC != kNone) {
        b.dword(l->switchC, &switchC);
        node->SetSolo(switchC != 0);  // before the mute, which solo would clear
    }
    node->SetMute(switchA != 0);
    node->SetName(texts.name);
    node->SetLabel(texts.label);
    return S_OK;
}

// The bytes of a movable block, or null.
struct Locked {
    explicit Locked(HGLOBAL h) : h_(h), p_(h ? static_cast<const BYTE*>(GlobalLock(h)) : nullptr) {}
    ~Locked()
    {
        if (p_)
            GlobalUnlock(h_);
    }
    const BYTE* get() const { return p_; }
    HGLOBAL h_;
    const BYTE* p_;
};

}  // namespace

HRESULT AssignableFx_SaveToRecord(tASSIGNABLEFXRECORD* record, LONG index)
{
    if (!record)
        return E_POINTER;
    memset(record, 0, sizeof(*record));
    IYQMixer* mixer = Engine_GetMixer();
    if (!mixer)
        return E_UNEXPECTED;
    IMixerNode* node = nullptr;
    HRESULT hr = Engine_GetNode(&node, YQ_NODES_FX, index);
    if (FAILED(hr) || !node)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    IYQGraph* graph = nullptr;
    if (SUCCEEDED(graphOf(node, &graph))) {
        WCHAR name[256] = L"";
        graph->GetName(name);
        name[255] = 0;
        if (!WideCharToMultiByte(CP_ACP, 0, name, -1, record->szGraphName, sizeof(record->szGraphName), nullptr,
                                 nullptr))
            record->szGraphName[0] = 0;
        void* image = nullptr;
        hr = YqGraph_SaveToMem(graph, &image, &record->cbGraphImage);
        record->hGraphImage = imageHandle(image);
        graph->Release();
    }
    LONG bus = -1;
    if (SUCCEEDED(hr))
        mixer->GetEffectSource(index, &bus);
    record->nBus = bus;
    if (SUCCEEDED(hr)) {
        const std::vector<BYTE> block = nodeBlockOf(node);
        hr = globalCopy(block.data(), block.size(), &record->hNodeBlock);
        record->cbNodeBlock = SUCCEEDED(hr) ? (DWORD)block.size() : 0;
    }
    node->Release();
    if (FAILED(hr))
        AssignableFx_FreeRecord(record);
    return hr;
}

HRESULT AssignableFx_PackRecord(const tASSIGNABLEFXRECORD* record, HGLOBAL* block, DWORD* size)
{
    if (!record || !block || !size)
        return E_POINTER;
    *block = nullptr;
    *size = 0;
    const Locked image(record->hGraphImage), node(record->hNodeBlock);
    const DWORD g = image.get() ? record->cbGraphImage : 0;
    const DWORD i = node.get() ? record->cbNodeBlock : 0;
    const DWORD a = 2 * ((DWORD)strnlen(record->szGraphName, sizeof(record->szGraphName) - 1) + 1);
    const ULONGLONG total = (ULONGLONG)kBlockFixedBytes + g + a + i;
    if (total > 0x7FFFFFFF)
        return E_OUTOFMEMORY;
    std::vector<BYTE> b;
    b.reserve((size_t)total);
    putDword(b, (DWORD)record->nBus);
    putDword(b, g);
    put(b, image.get(), g);
    putDword(b, a);
    putDword(b, i);
    put(b, node.get(), i);
    b.insert(b.end(), a, 0);
    HRESULT hr = globalCopy(b.data(), b.size(), block);
    if (SUCCEEDED(hr))
        *size = (DWORD)b.size();
    return hr;
}

HRESULT AssignableFx_UnpackRecord(tASSIGNABLEFXRECORD* record, const void* block, DWORD size)
{
    if (!record || (!block && size))
        return E_POINTER;
    memset(record, 0, sizeof(*record));
    const ByteView b(static_cast<const BYTE*>(block), size);
    DWORD bus = 0, g = 0, a = 0, i = 0;
    if (!b.dword(0, &bus) || !b.dword(4, &g) || !b.has(8, g) || !b.dword(8 + (size_t)g, &a) ||
        !b.dword(12 + (size_t)g, &i) || !b.has(16 + (size_t)g, i))
        return YQ_E_READ;
    record->nBus = (LONG)bus;
    HRESULT hr = S_OK;
    if (g) {
        hr = globalCopy(b.at(8), g, &record->hGraphImage);
        record->cbGraphImage = g;
    }
    if (SUCCEEDED(hr) && i) {
        hr = globalCopy(b.at(16 + (size_t)g), i, &record->hNodeBlock);
        record->cbNodeBlock = i;
    }
    if (FAILED(hr))
        AssignableFx_FreeRecord(record);
    return hr;
}

HRESULT AssignableFx_LoadFromRecord(const tASSIGNABLEFXRECORD* record, LONG index)
{
    if (!record)
        return E_POINTER;
    if (!record->hGraphImage || !record->cbGraphImage)
        return E_FAIL;
    HRESULT hr = Engine_CreateNode(nullptr, record->nBus, index);
    if (FAILED(hr))
        return hr;
    IMixerNode* node = nullptr;
    hr = Engine_GetNode(&node, YQ_NODES_FX, index);
    if (FAILED(hr) || !node)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    {
        const Locked image(record->hGraphImage);
        hr = image.get() ? node->LoadGraph(image.get(), record->cbGraphImage) : E_OUTOFMEMORY;
    }
    if (record->hNodeBlock) {
        const Locked block(record->hNodeBlock);
        const HRESULT applied =
            block.get() ? applyNodeBlock(node, ByteView(block.get(), record->cbNodeBlock)) : E_OUTOFMEMORY;
        if (FAILED(applied) && SUCCEEDED(hr))
            hr = applied;
    }
    node->Release();
    Engine_RefreshMix();
    return hr;
}

HRESULT AssignableFx_Save(IStream* stream, DWORD_PTR, LONG index)
{
    if (!stream)
        return E_POINTER;
    tASSIGNABLEFXRECORD record{};
    HRESULT hr = AssignableFx_SaveToRecord(&record, index);
    HGLOBAL block = nullptr;
    DWORD size = 0;
    if (SUCCEEDED(hr))
        hr = AssignableFx_PackRecord(&record, &block, &size);
    AssignableFx_FreeRecord(&record);
    return FAILED(hr) ? hr : writeSizedBlock(stream, block, size);
}

HRESULT AssignableFx_Load(IStream* stream, DWORD_PTR, LONG index)
{
    if (!stream)
        return E_POINTER;
    if (index < 0)
        return E_INVALIDARG;
    std::vector<BYTE> bytes;
    HRESULT hr = readSizedBlock(stream, bytes);
    if (FAILED(hr))
        return hr;
    tASSIGNABLEFXRECORD record{};
    hr = AssignableFx_UnpackRecord(&record, bytes.data(), (DWORD)bytes.size());
    if (FAILED(hr))
        return hr;
    IYQMixer* mixer = Engine_GetMixer();
    if (!mixer)
        hr = E_UNEXPECTED;
    else if (!record.hGraphImage)
        hr = E_FAIL;  // refused before any chain moves
    if (SUCCEEDED(hr)) {
        // The chains from the index on move up by one, the last first, so
        // that no two share a number; an index past the end appends.
        const LONG count = Engine_CountNodes(YQ_NODES_FX);
        if (index > count)
            index = count;
        for (LONG k = count - 1; k >= index; --k) {
            IMixerNode* node = nullptr;
            if (SUCCEEDED(mixer->GetNode(&node, YQ_NODES_FX, k)) && node) {
                const DWORD number = (DWORD)k + 1;
                node->SetProperty(YQNP_INDEX, &number);
                node->Release();
            }
        }
        hr = AssignableFx_LoadFromRecord(&record, index);
        if (FAILED(hr)) {
            // A chain that could not be made leaves the others dense again.
            Engine_RenumberNodes(mixer, YQ_RENUMBER_FX);
            Engine_RefreshMix();
        }
    }
    AssignableFx_FreeRecord(&record);
    return hr;
}
