/* talunk/channelchange.h - channel change, channel extraction and mono. */
#ifndef TALUNK_CHANNELCHANGE_H
#define TALUNK_CHANNELCHANGE_H

#include "base.h"
#include <mmsystem.h>
#include <mmreg.h>

/* S_OK; E_FAIL for channel counts or types it cannot change (mono to n
   channels, or n channels summed to mono); a plain copy for equal counts. */
YQEXPORT HRESULT YQAPI YqAudio_ChannelChange(void* dst, int dstChannels, const void* src, const WAVEFORMATEX* srcFormat, DWORD frames);
/* S_OK; E_FAIL for a channel outside the format or an unsupported type. */
YQEXPORT HRESULT YQAPI YqAudio_ExtractChannel(void* dst, int channel, const void* src, const WAVEFORMATEX* srcFormat, DWORD frames);
/* S_OK; every channel of each frame replaced by the frame's mean; E_FAIL for unsupported types. */
YQEXPORT HRESULT YQAPI YqAudio_MonoChannel(void* dst, const void* src, const WAVEFORMATEX* format, DWORD frames);

#endif
