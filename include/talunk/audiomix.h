/* talunk/audiomix.h - mixing one interleaved buffer into another with a gain per channel. */
#ifndef TALUNK_AUDIOMIX_H
#define TALUNK_AUDIOMIX_H

#include "audioformat.h"

/* Adds samples (frames x channels) of the source into the destination; the
 * sample at position i takes gains[i mod channels].  Integer destinations
 * saturate, floating ones are not limited. */
typedef void (YQAPI* YQMIXFUNCTION)(void* destination, const void* source, int samples,
                                    int channels, const double* gains);

/* The mix kernel for the pair of formats, or null when the pair is not supported. */
YQEXPORT YQMIXFUNCTION YQAPI YqAudio_GetMixFunction(const WAVEFORMATEX* destination,
                                                   const WAVEFORMATEX* source);
/* Mixes frames of the source into the destination with one gain per channel:
 * S_OK; E_NOTIMPL for an unsupported pair, E_INVALIDARG when the channel
 * counts differ (nothing is written then). */
YQEXPORT HRESULT YQAPI YqAudio_Mix(const WAVEFORMATEX* destinationFormat, void* destination,
                                   const WAVEFORMATEX* sourceFormat, const void* source,
                                   DWORD frames, const double* gains);

#endif
