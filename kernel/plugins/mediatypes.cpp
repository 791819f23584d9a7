// mediatypes.cpp - the audio media types that the plug-in host hands to
// plug-ins, and the small stream helpers of its readers and writers.
#include <string.h>
#include <float.h>
#include "pluginhost.h"

namespace talunk::plugins {

// Makes a deep copy, to be freed with freeMediaType. Null comes back for a null source and also
// when memory runs out.
AM_MEDIA_TYPE* copyMediaType(const AM_MEDIA_TYPE* source)
{
    if (!source)
        return nullptr;
    AM_MEDIA_TYPE* t = (AM_MEDIA_TYPE*)CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE));
    if (!t)
        return nullptr;
    *t = *source;
    // The structure copy brought over the source's format pointer. It is cleared so that the two
    // types never share, and later free, the same block.
    t->pbFormat = nullptr;
    t->cbFormat = 0;
    if (source->cbFormat && source->pbFormat) {
        t->pbFormat = (BYTE*)CoTaskMemAlloc(source->cbFormat);
        if (!t->pbFormat) {
            CoTaskMemFree(t);
            return nullptr;
        }
        memcpy(t->pbFormat, source->pbFormat, source->cbFormat);
        t->cbFormat = source->cbFormat;
    }
    // Taken after the last step that can fail, so the early returns have no reference to give
    // back.
    if (t->pUnk)
        t->pUnk->AddRef();
    return t;
}

// Frees the structure as well as what it holds, so it must come from CoTaskMemAlloc, not from the
// stack.
void freeMediaType(AM_MEDIA_TYPE* type)
{
    if (!type)
        return;
    if (type->pbFormat)
        CoTaskMemFree(type->pbFormat);
    if (type->pUnk)
        type->pUnk->Release();
    CoTaskMemFree(type);
}

AM_MEDIA_TYPE* makeAudioType(const WAVEFORMATEX& format)
{
    AM_MEDIA_TYPE* t = (AM_MEDIA_TYPE*)CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE));
    if (!t)
        return nullptr;
    memset(t, 0, sizeof *t);
    t->majortype = MEDIATYPE_Audio;
    t->subtype = GUID_NULL;
    t->bFixedSizeSamples = TRUE;
    t->bTemporalCompression = FALSE;
    t->lSampleSize = 0;
    t->formattype = FORMAT_WaveFormatEx;
    // 18 bytes are a WAVEFORMATEX up to and including cbSize; extra format bytes behind it are not
    // carried over.
    t->cbFormat = 18;
    t->pbFormat = (BYTE*)CoTaskMemAlloc(18);
    if (!t->pbFormat) {
        CoTaskMemFree(t);
        return nullptr;
    }
    memcpy(t->pbFormat, &format, 18);
    return t;
}

// 16 bytes reach through wBitsPerSample but not cbSize, so check cbFormat before reading cbSize.
// The result points into the type and lives only as long as it does.
const WAVEFORMATEX* waveFormatOf(const AM_MEDIA_TYPE* type)
{
    if (!type || !type->pbFormat || type->cbFormat < 16)
        return nullptr;
    return reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
}

bool sameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b)
{
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.wBitsPerSample == b.wBitsPerSample;
}

// A type without a readable format equals nothing, not even another such type.
bool sameFormat(const AM_MEDIA_TYPE* a, const AM_MEDIA_TYPE* b)
{
    const WAVEFORMATEX* fa = waveFormatOf(a);
    const WAVEFORMATEX* fb = waveFormatOf(b);
    return fa && fb && sameFormat(*fa, *fb);
}

WAVEFORMATEX makeFormat(WORD tag, WORD channels, DWORD rate, WORD bits)
{
    WAVEFORMATEX f{};
    f.wFormatTag = tag;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    // Stereo at 16 bits gives 16 / 8 * 2 = 4 bytes a frame, and at 44100 Hz 176400 bytes a second.
    f.nBlockAlign = (WORD)(bits / 8 * channels);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    f.cbSize = 0;
    return f;
}

void resetFloatingPoint()
{
    _fpreset();
    _controlfp(_CW_DEFAULT, 0xFFFFF);
}

void clsidText(const CLSID& clsid, char* out)
{
    // The text form has 38 characters and a terminator, so 40 is enough; out must hold 40 bytes as
    // well.
    WCHAR wide[40];
    out[0] = 0;
    if (StringFromGUID2(clsid, wide, 40))
        WideCharToMultiByte(CP_ACP, 0, wide, -1, out, 40, nullptr, nullptr);
}

HRESULT readExact(IStream* stream, void* data, ULONG size)
{
    ULONG got = 0;
    HRESULT hr = stream->Read(data, size, &got);
    if (FAILED(hr))
        return hr;
    // A stream may report success for a short read, so the count decides.
    return got == size ? S_OK : YQ_E_READ;
}

HRESULT writeExact(IStream* stream, const void* data, ULONG size)
{
    ULONG put = 0;
    HRESULT hr = stream->Write(data, size, &put);
    if (FAILED(hr))
        return hr;
    return put == size ? S_OK : YQ_E_WRITE;
}

// A failed seek also gives 0, so callers cannot tell it from the start of the stream.
ULONGLONG streamPosition(IStream* stream)
{
    LARGE_INTEGER zero{};
    ULARGE_INTEGER pos{};
    if (FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &pos)))
        return 0;
    return pos.QuadPart;
}

ULONGLONG streamRemaining(IStream* stream)
{
    STATSTG st{};
    if (FAILED(stream->Stat(&st, STATFLAG_NONAME)))
        return 0;
    ULONGLONG pos = streamPosition(stream);
    // A position beyond the end counts as nothing left, where a plain subtraction would wrap.
    return st.cbSize.QuadPart > pos ? st.cbSize.QuadPart - pos : 0;
}

HRESULT seekTo(IStream* stream, ULONGLONG position)
{
    LARGE_INTEGER to;
    to.QuadPart = (LONGLONG)position;
    return stream->Seek(to, STREAM_SEEK_SET, nullptr);
}

void toAnsi(const WCHAR* in, char* out, int size)
{
    if (size <= 0)
        return;
    out[0] = 0;
    if (!in)
        return;
    // When the text does not fit, the conversion fails and may leave out without a terminator, so
    // the last byte is set to 0 in any case.
    if (!WideCharToMultiByte(CP_ACP, 0, in, -1, out, size, nullptr, nullptr))
        out[size - 1] = 0;
    out[size - 1] = 0;
}

// Here size counts wide characters, not bytes.
void toWide(const char* in, WCHAR* out, int size)
{
    if (size <= 0)
        return;
    out[0] = 0;
    if (!in)
        return;
    if (!MultiByteToWideChar(CP_ACP, 0, in, -1, out, size))
        out[size - 1] = 0;
    out[size - 1] = 0;
}

}  // namespace talunk::plugins
