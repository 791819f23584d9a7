// formattext.cpp - names and descriptions of wave formats for the user.
//
// The kernel's own formats are named from its texts; every other format
// is named by the audio compression manager.
#include <string.h>
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>
#include "talunk.h"
#include "kernelstate.h"
#include "printfn.h"

namespace {

// Decides which formats YqAudio_GetAttribsText may describe itself. The same five tags appear in
// the switch of YqAudio_GetTagText, so a new one belongs in both.
bool kernelTag(unsigned tag)
{
    return tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT || tag == WAVE_FORMAT_YQ_UNPACKED ||
           tag == WAVE_FORMAT_YQ_SIGNED || tag == WAVE_FORMAT_YQ_BIGENDIAN;
}

LPCSTR text(UINT id) { return YqGetString(talunk::kernelState().language, id); }

// Copies at most size - 1 characters and terminates the buffer.
void copyOut(char* buffer, int size, const char* s)
{
    // Without a usable buffer nothing is written, and the calling functions still return their
    // normal code.
    if (!buffer || size <= 0)
        return;
    size_t n = strlen(s);
    // With size 4, "stereo" is cut to "ste" plus the terminator.
    if (n > (size_t)size - 1)
        n = (size_t)size - 1;
    memcpy(buffer, s, n);
    buffer[n] = 0;
}

}  // namespace

YQEXPORT HRESULT YQAPI YqAudio_GetTagText(unsigned tag, char* buffer, int size)
{
    switch (tag) {
    case WAVE_FORMAT_PCM: copyOut(buffer, size, text(22)); return S_OK;
    case WAVE_FORMAT_IEEE_FLOAT: copyOut(buffer, size, text(23)); return S_OK;
    case WAVE_FORMAT_YQ_UNPACKED: copyOut(buffer, size, text(24)); return S_OK;
    case WAVE_FORMAT_YQ_SIGNED: copyOut(buffer, size, text(25)); return S_OK;
    case WAVE_FORMAT_YQ_BIGENDIAN: copyOut(buffer, size, text(26)); return S_OK;
    default: break;
    }
    ACMFORMATTAGDETAILSA d;
    memset(&d, 0, sizeof d);
    // The structure size must be set before the call, as the compression manager uses it to check
    // the structure.
    d.cbStruct = sizeof d;
    d.dwFormatTag = tag;
    if (acmFormatTagDetailsA(nullptr, &d, ACM_FORMATTAGDETAILSF_FORMATTAG) == MMSYSERR_NOERROR) {
        copyOut(buffer, size, d.szFormatTag);
        return S_OK;
    }
    // Even on failure the buffer receives a text, so a caller may show it without testing the
    // result.
    copyOut(buffer, size, text(28));
    return E_FAIL;
}

YQEXPORT HRESULT YQAPI YqAudio_GetAttribsText(const WAVEFORMATEX* wfx, char* buffer, int size)
{
    if (!wfx) {
        copyOut(buffer, size, text(28));
        return E_FAIL;
    }
    // The kernel's wording is used only when the frame size fits the sample width, as with 2
    // channels of 16 bits and a block of 4 bytes. Other layouts go to the compression manager,
    // even under a kernel tag.
    if (kernelTag(wfx->wFormatTag) && wfx->nBlockAlign == wfx->nChannels * (wfx->wBitsPerSample / 8)) {
        char channels[64];
        if (wfx->nChannels == 1)
            copyOut(channels, sizeof channels, text(29));
        else if (wfx->nChannels == 2)
            copyOut(channels, sizeof channels, text(30));
        else
            talunk::YqPrintFn(channels, sizeof channels, text(31), (int)wfx->nChannels);
        char all[512];
        // Text 32 is a format string taking rate, bits and the channel text in this order; every
        // translation must match.
        talunk::YqPrintFn(all, sizeof all, text(32), (int)wfx->nSamplesPerSec, (int)wfx->wBitsPerSample,
                          channels);
        copyOut(buffer, size, all);
        return S_OK;
    }
    ACMFORMATDETAILSA d;
    memset(&d, 0, sizeof d);
    d.cbStruct = sizeof d;
    d.dwFormatTag = wfx->wFormatTag;
    d.pwfx = const_cast<WAVEFORMATEX*>(wfx);
    // Plain PCM and float headers may end after 16 bytes, before cbSize, so that field is read
    // only for other tags.
    d.cbwfx = (wfx->wFormatTag == WAVE_FORMAT_PCM || wfx->wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
                  ? 16 : sizeof(WAVEFORMATEX) + wfx->cbSize;
    if (acmFormatDetailsA(nullptr, &d, ACM_FORMATDETAILSF_FORMAT) == MMSYSERR_NOERROR) {
        copyOut(buffer, size, d.szFormat);
        return S_OK;
    }
    copyOut(buffer, size, text(28));
    return E_FAIL;
}
