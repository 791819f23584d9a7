/* talunk/audiopeaks.h - per-channel peak and clip scan of a buffer. */
#ifndef TALUNK_AUDIOPEAKS_H
#define TALUNK_AUDIOPEAKS_H

#include "audioformat.h"

/* Result of the scan for one channel. */
typedef struct tYQPEAKINFO {
    float flPeak;   /* largest magnitude, full scale about 1.0 */
    LONG  nPos;     /* frame index of the peak (at the start of a full-scale run); never negative */
    LONG  fClipped; /* 1 when the channel clipped, else 0 */
} tYQPEAKINFO;

#ifdef __cplusplus
static_assert(sizeof(tYQPEAKINFO) == 12, "tYQPEAKINFO is 12 bytes");
#endif

/* Scans interleaved data; clipRun <= 0 turns the full-scale run test off. */
typedef void (YQAPI* YQPEAKFUNCTION)(int channels, int clipRun, const void* data, int frames,
                                     tYQPEAKINFO* peaks);

/* The scan kernel of the format's sample type, or null (big-endian and unsupported types). */
YQEXPORT YQPEAKFUNCTION YQAPI YqAudio_GetFindPeaksFunction(const WAVEFORMATEX* wfx);
/* Scans frames into one result per channel: S_OK, or E_NOTIMPL without a kernel. */
YQEXPORT HRESULT YQAPI YqAudio_FindPeaks(const WAVEFORMATEX* wfx, int clipRun, const void* data,
                                         DWORD frames, tYQPEAKINFO* peaks);

#endif
