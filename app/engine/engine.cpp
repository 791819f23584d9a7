// engine.cpp - the program's one transport and its current mixer, the
// transport's context record (the project that plays, the views that show
// it), and the queries of the transport's state.
//
// Threads: the pointers are set on the UI thread at start-up and shut-down
// and while a project becomes current; any thread reads them.  The state
// queries call the transport, which takes its own lock.
#include "talun/engine.h"

namespace {

IYQTransport* g_transport = nullptr;
IYQMixer* g_mixer = nullptr;
tTRANSPORTCONTEXT g_context = {};

template <typename T> void replace(T*& slot, T* object)
{
    if (object)
        object->AddRef();
    T* old = slot;
    slot = object;
    if (old)
        old->Release();
}

// The transport's state word; false without a transport or when it cannot be read.
bool readState(DWORD* state, DWORD pendingBit)
{
    IYQTransport* t = g_transport;
    *state = 0;
    if (!t || FAILED(t->GetState(state)))
        return false;
    if (pendingBit && (*state & pendingBit)) {
        t->SyncState(0);
        if (FAILED(t->GetState(state)))
            return false;
    }
    return true;
}

bool stateHas(DWORD mask, DWORD pendingBit = 0)
{
    DWORD state;
    return readState(&state, pendingBit) && (state & mask) != 0;
}

}  // namespace

IYQTransport* Engine_GetTransport(void) { return g_transport; }
void Engine_SetTransport(IYQTransport* transport) { replace(g_transport, transport); }
IYQMixer* Engine_GetMixer(void) { return g_mixer; }
void Engine_SetMixer(IYQMixer* mixer) { replace(g_mixer, mixer); }
tTRANSPORTCONTEXT* TransportCtl_GetContext(void) { return &g_context; }

BOOL TransportCtl_IsPlaying(void) { return stateHas(0x2, 0x4); }
BOOL TransportCtl_IsStopped(void)
{
    if (!g_transport)
        return TRUE;
    DWORD state;
    if (!readState(&state, 0))
        return FALSE;
    return (state & 0x2) == 0;
}
BOOL TransportCtl_IsRecording(void) { return stateHas(0x20); }
BOOL TransportCtl_IsMonitoring(void) { return stateHas(0x10); }
BOOL TransportCtl_IsPreviewing(void) { return stateHas(0x400, 0x800); }
BOOL TransportCtl_IsPlayingOrPreviewing(void) { return stateHas(0x402); }
BOOL TransportCtl_IsBusy(void) { return stateHas(0x432); }
