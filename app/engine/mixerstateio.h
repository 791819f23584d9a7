// mixerstateio.h - what the readers and writers of the mixer's stream
// records share: exact reads and writes on a stream, byte buffers read
// from outside with their bounds checked, the texts, the channel values of
// a node and the GUIDs of the stored layouts.
//
// Threads: called on the thread that reads or writes the project stream
// (the UI thread, or the job thread that owns the document); no locks.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <math.h>
#include <string.h>
#include <vector>
#include "talun/mixerstate.h"

namespace engine {

// The bus table's own id and the ids of the versions of the stored bus
// entries and chain node blocks.
inline constexpr GUID kBusTableId = {0xFF4AAA40, 0x61F9, 0x11D2, {0x86, 0xF5, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
inline constexpr GUID kVersionCurrent = {0x76397449, 0x2C1A, 0x11D3, {0x87, 0xB6, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F}};
inline constexpr GUID kVersionFixedText = {0xC22C018B, 0x1834, 0x11D3, {0x87, 0x90, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F}};

// Fixed text fields of the older layouts: 260 wide units.
constexpr DWORD kFixedTextUnits = 260;
constexpr DWORD kFixedTextBytes = kFixedTextUnits * 2;
// A node keeps at most this many channel values; the records store two.
constexpr int kNodeChannels = 16;

// Reads exactly `bytes`; a short or failed read is YQ_E_READ.
inline HRESULT readExact(IStream* s, void* to, ULONG bytes)
{
    ULONG got = 0;
    HRESULT hr = bytes ? s->Read(to, bytes, &got) : S_OK;
    return SUCCEEDED(hr) && got == bytes ? S_OK : YQ_E_READ;
}

inline HRESULT readDword(IStream* s, DWORD* v) { return readExact(s, v, 4); }

// Writes exactly `bytes`; a short write is STG_E_MEDIUMFULL.
inline HRESULT writeExact(IStream* s, const void* from, ULONG bytes)
{
    ULONG put = 0;
    HRESULT hr = bytes ? s->Write(from, bytes, &put) : S_OK;
    if (FAILED(hr))
        return hr;
    return put == bytes ? S_OK : STG_E_MEDIUMFULL;
}

inline HRESULT writeDword(IStream* s, DWORD v) { return writeExact(s, &v, 4); }

// Reads a block of `bytes` announced by the stream itself.  The buffer
// grows with what really arrives, so a size word larger than the stream
// costs no more memory than the stream holds.
inline HRESULT readBlock(IStream* s, DWORD bytes, std::vector<BYTE>& out)
{
    out.clear();
    constexpr DWORD kStep = 1u << 20;
    DWORD done = 0;
    while (done < bytes) {
        const DWORD step = bytes - done < kStep ? bytes - done : kStep;
        try {
            out.resize((size_t)done + step);
        } catch (...) {
            out.clear();
            return E_OUTOFMEMORY;
        }
        HRESULT hr = readExact(s, out.data() + done, step);
        if (FAILED(hr)) {
            out.clear();
            return hr;
        }
        done += step;
    }
    return S_OK;
}

// A size word, then that many bytes.
inline HRESULT readSizedBlock(IStream* s, std::vector<BYTE>& out)
{
    DWORD bytes = 0;
    HRESULT hr = readDword(s, &bytes);
    return SUCCEEDED(hr) ? readBlock(s, bytes, out) : hr;
}

// A size word, then the bytes of a movable block, which is freed.
inline HRESULT writeSizedBlock(IStream* s, HGLOBAL block, DWORD bytes)
{
    HRESULT hr = writeDword(s, bytes);
    if (SUCCEEDED(hr)) {
        const void* p = GlobalLock(block);
        hr = p ? writeExact(s, p, bytes) : E_OUTOFMEMORY;
        if (p)
            GlobalUnlock(block);
    }
    GlobalFree(block);
    return hr;
}

// Skips `bytes` of the stream by reading them (no seek needed).
inline HRESULT skipBytes(IStream* s, DWORD bytes)
{
    BYTE scratch[4096];
    while (bytes) {
        const ULONG step = bytes < sizeof(scratch) ? bytes : (ULONG)sizeof(scratch);
        HRESULT hr = readExact(s, scratch, step);
        if (FAILED(hr))
            return hr;
        bytes -= step;
    }
    return S_OK;
}

// A read-only view of bytes from outside: every read checks its bounds.
class ByteView {
public:
    ByteView(const BYTE* p, size_t n) : p_(p), n_(n) {}
    size_t size() const { return n_; }
    const BYTE* at(size_t offset) const { return p_ + offset; }
    bool has(size_t offset, size_t bytes) const { return offset <= n_ && bytes <= n_ - offset; }
    bool dword(size_t offset, DWORD* v) const
    {
        if (!has(offset, 4))
            return false;
        memcpy(v, p_ + offset, 4);
        return true;
    }
    bool guid(size_t offset, GUID* g) const
    {
        if (!has(offset, 16))
            return false;
        memcpy(g, p_ + offset, 16);
        return true;
    }
    // A wide text ending at its zero unit; *bytes gets its length with the
    // terminator.  False when no terminator lies within the view.
    bool wideText(size_t offset, char* ansi, int size, size_t* bytes) const
    {
        for (size_t i = offset; has(i, 2); i += 2) {
            if (p_[i] == 0 && p_[i + 1] == 0) {
                *bytes = i + 2 - offset;
                toAnsi(offset, (i - offset) / 2, ansi, size);
                return true;
            }
        }
        return false;
    }
    // A fixed field of `units` wide units, cut at its first zero unit.
    bool fixedText(size_t offset, size_t units, char* ansi, int size) const
    {
        if (!has(offset, units * 2))
            return false;
        size_t n = 0;
        while (n < units && (p_[offset + 2 * n] || p_[offset + 2 * n + 1]))
            ++n;
        toAnsi(offset, n, ansi, size);
        return true;
    }

private:
    void toAnsi(size_t offset, size_t units, char* ansi, int size) const
    {
        ansi[0] = 0;
        if (units > (size_t)size - 1)
            units = (size_t)size - 1;
        if (!units)
            return;
        std::vector<WCHAR> wide(units + 1, 0);
        memcpy(wide.data(), p_ + offset, units * 2);
        if (!WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, ansi, size, nullptr, nullptr))
            ansi[0] = 0;
        ansi[size - 1] = 0;
    }
    const BYTE* p_;
    size_t n_;
};

// An ANSI text as wide units with the terminator.
inline std::vector<WCHAR> wideOf(const char* text)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::vector<WCHAR> w(n > 0 ? (size_t)n : 1, 0);
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text, -1, w.data(), n);
    return w;
}

// Appends bytes to a buffer being built.
inline void put(std::vector<BYTE>& b, const void* p, size_t n)
{
    const BYTE* from = static_cast<const BYTE*>(p);
    b.insert(b.end(), from, from + n);
}
inline void putDword(std::vector<BYTE>& b, DWORD v) { put(b, &v, 4); }
inline void putWide(std::vector<BYTE>& b, const char* text)
{
    const std::vector<WCHAR> w = wideOf(text);
    put(b, w.data(), w.size() * 2);
}

// The name and label of a node, each at most 259 characters.
struct NodeTexts {
    char name[260] = "";
    char label[260] = "";
};
inline NodeTexts textsOf(IMixerNode* node)
{
    NodeTexts t;
    node->GetName(t.name, sizeof(t.name));
    node->GetLabel(t.label, sizeof(t.label));
    t.name[259] = t.label[259] = 0;
    return t;
}

// A switch is set while its getter answers S_OK.
inline DWORD switchOf(HRESULT answer) { return answer == S_OK ? 1u : 0u; }

// The node's first two channel values (the first set, or with `second`
// the assignable chain's second set).
inline void channelValues(IMixerNode* node, double out[2], bool second = false)
{
    double all[kNodeChannels] = {1.0, 1.0};
    if (second)
        node->GetChannelLevelsB(all);
    else
        node->GetChannelLevels(all);
    out[0] = all[0];
    out[1] = all[1];
}

// The largest gain a level can have: the faders' top, +12 dB (a value of
// 120 tenths of a decibel, 10 ^ (120 x 0.005)).
inline constexpr double kMaxStoredGain = 3.98107170553497250770;

// A stored gain as a level can have it: one that is not a number or is
// infinite becomes silence, one below silence is silence, and one above the
// faders' top (a damaged file's 1e308) is held at the top.
inline double finiteGain(double v)
{
    if (!isfinite(v) || v < 0.0)
        return 0.0;
    return v > kMaxStoredGain ? kMaxStoredGain : v;
}

// Sets the node's first two channel values, keeping the others it has.
inline HRESULT setChannelValues(IMixerNode* node, const BYTE* stored, bool second = false)
{
    double all[kNodeChannels] = {1.0, 1.0};
    if (second)
        node->GetChannelLevelsB(all);
    else
        node->GetChannelLevels(all);
    memcpy(all, stored, 16);
    all[0] = finiteGain(all[0]);
    all[1] = finiteGain(all[1]);
    return second ? node->SetChannelLevelsB(all) : node->SetChannelLevels(all);
}

// The five route values as stored: four floats and a word.
struct RouteValues {
    float v[4] = {0, 0, 0, 0};
    DWORD word = 0;
};
static_assert(sizeof(RouteValues) == 20, "route values are stored as 20 bytes");

inline RouteValues routeOf(IMixerNode* node)
{
    RouteValues r;
    node->GetPan(&r.v[0], &r.v[1], &r.v[2], &r.v[3], &r.word);
    return r;
}
inline HRESULT setRoute(IMixerNode* node, const RouteValues& r)
{
    return node->SetPan(r.v[0], r.v[1], r.v[2], r.v[3], r.word);
}
// A value that is not a number becomes the lower limit; with `clamp` the
// values are also limited: 1 and 2 to [-1, 1], 3 and 4 to [0, 1], the word
// to 65535.
inline RouteValues limitedRoute(RouteValues r, bool clamp)
{
    static const float lo[4] = {-1.0f, -1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        if (isnan(r.v[i]))
            r.v[i] = lo[i];
        else if (clamp)
            r.v[i] = r.v[i] < lo[i] ? lo[i] : r.v[i] > 1.0f ? 1.0f : r.v[i];
    }
    if (clamp && r.word > 65535)
        r.word = 65535;
    return r;
}

// The current mixer's kind word of a node (its low byte).
inline DWORD kindOf(IMixerNode* node)
{
    DWORD kind = 0;
    node->GetProperty(YQNP_KIND, &kind);
    return kind & 0xFF;
}

// A movable global block holding a copy of the bytes.
inline HRESULT globalCopy(const void* p, size_t n, HGLOBAL* out)
{
    *out = nullptr;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n ? n : 1);
    void* to = h ? GlobalLock(h) : nullptr;
    if (!to) {
        if (h)
            GlobalFree(h);
        return E_OUTOFMEMORY;
    }
    if (n)
        memcpy(to, p, n);
    GlobalUnlock(h);
    *out = h;
    return S_OK;
}

// The effect graph of a node with its reference, or the failure.
inline HRESULT graphOf(IMixerNode* node, IYQGraph** out)
{
    *out = nullptr;
    IUnknown* unknown = nullptr;
    HRESULT hr = node->GetGraph(&unknown);
    if (FAILED(hr))
        return hr;
    if (!unknown)
        return E_FAIL;
    hr = unknown->QueryInterface(IID_IYQGraph, reinterpret_cast<void**>(out));
    unknown->Release();
    return hr;
}

// The graph's plug-in count.
inline LONG pluginCount(IYQGraph* graph)
{
    LONG count = 0;
    if (FAILED(graph->GetParam(YQGRAPH_PARAM_COUNT, &count)))
        return 0;
    return count;
}

// A graph image made by the kernel as a movable block: its handle.
inline HGLOBAL imageHandle(void* locked)
{
    if (!locked)
        return nullptr;
    HGLOBAL h = GlobalHandle(locked);
    GlobalUnlock(h);
    return h;
}

}  // namespace engine
