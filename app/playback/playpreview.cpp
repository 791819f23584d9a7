// playpreview.cpp - the preview port's sound: one media stream read through
// a disk audio source, converted to float stereo and resampled to the mix
// rate when the rates differ.  Opened and closed by the mixer's preview
// notices, rendered on the preview port's render thread; the state is one
// at a time, guarded by its own section (never held across a wait for
// another thread).
#include <math.h>
#include <new>
#include <string.h>
#include "trackrender.h"
#include "common/lock.h"
#include "talunk/mixer.h"
#include "talunk/resampler.h"

namespace playback {

namespace {

constexpr unsigned kPreviewFlags = 0x1202;
constexpr LONG kGuardFrames = 32;

struct Preview {
    CDiskAudioSource* source = nullptr;
    HYQRESAMPLEINSTANCE resampler = nullptr;
    BYTE* conversion = nullptr;   // raw frames of the stream
    DWORD conversionBytes = 0;
    float* stereo = nullptr;      // the same frames as float stereo
    DWORD mixRate = 0;
    WAVEFORMATEX streamFormat{};
    double ratio = 1.0;
};

CRITICAL_SECTION* previewLock()
{
    static CRITICAL_SECTION cs;
    static LONG once = 0;
    static volatile LONG ready = 0;
    if (InterlockedCompareExchange(&once, 1, 0) == 0) {
        InitializeCriticalSection(&cs);
        InterlockedExchange(&ready, 1);
    }
    while (!ready)
        Sleep(0);
    return &cs;
}

Preview g_preview;

void closeLocked()
{
    Preview& p = g_preview;
    if (p.resampler)
        YqAudio_ResampleClose(p.resampler);
    if (p.source)
        p.source->Destroy(1);
    delete[] p.conversion;
    delete[] p.stereo;
    p = Preview{};
}

void placeResampler(Preview& p, LONGLONG position)
{
    YqAudio_ResampleResetEx(p.resampler, YQST_F32, p.ratio, 2, 1);
    YqAudio_ResampleSetSrcPos(p.resampler, 0);
    YqAudio_ResampleSetDstPos(p.resampler, 0);
    YqAudio_ResampleSetDstOffset(p.resampler, position);
    YqAudio_ResampleSetSrcOffset(p.resampler, (INT64)((double)position / p.ratio));
}

// Reads count frames from frame on into the float stereo buffer, in reads
// no larger than the conversion buffer; what the source does not give is
// silence.  False when the first read fails.
bool readFrames(Preview& p, LONGLONG frame, LONG count)
{
    const WORD align = p.streamFormat.nBlockAlign;
    const LONG chunk = (LONG)(p.conversionBytes / align);
    LONG done = 0;
    while (done < count) {
        LONG want = count - done;
        if (want > chunk)
            want = chunk;
        int got = 0;
        const HRESULT hr = p.source->Read(frame + done, want, p.conversion, want, &got);
        if (FAILED(hr) && done == 0 && hr != (HRESULT)0x800A0026L)
            return false;
        if (got <= 0)
            break;
        if (got > want)
            got = want;
        ConvertToStereo(p.streamFormat, p.conversion, got, p.stereo + (SIZE_T)done * 2, 1.0f);
        done += got;
    }
    if (done < count)
        memset(p.stereo + (SIZE_T)done * 2, 0, (SIZE_T)(count - done) * 8);
    return true;
}

}  // namespace

void PlayPreview_Open(YQMEDIASTREAM* stream, const WAVEFORMATEX* format, LONGLONG position)
{
    talun::Lock lock(previewLock());
    closeLocked();
    if (!stream || !format || format->nSamplesPerSec == 0)
        return;
    Preview& p = g_preview;
    p.source = new (std::nothrow) CDiskAudioSource(stream);
    if (!p.source || FAILED(p.source->Open()) || !p.source->GetFormat() || !p.source->GetFormat()->nBlockAlign) {
        closeLocked();
        return;
    }
    p.streamFormat = *p.source->GetFormat();
    p.mixRate = format->nSamplesPerSec;
    // One second of frames at the mix rate, 64 bytes each.
    p.conversionBytes = p.mixRate * 64;
    const LONG stereoFrames = (LONG)(p.conversionBytes / p.streamFormat.nBlockAlign) + 1;
    p.conversion = new (std::nothrow) BYTE[p.conversionBytes];
    p.stereo = new (std::nothrow) float[(size_t)stereoFrames * 2];
    if (!p.conversion || !p.stereo) {
        closeLocked();
        return;
    }
    if (p.streamFormat.nSamplesPerSec != p.mixRate) {
        p.ratio = (double)p.mixRate / p.streamFormat.nSamplesPerSec;
        if (FAILED(YqAudio_ResampleOpenEx(&p.resampler, YQST_F32, 2, p.ratio, kPreviewFlags))) {
            closeLocked();
            return;
        }
        placeResampler(p, position);
    }
}

LONG PlayPreview_Render(const WAVEFORMATEX* format, void* buffer, DWORD flags, double rate, LONGLONG position,
                        LONG frames)
{
    talun::Lock lock(previewLock());
    Preview& p = g_preview;
    if (!p.source || !format || !buffer || frames <= 0 || format->nChannels != 2 || format->wBitsPerSample != 32)
        return -2;
    float* out = static_cast<float*>(buffer);
    const LONG chunkFrames = (LONG)(p.conversionBytes / p.streamFormat.nBlockAlign);
    if (!p.resampler) {
        LONG done = 0;
        while (done < frames) {
            LONG n = frames - done;
            if (n > chunkFrames)
                n = chunkFrames;
            if (!readFrames(p, position + done, n))
                return done ? done : -2;
            memcpy(out + (SIZE_T)done * 2, p.stereo, (SIZE_T)n * 8);
            done += n;
        }
        return frames;
    }
    if ((flags & YQRF_DISCONTINUITY) || rate != 1.0)
        placeResampler(p, position);
    LONG done = 0;
    while (done < frames) {
        LONG n = frames - done;
        // Never more source frames than the buffer holds.
        while (n > 1 && YqAudio_ResampleGetSrcFromDst(p.resampler, n) + kGuardFrames > chunkFrames)
            n /= 2;
        const LONGLONG need = YqAudio_ResampleGetSrcFromDst(p.resampler, n) + kGuardFrames;
        if (!readFrames(p, YqAudio_ResampleGetSrcPos(p.resampler), (LONG)need))
            return done ? done : -2;
        const LONG got = YqAudio_ResampleEx(p.resampler, out + (SIZE_T)done * 2, p.stereo, n);
        if (got <= 0)
            break;
        done += got;
    }
    return done > 0 ? done : -2;
}

void PlayPreview_Close(void)
{
    talun::Lock lock(previewLock());
    closeLocked();
}

}  // namespace playback
