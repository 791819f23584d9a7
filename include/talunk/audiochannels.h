/* talunk/audiochannels.h - copying and mixing single channels between
 * interleaved buffers of different channel counts. */
#ifndef TALUNK_AUDIOCHANNELS_H
#define TALUNK_AUDIOCHANNELS_H

#include "audioformat.h"

/* Converts channel srcChannel of frames of src into channel dstChannel of dst;
 * the other channels are not touched. */
typedef void (YQAPI* YQCOPYCHANNELSFUNCTION)(void* dst, int dstChannels, int dstChannel,
                                             const void* src, int srcChannels, int srcChannel,
                                             int frames);
/* Mixes channel srcChannel of src times gain into channel dstChannel of dst. */
typedef void (YQAPI* YQMIXCHANNELSFUNCTION)(void* dst, int dstChannels, int dstChannel,
                                            const void* src, int srcChannels, int srcChannel,
                                            int frames, double gain);

/* The channel copy kernel for the pair of formats, or null. */
YQEXPORT YQCOPYCHANNELSFUNCTION YQAPI YqAudio_GetCopyChannelsFunction(const WAVEFORMATEX* dstFormat,
                                                                     const WAVEFORMATEX* srcFormat);
/* The channel mix kernel for the pair of formats, or null. */
YQEXPORT YQMIXCHANNELSFUNCTION YQAPI YqAudio_GetMixChannelsFunction(const WAVEFORMATEX* dstFormat,
                                                                   const WAVEFORMATEX* srcFormat);
/* Copies each source channel i into destination channel channelMap[i]
 * (negative or too large entries are left out); no map or equal channel
 * counts: YqAudio_Copy with gain 1.0.  S_OK; E_NOTIMPL for an unsupported
 * pair; E_INVALIDARG without a map when the channel counts differ. */
YQEXPORT HRESULT YQAPI YqAudio_CopyChannels(const WAVEFORMATEX* dstFormat, void* dst,
                                            const WAVEFORMATEX* srcFormat, const void* src,
                                            int frames, const int* channelMap);

#endif
