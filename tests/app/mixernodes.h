// mixernodes.h - what the mixer state's tests and its mutation adapter
// share: the current mixer's buses and chains by number, a node's effect
// graph, and the float test plug-in put into a graph.
#pragma once
#include <windows.h>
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

}  // namespace mixernodes
