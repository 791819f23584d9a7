// mixerlayout.cpp - the mixer's layouts: the device ports of the machine's
// outputs, the buses of each layout and how they reach the devices, and the
// operations that add, re-route and delete nodes.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include "talunk/mixer.h"
#include "mixer.h"
#include "busnode.h"
#include "fxnode.h"
#include "recordport.h"

namespace talunk::engine {

namespace {

// clampBuses holds a layout's bus count to this. It also sizes the route array in RerouteNode, and
// four times this value (128) bounds the device ports that the layout builders look at.
constexpr DWORD kMaxBuses = 32;
// CreateEffect refuses another effect at this count, so the fixed arrays that CreateBus and
// DeleteNode hand to detachEffects have room for each attached effect.
constexpr DWORD kMaxEffects = 32;  // assignable effects of one mixer

// One stereo pair of a surround layout. Entry j of kPairs covers speaker bits 2j and 2j + 1: entry
// 0 is 0x3 and entry 2 is 0x3 << 4 = 0x30. The order of the table therefore matters to
// buildSurround, which indexes it.
struct SurroundPair {
    const char* name;
    DWORD mask;
};

// The pair buses of the surround layouts, in creation order.
const SurroundPair kPairs[] = {
    {"Front", 0x3},
    {"Center, LFE", 0xC},
    {"Rear", 0x30},
    {"Center", 0xC0},
    {"Surround mono and Side Left", 0x300},
    {"Side Right and Top", 0xC00},
    {"Top Front Left and Top Front Center", 0x3000},
    {"Top Front Right and Top Rear Left", 0xC000},
    {"Top Rear Center and Top Rear Right", 0x30000},
};

// Bus numbers count from 0: 0 gives "BUS A", 25 "BUS Z", 26 "BUS a" and 31 "BUS f". The change to
// lower case keeps the names of a full 32-bus layout distinct.
void busName(char* out, size_t size, LONG bus)
{
    char letter = bus < 26 ? (char)('A' + bus) : (char)('a' + (bus - 26));
    snprintf(out, size, "BUS %c", letter);
}

// Holds the count to 1..32: a request for 0 buses gives 1, and one for 40 gives 32.
DWORD clampBuses(DWORD n)
{
    return n < 1 ? 1 : (n > kMaxBuses ? kMaxBuses : n);
}

}  // namespace

// Decides whether an output gets a device port. The device is asked for its id only when the
// mapper is to be left out; id -1 marks the mapper.
bool Mixer::usableDevice(IAudioOutputDevice* device) const
{
    if (!leaveOutMapper_)
        return true;
    LONG number = 0;
    // A device that cannot report its id is kept, since nothing shows it to be the mapper.
    if (FAILED(device->GetParam(YQADP_DEVICEID, &number)))
        return true;
    return number != -1;
}

// ---- The layout set-up ---------------------------------------------------------------------

HRESULT Mixer::InitLayout(DWORD word, DWORD channels, DWORD buses)
{
    if (layoutBuilt_)
        return E_UNEXPECTED;  // a layout is built once
    if (FAILED(ensureAudioClasses()))
        return E_FAIL;
    // Set before anything is built, so a build that fails half-way is not repeated by a second
    // call, which would find the earlier ports still in the list.
    layoutBuilt_ = true;
    // The ports come first because each layout builder finds its routing targets by searching the
    // node list for device ports.
    HRESULT hr = buildDevicePorts();
    if (FAILED(hr))
        return hr;
    layout_ = word;
    // Layouts with a fixed shape ignore the caller's counts: 7 is forced to 2 channels, and 3 to 6
    // take their size from buildSurround. A word outside 0 to 7 keeps the S_OK of the port step
    // and leaves a mixer with device ports but no bus.
    switch (word) {
    case 0: hr = buildDefaultLayout(clampBuses(buses)); break;
    case 1: hr = buildMultiStereo(channels, clampBuses(buses)); break;
    case 2: hr = buildSingleBus(channels, word); break;
    case 7: hr = buildSingleBus(2, word); break;
    case 3: case 4: case 5: case 6: hr = buildSurround(word); break;
    default: break;
    }
    // Recording inputs are added only to a finished output layout. buildInputPorts reports nothing
    // back, so a machine without inputs still gets its mixer.
    if (SUCCEEDED(hr))
        buildInputPorts();
    return hr;
}

// Enumerates the outputs and makes one device port for each usable device. A device that fails to
// bind is skipped, but running out of memory ends the build and empties the list again.
HRESULT Mixer::buildDevicePorts()
{
    SetName("Hardware Mixer");
    channelsPerBus_ = 2;
    busCount_ = auxCount_ = effectCount_ = 0;
    IEnumAudioOutputDevices* en = nullptr;
    HRESULT hr = audio_->EnumOutputs(&en);
    if (FAILED(hr))
        return hr;
    // Success without an enumerator means no outputs: the mixer goes on with an empty list, and
    // the builders then have no port to route to.
    if (!en)
        return S_OK;
    hr = S_OK;
    for (;;) {
        IAudioOutputDevice* device = nullptr;
        ULONG got = 0;
        if (en->Next(1, &device, &got) != S_OK || !device)
            break;
        if (!usableDevice(device)) {
            device->Release();
            continue;
        }
        MixerNode* port = nullptr;
        HRESULT made = DevicePort_Create(this, device, &port);
        device->Release();
        if (made == E_OUTOFMEMORY) {
            hr = E_OUTOFMEMORY;
            break;
        }
        if (FAILED(made) || !port)
            continue;  // a device that cannot be bound has no port
        // Holds the port across appendEntry, so a failed append can release it here, while after a
        // successful one the list's own reference keeps it alive for the property calls below.
        port->AddRef();
        if (FAILED(appendEntry(port, kEntryDevicePort, 0))) {
            port->Release();
            hr = E_OUTOFMEMORY;
            break;
        }
        port->Release();
        port->SetDeviceFormat(&outputFormat_);
        DWORD kind = YQNK_DEVICEPORT;
        port->SetProperty(YQNP_KIND, &kind);
        port->SetProperty(YQNP_CHAINBLOCK, &chainBlock_);
    }
    en->Release();
    if (FAILED(hr))
        emptyNodeList();
    return hr;
}

// With at least n device ports, the first n ports are turned into buses themselves and no separate
// bus nodes are made. With fewer, several buses must share a port, so the work goes to
// buildMultiStereo: 2 ports and n = 4 take that path, 4 ports and n = 4 do not.
HRESULT Mixer::buildDefaultLayout(DWORD n)
{
    DWORD ports = 0;
    for (MixerEntry* e : NodeWalk(this))
        if (e->listKind == kEntryDevicePort)
            ++ports;
    if (ports < n)
        return buildMultiStereo(2, n);  // the layout word stays 0
    SetName("Default Mixer");
    channelsPerBus_ = 2;
    busCount_ = auxCount_ = effectCount_ = 0;
    // Not used by name: its lifetime keeps the entries from being freed while the loop below
    // follows the links by hand.
    NodeWalk walk(this);
    for (MixerEntry* e = nodes_; e && busCount_ < n; e = e->next) {
        if (e->listKind != kEntryDevicePort)
            continue;
        e->node->SetDeviceFormat(&outputFormat_);
        DWORD kind = YQNK_BUS;
        e->node->SetProperty(YQNP_KIND, &kind);
        // Numbers run from 0 in list order. The count is raised by the same step, so after the
        // loop busCount_ equals the number of ports promoted.
        DWORD number = busCount_++;
        e->node->SetProperty(YQNP_BUSNUMBER, &number);
        e->node->SetProperty(YQNP_CHAINBLOCK, &chainBlock_);
    }
    return S_OK;
}

// Makes one bus or aux send routed to a device port (identity channels) and
// puts it in the node list; S_FALSE when its connection is refused.
HRESULT Mixer::makeBus(DWORD kind, MixerNode* port, DWORD channels, const char* name, LONG busNumber, LONG index,
                       DWORD speakerMask, bool withProperty64, MixerEntry* after, MixerNode** made)
{
    // Cleared first, so the caller sees null on each failing path. On success the pointer carries
    // no reference of its own: it stays valid through the one the node list holds.
    if (made)
        *made = nullptr;
    MixerNode* node = nullptr;
    HRESULT hr = BusNode_Create(this, kind, &node);
    if (FAILED(hr))
        return hr;
    node->AddRef();  // held while it is built
    node->InitGraph(FALSE);
    node->SetProperty(YQNP_KIND, &kind);
    if (withProperty64)
        node->SetProperty(YQNP_CHAINBLOCK, &chainBlock_);
    BusRoute route{};
    // Bus channel k goes to device channel k; for 2 channels the maps are 0 to 0 and 1 to 1. A
    // channel count outside 1..kMaxNodeChannels leaves the maps zeroed and is left for setOutputs
    // to judge.
    route.port = port;
    route.channels = (LONG)channels;
    if (channels >= 1 && channels <= (DWORD)kMaxNodeChannels)
        for (DWORD k = 0; k < channels; ++k)
            route.busChannel[k] = route.deviceChannel[k] = (int)k;
    // A null port, which the layout builders pass when there are no device ports, counts as a
    // refused connection and ends as S_FALSE. Callers can so tell "no bus made" from running out
    // of memory.
    hr = port ? static_cast<BusNode*>(node)->setOutputs(&route, 1) : E_FAIL;
    if (FAILED(hr)) {
        node->Release();
        return hr == E_OUTOFMEMORY ? hr : S_FALSE;
    }
    hr = appendEntry(node, kEntryMixerNode, kEntryMade, after);
    if (FAILED(hr)) {
        node->Release();
        return hr;
    }
    node->SetName(name);
    // LONG_MIN stands for "do not set" here and for the index below, because 0 and -1 could be
    // real values.
    if (busNumber != LONG_MIN)
        node->SetProperty(YQNP_BUSNUMBER, &busNumber);
    if (index != LONG_MIN)
        node->SetProperty(YQNP_INDEX, &index);
    if (speakerMask)
        node->SetProperty(YQNP_SPEAKERMASK, &speakerMask);
    node->Release();  // the list holds it now
    if (made)
        *made = node;
    return S_OK;
}

// Makes n buses with the given channel count and spreads them over the device ports in turn. Buses
// whose connection is refused are left out without failing the layout; only running out of memory
// undoes it.
HRESULT Mixer::buildMultiStereo(DWORD channels, DWORD n)
{
    n = clampBuses(n);
    SetName("Multiple stereo");
    channelsPerBus_ = channels;
    busCount_ = auxCount_ = effectCount_ = 0;
    // More channels than a node keeps gains for are refused.
    if (channels == 0 || channels > (DWORD)kMaxNodeChannels)
        return E_INVALIDARG;
    // The port pointers are borrowed from the list and are used only while the walk below is
    // alive.
    MixerNode* ports[kMaxBuses * 4];
    DWORD portCount = 0;
    NodeWalk walk(this);
    for (MixerEntry* e = nodes_; e && portCount < kMaxBuses * 4; e = e->next)
        if (e->listKind == kEntryDevicePort)
            ports[portCount++] = e->node;
    for (DWORD i = 0; i < n; ++i) {
        // Wraps round when there are more buses than ports: with 3 ports, buses 0 to 4 go to ports
        // 0, 1, 2, 0, 1.
        MixerNode* port = portCount ? ports[i % portCount] : nullptr;
        char name[16];
        busName(name, sizeof(name), (LONG)i);
        HRESULT hr = makeBus(YQNK_BUS, port, channels, name, (LONG)i, LONG_MIN, 0, true, nullptr, nullptr);
        if (hr == E_OUTOFMEMORY) {
            emptyNodeList();
            busCount_ = 0;
            return hr;
        }
        // Counts only buses that were really made, while names and bus numbers follow i. If bus 1
        // of 3 is refused, the count is 2 and the names are "BUS A" and "BUS C".
        if (hr == S_OK)
            ++busCount_;
    }
    return S_OK;
}

// A one-bus case of buildMultiStereo. The name is set afterwards because that method sets its own.
HRESULT Mixer::buildSingleBus(DWORD channels, DWORD word)
{
    HRESULT hr = buildMultiStereo(channels, 1);
    SetName(word == 7 ? "Mono" : "Stereo");
    return hr;
}

// Builds one logical bus out of stereo pair buses, each routed to the next device port in turn.
// The caller must pass a word from 3 to 6, since word - 3 indexes both tables without a check.
HRESULT Mixer::buildSurround(DWORD word)
{
    static const char* const names[] = {"Quadraphonic", "5.1 Surround", "7.1 Surround", "USB"};
    static const DWORD pairsOf[] = {2, 3, 4, 6};
    const DWORD w = word - 3;
    SetName(names[w]);
    busCount_ = auxCount_ = effectCount_ = 0;
    MixerNode* ports[kMaxBuses * 4];
    DWORD portCount = 0;
    NodeWalk walk(this);
    for (MixerEntry* e = nodes_; e && portCount < kMaxBuses * 4; e = e->next)
        if (e->listKind == kEntryDevicePort)
            ports[portCount++] = e->node;
    for (DWORD j = 0; j < pairsOf[w]; ++j) {
        MixerNode* port = portCount ? ports[j % portCount] : nullptr;
        SurroundPair pair = kPairs[j];
        if (word == 3 && j == 1)
            pair = kPairs[2];  // the quadraphonic layout's second pair is the rear
        // Each pair gets bus number 0, as they are parts of the same bus; the speaker mask tells
        // them apart.
        HRESULT hr = makeBus(YQNK_BUS, port, 2, pair.name, 0, LONG_MIN, pair.mask, true, nullptr, nullptr);
        if (hr == E_OUTOFMEMORY) {
            emptyNodeList();
            return hr;
        }
    }
    // Two channels for each pair: 2, 3, 4 and 6 pairs give 4, 6, 8 and 12 channels.
    channelsPerBus_ = pairsOf[w] * 2;
    busCount_ = 1;
    return S_OK;
}

// ---- Node management -------------------------------------------------------------------------

LONG Mixer::busCountBefore() const
{
    return (LONG)busCount_;
}

// Adds a stereo bus to a running mixer: the node is made and listed, the effects learn of it, and
// then it gets its source. An unknown port id fails before anything has changed.
HRESULT Mixer::CreateBus(LONG index, LONG devicePortId)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    // While the mixer is marked busy the node list is left as it is; S_FALSE says that nothing was
    // done.
    if (state_ & YQMX_BUSY)
        return S_FALSE;
    MixerEntry* target = nodes_ ? findById(devicePortId) : nullptr;
    if (!target)
        return E_FAIL;
    // Right after the last bus of the list, or at the end.
    MixerEntry* after = nullptr;
    for (MixerEntry* e : NodeWalk(this))
        if ((e->listKind == kEntryMixerNode || e->listKind == kEntryDevicePort) && (kindOf(e->node) & YQNK_BUSBIT))
            after = e;
    char name[16];
    // Name and number come from the count before this bus: with 2 buses present the new one is
    // "BUS C", number 2. busCount_ must therefore not be raised until makeBus has succeeded.
    busName(name, sizeof(name), busCountBefore());
    MixerNode* bus = nullptr;
    HRESULT hr = makeBus(YQNK_BUS, target->node, 2, name, busCountBefore(), index, 0, true, after, &bus);
    if (hr == S_FALSE)
        return E_FAIL;
    if (FAILED(hr))
        return hr;
    ++busCount_;
    // Every assignable effect takes the new bus as an unassigned output; an
    // attached effect is attached again so that the output takes part.
    MixerNode* effects[kMaxEffects];
    int detached = 0;
    detachEffects(true, effects, &detached);
    for (MixerEntry* e : NodeWalk(this))
        if (e->listKind == kEntryMixerNode && (kindOf(e->node) & YQNK_EFFECTBIT))
            static_cast<FxNode*>(e->node)->addOutput(bus, FALSE);
    detachEffects(false, effects, &detached);
    hr = S_OK;
    if (state_ & YQMX_RENDER)
        hr = bus->AttachSource(&callbackFormat_, &Mixer::nodeCallback, this, FALSE);
    // A solo elsewhere has to silence the newcomer too. One implicit mute is added however many
    // nodes are soloed, hence the break.
    for (MixerEntry* e : NodeWalk(this)) {
        if (e->node != bus && e->node->IsSoloed() == S_OK) {
            bus->AddImplicitMute(TRUE);
            break;
        }
    }
    return hr;
}

// Like CreateBus, but the send has the caller's channel count, goes to the end of the list, gets
// no bus number or chain block, and is not offered to the effects as an output.
HRESULT Mixer::CreateAuxSend(DWORD channels, LONG devicePortId, LONG index)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    if (state_ & YQMX_BUSY)
        return S_FALSE;
    MixerEntry* target = nodes_ ? findById(devicePortId) : nullptr;
    if (!target)
        return E_FAIL;
    MixerNode* aux = nullptr;
    HRESULT hr = makeBus(YQNK_AUXSEND, target->node, channels, "Aux Send", LONG_MIN, index, 0, false, nullptr, &aux);
    if (hr == S_FALSE)
        return E_FAIL;
    if (FAILED(hr))
        return hr;
    ++auxCount_;
    if (state_ & YQMX_RENDER)
        return aux->AttachSource(&callbackFormat_, &Mixer::nodeCallback, this, FALSE);
    return S_OK;
}

// Replaces the device ports of the node's first routes and keeps their channel maps. With 3 routes
// and 2 ids, routes 0 and 1 move and route 2 stays; ids beyond the existing routes are ignored.
HRESULT Mixer::RerouteNode(LONG id, DWORD, DWORD count, DWORD, DWORD, const LONG* ids)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    if (count && !ids)
        return E_POINTER;
    MixerEntry* e = nodes_ ? findById(id) : nullptr;
    if (!e)
        return E_FAIL;
    if (state_ & YQMX_BUSY)
        return S_FALSE;
    // Device ports carry no routes; an assignable effect returns into buses,
    // which SetEffectSource chooses.
    if (e->listKind != kEntryMixerNode || (kindOf(e->node) & YQNK_EFFECTBIT))
        return S_FALSE;
    BusNode* bus = static_cast<BusNode*>(e->node);
    BusRoute routes[kMaxBuses];
    int n = bus->getOutputs(routes, (int)kMaxBuses);
    // Only device ports can take a route: an unknown id keeps the old one.
    for (DWORD i = 0; i < count && (int)i < n; ++i) {
        // Each id is checked before the node is detached, so a bad id returns with playback and
        // routes untouched.
        MixerEntry* port = findById(ids[i]);
        if (!port || port->listKind != kEntryDevicePort)
            return E_INVALIDARG;
    }
    const bool attached = (state_ & YQMX_RENDER) && (e->state & YQNS_ATTACHED);
    if (attached)
        e->node->DetachSource(0);
    for (DWORD i = 0; i < count && (int)i < n; ++i)
        routes[i].port = findById(ids[i])->node;
    HRESULT hr = bus->setOutputs(routes, n);
    if (attached) {
        // The source is attached again even if setOutputs failed, so that the node does not stay
        // silent; the earlier error still wins over this result.
        HRESULT a = e->node->AttachSource(&callbackFormat_, &Mixer::nodeCallback, this, FALSE);
        if (SUCCEEDED(hr))
            hr = a;
    }
    return FAILED(hr) ? hr : S_OK;
}

// Takes a node out in a fixed order: its solo is dropped, a bus is cut from the effects, its
// source is detached, and only then is the entry unlinked. S_FALSE means that there was nothing to
// delete.
HRESULT Mixer::DeleteNode(LONG id)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    if (state_ & YQMX_BUSY)
        return S_FALSE;
    NodeWalk walk(this);  // the entry stays while this call uses it
    MixerEntry* volatile* link = &nodes_;
    while (*link && propertyOf((*link)->node, YQNP_ID) != id)
        link = &(*link)->next;
    MixerEntry* e = *link;
    if (!e)
        return S_FALSE;
    // The preview port stays as long as the mixer.
    if (e->listKind == kEntryPreview)
        return S_FALSE;
    // Cleared through SetSolo while the node is still in the list, where its solo state can still
    // be found by the other nodes' checks.
    if (e->node->IsSoloed() == S_OK)
        e->node->SetSolo(FALSE);
    DWORD kind = kindOf(e->node);
    // A bus leaves the outputs of every assignable effect; attached effects
    // let go of it first, so that nothing keeps it connected.
    const bool bus = e->listKind == kEntryMixerNode && (kind & YQNK_BUSBIT);
    MixerNode* effects[kMaxEffects];
    int detached = 0;
    if (bus)
        detachEffects(true, effects, &detached);
    if (e->state & YQNS_ATTACHED)
        e->node->DetachSource(0);
    if (bus) {
        for (MixerEntry* f : NodeWalk(this))
            if (f->listKind == kEntryMixerNode && (kindOf(f->node) & YQNK_EFFECTBIT))
                static_cast<FxNode*>(f->node)->removeOutput(e->node);
        detachEffects(false, effects, &detached);
    }
    if (isDevicePort(e->node)) {
        // A device port stays in the list; a promoted port is no longer a bus.
        DWORD plain = kind & ~(DWORD)YQNK_MIXNODE;
        e->node->SetProperty(YQNP_KIND, &plain);
        return S_OK;
    }
    {
        // Unlinked under the mixer lock; walks that stand on the entry go on
        // through its next link, and it is freed when the last walk ends.
        Lock lock(mixerLock_);
        // The link is looked up again under the lock instead of relying on the one found above
        // without it.
        MixerEntry* volatile* at = &nodes_;
        while (*at && *at != e)
            at = &(*at)->next;
        if (*at == e)
            *at = e->next;
        // The clock master is a plain pointer to an entry, so it must be dropped before the entry
        // can be freed.
        if (clockMaster_ == e)
            clockMaster_ = nullptr;
        e->retiredNext = retired_;
        retired_ = e;
    }
    // Kind bits choose the one counter to lower, and the test for nonzero keeps an unsigned count
    // from wrapping below 0.
    if ((kind & YQNK_EFFECTBIT) && effectCount_)
        --effectCount_;
    else if ((kind & YQNK_AUXBIT) && auxCount_)
        --auxCount_;
    else if ((kind & YQNK_BUSBIT) && busCount_)
        --busCount_;
    LONG none = -1;
    e->node->SetProperty(YQNP_ID, &none);
    --nodeCount_;
    return S_OK;
}

// ---- Record input ports ----------------------------------------------------------------------

void Mixer::buildInputPorts()
{
    IEnumAudioInputDevices* en = nullptr;
    if (!audio_ || FAILED(audio_->EnumInputs(&en)) || !en)
        return;
    for (;;) {
        IAudioInputDevice* device = nullptr;
        ULONG got = 0;
        if (inputPortCount_ >= kMaxInputPorts || en->Next(1, &device, &got) != S_OK || !device)
            break;
        LONG number = 0;
        const bool mapper = SUCCEEDED(device->GetParam(YQADP_DEVICEID, &number)) && number == -1;
        // Ports are numbered by how many have been kept, so a skipped mapper or a failed device
        // leaves no gap: if the second of three devices fails, the others are ports 0 and 1.
        RecordPort* port = nullptr;
        if (!(leaveOutMapper_ && mapper) &&
            SUCCEEDED(RecordPort_Create(this, (LONG)inputPortCount_, device, &port)) && port) {
            port->SetRecordFormat(&outputFormat_);
            DWORD kind = YQNK_INPUTPORT;
            port->SetProperty(YQNP_KIND, &kind);
            inputPorts_[inputPortCount_++] = port;
        }
        device->Release();
    }
    en->Release();
}

// ---- Assignable effects ----------------------------------------------------------------------

void Mixer::detachEffects(bool detach, MixerNode** effects, int* count)
{
    // The two halves are used as a pair with the same array and count. This half takes a reference
    // to each attached effect, which keeps it alive until the second half attaches it again and
    // releases it.
    if (detach) {
        *count = 0;
        for (MixerEntry* e : NodeWalk(this)) {
            if (e->listKind != kEntryMixerNode || !(kindOf(e->node) & YQNK_EFFECTBIT) ||
                !(e->state & YQNS_ATTACHED) || *count >= (int)kMaxEffects)
                continue;
            e->node->AddRef();
            e->node->DetachSource(0);
            effects[(*count)++] = e->node;
        }
        return;
    }
    for (int i = 0; i < *count; ++i) {
        // The source comes back only if the mixer is still rendering, but the reference is given
        // back either way.
        if (state_ & YQMX_RENDER)
            effects[i]->AttachSource(&callbackFormat_, &Mixer::nodeCallback, this, FALSE);
        effects[i]->Release();
    }
    *count = 0;
}

// Returns the first effect with this index with a reference added, which the caller must release,
// or null if there is none.
FxNode* Mixer::findEffect(LONG index)
{
    for (MixerEntry* e : NodeWalk(this)) {
        if (e->listKind == kEntryMixerNode && (kindOf(e->node) & YQNK_EFFECTBIT) &&
            propertyOf(e->node, YQNP_INDEX) == index) {
            e->node->AddRef();
            return static_cast<FxNode*>(e->node);
        }
    }
    return nullptr;
}

HRESULT Mixer::CreateEffect(LONG index, LONG sourceBus)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    if (state_ & YQMX_BUSY)
        return S_FALSE;
    // Counted from the list itself, not taken from effectCount_, so the limit holds for what is
    // really there.
    DWORD effects = 0;
    for (MixerEntry* e : NodeWalk(this))
        if (e->listKind == kEntryMixerNode && (kindOf(e->node) & YQNK_EFFECTBIT))
            ++effects;
    if (effects >= kMaxEffects)
        return E_OUTOFMEMORY;
    MixerNode* node = nullptr;
    HRESULT hr = FxNode_Create(this, &node);
    if (FAILED(hr))
        return hr;
    node->AddRef();  // held while it is built
    FxNode* fx = static_cast<FxNode*>(node);
    node->SetProperty(YQNP_CHAINBLOCK, &chainBlock_);
    node->InitGraph(FALSE);
    DWORD kind = YQNK_EFFECT;
    node->SetProperty(YQNP_KIND, &kind);
    node->SetProperty(YQNP_INDEX, &index);
    // In these two layouts each bus becomes an assigned output and sourceBus is not consulted.
    // Otherwise only buses whose YQNP_INDEX equals sourceBus are assigned; the rest are added as
    // unassigned outputs.
    const bool everyBus = layout_ == 4 || layout_ == 7;
    for (MixerEntry* e : NodeWalk(this)) {
        const DWORD k = kindOf(e->node);
        // Goes by kind and not by list kind, so device ports promoted to buses by
        // buildDefaultLayout are offered as outputs as well.
        if (!(k & YQNK_MIXNODE) || !(k & YQNK_BUSBIT))
            continue;
        const BOOL assigned = everyBus || propertyOf(e->node, YQNP_INDEX) == sourceBus;
        hr = fx->addOutput(e->node, assigned);
        if (FAILED(hr)) {
            node->Release();
            return hr;
        }
    }
    // Listed only once its outputs are complete; a failure up to here drops the node without a
    // trace in the list or the count.
    hr = appendEntry(node, kEntryMixerNode, kEntryMade);
    if (FAILED(hr)) {
        node->Release();
        return hr;
    }
    ++effectCount_;
    node->Release();  // the list holds it now
    hr = S_OK;
    if (state_ & (YQMX_RENDER | YQMX_OFFLINE))
        hr = node->AttachSource(&callbackFormat_, &Mixer::nodeCallback, this, (state_ & YQMX_OFFLINE) ? TRUE : FALSE);
    // Only a soloed effect mutes a new effect. A soloed bus does not, unlike in CreateBus, where a
    // solo on any other node counts.
    for (MixerEntry* e : NodeWalk(this)) {
        if (e->node != node && (kindOf(e->node) & YQNK_EFFECTBIT) && e->node->IsSoloed() == S_OK) {
            node->AddImplicitMute(TRUE);
            break;
        }
    }
    return hr;
}

}  // namespace talunk::engine
