// mixernodes.h - what the mixer state's tests, the mixer's undo tests and
// the mixer state's mutation adapter share: the current mixer's buses and chains by number, a node's effect
// graph, and the float test plug-in put into a graph.
#pragma once
#include <windows.h>
#include <vector>
#include "talun/engine.h"
#include "talunk.h"
#include "testfilters.h"

namespace mixernodes {

inline IMixerNode* bus(LONG number)
{
    IMixerNode* n = nullptr;
    Engine_FindBus(&n, number, nullptr);
    return n;
}

inline IMixerNode* chain(LONG number)
{
    IMixerNode* n = nullptr;
    Engine_GetNode(&n, YQ_NODES_FX, number);
    return n;
}

// The node's effect graph with a reference, or null.
inline IYQGraph* graphOf(IMixerNode* node)
{
    IUnknown* u = nullptr;
    IYQGraph* g = nullptr;
    if (node && SUCCEEDED(node->GetGraph(&u)) && u) {
        u->QueryInterface(IID_IYQGraph, reinterpret_cast<void**>(&g));
        u->Release();
    }
    return g;
}

// Appends the float test plug-in with that gain to the node's graph.
inline HRESULT addFloatPlugin(IMixerNode* node, float gain, bool bypassed = false)
{
    IYQGraph* g = graphOf(node);
    if (!g)
        return E_NOINTERFACE;
    IYQFilterWrapper* w = nullptr;
    HRESULT hr = g->AddFilter(CLSID_TalunTestFloat, L"gain", &w);
    if (SUCCEEDED(hr) && w) {
        ITalunTestGain* t = nullptr;
        w->QueryFilterInterface(IID_ITalunTestGain, reinterpret_cast<void**>(&t));
        if (t) {
            t->SetGain(gain);
            t->Release();
        } else {
            hr = E_NOINTERFACE;
        }
        if (bypassed)
            w->SetBypassed(TRUE);
        w->Release();
    }
    g->Release();
    return hr;
}

// The plug-in at that position of the node's graph, with a reference, or null.
inline IYQFilterWrapper* pluginAt(IMixerNode* node, LONG index)
{
    IYQGraph* g = graphOf(node);
    if (!g)
        return nullptr;
    IYQFilterWrapper* found = nullptr;
    IEnumYQFilterWrapper* e = nullptr;
    if (SUCCEEDED(g->EnumFilters(&e)) && e) {
        for (LONG i = 0; i <= index; ++i) {
            IYQFilterWrapper* w = nullptr;
            if (e->Next(1, &w, nullptr) != S_OK || !w)
                break;
            if (i == index)
                found = w;
            else
                w->Release();
        }
        e->Release();
    }
    g->Release();
    return found;
}

// The test plug-in's gain interface of a plug-in (a reference), or null.
inline ITalunTestGain* testGainOf(IYQFilterWrapper* w)
{
    ITalunTestGain* t = nullptr;
    if (w)
        w->QueryFilterInterface(IID_ITalunTestGain, reinterpret_cast<void**>(&t));
    return t;
}

// The node graph's plug-ins in chain order: gain, or -1 when bypassed.
inline std::vector<float> gains(IMixerNode* node)
{
    std::vector<float> out;
    for (LONG i = 0;; ++i) {
        IYQFilterWrapper* w = pluginAt(node, i);
        if (!w)
            return out;
        ITalunTestGain* t = testGainOf(w);
        out.push_back(w->IsBypassed() == S_OK ? -1.0f : t ? t->GetGain() : -2.0f);
        if (t)
            t->Release();
        w->Release();
    }
}

}  // namespace mixernodes
