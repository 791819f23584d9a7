// trackblock.cpp - rendering one scheduled block on the track render thread:
// the sources' frames converted to float stereo at the mix rate (directly
// or through the track's resampler slots), their gain ramps applied and
// summed, then the track's effect chain over the result.  The track's
// section is held (trackrender.h).
#include <math.h>
#include <initializer_list>
#include <string.h>
#include "trackrender.h"
#include "talun/mediapool.h"
#include "talun/project.h"
#include "talun/trackchain.h"
#include "talunk/audiocopy.h"
#include "talunk/resampler.h"

namespace playback {

namespace {

constexpr unsigned kFlagsFiltered = 0x3222;  // fixed output, read-only source, linear with an order-4 low-pass
constexpr unsigned kFlagsUpsampleHigh = 0x3202;
// Source frames gathered beyond what the resampler says it needs for a block.
constexpr LONG kGuardFrames = 32;

// Packed 32-bit float: stereo at 48000 gives a block align of 8 and 384000 bytes a second.
WAVEFORMATEX floatFormat(WORD channels, DWORD rate)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = 32;
    f.nBlockAlign = (WORD)(4 * channels);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// The gain of a source: the ramp's curve over the block, or its constant.
void applyRamp(BlockSource& s, float* frames, LONG count)
{
    // Curve 0 means no ramp: second is then the constant gain, and a gain of 1 leaves the frames
    // untouched.
    if (s.curve == 0) {
        if (s.second != 1.0f)
            MixKernel_Gain(frames, frames, count, s.second, FALSE);
        return;
    }
    MixRamp r;
    r.curve = s.curve;
    r.first = s.first;
    r.second = s.second;
    r.position = s.rampPosition;
    // The 64-bit length is clamped into a DWORD, since a plain cast would wrap: -5 becomes 0, and
    // 0x100000000 becomes 0xFFFFFFFF.
    r.length = s.rampLength < 0 ? 0 : s.rampLength > 0xFFFFFFFFLL ? 0xFFFFFFFFu : (DWORD)s.rampLength;
    MixKernel_Ramp(frames, frames, count, &r, FALSE);
}

// Copies count source frames from frame on into out (float stereo): the
// request, then its continuation, then silence.
void gather(const BlockSource& s, const WAVEFORMATEX& fmt, LONGLONG frame, LONG count, float* out)
{
    LONG done = 0;
    for (DiskRequest* q : {s.request, s.continuation}) {
        if (!q || done >= count)
            continue;
        const BYTE* data = nullptr;
        // Both requests are addressed by the same source frame numbers. For 1000 frames, if the
        // request gives 600, the continuation is asked for frame + 600; if it gives 300, the last
        // 100 are silence.
        LONG n = DiskRequest_GetFrames(q, frame + done, &data);
        if (n <= 0 || !data)
            continue;
        if (n > count - done)
            n = count - done;
        ConvertToStereo(fmt, data, n, out + (SIZE_T)done * 2, 1.0f);
        done += n;
    }
    if (done < count)
        memset(out + (SIZE_T)done * 2, 0, (SIZE_T)(count - done) * 2 * sizeof(float));
}

// Prefers a slot already running this stream, event and ratio, so that its resampler can play on
// from the last block. Otherwise it returns a slot to be taken over, but never avoid, which holds
// the other source of the same block.
YQTRACKRENDERSLOT* findSlot(YQTRACK* t, const BlockSource& s, double ratio, int preferred, YQTRACKRENDERSLOT* avoid)
{
    YQTRACKRENDERSLOT* slots = t->Audio.Render.aSlots;
    for (int i = 0; i < 2; ++i)
        if (&slots[i] != avoid && slots[i].pResampler && slots[i].pStream == s.stream && slots[i].pEvent == s.event &&
            slots[i].dRatio == ratio)
            return &slots[i];
    YQTRACKRENDERSLOT* slot = &slots[preferred];
    if (slot == avoid)
        slot = &slots[1 - preferred];
    return slot;
}

// One source resampled into out; false when no resampler can be had.
bool renderResampled(YQTRACK* t, RenderBlock* b, BlockSource& s, const WAVEFORMATEX& fmt, double ratio, int preferred,
                     YQTRACKRENDERSLOT* avoid, YQTRACKRENDERSLOT** used, float* out, RenderScratch* scratch,
                     bool crossfade)
{
    YQTRACKRENDERSLOT* slot = findSlot(t, s, ratio, preferred, avoid);
    *used = slot;
    // loopLength must not be zero. The position counts frames at the mix rate, which is why it is
    // divided by ratio below to get a source frame.
    const LONGLONG mod = s.sourcePosition % s.loopLength;
    HYQRESAMPLEINSTANCE h = static_cast<HYQRESAMPLEINSTANCE>(slot->pResampler);
    bool reposition = false;
    if (!h || slot->pStream != s.stream || slot->pEvent != s.event || slot->dRatio != ratio) {
        const unsigned flags = (ratio > 1.0 && fmt.nSamplesPerSec > scratch->filterBelow) ? kFlagsUpsampleHigh
                                                                                           : kFlagsFiltered;
        if (h) {
            if (FAILED(YqAudio_ResampleResetEx(h, YQST_F32, ratio, 2, 1))) {
                YqAudio_ResampleClose(h);
                h = nullptr;
            }
        }
        if (!h && FAILED(YqAudio_ResampleOpenEx(&h, YQST_F32, 2, ratio, flags)))
            h = nullptr;
        // The keys are stored even when the open failed. The null pResampler keeps findSlot from
        // matching the slot, and the next block tries the open again.
        slot->pResampler = h;
        slot->pStream = s.stream;
        slot->pEvent = s.event;
        slot->dRatio = ratio;
        reposition = true;
        if (!h)
            return false;
    }
    const double expected = (double)mod / ratio;
    const double at = (double)YqAudio_ResampleGetSrcPos(h);
    // The resampler reports a whole frame while expected may have a fraction, so a small
    // difference is normal and must not cause a restart in the middle of the sound. A larger one
    // means the source has jumped, or the slot was just taken over.
    if (reposition || fabs(at - expected) > (crossfade ? 2.0 : 1.0)) {
        YqAudio_ResampleResetEx(h, YQST_F32, ratio, 2, 1);
        YqAudio_ResampleSetSrcPos(h, 0);
        YqAudio_ResampleSetDstPos(h, 0);
        // Ties the resampler's zero to this place in the source. At 44100 into a 48000 mix, mod
        // 48000 pairs with source frame 44100.
        YqAudio_ResampleSetDstOffset(h, mod);
        YqAudio_ResampleSetSrcOffset(h, (INT64)floor(expected));
    }
    LONG frames = b->wanted;
    // Read after any repositioning, since the frames gathered must start exactly where the
    // resampler will read.
    const LONGLONG first = YqAudio_ResampleGetSrcPos(h);
    LONGLONG need = YqAudio_ResampleGetSrcFromDst(h, frames) + kGuardFrames;
    const LONGLONG capacity = scratch->conversionBytes / 8;
    // The conversion buffer holds capacity stereo float frames. When the block needs more, the
    // output is halved until its input fits: at ratio 0.5 with room for 4000, 2048 frames need
    // about 4096 + 32, so 1024 are made.
    if (need > capacity) {
        need = capacity;
        while (frames > 1 && YqAudio_ResampleGetSrcFromDst(h, frames) + kGuardFrames > capacity)
            frames /= 2;
    }
    float* conv = reinterpret_cast<float*>(scratch->conversion);
    gather(s, fmt, first, (LONG)need, conv);
    LONG got = frames > 0 ? YqAudio_ResampleEx(h, out, conv, frames) : 0;
    if (got <= 0) {
        // Nothing to produce: one frame holds the block.
        memcpy(out, conv, 2 * sizeof(float));
        got = 1;
    }
    // A short result shortens the whole block. The caller, the second source and the effect chain
    // all go by the reduced wanted.
    if (got < b->wanted)
        b->wanted = got;
    return true;
}

// One source into out (b->wanted frames); the resampler slot used, if any.
void renderSource(YQTRACK* t, RenderBlock* b, BlockSource& s, int preferred, YQTRACKRENDERSLOT* avoid,
                  YQTRACKRENDERSLOT** used, float* out, RenderScratch* scratch, bool crossfade)
{
    *used = nullptr;
    WAVEFORMATEX fmt{};
    // A source that cannot be read gives silence for its full length. The zero rate is caught here
    // because the ratio below divides by it.
    if (!s.stream || FAILED(MediaStream_GetReadFormat(s.stream, &fmt)) || fmt.nSamplesPerSec == 0) {
        memset(out, 0, (SIZE_T)b->wanted * 8);
        return;
    }
    // Output frames per source frame: 44100 into 48000 at rate 1 gives about 1.088, at rate 2
    // about 0.544.
    double ratio = (double)scratch->mixRate / fmt.nSamplesPerSec / s.rate;
    ratio = ratio < 1.0 / 16 ? 1.0 / 16 : ratio > 16.0 ? 16.0 : ratio;
    // At the mix rate the frames are copied straight across and no slot is used, so used stays
    // null.
    if (fabs(ratio - 1.0) <= 1e-12) {
        const LONGLONG mod = s.sourcePosition % s.loopLength;
        gather(s, fmt, mod, b->wanted, out);
    } else if (!renderResampled(t, b, s, fmt, ratio, preferred, avoid, used, out, scratch, crossfade)) {
        memset(out, 0, (SIZE_T)b->wanted * 8);
        return;
    } else if (crossfade && s.curve != 0) {
        // Inside a crossfade a resampled source sounds only within its ramp.
        const LONGLONG left = s.rampLength - s.rampPosition;
        // With a ramp length of 500 and position 200, 300 frames are left; in a block of 512,
        // frames 300 to 511 are cleared.
        if (left <= 0)
            memset(out, 0, (SIZE_T)b->wanted * 8);
        else if (left < b->wanted)
            memset(out + left * 2, 0, (SIZE_T)(b->wanted - left) * 8);
    }
    applyRamp(s, out, b->wanted);
}

// Skips the same entries as RenderBlock_RunChain, so a true result means that at least one effect
// would run.
bool chainActive(YQTRACK* t)
{
    const LONG n = TrackChain_GetCount(t);
    for (LONG i = 0; i < n; ++i) {
        YQCHAINENTRY* e = TrackChain_GetEntryRecord(t, i);
        if (e && e->pProcess && !(e->fdwEntry & YQFX_BYPASSED))
            return true;
    }
    return false;
}

}  // namespace

// Writes frames * 2 floats to out, whatever the channel count; input that cannot be converted
// becomes silence. A channel count of 0 is taken as mono.
void ConvertToStereo(const WAVEFORMATEX& format, const BYTE* data, LONG frames, float* out, float gain)
{
    if (frames <= 0)
        return;
    const WORD channels = format.nChannels ? format.nChannels : 1;
    if (channels == 2) {
        const WAVEFORMATEX dst = floatFormat(2, format.nSamplesPerSec);
        if (FAILED(YqAudio_Copy(&dst, out, &format, data, (DWORD)frames, gain)))
            memset(out, 0, (SIZE_T)frames * 8);
        return;
    }
    // Mono is converted in place at the start of out and widened from the
    // end backwards; more channels keep their first two.
    WAVEFORMATEX one = format;
    one.nChannels = 1;
    // One channel's share of a frame: six 16-bit channels have a block align of 12, so 2 here, and
    // the second channel starts 2 bytes in.
    one.nBlockAlign = (WORD)(format.nBlockAlign / channels);
    const WAVEFORMATEX dst = floatFormat(1, format.nSamplesPerSec);
    if (channels == 1) {
        if (FAILED(YqAudio_Copy(&dst, out, &format, data, (DWORD)frames, gain))) {
            memset(out, 0, (SIZE_T)frames * 8);
            return;
        }
        // Going backwards, each sample is read before its place is overwritten. Forwards, frame 0
        // would write out[1] before frame 1 had read it.
        for (LONG i = frames - 1; i >= 0; --i) {
            const float v = out[i];
            out[2 * i] = v;
            out[2 * i + 1] = v;
        }
        return;
    }
    for (LONG i = 0; i < frames; ++i) {
        const BYTE* frame = data + (SIZE_T)i * format.nBlockAlign;
        for (int ch = 0; ch < 2; ++ch)
            if (FAILED(YqAudio_Copy(&dst, out + 2 * i + ch, &one, frame + ch * one.nBlockAlign, 1, gain)))
                out[2 * i + ch] = 0.0f;
    }
}

// Runs the active effects in order, each in place over the result of the one before. Returns TRUE
// when none of them reported output, which includes an empty or wholly bypassed chain, even if
// frames holds sound.
BOOL RenderBlock_RunChain(YQTRACK* t, float* frames, LONG count, BOOL tail, DWORD rate, YQPROJECT* project)
{
    BOOL silent = TRUE;
    const LONG n = TrackChain_GetCount(t);
    for (LONG i = 0; i < n; ++i) {
        YQCHAINENTRY* e = TrackChain_GetEntryRecord(t, i);
        if (!e || !e->pProcess || (e->fdwEntry & YQFX_BYPASSED))
            continue;
        // The format is set once and remembered in the flag. A chain already prepared does not see
        // a new rate until RenderBlock_ResetChain clears it.
        if (!(e->fdwEntry & YQFX_PREPARED)) {
            e->pProcess->SetFormat(2, (LONG)rate);
            e->fdwEntry |= YQFX_PREPARED;
        }
        if (e->pProcess->IsUnchanged() != S_FALSE)
            e->pProcess->UpdateParams(FALSE, Project_GetTempo(project));
        // Set afresh for each effect, so one that reports fewer frames does not shorten the next
        // one's input.
        LONG done = count;
        const HRESULT hr = e->pProcess->Process(frames, &done, tail);
        if (hr == S_OK && done > 0)
            silent = FALSE;
    }
    return silent;
}

// Stops only effects that were prepared, and clears the flag so that the next run sets their
// format again before processing.
void RenderBlock_ResetChain(YQTRACK* t)
{
    const LONG n = TrackChain_GetCount(t);
    for (LONG i = 0; i < n; ++i) {
        YQCHAINENTRY* e = TrackChain_GetEntryRecord(t, i);
        if (e && e->pProcess && (e->fdwEntry & YQFX_PREPARED)) {
            e->pProcess->Stop();
            e->fdwEntry &= ~YQFX_PREPARED;
        }
    }
}

void RenderBlock_CloseResamplers(YQTRACK* t)
{
    for (YQTRACKRENDERSLOT& slot : t->Audio.Render.aSlots) {
        if (slot.pResampler)
            YqAudio_ResampleClose(static_cast<HYQRESAMPLEINSTANCE>(slot.pResampler));
        // Clears the keys with the handle, so findSlot cannot match a closed resampler.
        memset(&slot, 0, sizeof(slot));
    }
}

// The result is either b or the scratch's spare block, so the caller must go on with the returned
// pointer. The kind chooses the path: 0 has no source, 1 has one, 2 crossfades two.
RenderBlock* RenderBlock_Render(RenderBlock* b, RenderScratch* scratch)
{
    YQTRACK* t = b->track;
    const DWORD rate = scratch->mixRate;
    if (b->kind == 0) {
        RenderBlock* spare = scratch->spare;
        // With no source, silence is run through the chain so that effects such as an echo can
        // ring out. The spare is returned only if some effect produced output.
        if (spare && spare->buffer && chainActive(t)) {
            LONG n = b->wanted;
            // Eight bytes hold one stereo float frame, so a spare of 65536 bytes limits the tail
            // to 8192 frames.
            const LONG capacity = (LONG)(spare->bufferBytes / 8);
            if (n > capacity)
                n = capacity;
            memset(spare->buffer, 0, (SIZE_T)n * 8);
            if (!RenderBlock_RunChain(t, spare->buffer, n, TRUE, rate, scratch->project)) {
                spare->start = b->start;
                spare->wanted = n;
                spare->rendered = n;
                spare->bytesRendered = (DWORD)n * 8;
                spare->kind = 0;
                return spare;
            }
        }
        b->rendered = b->wanted;
        b->bytesRendered = (DWORD)b->wanted * 8;
        return b;
    }
    // Without a buffer, or with a kind above 2, the block counts as rendered in full and the chain
    // is not run.
    if (!b->buffer || b->kind > 2) {
        if (b->buffer)
            memset(b->buffer, 0, (SIZE_T)b->wanted * 8);
        b->rendered = b->wanted;
        b->bytesRendered = (DWORD)b->wanted * 8;
        return b;
    }
    YQTRACKRENDERSLOT* first = nullptr;
    YQTRACKRENDERSLOT* second = nullptr;
    const bool crossfade = b->kind == 2;
    renderSource(t, b, b->src[0], 0, nullptr, &first, b->buffer, scratch, crossfade);
    if (crossfade) {
        // The second source goes through the spare's buffer, then onto the first.
        RenderBlock* spare = scratch->spare;
        float* tmp = spare && spare->buffer ? spare->buffer : nullptr;
        if (tmp) {
            const LONG wanted = b->wanted;
            // Passing first as the slot to avoid keeps this source from taking over the resampler
            // just used. When this source later plays alone, findSlot finds it again in its slot
            // by its keys, and it can continue without a restart.
            renderSource(t, b, b->src[1], 1, first, &second, tmp, scratch, true);
            // Adds the second source onto the first over the length left after both, since either
            // may have reduced wanted.
            MixKernel_Gain(b->buffer, tmp, b->wanted, 1.0f, TRUE);
            if (b->wanted < wanted) {
                // The second source produced fewer frames: the block ends there.
            }
        }
    }
    // Effects run once, over the finished sum, after the sources' own gains. The silence result
    // matters only for tails, so it is dropped here.
    RenderBlock_RunChain(t, b->buffer, b->wanted, FALSE, rate, scratch->project);
    b->rendered = b->wanted;
    b->bytesRendered = (DWORD)b->wanted * 8;
    return b;
}

}  // namespace playback
