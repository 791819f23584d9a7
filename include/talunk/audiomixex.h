/* talunk/audiomixex.h - mixing under attack-sustain-release gain envelopes, and
 * mixing source channels into chosen destination channels. */
#ifndef TALUNK_AUDIOMIXEX_H
#define TALUNK_AUDIOMIXEX_H

#include "audioformat.h"

/* An envelope as the caller describes it (times in 100 ns units). */
typedef struct tYQASR {
    DWORD    dwReserved;    /* not read */
    float    flSustain;     /* sustain level (linear gain) */
    LONGLONG ntAttack;      /* attack duration */
    LONGLONG ntRelease;     /* release duration */
    LONG     nAttackCurve;  /* curve of the attack: -1..1 straight, >= 2 slow start, <= -2 slow end */
    float    flAttackStart; /* level at the start of the attack */
    LONG     nReleaseCurve; /* curve of the release, coded as the attack's */
    float    flReleaseEnd;  /* level at the end of the release and after it */
} tYQASR;

/* An envelope cooked for a sample rate and type, in frames, with the gain
 * at the current frame and its finite differences. */
typedef struct tYQASRCOOK {
    LONG     nAttackCurve;  /* copied from the description */
    LONG     nReleaseCurve; /* copied from the description */
    LONG     cAttack;       /* attack length in frames */
    LONG     cRelease;      /* release length in frames */
    LONGLONG cSustain;      /* sustain length in frames */
    LONGLONG pos;           /* current frame, counted from the start of the attack */
    double   dSustain;      /* sustain level x level factor */
    double   dAttackStart;  /* attack start level x level factor */
    double   dReleaseEnd;   /* release end level x level factor */
    LONGLONG cSegmentLeft;  /* frames left in the current segment from pos */
    double   dGain;         /* gain at pos */
    double   dDelta;        /* gain change from pos to the next frame */
    double   dDelta2;       /* change of dDelta per frame */
} tYQASRCOOK;

#ifdef __cplusplus
#include <stddef.h>
static_assert(sizeof(tYQASR) == 40, "tYQASR is 40 bytes");
static_assert(offsetof(tYQASR, ntAttack) == 8 && offsetof(tYQASR, nAttackCurve) == 24 &&
              offsetof(tYQASR, flReleaseEnd) == 36, "tYQASR layout");
static_assert(sizeof(tYQASRCOOK) == 88, "tYQASRCOOK is 88 bytes");
static_assert(offsetof(tYQASRCOOK, cSustain) == 16 && offsetof(tYQASRCOOK, dSustain) == 32 &&
              offsetof(tYQASRCOOK, cSegmentLeft) == 56 && offsetof(tYQASRCOOK, dDelta2) == 80,
              "tYQASRCOOK layout");
#endif

/* Mixes frames of the source into a floating destination, stepping the gain
 * from ramp's dGain by dDelta (and dDelta by dDelta2) each frame; stores the
 * gain and differences reached back into the record so that the next call
 * continues the ramp. */
typedef void (YQAPI* YQMIXEXFUNCTION)(void* destination, const void* source, int frames,
                                      int channels, tYQASRCOOK* ramp);

/* Cooks an envelope for the format, duration (100 ns units) and gain, and
 * positions it: the result of YqAudio_ASRReCook. */
YQEXPORT int YQAPI YqAudio_ASRCook(const WAVEFORMATEX* sourceFormat, const tYQASR* asr,
                                   tYQASRCOOK* ramp, LONGLONG position, LONGLONG duration,
                                   double gain);
/* Positions a cooked envelope at a frame: frames left in the current attack
 * or release (low 32 bits), 0 in the sustain and after the release. */
YQEXPORT int YQAPI YqAudio_ASRReCook(tYQASRCOOK* ramp, LONGLONG position);
/* The ramped kernel for the pair (floating destinations only), or null. */
YQEXPORT YQMIXEXFUNCTION YQAPI YqAudio_GetMixExFunction(const WAVEFORMATEX* destination,
                                                       const WAVEFORMATEX* source);
/* Mixes frames under the envelope and advances it; without a record a unity
 * mix.  S_OK; S_FALSE when the pair has no ramped kernel and a unity mix was
 * done instead; E_NOTIMPL when there is no mix at all; E_INVALIDARG when the
 * channel counts differ. */
YQEXPORT HRESULT YQAPI YqAudio_MixEx(const WAVEFORMATEX* destinationFormat, void* destination,
                                     const WAVEFORMATEX* sourceFormat, const void* source,
                                     DWORD frames, tYQASRCOOK* ramp);
/* Mixes each source channel i into destination channel map[i] with gains[i];
 * negative entries and entries beyond the destination's channels are left
 * out.  Equal channel counts or no map: the result of YqAudio_Mix.  Else
 * S_OK, or E_NOTIMPL for an unsupported pair. */
YQEXPORT HRESULT YQAPI YqAudio_MixChannels(const WAVEFORMATEX* destinationFormat, void* destination,
                                           const WAVEFORMATEX* sourceFormat, const void* source,
                                           DWORD frames, const int* channelMap, const double* gains);

#endif
