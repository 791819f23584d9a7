// mixeroffline.cpp - rendering the mix into files: the offline render
// set-up, the mix-down of one output, and the render stream that the
// program's render job reads.
#include <windows.h>
#include <algorithm>
#include <new>
#include "talunk.h"
#include "devport.h"
#include "mixer.h"
#include "common/streamadapter.h"

namespace talunk::engine {

namespace {

// The high bit makes this a failure code, so a caller testing FAILED stops reading. Read returns
// it when no whole frame can be delivered, which includes a request smaller than one frame.
constexpr HRESULT kEndOfStream = (HRESULT)0x800A0026L;

// Derives the dependent fields from channels, bits and rate: 2 channels of 16 bits at 44,100 Hz
// give a block of 4 bytes and 176,400 bytes per second. A sample size below 8 bits would give a
// block of 0.
void completeFormat(WAVEFORMATEX& f)
{
    f.nBlockAlign = (WORD)(f.nChannels * (f.wBitsPerSample / 8));
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    f.cbSize = 0;
}

// Zero and negative times count as no frames, so a stream created with length -1 is empty.
// Otherwise the result rounds to the nearest frame: 10,000,000 units at 44,100 Hz are 44,100
// frames.
LONGLONG framesOf(LONGLONG time, DWORD rate)
{
    return time > 0 ? timeToSamples(time, (double)rate) : 0;
}

// One output file's view of the mix, read as fast as the program renders.
class RenderStream final : public talun::StreamAdapter {
public:
    // Bit 0x10000000 of the flags is split off as seekFirst_ and the rest is compared whole as the
    // mode: 0x10000001 means left channel, with a seek before the first frames.
    RenderStream(Mixer* mixer, LONG output, DWORD flags, LONGLONG start, LONGLONG length,
                 const WAVEFORMATEX& format)
        : mixer_(mixer), mode_(flags & ~0x10000000u), seekFirst_((flags & 0x10000000u) != 0), start_(start),
          length_(length), output_(output), format_(format)
    {
        // Only the fixed structure is copied, not extra bytes that may follow the caller's format,
        // so the copy must not announce any.
        format_.cbSize = 0;
        startFrame_ = framesOf(start, format_.nSamplesPerSec);
        lengthFrames_ = framesOf(length, format_.nSamplesPerSec);
    }


    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG bytes, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER offset, DWORD origin, ULARGE_INTEGER* position) override;
private:
    // Private, so that code outside the class can neither delete a stream directly nor place one
    // on the stack.
    ~RenderStream() override = default;

    Mixer* mixer_;          // not counted: the program keeps the mixer while it reads
    LONGLONG position_ = 0; // frames from the start
    DWORD mode_;            // 1 left channel, 2 right channel, else the whole mix
    bool seekFirst_;
    LONGLONG start_, length_;
    LONGLONG startFrame_ = 0, lengthFrames_ = 0;
    LONG output_;
    WAVEFORMATEX format_;
    OfflineWork work_;      // the mix in the mixer's format when the file's differs (one reader at a time)
    OfflineWork pull_;      // the mix-down's frames in the render callback's format
};

HRESULT STDMETHODCALLTYPE RenderStream::Read(void* buffer, ULONG bytes, ULONG* read)
{
    if (read)
        *read = 0;
    if (!buffer)
        return E_POINTER;
    const LONG sba = format_.nBlockAlign ? format_.nBlockAlign : 1;
    // Only whole frames are served: 10 bytes at 4 bytes per frame give 2 frames, and the last 2
    // bytes stay untouched. After a seek beyond the end, remaining is negative and the request
    // ends as end of stream.
    LONGLONG f = bytes / (ULONG)sba;
    const LONGLONG remaining = lengthFrames_ - position_;
    if (f > remaining)
        f = remaining;
    if (f <= 0)
        return kEndOfStream;
    const double rate = format_.nSamplesPerSec;
    // mixDown takes times and converts the length back to frames. At an equal rate the rounding is
    // harmless: 1 frame at 44,100 Hz becomes 227 units, which round back to 1 frame.
    const LONGLONG startTime = samplesToTime(startFrame_ + position_, rate);
    const LONGLONG lengthTime = samplesToTime(f, rate);
    // mixDown does not use the start time it is passed, so this call is what moves the mix to the
    // start. It runs again if the stream is rewound to 0 and read once more.
    if (position_ == 0 && seekFirst_)
        mixer_->UpdatePlay(startTime, -1, nullptr);

    const WAVEFORMATEX& out = mixer_->offlineOutputFormat();
    const LONG oba = out.nBlockAlign ? out.nBlockAlign : 1;
    LONGLONG done = 0;
    if (mode_ == 1 || mode_ == 2) {
        BYTE* work = work_.get((SIZE_T)f * oba);
        if (!work)
            return E_OUTOFMEMORY;
        // The mix-down writes every frame it reports; only those are handed on.
        HRESULT hr = mixer_->mixDown(output_, startTime, lengthTime, work, &done, pull_);
        if (FAILED(hr))
            return hr;
        // One channel of the mix as a stream of its own.
        int map[kMaxNodeChannels];
        // The map is indexed by source channel and holds the destination channel, -1 dropping the
        // source. Mode 2 therefore yields {-1, 0, -1, ...}: the right channel lands in channel 0
        // of the file.
        for (int i = 0; i < kMaxNodeChannels; i++)
            map[i] = -1;
        map[mode_ == 1 ? 0 : 1] = 0;
        if (FAILED(YqAudio_CopyChannels(&format_, buffer, &out, work, (DWORD)done, map)))
            return E_NOTIMPL;
    } else {
        // With equal formats the mix is rendered straight into the caller's buffer; otherwise it
        // goes to work_ first and is converted below.
        const bool same = YqAudio_IsEqualFormat(&format_, &out) != 0;
        BYTE* target = same ? static_cast<BYTE*>(buffer) : work_.get((SIZE_T)f * oba);
        if (!target)
            return E_OUTOFMEMORY;
        HRESULT hr = mixer_->mixDown(output_, startTime, lengthTime, target, &done, pull_);
        if (FAILED(hr))
            return hr;
        if (!same) {
            // A mono file of a stereo mix gets the mix folded down; any
            // other difference is converted, so that the caller never
            // receives what its buffer held before.
            if (format_.nChannels == 1 && out.nChannels == 2) {
                YqAudio_MonoChannel(target, target, &out, (DWORD)done);
                // The initializer leaves entries 2 to 15 at 0, not -1. That works because this
                // branch requires a two-channel mix, so only the first two entries have a source
                // channel.
                int map[kMaxNodeChannels] = {0, -1};
                hr = YqAudio_CopyChannels(&format_, buffer, &out, target, (DWORD)done, map);
            } else if (format_.nChannels == out.nChannels) {
                hr = YqAudio_Copy(&format_, buffer, &out, target, (DWORD)done, 1.0f);
            } else {
                // Channels keep their index and surplus ones are dropped: a 2-channel file of a
                // 6-channel mix receives channels 0 and 1.
                int map[kMaxNodeChannels];
                for (int i = 0; i < kMaxNodeChannels; i++)
                    map[i] = i < format_.nChannels ? i : -1;
                hr = YqAudio_CopyChannels(&format_, buffer, &out, target, (DWORD)done, map);
            }
            if (FAILED(hr))
                return hr;
        }
    }
    // The count is in the file's frame size, not the mix's. It may be less than requested, even 0
    // with S_OK, when the port runs out early. The failure returns above leave both *read at 0 and
    // position_ unmoved.
    if (read)
        *read = (ULONG)(done * sba);
    position_ += done;
    return S_OK;
}

// Offsets are bytes but the position is kept in whole frames, so partial frames are cut off: byte
// 10 at 4 bytes per frame is frame 2, reported back as 8. Positions before the start become 0;
// those past the end are kept, and the next Read reports end of stream. An unknown origin leaves
// the position alone.
HRESULT STDMETHODCALLTYPE RenderStream::Seek(LARGE_INTEGER offset, DWORD origin, ULARGE_INTEGER* position)
{
    const LONGLONG ba = format_.nBlockAlign ? format_.nBlockAlign : 1;
    switch (origin) {
    case STREAM_SEEK_SET: position_ = offset.QuadPart / ba; break;
    // The offset is added in bytes before dividing: from frame 5 at 4 bytes per frame, -6 gives 14
    // / 4, frame 3.
    case STREAM_SEEK_CUR: position_ = (position_ * ba + offset.QuadPart) / ba; break;
    case STREAM_SEEK_END: position_ = offset.QuadPart / ba + lengthFrames_; break;
    default: break;
    }
    if (position_ < 0)
        position_ = 0;
    if (position)
        position->QuadPart = (ULONGLONG)(position_ * ba);
    return S_OK;
}

} // namespace

// ---- The offline set-up ------------------------------------------------------------

HRESULT Mixer::attachOffline(DWORD mask)
{
    // Stops at the first failure and leaves the nodes attached so far as they are;
    // BeginOfflineRender then undoes them with detachAll.
    for (MixerEntry* e : NodeWalk(this)) {
        const DWORD kind = kindOf(e->node);
        if (!(kind & YQNK_MIXNODE) || (kind & YQNK_PREVIEWBIT))
            continue;
        // Assignable effects render with the buses they return into.
        if ((layout_ == 1 || layout_ == 2) && !(kind & YQNK_EFFECTBIT)) {
            // Bit n of the mask selects bus n, so mask 5 renders buses 0 and 2. The range test
            // also keeps the shift within 32 bits. Other layouts do not consult the mask.
            const LONG bus = propertyOf(e->node, YQNP_BUSNUMBER);
            if (bus < 0 || bus > 31 || !(mask & (1u << bus)))
                continue;
        }
        HRESULT hr = e->node->AttachSource(&callbackFormat_, &Mixer::nodeCallback, this, TRUE);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

void Mixer::detachAll(DWORD value)
{
    // Results are ignored so that one node's failure does not keep the others attached.
    for (MixerEntry* e : NodeWalk(this))
        if (e->state & YQNS_ATTACHED)
            e->node->DetachSource(value);
}

HRESULT Mixer::BeginOfflineRender(YQMIXERRENDERCALLBACK callback, WAVEFORMATEX* format, DWORD_PTR user, DWORD mask)
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    if (!format)
        return E_POINTER;
    if (layout_ > 6)
        return E_UNEXPECTED;
    // Refusing a mixer already offline also protects the saved formats and callback, which a
    // second call would overwrite with the offline ones.
    if (state_ & (YQMX_PREPARED | YQMX_OPEN | YQMX_PLAYING | YQMX_OFFLINE))
        return E_UNEXPECTED;
    if (format->nChannels == 0 || format->nSamplesPerSec == 0 || format->wBitsPerSample == 0)
        return E_INVALIDARG;
    // The live attachment steps aside for the offline one, the preview
    // port's and the device ports' preview channels with it: a port still
    // attached live would keep its live format and render thread.
    if (state_ & (YQMX_RENDER | YQMX_ATTACHED)) {
        detachPreview();
        detachAll(0);
        // Interlocked, because other threads may set bits in the state word (setAbort) and a plain
        // read and write could lose them.
        InterlockedAnd(&state_, ~(LONG)(YQMX_RENDER | YQMX_ATTACHED));
    }
    savedOutputFormat_ = outputFormat_;
    savedCallbackFormat_ = callbackFormat_;

    // The channel count comes from the mixer, not the request: a mono request with two channels
    // per bus becomes stereo. The caller learns this from the format written back on success.
    WAVEFORMATEX out{};
    out.wFormatTag = format->wFormatTag;
    out.nSamplesPerSec = format->nSamplesPerSec;
    out.wBitsPerSample = format->wBitsPerSample;
    out.nChannels = (WORD)channelsPerBus_;
    completeFormat(out);
    // The callback format has two channels whatever the output has. A nonzero callbackTag_ or
    // callbackBits_ overrides the requested value.
    WAVEFORMATEX cb{};
    cb.wFormatTag = callbackTag_ ? (WORD)callbackTag_ : format->wFormatTag;
    cb.nChannels = 2;
    cb.nSamplesPerSec = format->nSamplesPerSec;
    cb.wBitsPerSample = callbackBits_ ? (WORD)callbackBits_ : format->wBitsPerSample;
    completeFormat(cb);
    // Both formats must be in place before attachOffline, which hands callbackFormat_ to the
    // nodes.
    outputFormat_ = out;
    callbackFormat_ = cb;

    HRESULT hr = (layout_ >= 3 && layout_ <= 6) ? E_NOTIMPL : attachOffline(mask);
    if (FAILED(hr)) {
        // Some nodes may already be attached when a later one fails, so they are detached before
        // the formats go back.
        detachAll(1);
        outputFormat_ = savedOutputFormat_;
        callbackFormat_ = savedCallbackFormat_;
        return hr;
    }
    savedCallback_ = callbackOf(&savedUser_);
    setCallback(callback, user);
    *format = outputFormat_;
    // Set only once everything has succeeded, so EndOfflineRender does nothing after a failed
    // start.
    InterlockedOr(&state_, (LONG)YQMX_OFFLINE);
    return hr;
}

HRESULT Mixer::EndOfflineRender()
{
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    if (!(state_ & YQMX_OFFLINE))
        return S_OK;
    // Nodes are detached while the offline callback and formats are still in force, and only then
    // are the saved ones put back. The live attachment is not renewed here.
    detachAll(1);
    setCallback(savedCallback_, savedUser_);
    outputFormat_ = savedOutputFormat_;
    callbackFormat_ = savedCallbackFormat_;
    InterlockedAnd(&state_, ~(LONG)YQMX_OFFLINE);
    return S_OK;
}

HRESULT Mixer::CreateRenderStream(IStream** out, LONG output, DWORD flags, LONGLONG start, LONGLONG length,
                                  YQMIXERRENDERCALLBACK, const WAVEFORMATEX* format, DWORD_PTR)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!format || format->nBlockAlign == 0 || format->nSamplesPerSec == 0)
        return E_INVALIDARG;
    auto* stream = new (std::nothrow) RenderStream(this, output, flags, start, length, *format);
    if (!stream)
        return E_OUTOFMEMORY;
    return stream->QueryInterface(IID_IStream, reinterpret_cast<void**>(out));
}

// ---- The mix-down of one output ------------------------------------------------------

HRESULT Mixer::mixDown(LONG output, LONGLONG, LONGLONG length, BYTE* destination, LONGLONG* frames,
                       OfflineWork& scratch)
{
    *frames = 0;
    const LONGLONG n = framesOf(length, outputFormat_.nSamplesPerSec);
    DevicePort* port = nullptr;
    NodeWalk walk(this);
    // Takes the first running device port that fits: -1 accepts any, and output 0 also accepts a
    // port without inputs.
    for (MixerEntry* e = nodes_; e && !port; e = e->next) {
        if (!isDevicePort(e->node) || !(e->state & YQNS_RUNNING))
            continue;
        auto* candidate = static_cast<DevicePort*>(static_cast<MixerNode*>(e->node));
        if (output == -1 || candidate->feedsBus(output) || (output == 0 && !candidate->hasInputs()))
            port = candidate;
    }
    if (!port)
        return E_UNEXPECTED;
    const LONG cba = callbackFormat_.nBlockAlign ? callbackFormat_.nBlockAlign : 1;
    const LONG oba = outputFormat_.nBlockAlign ? outputFormat_.nBlockAlign : 1;
    BYTE* work = scratch.get((SIZE_T)n * cba);
    if (!work)
        return E_OUTOFMEMORY;
    const LONG block = port->blockFrames() > 0 ? port->blockFrames() : 4096;
    LONGLONG done = 0;
    while (done < n) {
        // With 4096-frame blocks, 10,000 frames are pulled as 4096, 4096 and 1808.
        const LONG want = (LONG)std::min<LONGLONG>(n - done, block);
        const LONG got = port->offlinePull(work + (SIZE_T)done * cba, want, output);
        // An abort leaves *frames at 0, even if earlier blocks were already written to the
        // destination.
        if (got < 0)
            return YQ_E_MIXERABORT;
        if (got == 0)
            break;
        // The two offsets differ by frame size: frame 4096 lies at byte 16,384 with 4-byte output
        // frames, but at 32,768 with 8-byte callback frames.
        const HRESULT copied = YqAudio_Copy(&outputFormat_, destination + (SIZE_T)done * oba, &callbackFormat_,
                                            work + (SIZE_T)done * cba, (DWORD)got, 1.0f);
        if (FAILED(copied)) {
            // Frames that cannot be converted are not handed on as if rendered.
            reportEngineFailure(copied, "offline render: the mix could not be converted to the output format");
            *frames = done;
            return copied;
        }
        done += got;
    }
    *frames = done;
    return S_OK;
}

} // namespace talunk::engine
