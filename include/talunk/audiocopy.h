/* talunk/audiocopy.h - copy and convert kernels between sample types. */
#ifndef TALUNK_AUDIOCOPY_H
#define TALUNK_AUDIOCOPY_H

#include "audioformat.h"

/* Converts samples (frames x channels) from source to destination, times gain.
 * The destination may be the source itself (in-place conversion). */
typedef void (YQAPI* YQCOPYFUNCTION)(void* destination, const void* source, int samples, float gain);

/* The kernel for the pair of formats, or null when the pair is not supported. */
YQEXPORT YQCOPYFUNCTION YQAPI YqAudio_GetCopyFunction(const WAVEFORMATEX* destination,
                                                     const WAVEFORMATEX* source);
/* Converts frames of the source into the destination: S_OK, or E_NOTIMPL for an unsupported pair. */
YQEXPORT HRESULT YQAPI YqAudio_Copy(const WAVEFORMATEX* destinationFormat, void* destination,
                                    const WAVEFORMATEX* sourceFormat, const void* source,
                                    DWORD frames, float gain);

#endif
