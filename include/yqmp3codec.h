/* yqmp3codec.h - the MP3 codec component (yqmp3codec.dll), an in-process
 * COM server: its class id, its reader and writer interfaces, the records
 * they exchange, and the PCM source and progress sink objects that the
 * writer's caller hands it.
 *
 * Declared with DEFINE_GUID: one translation unit includes <initguid.h>
 * before this header to hold the definitions.
 *
 * The records live in memory only, between the file library and the codec:
 * the pointers in them have the platform's width.
 */
#ifndef YQMP3CODEC_H
#define YQMP3CODEC_H

#include <windows.h>
#include <mmreg.h>
#include <objbase.h>

/* The codec's class: a setting of this system, not of any other. */
DEFINE_GUID(CLSID_YqMp3Codec, 0x376E8B24, 0x8543, 0x4232, 0x8C, 0x00, 0xB1, 0x8E, 0xA8, 0x81, 0xE7, 0x6C);
/* The reader interface. */
DEFINE_GUID(IID_IYqMp3Reader, 0xAE31B1FE, 0x28BD, 0x11D3, 0x8A, 0x32, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x56);
/* The writer interface; also the id that the PCM source and the progress
 * sink answer. */
DEFINE_GUID(IID_IYqMp3Writer, 0xA002297A, 0xB0A8, 0x11D2, 0x8A, 0x0D, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x56);

/* The information record that GetInfo fills; the caller reserves all of it. */
#define YQMP3_INFO_BYTES 3676
typedef struct YQMP3INFO {
    BYTE  reserved0[24];
    DWORD rate;          /* byte 24: samples per second */
    DWORD channels;      /* byte 28 */
    DWORD bits;          /* byte 32: bits per sample of the PCM that Read delivers */
    DWORD lengthLow;     /* byte 36: length in sample frames, low 32 bits */
    DWORD lengthHigh;    /* byte 40: and high 32 bits */
    DWORD bitrate;       /* byte 44: of the first frame, bits per second */
    DWORD version;       /* byte 48: 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5 */
    BYTE  reserved1[YQMP3_INFO_BYTES - 52];
} YQMP3INFO;

/* The 76-byte codec parameter block of an MP3 render template, as 32-bit
 * words: word 0 the bit rate in bits per second; word 1 the encoder's
 * quality, 0 (best) to 9 (fastest), 5 in the built-ins; word 11 the value 1;
 * word 16 non-zero for mono output. */
#define YQMP3_PARAM_BYTES 76
#define YQMP3_WORD_BITRATE 0
#define YQMP3_WORD_QUALITY 1
#define YQMP3_WORD_ONE 11
#define YQMP3_WORD_MONO 16

#ifdef __cplusplus

struct IYqMp3PcmSource;
struct IYqMp3Progress;

/* What Encode and ShowSettings get: the source, the sink, and the words of
 * the template's parameter block as the file library maps them. */
struct YQMP3ENCODEPARAMS {
    IYqMp3PcmSource* source;   /* the PCM to encode */
    IYqMp3Progress* progress;  /* null for ShowSettings */
    DWORD zero0;               /* 0 */
    DWORD one;                 /* 1 */
    DWORD block0[3];           /* block words 0, 1, 2 */
    DWORD zero1;               /* 0 */
    DWORD block4[8];           /* block words 4 to 11 */
    DWORD block12;             /* block word 12 */
    void* extra;               /* the template's data beyond 76 bytes, or null */
    DWORD extraSize;           /* its size, or 0 */
    DWORD zero2[3];
    DWORD block16;             /* block word 16: mono */
};

/* Reader: decodes a file into PCM. */
struct IYqMp3Reader : public IUnknown {
    /* Describes the file at path into info (YQMP3_INFO_BYTES bytes). */
    virtual HRESULT STDMETHODCALLTYPE GetInfo(LPCWSTR path, YQMP3INFO* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;
    /* Opens path for reading; flags 0. */
    virtual HRESULT STDMETHODCALLTYPE Open(LPCWSTR path, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    /* Moves to a sample frame. */
    virtual HRESULT STDMETHODCALLTYPE Seek(LONGLONG frame) = 0;
    /* Delivers up to bytes bytes of whole sample frames; 0 at the end. */
    virtual HRESULT STDMETHODCALLTYPE Read(void* buffer, DWORD bytes, DWORD* read) = 0;
};

/* Writer: encodes PCM pulled from the parameters' source into a file. */
struct IYqMp3Writer : public IUnknown {
    /* status: the caller's own value; path: the file to make. */
    virtual HRESULT STDMETHODCALLTYPE Encode(DWORD status, LPCWSTR path, YQMP3ENCODEPARAMS* params) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;
    /* The codec's settings dialog over the parameters: S_OK when the user
     * accepted (the parameters then hold the choice), S_FALSE otherwise. */
    virtual HRESULT STDMETHODCALLTYPE ShowSettings(HWND parent, YQMP3ENCODEPARAMS* params) = 0;
};

/* The PCM that a writer pulls. */
struct IYqMp3PcmSource : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLength(LONGLONG* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLength(LONGLONG frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE Advance(LONGLONG frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;
    /* Up to bytes bytes; 0 bytes and S_OK at the end. */
    virtual HRESULT STDMETHODCALLTYPE Read(void* buffer, DWORD bytes, DWORD* read) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved3(WORD* out) = 0;
};

/* Where a writer reports its progress: each call answers 0 to ask it to stop. */
struct IYqMp3Progress : public IUnknown {
    virtual LONG STDMETHODCALLTYPE SetRange(LONGLONG frames) = 0;
    virtual LONG STDMETHODCALLTYPE SetPosition(LONGLONG frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
};

static_assert(sizeof(YQMP3INFO) == YQMP3_INFO_BYTES, "information record");
static_assert(offsetof(YQMP3INFO, rate) == 24 && offsetof(YQMP3INFO, channels) == 28 &&
                  offsetof(YQMP3INFO, bits) == 32 && offsetof(YQMP3INFO, lengthLow) == 36,
              "information record fields");

#endif /* __cplusplus */

#endif /* YQMP3CODEC_H */
