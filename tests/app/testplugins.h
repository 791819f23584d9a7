// testplugins.h - the test plug-ins (testfilters.dll) as the effect chains
// of the program's tracks use them: registered and listed by the plug-in
// catalogue, their gain read and set, and whether any of their objects is
// still alive.
#pragma once
#include <windows.h>
#include <initializer_list>
#include "talun/trackchain.h"
#include "talunk.h"
#include "testfilters.h"
#include "registration.h"

// TRUE when the plug-in list holds every one of the classes.  The
// catalogue's cache is rebuilt by a child process; a list read while
// another program rebuilds it may come short, so it is tried a few times.
inline bool classesListed(std::initializer_list<const CLSID*> classes)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt)
            Sleep(1000);
        int count = 0;
        tPLUGINNODE* list = YqPlugIn_CreateList(&count, YQPLUGIN_DIRECTX);
        bool all = true;
        for (const CLSID* c : classes)
            all = all && YqPlugIn_FindNode(list, c) != nullptr;
        YqPlugIn_FreeList(list);
        if (all)
            return true;
    }
    return false;
}

// TRUE once the test filters are registered and the catalogue lists them.
inline bool filtersListed()
{
    static int ready = -1;
    if (ready >= 0)
        return ready == 1;
    ready = registerTestFilters() && classesListed({&CLSID_TalunTestFloat}) ? 1 : 0;
    return ready == 1;
}

// S_OK when no object of the test filters is alive.
inline HRESULT filtersIdle()
{
    HMODULE m = GetModuleHandleA("testfilters.dll");
    if (!m)
        return S_OK;
    auto canUnload = reinterpret_cast<HRESULT(WINAPI*)()>(GetProcAddress(m, "DllCanUnloadNow"));
    return canUnload ? canUnload() : E_FAIL;
}

// How many test filters were made so far (-1 before the library is loaded).
inline LONG filtersMade()
{
    HMODULE m = GetModuleHandleA("testfilters.dll");
    auto made = m ? reinterpret_cast<LONG(WINAPI*)()>(GetProcAddress(m, "TalunTest_FiltersMade")) : nullptr;
    return made ? made() : -1;
}

inline ITalunTestGain* gainOf(YQCHAINENTRY* entry)
{
    ITalunTestGain* g = nullptr;
    if (entry && entry->pProcess)
        entry->pProcess->QueryInterface(IID_ITalunTestGain, reinterpret_cast<void**>(&g));
    return g;
}

inline float gainValue(YQCHAINENTRY* entry)
{
    ITalunTestGain* g = gainOf(entry);
    if (!g)
        return -1.0f;
    float v = g->GetGain();
    g->Release();
    return v;
}

inline void setGain(YQCHAINENTRY* entry, float value)
{
    if (ITalunTestGain* g = gainOf(entry)) {
        g->SetGain(value);
        g->Release();
    }
}
