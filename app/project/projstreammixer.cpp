// projstreammixer.cpp - kinds 2 to 6 of the project stream: the mixer state,
// one assignable effect chain, and a mixer node's settings, effect graph and
// plug-in.  Their payloads belong to the mixer state records of the
// playback library (talun/mixerstate.h); this file only checks the
// arguments and hands the stream over.
#include "projstreaminternal.h"
#include "talun/mixerstate.h"

namespace project {

namespace {

// Kinds 3 to 6 name the mixer's object they read or write through the parent.
bool needsParent(LONG kind) { return kind >= YQKIND_ASSIGNABLEFX && kind <= YQKIND_NODEPERSIST; }

// Runs the record function on the parent (a mixer node or a plug-in) as
// that interface; E_INVALIDARG when the parent is not one.
template <typename Iface, typename Call> HRESULT onParent(void* parent, REFIID iid, Call call)
{
    Iface* p = nullptr;
    if (FAILED(static_cast<IUnknown*>(parent)->QueryInterface(iid, reinterpret_cast<void**>(&p))) || !p)
        return E_INVALIDARG;
    HRESULT hr = call(p);
    p->Release();
    return hr;
}

}  // namespace

// Kind 2: the object is the project's audio settings block, deep the full
// flag.  Kind 3: the object's first word is the chain's number, the
// parent's first word is handed on.  Kinds 4 and 5: the parent is the
// mixer node.  Kind 6: the parent is the plug-in, deep the full flag.
HRESULT writeMixerKind(void* object, LONG kind, void* parent, IStream* stream, BOOL deep)
{
    if (needsParent(kind) && !parent)
        return E_INVALIDARG;
    switch (kind) {
    case YQKIND_MIXERSTATE:
        return object ? MixerState_Save(static_cast<YQAUDIOSETTINGS*>(object), stream, deep) : E_INVALIDARG;
    case YQKIND_ASSIGNABLEFX:
        return AssignableFx_Save(stream, *static_cast<const DWORD*>(parent), *static_cast<const LONG*>(object));
    case YQKIND_NODE:
        return onParent<IMixerNode>(parent, IID_IMixerNode, [&](IMixerNode* n) { return MixerState_SaveNode(stream, 0, n); });
    case YQKIND_NODEGRAPH:
        return onParent<IMixerNode>(parent, IID_IMixerNode,
                                    [&](IMixerNode* n) { return MixerState_SaveNodeGraph(stream, 0, n); });
    default:
        return onParent<IYQFilterWrapper>(parent, IID_IYQFilterWrapper, [&](IYQFilterWrapper* w) {
            return MixerState_SaveNodePersist(stream, deep, w);
        });
    }
}

// Kind 2 rebuilds the mixer of the project; kind 3 inserts the chain at the
// index; the others read into the parent as the writer names it.
HRESULT readMixerKind(LONG kind, YQPROJECT* doc, void* parent, LONG index, IStream* stream, BOOL deep)
{
    if (needsParent(kind) && !parent)
        return E_INVALIDARG;
    switch (kind) {
    case YQKIND_MIXERSTATE: return MixerState_Load(stream, deep, doc);
    case YQKIND_ASSIGNABLEFX: return AssignableFx_Load(stream, *static_cast<const DWORD*>(parent), index);
    case YQKIND_NODE:
        return onParent<IMixerNode>(parent, IID_IMixerNode, [&](IMixerNode* n) { return MixerState_LoadNode(stream, 0, n); });
    case YQKIND_NODEGRAPH:
        return onParent<IMixerNode>(parent, IID_IMixerNode,
                                    [&](IMixerNode* n) { return MixerState_LoadNodeGraph(stream, 0, n); });
    default:
        return onParent<IYQFilterWrapper>(parent, IID_IYQFilterWrapper, [&](IYQFilterWrapper* w) {
            return MixerState_LoadNodePersist(stream, deep, w);
        });
    }
}

}  // namespace project
