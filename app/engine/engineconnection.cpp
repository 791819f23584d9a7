// engineconnection.cpp - the program's binding of the engine's mixer
// manager and current mixer: the two mix streams (render and record) with
// the play engine's callbacks, the audio preferences and the project's
// audio format and bus layout pushed to the mixer, switching the transport
// to the mixer of another layout, output devices of the master outputs,
// render to file, and the node helpers (find, count, name, create, delete).
//
// The play engine lies above (app/playback): its callbacks, and the
// transport wrapper's suspend and resume around a change of the devices,
// come in the callbacks record it gives at start-up (Engine_SetCallbacks).
//
// Threads: everything runs on the UI thread.  The mixer calls the play
// engine's callbacks on its own threads with the user value record; the
// record's project and preview stream change only while the streams are
// closed or before a prepare.  No lock of the program is taken here.
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <vector>
#include "talun/engine.h"
#include "talun/project.h"
#include "talun/viewservices.h"
#include "talunk/errorhandler.h"
#include "talunk/language.h"

namespace {

// Holds the one reference that Engine_BindMixerManager gets from the transport and
// Engine_ReleaseMixer gives back. It is null outside that span, so its users test it first.
IYQMixerManager* g_manager = nullptr;
// Engine_GetUserValue hands this record out while the mixer carries no user value. It is static
// because the mixer keeps its address as a plain number between calls.
tMIXUSERVALUE g_userValue = {};
// Null members are allowed: the suspend and resume helpers then do nothing, while
// Engine_OpenStreams refuses to run without both the mix and the record callback.
tENGINECALLBACKS g_callbacks = {};

constexpr DWORD kStreamsOpen = YQMX_RENDER | YQMX_RECORDCB | YQMX_ATTACHED;  // 0x221
constexpr DWORD kBusyBits = YQMX_PREPARED | YQMX_OPEN | YQMX_PLAYING;        // streams in use by a run
// GetBusOutputs is given no buffer length, so outputDevices compares the bus count with this limit
// before the call.
constexpr LONG kMaxDevices = 128;

enum : UINT {
    IDS_BUS = 21007,
    IDS_PREVIEW = 21008,
    IDS_FX = 21009,
    IDS_FRONT = 21010,
    IDS_CENTERLFE = 21011,
    IDS_REAR = 21012,
    IDS_NO_FX = 22019,
};

// ---- preferences ----

struct DwordParam {
    // The mixer's property id; pref is the number of the preference that supplies the value, and
    // fallback is the default handed to the preference reader.
    DWORD id;
    LONG pref;
    DWORD fallback;
};
// Kept apart from DwordParam because the mixer gets the address of the value: for these ids it
// must point at eight bytes, for the others at four.
struct TimeParam {
    DWORD id;
    LONG pref;
    LONGLONG fallback;
};
// Row {16, 10109, 3} sets mixer property 16 to Prefs_Dword(10109, 3). Engine_OpenStreams reads
// preferences 10109 and 10110 again with the same fallbacks for the callback format, so a changed
// fallback must be changed in both places.
const DwordParam kDwordParams[] = {
    {16, 10109, 3},   {17, 10110, 32},  {64, 10278, 32}, {96, 10146, 2048}, {97, 10147, 512},
    {112, 10221, 1},  {113, 10223, 0},  {114, 10272, 0}, {115, 10273, 0},   {116, 10274, 0},
    {128, 10225, 0},  {129, 10226, 0},  {130, 10229, 0}, {131, 10269, 0},   {132, 10280, 0},
    {133, 10283, 0},
};
// The ids here must match isTimeParam. With a row added only here, pushParam would send the value,
// but paramDiffers would look for the id among the DWORD rows and report no difference.
const TimeParam kTimeParams[] = {
    {6, 10081, 2500000}, {7, 10268, 2500000}, {10, 10186, 20000000}, {11, 10187, 500000},
};

bool isTimeParam(DWORD id) { return id == 6 || id == 7 || id == 10 || id == 11; }

// Looks the id up in both tables and sends the current preference value in the width of its table;
// an id in neither table gives E_INVALIDARG and leaves the mixer alone.
HRESULT pushParam(IYQMixer* mixer, DWORD id)
{
    for (const TimeParam& p : kTimeParams)
        if (p.id == id) {
            LONGLONG v = Prefs_Time(p.pref, p.fallback);
            return mixer->SetProperty(id, &v);
        }
    for (const DwordParam& p : kDwordParams)
        if (p.id == id) {
            DWORD v = Prefs_Dword(p.pref, p.fallback);
            return mixer->SetProperty(id, &v);
        }
    return E_INVALIDARG;
}

// Pushes in the order of the list and drops each result, so a parameter the mixer refuses does not
// hold up the ones after it.
void pushParams(IYQMixer* mixer, std::initializer_list<DWORD> ids)
{
    for (DWORD id : ids)
        pushParam(mixer, id);
}

// TRUE when the mixer's value of the parameter differs from its preference.
bool paramDiffers(IYQMixer* mixer, DWORD id)
{
    if (isTimeParam(id)) {
        // Starts at 0 and the result of the read is not looked at, so a property that leaves the
        // variable untouched is compared as 0.
        LONGLONG now = 0;
        mixer->GetProperty(id, &now);
        for (const TimeParam& p : kTimeParams)
            if (p.id == id)
                return now != Prefs_Time(p.pref, p.fallback);
        return false;
    }
    DWORD now = 0;
    mixer->GetProperty(id, &now);
    for (const DwordParam& p : kDwordParams)
        if (p.id == id)
            return now != Prefs_Dword(p.pref, p.fallback);
    return false;
}

// Builds a stereo format and derives the sizes from it: 44100 Hz at 32 bits gives a block of 32 /
// 8 * 2 = 8 bytes and 352800 bytes per second.
WAVEFORMATEX makeFormat(WORD tag, DWORD rate, WORD bits)
{
    WAVEFORMATEX f{};
    f.wFormatTag = tag;
    f.nChannels = 2;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = (WORD)(bits / 8 * 2);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// The format tag comes from preference 10112 here, while the callback format in Engine_OpenStreams
// takes its tag from 10109; the two formats can differ.
WAVEFORMATEX deviceFormat(DWORD rate, DWORD bits) { return makeFormat((WORD)Prefs_Dword(10112, 1), rate, (WORD)bits); }

// Without a project the answer is layout 1 with one bus at 44100 Hz and 16 bits; with one, the
// project's settings replace the whole record.
YQAUDIOSETTINGS projectAudio(YQPROJECT* project)
{
    YQAUDIOSETTINGS a{};
    a.dwMixerConfig = 1;
    a.cBuses = 1;
    a.nSampleRate = 44100;
    a.nBitsPerSample = 16;
    if (project)
        a = project->Audio;
    return a;
}

YQPROJECT* currentProject() { return TransportCtl_GetContext()->pProject; }

void suspendTransport()
{
    if (g_callbacks.pfnSuspendAll)
        g_callbacks.pfnSuspendAll();
}
void resumeTransport()
{
    if (g_callbacks.pfnResumeAll)
        g_callbacks.pfnResumeAll(FALSE);
}

// Null stands for the current mixer. The result can still be null and carries no new reference, so
// callers test it and do not release it.
IYQMixer* mixerOr(IYQMixer* mixer) { return mixer ? mixer : Engine_GetMixer(); }

// A missing mixer and a failed status call both read as 0, so a flag test on the result simply
// answers no.
DWORD mixerFlags(IYQMixer* mixer)
{
    DWORD status = 0;
    if (!mixer || FAILED(mixer->GetStatus(&status)))
        return 0;
    return status;
}

// The default fallback reads as -1 once cast to LONG, so a node whose number or id cannot be read
// does not match a search for a number from 0 up.
DWORD nodeProperty(IMixerNode* node, DWORD id, DWORD fallback = (DWORD)-1)
{
    DWORD v = fallback;
    if (FAILED(node->GetProperty(id, &v)))
        return fallback;
    return v;
}

// Walks the mixer's nodes; the visitor answers true to keep the node (the
// walk then ends and the node is handed out with its reference).
template <typename Visit> IMixerNode* findNode(IYQMixer* mixer, Visit visit)
{
    // Null comes back for no mixer, a failed enumeration or no match; otherwise the caller owns
    // the node and must release it.
    IEnumMixerNodes* e = nullptr;
    if (!mixer || FAILED(mixer->EnumNodes(&e)) || !e)
        return nullptr;
    IMixerNode* node = nullptr;
    ULONG got = 0;
    while (e->Next(1, &node, &got) == S_OK && node) {
        if (visit(node))
            break;
        node->Release();
        // Cleared after the release so that a walk reaching its end returns null and not the last
        // node it gave up.
        node = nullptr;
    }
    e->Release();
    return node;
}

// The visitor's false makes findNode release each node after the visit, so a visitor that wants to
// keep one must take its own reference.
template <typename Visit> void forEachNode(IYQMixer* mixer, Visit visit)
{
    findNode(mixer, [&](IMixerNode* n) {
        visit(n);
        return false;
    });
}

LONG kindOf(IMixerNode* node) { return (LONG)nodeProperty(node, YQNP_KIND, 0); }

// Looks at the low byte only and needs both bits: kind 0x84 is an effect chain, 0x04 and 0x81 are
// not.
bool isFx(IMixerNode* node)
{
    const DWORD k = (DWORD)kindOf(node) & 0xFF;
    return (k & 0x80) && (k & 0x04);
}

void loadText(UINT id, char* buffer, int size)
{
    // Emptied first so that a load that writes nothing leaves an empty text and not stack
    // contents.
    buffer[0] = 0;
    YqLoadString(App_GetLanguage(), id, buffer, size);
}

// Closes the streams, runs the change and opens them again.
template <typename Change> HRESULT withStreamsClosed(Change change)
{
    // If the streams do not close, the change is not run. Once it has run, they are opened again
    // even if it failed, and its error takes precedence over one from the opening.
    HRESULT hr = Engine_CloseStreams();
    if (FAILED(hr))
        return hr;
    hr = change();
    HRESULT reopened = Engine_OpenStreams();
    return FAILED(hr) ? hr : reopened;
}

}  // namespace

// ---- the mixer manager ----
IYQMixerManager* Engine_GetMixerManager(void) { return g_manager; }

// Copies the record, so the caller's may go away afterwards; null clears it. The mixer is handed
// the stream callbacks only when streams are opened or a file render begins, so streams already
// open keep the earlier ones, whereas Engine_RefreshMix uses the new ones at once.
void Engine_SetCallbacks(const tENGINECALLBACKS* callbacks)
{
    g_callbacks = callbacks ? *callbacks : tENGINECALLBACKS{};
}

HRESULT Engine_BindMixerManager(void)
{
    IYQTransport* t = Engine_GetTransport();
    g_userValue = {};
    if (!t)
        return E_UNEXPECTED;
    // A second bind first gives back the manager of the earlier one, so the call can be repeated
    // without losing a reference.
    if (g_manager) {
        g_manager->Release();
        g_manager = nullptr;
    }
    return t->GetInterface(IID_IYQMixerManager, reinterpret_cast<void**>(&g_manager));
}

HRESULT Engine_ReleaseMixer(void)
{
    IYQTransport* t = Engine_GetTransport();
    if (Engine_GetMixer()) {
        // Must come before the mixer is cleared, because Engine_CloseStreams acts on the current
        // mixer and does nothing without one.
        Engine_CloseStreams();
        Engine_SetMixer(nullptr);
    }
    if (t) {
        t->SetMixer(nullptr);
        IYQMixer* own = nullptr;
        if (SUCCEEDED(t->GetInterface(IID_IYQMixer, reinterpret_cast<void**>(&own))) && own)
            own->Release();
    }
    HRESULT hr = S_OK;
    if (g_manager) {
        // The outcome of the save becomes the result of the function, but the manager is released
        // either way.
        hr = g_manager->Save();
        g_manager->Release();
        g_manager = nullptr;
    }
    return hr;
}

// ---- the mix streams and their user value record ----
tMIXUSERVALUE* Engine_GetUserValue(void)
{
    // The record registered with the mixer wins. After Engine_CloseStreams has set the user value
    // to 0, or without a mixer, the static record is returned, so the result is not null.
    IYQMixer* m = Engine_GetMixer();
    DWORD_PTR user = 0;
    if (m && SUCCEEDED(m->GetUserValue(&user)) && user)
        return reinterpret_cast<tMIXUSERVALUE*>(user);
    return &g_userValue;
}

// One of the three bits is enough, so a pair of streams that is only half closed still counts as
// open.
BOOL Engine_AreStreamsOpen(void) { return (mixerFlags(Engine_GetMixer()) & kStreamsOpen) != 0; }
BOOL Engine_IsRenderingToFile(void) { return (mixerFlags(Engine_GetMixer()) & YQMX_OFFLINE) != 0; }
BOOL Engine_IsMixerBusy(void) { return (mixerFlags(Engine_GetMixer()) & kBusyBits) != 0; }

HRESULT Engine_OpenStreams(void)
{
    IYQMixer* m = Engine_GetMixer();
    if (!m || !g_callbacks.pfnMix || !g_callbacks.pfnRecord)
        return E_UNEXPECTED;
    // Streams that are already open are left with their format and project; a caller that wants
    // new ones closes the streams first.
    if (mixerFlags(m) & kStreamsOpen)
        return S_OK;
    const YQAUDIOSETTINGS audio = projectAudio(currentProject());
    // Only the sample rate comes from the project; tag and bit depth of the callback format are
    // preferences.
    WAVEFORMATEX format = makeFormat((WORD)Prefs_Dword(10109, 3), audio.nSampleRate, (WORD)Prefs_Dword(10110, 32));
    tMIXUSERVALUE* record = Engine_GetUserValue();
    // The record is filled before either callback is registered, since the mixer may call back
    // with it on its own threads from then on.
    record->pProject = currentProject();
    record->pPreviewStream = nullptr;
    HRESULT hr = m->SetRenderCallback(g_callbacks.pfnMix, &format, reinterpret_cast<DWORD_PTR>(record));
    if (FAILED(hr))
        return hr;
    hr = m->SetRecordCallback(g_callbacks.pfnRecord, &format, reinterpret_cast<DWORD_PTR>(record));
    // Takes the render callback back, so a failed opening does not leave one stream without the
    // other.
    if (FAILED(hr))
        m->ClearRenderCallback();
    return hr;
}

// Stops at the first step that fails and returns its error. Having no mixer or no open stream
// counts as success, so callers need not ask first.
HRESULT Engine_CloseStreams(void)
{
    IYQMixer* m = Engine_GetMixer();
    if (!m || !(mixerFlags(m) & kStreamsOpen))
        return S_OK;
    HRESULT hr = m->ClearRenderCallback();
    if (FAILED(hr))
        return hr;
    hr = m->ClearRecordCallback();
    if (FAILED(hr))
        return hr;
    // Cleared last, when neither callback is registered any more; until then the callbacks depend
    // on the record behind this value.
    return m->SetUserValue(0);
}

// A chasing transport or a mixer in use gives 1, which is a success code: FAILED does not tell a
// skipped opening from a real one, so a caller that cares compares with S_OK.
HRESULT Engine_ReopenStreamsIfIdle(void)
{
    DWORD state = 0;
    IYQTransport* t = Engine_GetTransport();
    if (t && SUCCEEDED(t->GetState(&state)) && (state & YQTS_CHASEBITS))
        return 1;
    if (Engine_IsMixerBusy())
        return 1;
    return Engine_OpenStreams();
}

HRESULT Engine_SetRenderProject(YQPROJECT* project)
{
    IYQMixer* m = Engine_GetMixer();
    if (!m)
        return 1;
    tMIXUSERVALUE* record = Engine_GetUserValue();
    record->pProject = project;
    // Registers the record as well as changing it, which matters when the mixer's user value was 0
    // and the static record was handed out.
    return m->SetUserValue(reinterpret_cast<DWORD_PTR>(record));
}

// Unlike Engine_SetRenderProject, this changes the record only and leaves the mixer's user value
// as it is, so it also works without a mixer.
tMIXUSERVALUE* Engine_SetCallbackProject(YQPROJECT* project)
{
    tMIXUSERVALUE* record = Engine_GetUserValue();
    record->pProject = project;
    return record;
}

HRESULT Engine_PreparePreview(NANOTIME start, YQMEDIASTREAM* stream)
{
    IYQMixer* m = Engine_GetMixer();
    if (!m)
        return E_UNEXPECTED;
    // Stored before the prepare, so a callback that arrives during it already finds the stream.
    Engine_GetUserValue()->pPreviewStream = stream;
    return m->PreparePreviewPort(start);
}

// The program's names of the mixer's stages (the kernel's in the calls).
#define FORWARD(name, call)                 \
    HRESULT name                            \
    {                                       \
        IYQMixer* m = Engine_GetMixer();    \
        return m ? m->call : E_UNEXPECTED;  \
    }
// The names are one stage apart from the mixer's: Engine_PreparePlay runs PrepareStreams and
// Engine_StartPlay runs OpenStreams. The mixer's own PreparePlay and StartPlay are further stages,
// which Engine_StartRenderToFile calls directly.
FORWARD(Engine_PreparePlay(NANOTIME start), PrepareStreams(start))
FORWARD(Engine_UnpreparePlay(void), UnprepareStreams())
FORWARD(Engine_UnpreparePreview(void), UnpreparePreviewPort())
FORWARD(Engine_StartPlay(NANOTIME start), OpenStreams(start))
FORWARD(Engine_StopPlay(void), CloseStreams())
FORWARD(Engine_StartPreview(NANOTIME start), OpenPreview(start))
FORWARD(Engine_StopPreview(void), ClosePreview())
FORWARD(Engine_OpenRecordPorts(BOOL fMonitor), OpenRecordPorts(fMonitor))
FORWARD(Engine_CloseRecordPorts(void), CloseRecordPorts())
#undef FORWARD

// ---- mixers and layouts ----
HRESULT Engine_GetMixerForConfig(IYQMixer** out, DWORD key, DWORD buses)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    IYQMixer* current = Engine_GetMixer();
    if (current && (DWORD)Engine_GetMixerConfigKey(current) == key) {
        // Adds a reference so that the caller releases the result in the same way whether it is
        // the current mixer or one from the manager. The bus count asked for plays no part on this
        // path.
        current->AddRef();
        *out = current;
        return S_OK;
    }
    if (!g_manager)
        return E_UNEXPECTED;
    HRESULT hr = g_manager->GetMixer(out, key, 2, buses);
    // A mixer from the manager is renumbered before it is handed out, because lookups such as
    // Engine_FindBus and the naming rely on dense node numbers.
    if (SUCCEEDED(hr) && *out)
        Engine_RenumberNodes(*out, YQ_RENUMBER_ALL);
    return hr;
}

HRESULT Engine_ResetBuses(IYQMixer* mixer)
{
    IYQMixer* m = mixerOr(mixer);
    if (!m)
        return E_UNEXPECTED;
    const LONG n = Engine_GetBusCount(m);
    for (LONG i = 0; i < n; ++i) {
        IMixerNode* bus = nullptr;
        if (FAILED(m->GetNode(&bus, YQ_NODES_BUS, i)) || !bus)
            continue;
        // Takes away the graph, mute, solo and label. Levels stay as they are here;
        // resetBusesFully adds them.
        bus->SetGraph(nullptr);
        bus->SetMute(FALSE);
        bus->SetSolo(FALSE);
        bus->SetLabel("");
        bus->Release();
    }
    return S_OK;
}

namespace {

// The full reset of Engine_ApplyBusCount: the buses' levels go back to 1.0 too.
void resetBusesFully(IYQMixer* m)
{
    Engine_ResetBuses(m);
    const double unity[2] = {1.0, 1.0};
    const LONG n = Engine_GetBusCount(m);
    for (LONG i = 0; i < n; ++i) {
        IMixerNode* bus = nullptr;
        if (SUCCEEDED(m->GetNode(&bus, YQ_NODES_BUS, i)) && bus) {
            bus->SetChannelLevels(unity);
            bus->Release();
        }
    }
}

// Moves the assignable effect chains of the old mixer to the new one.
HRESULT moveChains(IYQMixer* from, IYQMixer* to)
{
    HRESULT result = S_OK;
    const LONG n = from->CountNodes(YQ_NODES_FX);
    for (LONG i = 0; i < n; ++i) {
        IMixerNode* old = nullptr;
        result = from->GetNode(&old, YQ_NODES_FX, i);
        if (FAILED(result) || !old)
            break;
        IUnknown* graph = nullptr;
        // The graph is held in its own reference, so it outlives the release of the old node and
        // can be given to the new one; until the old chain is deleted, both nodes refer to the
        // same graph object.
        old->GetGraph(&graph);
        float x = 0, y = 0, a = 0, b = 0;
        DWORD word = 0;
        old->GetPan(&x, &y, &a, &b, &word);
        double levels[2] = {1.0, 1.0};
        old->GetChannelLevels(levels);
        const BOOL muted = old->IsMuted() == S_OK;
        char name[260] = "", label[260] = "";
        old->GetName(name, sizeof(name));
        old->GetLabel(label, sizeof(label));
        old->Release();
        IMixerNode* node = nullptr;
        // The chain keeps its number i but is created on bus 0, whichever bus fed it in the old
        // mixer.
        to->CreateEffect(i, 0);
        result = to->GetNode(&node, YQ_NODES_FX, i);
        if (SUCCEEDED(result) && node) {
            node->SetGraph(graph);
            node->SetPan(x, y, a, b, word);
            node->SetChannelLevels(levels);
            node->SetMute(muted);
            node->SetName(name);
            node->SetLabel(label);
            node->Release();
        }
        // Given up only after SetGraph, and before the failure test, so the reference is also
        // returned on the way out of the loop.
        if (graph)
            graph->Release();
        if (FAILED(result))
            break;
    }
    return result;
}

}  // namespace

HRESULT Engine_UseMixer(IYQMixer* mixer, BOOL fReset, BOOL fChainWindows)
{
    IYQTransport* t = Engine_GetTransport();
    if (!t || !mixer)
        return E_UNEXPECTED;
    IYQMixer* old = nullptr;
    if (IYQMixer* current = Engine_GetMixer()) {
        // With a reset the chains are deleted from the outgoing mixer while it is still current;
        // that is why the move further down is limited to calls without one.
        if (fReset) {
            Engine_DeleteAllAssignableFx(current, fChainWindows);
            Engine_ResetBuses(current);
        }
        Engine_CloseStreams();
        if (current != mixer) {
            old = current;
            // Engine_SetMixer(nullptr) drops the program's reference, but the old mixer is still
            // needed as the source of the chains, so it gets one of its own, released on both ways
            // out.
            old->AddRef();
        }
    }
    // From here until the new mixer is set there is no current mixer, and a failed switch returns
    // in that state; callers must expect Engine_GetMixer to give null after an error.
    Engine_SetMixer(nullptr);
    HRESULT hr = t->SetMixer(mixer);
    IYQMixer* now = nullptr;
    if (SUCCEEDED(hr))
        hr = t->GetInterface(IID_IYQMixer, reinterpret_cast<void**>(&now));
    if (FAILED(hr) || !now) {
        if (old)
            old->Release();
        return FAILED(hr) ? hr : E_NOINTERFACE;
    }
    Engine_SetMixer(now);
    // Engine_SetMixer took its own reference, so the one from GetInterface is given back here; the
    // pointer stays usable as the current mixer.
    now->Release();
    // Pushed before Engine_OpenStreams, while the new mixer's streams have not yet been opened
    // here.
    pushParams(now, {7, 6, 16, 17, 112, 113, 130, 132});
    Engine_RenumberNodes(now, YQ_RENUMBER_ALL);
    Engine_OpenStreams();
    // Engine_OpenStreams returns early when streams are already open and then leaves the record
    // alone; this call sets the project in that case too.
    Engine_SetRenderProject(currentProject());
    HRESULT result = S_OK;
    if (old && !fReset && old->CountNodes(YQ_NODES_FX) > 0) {
        result = moveChains(old, now);
        // The old mixer is no longer current, so Engine_DeleteAllAssignableFx closes no chain
        // windows here, whatever the flag says.
        Engine_DeleteAllAssignableFx(old, fChainWindows);
    }
    Engine_RefreshMix();
    if (old)
        old->Release();
    return result;
}

HRESULT Engine_ApplyBusCount(const YQMIXLAYOUT* layout, BOOL fReset, BOOL fChainWindows)
{
    if (!layout)
        return E_POINTER;
    const DWORD key = layout->dwMixerConfig;
    const LONG wanted = (LONG)layout->cBuses;
    bool countChanged = false;
    HRESULT hr = S_OK;
    // Only layout 1 has its bus count adjusted. Its mixer is fetched by key because it need not be
    // the current one.
    if (key == 1) {
        IYQMixer* m = nullptr;
        hr = Engine_GetMixerForConfig(&m, 1, (DWORD)wanted);
        if (FAILED(hr))
            return hr;
        const LONG have = Engine_GetBusCount(m);
        if (have != wanted) {
            countChanged = true;
            // Streams belong to the current mixer, so they are closed and reopened around the
            // change only if that is the one being changed.
            const bool current = m == Engine_GetMixer();
            if (current)
                Engine_CloseStreams();
            // Holds at least one element so that the buffer is valid even for a count of 0; the
            // zeros serve as devices when no stored list can be read.
            std::vector<LONG> stored((size_t)(wanted > 0 ? wanted : 1), 0);
            if (g_manager)
                g_manager->GetConfigData(1, stored.data(), (DWORD)wanted);
            // With 2 buses and 4 wanted, 0 and 1 are left alone and 2 and 3 are created with
            // stored[2] and stored[3]. With 4 and 2 wanted, buses 2 and 3 are deleted.
            for (LONG i = 0; i < (have > wanted ? have : wanted); ++i) {
                if (i >= have && i < wanted) {
                    m->CreateBus(i, stored[(size_t)i]);
                } else if (i >= wanted) {
                    IMixerNode* bus = nullptr;
                    // Looked up by the number the bus carries; the renumbering below waits until
                    // the loop is done, so it cannot change which bus i means.
                    if (SUCCEEDED(Engine_FindBus(&bus, i, m)) && bus) {
                        // DeleteNode wants the id, not the number, so it is read while the node is
                        // still held.
                        const LONG id = (LONG)nodeProperty(bus, YQNP_ID);
                        bus->Release();
                        m->DeleteNode(id);
                    }
                }
            }
            Engine_RenumberNodes(m, YQ_RENUMBER_BUSES);
            if (current)
                Engine_OpenStreams();
        }
        m->Release();
    }
    IYQMixer* current = Engine_GetMixer();
    // The layout already in use needs no switch, only the optional reset; any other goes through
    // Engine_UseMixer, which does the reset itself.
    if (current && (DWORD)Engine_GetMixerConfigKey(current) == key) {
        if (fReset) {
            Engine_DeleteAllAssignableFx(current, fChainWindows);
            resetBusesFully(current);
        }
        Engine_RefreshMix();
    } else {
        IYQMixer* m = nullptr;
        hr = Engine_GetMixerForConfig(&m, key, (DWORD)wanted);
        if (FAILED(hr))
            return hr;
        hr = Engine_UseMixer(m, fReset, fChainWindows);
        m->Release();
        if (FAILED(hr))
            return hr;
    }
    // Fetched again, since the switch above may have replaced the current mixer.
    IYQMixer* m = Engine_GetMixer();
    if (!m)
        return E_UNEXPECTED;
    DWORD rate = 0;
    m->GetProperty(YQMXP_CALLBACKRATE, &rate);
    WAVEFORMATEX out{};
    m->GetFormat(&out, TRUE);
    // rate and out start as zeros, so a value that could not be read normally counts as a change.
    // A new bus count also takes this path, even when rate and bits are the same.
    const bool formatChanges = out.nSamplesPerSec != layout->nSampleRate ||
                               out.wBitsPerSample != layout->nBitsPerSample || rate != layout->nSampleRate ||
                               countChanged;
    pushParams(m, {114, 115, 116, 132});
    if (formatChanges) {
        hr = Engine_CloseStreams();
        if (FAILED(hr))
            return hr;
        // Parameter 130 is pushed only here, with the streams closed, whereas the four above go
        // out without closing them.
        pushParam(m, 130);
        WAVEFORMATEX f = deviceFormat(layout->nSampleRate, layout->nBitsPerSample);
        m->SetFormat(&f, FALSE);
        m->SetFormat(&f, TRUE);
        hr = Engine_OpenStreams();
        Engine_RefreshMix();
        if (FAILED(hr))
            return hr;
    }
    return Engine_NameNodes();
}

HRESULT Engine_ApplyAudioPreferences(void)
{
    IYQMixer* m = Engine_GetMixer();
    if (!m)
        return 1;
    // The transport is suspended from here on, so the code below has no early return: errors
    // travel in hr and each path reaches resumeTransport.
    suspendTransport();
    bool differs = false;
    for (DWORD id : {130u, 112u, 113u, 131u, 6u, 7u, 10u, 11u, 114u, 116u, 115u})
        differs = paramDiffers(m, id) || differs;
    pushParams(m, {96, 97, 64, 132, 133});
    HRESULT hr = S_OK;
    // The streams are interrupted only for a real difference. The list pushed inside holds the
    // same eleven ids as the one compared above, so a new parameter of this kind belongs in both.
    if (differs) {
        hr = Engine_CloseStreams();
        if (SUCCEEDED(hr)) {
            pushParams(m, {7, 131, 6, 10, 11, 112, 113, 130, 114, 115, 116});
            const YQAUDIOSETTINGS audio = projectAudio(currentProject());
            WAVEFORMATEX f = deviceFormat(audio.nSampleRate, audio.nBitsPerSample);
            m->SetFormat(&f, FALSE);
            m->SetFormat(&f, TRUE);
            hr = Engine_OpenStreams();
            Engine_SetRenderProject(currentProject());
        }
    }
    pushParams(m, {128, 129});
    resumeTransport();
    return hr;
}

// ---- render to file ----
namespace {

// The output device list of the mixer (at most 128 ids).
std::vector<LONG> outputDevices(IYQMixer* m)
{
    std::vector<LONG> ids(kMaxDevices, 0);
    DWORD count = 0;
    const LONG buses = Engine_GetBusCount(m);
    // A layout with more buses than the buffer has slots gives an empty list, as does a failed
    // read; callers therefore check the size before using the result.
    if (buses > kMaxDevices || FAILED(m->GetBusOutputs(ids.data(), &count)))
        count = 0;
    ids.resize(count > (DWORD)kMaxDevices ? kMaxDevices : count);
    return ids;
}

// Restores the configuration's stored device list and reopens the normal streams.
void restoreStoredOutputs(IYQMixer* m)
{
    // Uses the list stored for the layout, not the one that was active before the render. If it
    // cannot be read, the outputs stay as they are, but the streams are opened all the same.
    const LONG buses = Engine_GetBusCount(m);
    if (g_manager && buses > 0 && buses <= kMaxDevices) {
        std::vector<LONG> stored((size_t)buses, 0);
        if (SUCCEEDED(g_manager->GetConfigData((DWORD)Engine_GetMixerConfigKey(m), stored.data(), (DWORD)buses)))
            m->SetBusOutputs(stored.data(), (DWORD)buses);
    }
    Engine_OpenStreams();
}

}  // namespace

HRESULT Engine_StartRenderToFile(YQPROJECT* project, WAVEFORMATEX* format, NANOTIME start, NANOTIME length,
                                 DWORD value)
{
    IYQMixer* m = Engine_GetMixer();
    if (!m || !format || !g_callbacks.pfnMix)
        return E_UNEXPECTED;
    HRESULT hr = Engine_CloseStreams();
    if (FAILED(hr))
        return hr;
    // Read before the outputs are set to zero below; the failure path at the end puts exactly this
    // list back.
    const std::vector<LONG> saved = outputDevices(m);
    std::vector<LONG> none(saved.size(), 0);
    if (!none.empty())
        m->SetBusOutputs(none.data(), (DWORD)none.size());
    int stage = 0;  // steps taken, undone in reverse on a failure
    // A mixer already in offline mode is not begun again; hr is still the success of the closing,
    // so the steps below run as usual.
    if (!(mixerFlags(m) & YQMX_OFFLINE)) {
        tMIXUSERVALUE* record = Engine_GetUserValue();
        record->pProject = project;
        record->pPreviewStream = nullptr;
        hr = m->BeginOfflineRender(g_callbacks.pfnMix, format, reinterpret_cast<DWORD_PTR>(record), value);
    }
    if (SUCCEEDED(hr)) {
        stage = 1;
        m->SetEndPosition(start + length);
        tPLAYREGION region{};
        m->GetLoop(&region);
        region.lLoop = 0;  // no loop while rendering to a file
        m->SetLoop(-1, &region);
        hr = m->PrepareStreams(start);
    }
    // The stage rises only after a step succeeds. If PreparePlay fails it stays at 2, so the
    // streams are closed and unprepared and the offline render ended, but StopPlay is not called.
    if (SUCCEEDED(hr) && SUCCEEDED(hr = m->OpenStreams(start)))
        stage = 2;
    if (SUCCEEDED(hr) && SUCCEEDED(hr = m->PreparePlay(start)))
        stage = 3;
    // The one successful way out. Outputs stay at zero and the normal streams stay closed until
    // Engine_StopRenderToFile restores them.
    if (SUCCEEDED(hr) && SUCCEEDED(hr = m->StartPlay(start)))
        return hr;
    if (stage >= 3)
        m->StopPlay();
    if (stage >= 2)
        m->CloseStreams();
    if (stage >= 1) {
        m->UnprepareStreams();
        m->EndOfflineRender();
    }
    if (!saved.empty())
        m->SetBusOutputs(saved.data(), (DWORD)saved.size());
    Engine_OpenStreams();
    return hr;
}

HRESULT Engine_StopRenderToFile(DWORD)
{
    IYQMixer* m = Engine_GetMixer();
    if (!m)
        return E_UNEXPECTED;
    // If playback does not stop, nothing after it is undone, and the mixer stays in offline mode
    // with its outputs cleared.
    HRESULT hr = m->StopPlay();
    if (FAILED(hr))
        return hr;
    m->CloseStreams();
    m->UnprepareStreams();
    // The status is asked again, so EndOfflineRender is called only while the mixer still reports
    // offline mode.
    if (mixerFlags(m) & YQMX_OFFLINE)
        m->EndOfflineRender();
    restoreStoredOutputs(m);
    return S_OK;
}

// ---- naming and numbering ----
HRESULT Engine_RefreshMix(void)
{
    // Marks the project's audio settings for a refresh; without a current project the remaining
    // steps still run.
    if (YQPROJECT* p = currentProject())
        Project_AddRefresh(p, YQPR_AUDIOSETTINGS);
    tMIXUSERVALUE* record = Engine_GetUserValue();
    IYQMixer* m = Engine_GetMixer();
    const DWORD_PTR user = reinterpret_cast<DWORD_PTR>(record);
    // The callback is called directly, on the calling thread and not by the mixer, with the same
    // user record it gets from the streams. The mixer argument can be null here.
    if (g_callbacks.pfnMix)
        g_callbacks.pfnMix(m, YQPE_MIXRENAMED, user, nullptr, nullptr, -1, (DWORD)-1, 0.0, 0, 0, nullptr, -1);
    if (g_callbacks.pfnRecord)
        g_callbacks.pfnRecord(m, YQPE_MIXRENAMED, user, nullptr, nullptr, -1, (DWORD)-1, 0, 0);
    // Runs after both callbacks, and its result is dropped: the refresh also succeeds without a
    // mixer.
    Engine_NameNodes();
    return S_OK;
}

HRESULT Engine_NameNodes(void)
{
    IYQMixer* m = Engine_GetMixer();
    if (!m)
        return E_UNEXPECTED;
    const LONG key = Engine_GetMixerConfigKey(m);
    char bus[64], text[300];
    loadText(IDS_BUS, bus, sizeof(bus));
    const UINT surround3[] = {IDS_FRONT, IDS_REAR};
    const UINT surround4[] = {IDS_FRONT, IDS_CENTERLFE, IDS_REAR};
    // Layouts 3 and 4 have fixed names for their first buses. Later buses take the letter of their
    // own number, so in layout 3 the bus with number 2 gets C, not A.
    const UINT* named = key == 3 ? surround3 : key == 4 ? surround4 : nullptr;
    const LONG namedCount = key == 3 ? 2 : key == 4 ? 3 : 0;
    const LONG buses = Engine_GetBusCount(m);
    for (LONG j = 0; j < buses; ++j) {
        IMixerNode* node = nullptr;
        HRESULT hr = Engine_FindBus(&node, j, m);
        // A gap in the bus numbers ends the naming here with an error, before the preview port and
        // the chains are reached, so buses must be renumbered before this runs.
        if (FAILED(hr))
            return hr;
        if (j < namedCount) {
            loadText(named[j], text, sizeof(text));
        } else {
            // Number 0 gives A, 25 gives Z and 26 gives a.
            const char letter = (char)(j < 26 ? 'A' + j : 'a' + (j - 26));
            snprintf(text, sizeof(text), "%s %c", bus, letter);
        }
        node->SetName(text);
        node->Release();
    }
    IMixerNode* preview = nullptr;
    if (SUCCEEDED(Engine_FindPreviewPort(&preview, nullptr, 0)) && preview) {
        loadText(IDS_PREVIEW, text, sizeof(text));
        preview->SetName(text);
        preview->Release();
    }
    char fx[64];
    loadText(IDS_FX, fx, sizeof(fx));
    const LONG chains = m->CountNodes(YQ_NODES_FX);
    for (LONG k = 0; k < chains; ++k) {
        IMixerNode* node = nullptr;
        if (SUCCEEDED(m->GetNode(&node, YQ_NODES_FX, k)) && node) {
            // Numbers shown to the user start at 1. This overwrites the chain's name at each
            // refresh, whereas the label is not touched.
            snprintf(text, sizeof(text), "%s %ld", fx, (long)(k + 1));
            node->SetName(text);
            node->Release();
        }
    }
    return S_OK;
}

HRESULT Engine_RenumberNodes(IYQMixer* mixer, DWORD which)
{
    IYQMixer* m = mixerOr(mixer);
    if (!m)
        return E_UNEXPECTED;
    // New effect chain numbers: dense, in the order of the old numbers (equal
    // old numbers in enumeration order).
    std::vector<std::pair<LONG, size_t>> chains;
    if (which & YQ_RENUMBER_FX)
        forEachNode(m, [&](IMixerNode* n) {
            // Pairs the old number with the position in the walk, so the new number can be found
            // again after sorting.
            if (isFx(n))
                chains.push_back({(LONG)nodeProperty(n, YQNP_INDEX, 0), chains.size()});
        });
    std::vector<LONG> newNumber(chains.size());
    {
        std::vector<std::pair<LONG, size_t>> sorted = chains;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Old numbers 5, 2, 5 sort to positions 1, 0, 2, so newNumber becomes 1, 0, 2: the second
        // chain moves to the front and the equal ones keep their order.
        for (size_t r = 0; r < sorted.size(); ++r)
            newNumber[sorted[r].second] = (LONG)r;
    }
    LONG busNumber = 0, secondNumber = 0;
    // Counts chains in step with the first walk, so both walks must meet them in the same order.
    // Writing the numbers in a second walk keeps the first from reading numbers already changed.
    size_t chain = 0;
    forEachNode(m, [&](IMixerNode* n) {
        const DWORD k = (DWORD)kindOf(n) & 0xFF;
        if (!(k & 0x80))
            return;
        DWORD v;
        if ((which & YQ_RENUMBER_BUSES) && (k & 0x01)) {
            // Buses, like the second group, are numbered from 0 as the walk meets them; their old
            // numbers have no influence, unlike those of the chains.
            v = (DWORD)busNumber++;
            n->SetProperty(YQNP_INDEX, &v);
        } else if ((which & YQ_RENUMBER_SECOND) && (k & 0x02)) {
            v = (DWORD)secondNumber++;
            n->SetProperty(YQNP_INDEX, &v);
        } else if ((which & YQ_RENUMBER_FX) && (k & 0x04) && chain < newNumber.size()) {
            v = (DWORD)newNumber[chain++];
            n->SetProperty(YQNP_INDEX, &v);
        }
    });
    if (which & YQ_RENUMBER_INPUTS) {
        IEnumMixerInputs* e = nullptr;
        if (SUCCEEDED(m->EnumInputPorts(&e)) && e) {
            IUnknown* port = nullptr;
            ULONG got = 0;
            DWORD number = 0;
            while (e->Next(1, &port, &got) == S_OK && port) {
                IMixerNode* node = nullptr;
                if (SUCCEEDED(port->QueryInterface(IID_IMixerNode, reinterpret_cast<void**>(&node))) && node) {
                    const DWORD k = (DWORD)kindOf(node);
                    // Both bits must be set for a port to get a number; other ports are passed
                    // over without using one up.
                    if ((k & 0x1000) && (k & 0x100)) {
                        node->SetProperty(YQNP_INDEX, &number);
                        ++number;
                    }
                    // The node came from QueryInterface with its own reference, so node and port
                    // are released separately.
                    node->Release();
                }
                port->Release();
                port = nullptr;
            }
            e->Release();
        }
    }
    return S_OK;
}

// ---- formats ----
HRESULT Engine_SetDevicePortFormat(LONG deviceId)
{
    IYQMixer* m = Engine_GetMixer();
    if (!m)
        return E_UNEXPECTED;
    WAVEFORMATEX f{};
    m->GetFormat(&f, TRUE);
    IMixerNode* port = nullptr;
    HRESULT hr = Engine_FindDevicePort(&port, deviceId, m);
    // A device without a port gives 1 from the search, which is passed on as it is and does not
    // count as a failure.
    if (hr != S_OK || !port)
        return hr;
    hr = port->SetFormat(&f, TRUE);
    port->Release();
    return hr;
}

HRESULT Engine_SetDevicePortFormats(const LONG* deviceIds, DWORD count)
{
    HRESULT result = S_OK;
    for (DWORD i = 0; deviceIds && i < count; ++i) {
        HRESULT hr = Engine_SetDevicePortFormat(deviceIds[i]);
        // The remaining ports are still tried after a failure, and the last error is the one
        // returned. A null list gives S_OK.
        if (FAILED(hr))
            result = hr;
    }
    return result;
}

HRESULT Engine_SetPreviewPortFormat(WAVEFORMATEX* format)
{
    IYQMixer* m = Engine_GetMixer();
    if (!m)
        return E_UNEXPECTED;
    WAVEFORMATEX f{};
    // A null format means the mixer's own format, read with the same flag that is used to set it
    // on the port.
    if (format)
        f = *format;
    else
        m->GetFormat(&f, TRUE);
    IMixerNode* preview = nullptr;
    HRESULT hr = Engine_FindPreviewPort(&preview, nullptr, 0);
    if (hr != S_OK || !preview)
        return hr;
    hr = preview->SetFormat(&f, TRUE);
    preview->Release();
    return hr;
}

HRESULT Engine_SetOutputFormat(const YQMIXLAYOUT* format)
{
    IYQMixer* m = Engine_GetMixer();
    if (!m || !format)
        return E_UNEXPECTED;
    WAVEFORMATEX f = deviceFormat(format->nSampleRate, format->nBitsPerSample);
    HRESULT result = S_OK;
    for (LONG id : outputDevices(m)) {
        IMixerNode* port = nullptr;
        if (Engine_FindDevicePort(&port, id, m) == S_OK && port) {
            HRESULT hr = port->SetFormat(&f, TRUE);
            if (FAILED(hr))
                result = hr;
            port->Release();
        }
    }
    HRESULT hr = Engine_SetPreviewPortFormat(&f);
    // An error from the preview port takes precedence over one from the device ports.
    return FAILED(hr) ? hr : result;
}

// ---- output devices of the master outputs ----
HRESULT Engine_GetOutputDevice(LONG output, LONG* device)
{
    IYQMixer* m = Engine_GetMixer();
    // Set before any check, so the caller reads -1 on each path that finds no device.
    if (device)
        *device = -1;
    if (!m)
        return E_UNEXPECTED;
    const std::vector<LONG> ids = outputDevices(m);
    if (output < 0 || (size_t)output >= ids.size())
        return 1;
    if (device)
        *device = ids[(size_t)output];
    return S_OK;
}

HRESULT Engine_SetOutputDevice(LONG output, LONG device)
{
    IYQMixer* m = Engine_GetMixer();
    if (!m)
        return E_UNEXPECTED;
    std::vector<LONG> ids = outputDevices(m);
    // An output outside the list and a device already in place both return 1 before anything is
    // interrupted.
    if (output < 0 || (size_t)output >= ids.size() || ids[(size_t)output] == device)
        return 1;
    // Asked once, before the streams close, and kept, so that the resume below matches the
    // suspend.
    const bool suspend = TransportCtl_IsBusy() != FALSE;
    if (suspend)
        suspendTransport();
    ids[(size_t)output] = device;
    HRESULT hr = withStreamsClosed([&] { return m->SetBusOutputs(ids.data(), (DWORD)ids.size()); });
    if (suspend)
        resumeTransport();
    // Stored only after the mixer has taken the list; restoreStoredOutputs later brings back what
    // is stored here.
    if (SUCCEEDED(hr) && g_manager)
        g_manager->SetConfigData((DWORD)Engine_GetMixerConfigKey(m), ids.data(), (DWORD)ids.size());
    return hr;
}

HRESULT Engine_SetConfigOutputs(DWORD key, const LONG* devices, DWORD count)
{
    if (!g_manager)
        return E_UNEXPECTED;
    IYQMixer* m = Engine_GetMixer();
    if (m && (DWORD)Engine_GetMixerConfigKey(m) == key)
        return withStreamsClosed([&] {
            // The list is stored first, and the mixer is left alone if that fails. For a layout
            // not in use the list is only stored.
            HRESULT hr = g_manager->SetConfigData(key, devices, count);
            return SUCCEEDED(hr) ? m->SetBusOutputs(devices, count) : hr;
        });
    return g_manager->SetConfigData(key, devices, count);
}

// ---- node helpers ----
LONG Engine_CountNodes(LONG kind)
{
    IYQMixer* m = Engine_GetMixer();
    // Without a mixer the count is -1, unlike Engine_GetBusCount, which answers 0 so that loops
    // over the buses do not run.
    return m ? (LONG)m->CountNodes(kind) : -1;
}

LONG Engine_GetBusCount(IYQMixer* mixer)
{
    IYQMixer* m = mixerOr(mixer);
    DWORD n = 0;
    if (!m || FAILED(m->CountBuses(&n)))
        return 0;
    return (LONG)n;
}

LONG Engine_GetMixerConfigKey(IYQMixer* mixer)
{
    IYQMixer* m = mixerOr(mixer);
    DWORD key = 0;
    // Callers cast the result to DWORD before comparing it with a key; -1 then becomes 0xFFFFFFFF,
    // which matches no ordinary layout number.
    if (!m || FAILED(m->GetProperty(YQMXP_LAYOUT, &key)))
        return -1;
    return (LONG)key;
}

HRESULT Engine_GetNode(IMixerNode** out, LONG kind, LONG index)
{
    IYQMixer* m = Engine_GetMixer();
    if (out)
        *out = nullptr;
    return m ? m->GetNode(out, kind, index) : E_UNEXPECTED;
}

HRESULT Engine_GetInputPort(IUnknown** out, LONG kind, LONG index)
{
    IYQMixer* m = Engine_GetMixer();
    if (out)
        *out = nullptr;
    return m ? m->GetInputPort(out, kind, index) : E_UNEXPECTED;
}

namespace {

// Runs the call on the current mixer's node of that kind and index.
template <typename Call> HRESULT onNode(LONG kind, LONG index, Call call)
{
    IMixerNode* node = nullptr;
    HRESULT hr = Engine_GetNode(&node, kind, index);
    // Success with a null node is turned into E_NOINTERFACE, so the call below can rely on having
    // a node. The node is released right after it and must not be kept.
    if (FAILED(hr) || !node)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = call(node);
    node->Release();
    return hr;
}

}  // namespace

HRESULT Engine_GetNodeGraph(IUnknown** out, LONG kind, LONG index)
{
    if (out)
        *out = nullptr;
    return onNode(kind, index, [&](IMixerNode* n) { return n->GetGraph(out); });
}

HRESULT Engine_SetNodeGraph(IUnknown* graph, LONG kind, LONG index)
{
    return onNode(kind, index, [&](IMixerNode* n) { return n->SetGraph(graph); });
}

HRESULT Engine_SetBusGraph(LONG bus, IUnknown* graph) { return Engine_SetNodeGraph(graph, YQ_NODES_BUS, bus); }

HRESULT Engine_FindBus(IMixerNode** out, LONG number, IYQMixer* mixer)
{
    *out = findNode(mixerOr(mixer), [&](IMixerNode* n) {
        // Compares the low byte of the kind with the bus kind and the stored number with the one
        // asked for, so the position in the enumeration does not matter.
        return ((DWORD)kindOf(n) & 0xFF) == YQNK_BUS && (LONG)nodeProperty(n, YQNP_INDEX) == number;
    });
    // Not finding a bus is a failure code, while the searches for device ports, the preview port
    // and outputs return 1. Callers of those must compare with S_OK or test the pointer.
    return *out ? S_OK : YQ_E_NODENOTFOUND;
}

HRESULT Engine_FindDevicePort(IMixerNode** out, LONG deviceId, IYQMixer* mixer)
{
    *out = findNode(mixerOr(mixer), [&](IMixerNode* n) {
        return kindOf(n) == YQNK_DEVICEPORT && (LONG)nodeProperty(n, YQNP_ID) == deviceId;
    });
    return *out ? S_OK : 1;
}

HRESULT Engine_FindPreviewPort(IMixerNode** out, LPSTR name, DWORD size)
{
    if (name && size)
        name[0] = 0;
    *out = findNode(Engine_GetMixer(), [](IMixerNode* n) { return (kindOf(n) & 0x10) != 0; });
    if (!*out)
        return 1;
    if (name && size)
        (*out)->GetName(name, size);
    return S_OK;
}

LONG Engine_CountDevicePorts(IYQMixer* mixer)
{
    LONG n = 0;
    forEachNode(mixerOr(mixer), [&](IMixerNode* node) { n += kindOf(node) == YQNK_DEVICEPORT; });
    return n;
}

namespace {

// A master output: in layout 0 a node that no bus drives (property 49 is
// 0), in every other layout a bus.
bool isOutput(IMixerNode* n, LONG key)
{
    // An unreadable property comes back as -1, not 0, so such a node is not taken for an output.
    if (key == 0)
        return nodeProperty(n, YQNP_ASSIGNED) == 0;
    return ((DWORD)kindOf(n) & 0xFF) == YQNK_BUS;
}

}  // namespace

LONG Engine_CountOutputs(IYQMixer* mixer)
{
    IYQMixer* m = mixerOr(mixer);
    const LONG key = Engine_GetMixerConfigKey(m);
    LONG n = 0;
    forEachNode(m, [&](IMixerNode* node) { n += isOutput(node, key); });
    return n;
}

HRESULT Engine_FindOutput(IMixerNode** out, LONG number, IYQMixer* mixer)
{
    IYQMixer* m = mixerOr(mixer);
    const LONG key = Engine_GetMixerConfigKey(m);
    *out = findNode(m, [&](IMixerNode* n) {
        return isOutput(n, key) && (LONG)nodeProperty(n, YQNP_INDEX) == number;
    });
    return *out ? S_OK : 1;
}

HRESULT Engine_GetOutputName(LPSTR buffer, DWORD size, LONG number, IYQMixer* mixer)
{
    if (buffer && size)
        buffer[0] = 0;
    IMixerNode* node = nullptr;
    HRESULT hr = Engine_FindOutput(&node, number, mixer);
    // Catches the 1 for an unknown output too; the buffer then stays empty.
    if (hr != S_OK)
        return hr;
    hr = node->GetName(buffer, size);
    node->Release();
    return hr;
}

BOOL Engine_IsBusSilenced(LONG number)
{
    IMixerNode* node = nullptr;
    if (Engine_FindBus(&node, number, nullptr) != S_OK)
        return FALSE;
    // Compared with S_OK because another success code would also pass SUCCEEDED. A bus that is not
    // found counts as not silenced.
    const BOOL silenced = node->IsSilenced() == S_OK;
    node->Release();
    return silenced;
}

HRESULT Engine_GetNodeNameByIndex(LPSTR buffer, DWORD size, LONG kind, LONG index)
{
    if (buffer && size)
        buffer[0] = 0;
    IYQMixer* m = Engine_GetMixer();
    if (!m)
        return E_UNEXPECTED;
    if (kind == YQ_NODES_INPUT)
        return m->GetInputPortName(buffer, size, YQ_NODES_INPUT, index);
    return onNode(kind, index, [&](IMixerNode* n) { return n->GetName(buffer, size); });
}

HRESULT MixerState_GetNodeWideName(LPSTR buffer, DWORD size, LONG kind, LONG index)
{
    if (!buffer || !size)
        return E_POINTER;
    buffer[0] = 0;
    WCHAR wide[260] = L"";
    HRESULT hr = onNode(kind, index, [&](IMixerNode* n) { return n->GetProperty(YQNP_DEVICENAMEW, wide); });
    if (FAILED(hr))
        return hr;
    // GetProperty is told no length, so the last unit is set to zero before the conversion looks
    // for the end of the text.
    wide[259] = 0;
    // The conversion returns 0 when the buffer is too small and may have filled it without a
    // terminator, so the last byte is cleared.
    if (!WideCharToMultiByte(CP_ACP, 0, wide, -1, buffer, (int)size, nullptr, nullptr))
        buffer[size - 1] = 0;
    return S_OK;
}

HRESULT Engine_GetNodeDisplayName(LPSTR buffer, DWORD size, LONG kind, LONG index, BOOL fFallBack)
{
    if (!buffer || !size)
        return E_POINTER;
    buffer[0] = 0;
    HRESULT hr = onNode(kind, index, [&](IMixerNode* n) { return n->GetLabel(buffer, size); });
    // Only a label that was read and is empty falls back to the device name; an error from reading
    // the label is returned as it is.
    if (SUCCEEDED(hr) && fFallBack && !buffer[0])
        hr = MixerState_GetNodeWideName(buffer, size, kind, index);
    return hr;
}

HRESULT Engine_CreateNode(IYQMixer* mixer, LONG bus, LONG chain)
{
    IYQMixer* m = mixerOr(mixer);
    if (!m)
        return E_UNEXPECTED;
    // The arguments change places: this function takes the bus before the chain number,
    // CreateEffect the chain number first.
    HRESULT hr = m->CreateEffect(chain, bus);
    if (FAILED(hr)) {
        // The command that asked shows the error box with this detail.
        char text[128];
        loadText(IDS_NO_FX, text, sizeof(text));
        YqErrorHandler_DetailsAddString(hr, text, (int)(chain + 1));
        return hr;
    }
    Engine_RefreshMix();
    return hr;
}

HRESULT Engine_DeleteNode(IYQMixer* mixer, LONG id)
{
    IYQMixer* m = mixerOr(mixer);
    if (!m)
        return E_UNEXPECTED;
    // The streams belong to the current mixer, so deleting from another one does not interrupt
    // them.
    if (m != Engine_GetMixer())
        return m->DeleteNode(id);
    return withStreamsClosed([&] { return m->DeleteNode(id); });
}

HRESULT Engine_DeleteAssignableFx(IYQMixer* mixer, LONG index, BOOL fCloseWindow)
{
    IYQMixer* m = mixerOr(mixer);
    if (!m)
        return E_UNEXPECTED;
    IMixerNode* node = nullptr;
    HRESULT hr = m->GetNode(&node, YQ_NODES_FX, index);
    if (FAILED(hr) || !node)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    const LONG id = (LONG)nodeProperty(node, YQNP_ID);
    // Released before the deletion, which goes by id and needs no node reference.
    node->Release();
    hr = m->DeleteNode(id);
    if (hr != S_OK)
        return hr;
    // Renumbered before the refresh, so that the callbacks and the naming it triggers see dense
    // numbers.
    Engine_RenumberNodes(m, YQ_RENUMBER_FX);
    Engine_RefreshMix();
    if (fCloseWindow && m == Engine_GetMixer())
        FxChainWindow_CloseAssignable(index);
    return S_OK;
}

HRESULT Engine_DeleteAllAssignableFx(IYQMixer* mixer, BOOL fCloseWindows)
{
    IYQMixer* m = mixerOr(mixer);
    if (!m)
        return E_UNEXPECTED;
    const LONG n = m->CountNodes(YQ_NODES_FX);
    // All ids are gathered before the first deletion, so that removing a node cannot change what
    // the indexes in the loop above refer to.
    std::vector<LONG> ids;
    for (LONG i = 0; i < n; ++i) {
        IMixerNode* node = nullptr;
        if (SUCCEEDED(m->GetNode(&node, YQ_NODES_FX, i)) && node) {
            ids.push_back((LONG)nodeProperty(node, YQNP_ID));
            node->Release();
        }
    }
    HRESULT result = S_OK;
    for (LONG id : ids) {
        HRESULT hr = m->DeleteNode(id);
        // The other chains are still deleted after a failure, and the last error is returned.
        if (FAILED(hr))
            result = hr;
    }
    Engine_RenumberNodes(m, YQ_RENUMBER_FX);
    // Passes -1 in place of a chain number. The mix is not refreshed here; Engine_UseMixer and
    // Engine_ApplyBusCount do that after the call.
    if (fCloseWindows && n > 0 && m == Engine_GetMixer())
        FxChainWindow_CloseAssignable(-1);
    return result;
}
