/* talunk/audioformat.h - sample type of a format and small format helpers. */
#ifndef TALUNK_AUDIOFORMAT_H
#define TALUNK_AUDIOFORMAT_H

#include "base.h"
#include "sampletypes.h"
#include <mmreg.h>

/* A region of 64-bit positions: [start, start + length). */
typedef struct YQLLREGION {
    LONGLONG start;
    LONGLONG length;
} YQLLREGION;

#ifdef __cplusplus
static_assert(sizeof(YQLLREGION) == 16, "YQLLREGION is 16 bytes");
#endif

/* The sample type of the format (YQST_NONE when no kernel supports it). */
YQEXPORT YQSAMPLETYPE YQAPI YqAudio_GetSampleType(const WAVEFORMATEX* wfx);
/* Name of a format tag ("PCM", ... or the compression manager's name); S_OK,
 * or E_FAIL with "Unknown".  buffer (may be null) gets at most size - 1 characters. */
YQEXPORT HRESULT YQAPI YqAudio_GetTagText(unsigned tag, char* buffer, int size);
/* Description of a format ("44,100 Hz, 16-bit, Stereo"); S_OK, or E_FAIL with "Unknown". */
YQEXPORT HRESULT YQAPI YqAudio_GetAttribsText(const WAVEFORMATEX* wfx, char* buffer, int size);
/* Full scale of an integer width: 128, 32768, 2^23, 2^31; 1.0 for other widths. */
YQEXPORT double YQAPI YqAudio_GetNormalizeFactor(unsigned bitsPerSample);
/* Repairs a PCM format (20 bits to 24, block align recomputed): TRUE when changed. */
YQEXPORT BOOL YQAPI YqAudio_FixBadWfx(WAVEFORMATEX* wfx);
/* TRUE when tag, channels, rate and bits are equal. */
YQEXPORT BOOL YQAPI YqAudio_IsEqualFormat(const WAVEFORMATEX* a, const WAVEFORMATEX* b);
/* Fills frames of silence: S_OK, or E_FAIL for a tag without silence. */
YQEXPORT HRESULT YQAPI YqAudio_FillSilence(const WAVEFORMATEX* wfx, void* buffer, unsigned frames);
/* Silences one channel of an interleaved buffer: S_OK or E_FAIL. */
YQEXPORT HRESULT YQAPI YqAudio_FillSilenceChannel(const WAVEFORMATEX* wfx, void* buffer,
                                                  unsigned channel, unsigned frames);
/* Overlap of two regions into out: TRUE when they overlap (out untouched otherwise). */
YQEXPORT BOOL YQAPI YqIntersectRegionLongLong(YQLLREGION* out, const YQLLREGION* a,
                                              const YQLLREGION* b);

#endif
