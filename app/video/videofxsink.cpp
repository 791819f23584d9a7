// videofxsink.cpp - the change sink of a keyframed video effect: the effect
// tells it when the user changed its parameters, and the sink records them
// as the keyframe at the effect's current time, mirrored into the effect's
// keyframe lane.  UI thread; the recording holds the document's exclusive
// lock and calls nothing of the views under it.
#include <new>
#include <string.h>
#include "talun/envelope.h"
#include "talun/project.h"
#include "talun/videofx.h"
#include "talunk.h"
#include "videofxinternal.h"

namespace {

// Lives in zero-filled movable global memory, locked for its lifetime.
class VideoFxSink final : public IYqVideoFxChangeSink {
public:
    // The object is built inside the global block and keeps the block's handle, which Release
    // needs to free it. The caller starts with one reference.
    static VideoFxSink* create()
    {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(VideoFxSink));
        void* at = block ? GlobalLock(block) : nullptr;
        if (!at) {
            if (block)
                GlobalFree(block);
            return nullptr;
        }
        return new (at) VideoFxSink(block);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IYqKeyframeBlend))
            return E_NOINTERFACE;
        *out = static_cast<IYqVideoFxChangeSink*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG n = InterlockedDecrement(&refs_);
        if (n == 0) {
            // The handle is copied out first, because block_ lies inside the memory being freed.
            // The destructor is called by hand since the object was built with placement new.
            HGLOBAL block = block_;
            this->~VideoFxSink();
            GlobalUnlock(block);
            GlobalFree(block);
        }
        return (ULONG)n;
    }
    HRESULT STDMETHODCALLTYPE OnChange() override { return VideoFxSink_OnChange(this); }

    // The owner is a plain pointer with no reference held, so it must outlive the sink's use.
    // Until bind is called the owner is null and changes are ignored.
    void bind(int binding, LONG cookie, void* owner)
    {
        binding_ = binding;
        cookie_ = cookie;
        owner_ = owner;
    }
    int binding() const { return binding_; }
    LONG cookie() const { return cookie_; }
    void* owner() const { return owner_; }

private:
    explicit VideoFxSink(HGLOBAL block) : block_(block) {}
    ~VideoFxSink() = default;

    DWORD zero_ = 0;
    int binding_ = 0;
    LONG refs_ = 1;
    LONG cookie_ = 0;
    void* owner_ = nullptr;
    HGLOBAL block_;
};

// The chain, envelope set and document an effect of the binding lives in.
struct EffectHome {
    HYQLIST chain = nullptr;
    tENVELOPESET* set = nullptr;
    YQPROJECT* doc = nullptr;
};

// Looks the home up afresh for each change, so a chain replaced since the binding is followed. An
// unbound sink or another binding gives an empty home, on which VideoFxSink_OnChange does nothing.
EffectHome homeOf(const VideoFxSink* sink)
{
    EffectHome h;
    if (!sink->owner())
        return h;
    switch (sink->binding()) {
    case VIDEOFX_BIND_EVENT: {
        YQTRACKEVENT* e = static_cast<YQTRACKEVENT*>(sink->owner());
        h.chain = e->Video.hEffects;
        h.set = &e->Envelopes;
        h.doc = e->pTrack ? e->pTrack->pProject : nullptr;
        break;
    }
    case VIDEOFX_BIND_TRACK:
    case VIDEOFX_BIND_COMPOSITOR: {
        YQTRACK* t = static_cast<YQTRACK*>(sink->owner());
        h.chain = t->Video.hEffects[sink->binding() == VIDEOFX_BIND_TRACK ? 0 : 1];
        h.set = &t->Envelopes;
        h.doc = t->pProject;
        break;
    }
    default:
        break;
    }
    return h;
}

// user2 is the high half and user1 the low: 2 and 1,410,065,408 give 10,000,000,000. The cast
// comes before the shift so that the high half isn't lost.
NANOTIME currentTime(const tYQVIDEOFILTERCACHE* e) { return (NANOTIME)(((ULONGLONG)e->user2 << 32) | e->user1); }

// Removes the keyframe at the index with its data; its curve, for the one
// that takes its place.
LONG dropKeyframe(tYQVIDEOFILTERCACHE* e, LONG index)
{
    tYQVIDEOKEYFRAME* k =
        reinterpret_cast<tYQVIDEOKEYFRAME*>(e->keyframes->storage + (size_t)index * e->keyframes->itemSize);
    // Read before the deletion, since k points into the list's own storage.
    const LONG curve = k->curve;
    if (k->data) {
        HGLOBAL block = GlobalHandle(k->data);
        GlobalUnlock(block);
        GlobalFree(block);
    }
    YqList_DeleteList(e->keyframes, index, 1, FALSE);
    return curve;
}

}  // namespace

IUnknown* VideoFx_CreateChangeSink(tYQVIDEOFILTERCACHE* effect)
{
    if (!effect || !effect->blend)
        return nullptr;
    VideoFxSink* sink = VideoFxSink::create();
    if (!sink)
        return nullptr;
    // The effect gets its first keyframe at 0 before the sink is connected; one that already has
    // keyframes keeps them as they are.
    if (!effect->keyframes || effect->keyframes->count == 0)
        YqVideoKeyframe_InsertSmart(effect, 0, 0);
    IUnknown* unknown = nullptr;
    if (FAILED(sink->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)))) {
        sink->Release();
        return nullptr;
    }
    // The count goes from 1 at creation to 2 with QueryInterface and back to 1 here. The pointer
    // returned below is borrowed from the record, so callers must not release it.
    sink->Release();  // the record's reference is the one left
    // The record holds one sink at a time, so its reference to an earlier one is given up before
    // the new one is stored.
    if (effect->ownerSink)
        effect->ownerSink->Release();
    effect->ownerSink = unknown;
    effect->blend->SetChangeSink(unknown);
    return unknown;
}

HRESULT VideoFxSink_OnChange(IUnknown* unknown)
{
    // The pointer must come from VideoFx_CreateChangeSink; the casts do not check it.
    VideoFxSink* sink = static_cast<VideoFxSink*>(static_cast<IYqVideoFxChangeSink*>(unknown));
    if (!sink)
        return 0;
    const EffectHome home = homeOf(sink);
    tYQVIDEOFILTERCACHE* effect = VideoFxChain_FindByCookie(home.chain, sink->cookie());
    if (!effect || !effect->blend || !home.doc)
        return 0;
    // The stream is made before the lock is taken and the old keyframe dropped, so a failure here
    // leaves the effect as it was.
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || !stream)
        return 0;
    const NANOTIME t = currentTime(effect);
    Project_Lock(home.doc, TRUE);
    LONG replaced = -1, curve = YQVFX_CURVE_PREVIOUS;
    tYQVIDEOKEYFRAME* existing = nullptr;
    const LONG at = YqVideoKeyframe_Find(effect, &existing, (DWORD)(t & 0xFFFFFFFF), (LONG)(t >> 32));
    // The time is compared again, so only a keyframe exactly at t is replaced. Its curve passes to
    // the new one; otherwise YQVFX_CURVE_PREVIOUS stands.
    if (at >= 0 && existing && existing->time == t) {
        curve = dropKeyframe(effect, at);
        replaced = at;
    }
    if (SUCCEEDED(effect->blend->SaveParameters(stream))) {
        ULARGE_INTEGER size{};
        const LARGE_INTEGER zero{};
        // The position after saving is the number of bytes written. The stream is then rewound so
        // that the insertion reads from the start.
        stream->Seek(zero, STREAM_SEEK_CUR, &size);
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        LONG index = -1;
        YqVideoKeyframe_Insert(effect, (DWORD)(t & 0xFFFFFFFF), (LONG)(t >> 32), curve, stream, nullptr,
                               (DWORD)size.QuadPart, &index);
        if (replaced >= 0)
            video::keyframeChanged(replaced, effect, home.set, TRUE, TRUE);
        // With findOnly set, this finds the keyframe just inserted and adds its lane point if it
        // is missing. When a keyframe was replaced, the lane already has the point and nothing is
        // doubled.
        video::insertKeyframe(t, effect, home.set, TRUE, TRUE, TRUE, TRUE);
    }
    Project_Unlock(home.doc, TRUE);
    stream->Release();
    Project_AddRefresh(home.doc, YQPR_VIDEOFX);
    return 0;
}

namespace video {

void bindSink(IUnknown* unknown, int binding, LONG cookie, void* owner)
{
    if (unknown)
        static_cast<VideoFxSink*>(static_cast<IYqVideoFxChangeSink*>(unknown))->bind(binding, cookie, owner);
}

}  // namespace video
