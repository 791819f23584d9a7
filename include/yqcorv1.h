/* yqcorv1.h - the track effects library: class ids of its four filters and
 * their pages, the filters' parameter records and interfaces, and its plain
 * exports.
 *
 * Declared with DEFINE_GUID: one translation unit includes <initguid.h>
 * before this header to hold the definitions.  The records are also the
 * persisted and preset forms: their layouts are fixed.
 */
#ifndef YQCORV1_H
#define YQCORV1_H

#include <windows.h>
#include <mmreg.h>
#include <objbase.h>

#include "yqplugincontract.h"

/* Filters and pages. */
DEFINE_GUID(CLSID_CorvCompressor, 0x23C9F225, 0x40EC, 0x11D2, 0x9D, 0x36, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x1E);
/* The page id is the filter id plus 2 in its first part (F225, F227), while the other three
   filters step by 1 (0A, 0B), so a page id has to be looked up by name and cannot be computed from
   its filter's id. */
DEFINE_GUID(CLSID_CorvCompressorPage, 0x23C9F227, 0x40EC, 0x11D2, 0x9D, 0x36, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x1E);
DEFINE_GUID(CLSID_CorvEq, 0x8CB69A0A, 0x10E8, 0x11D2, 0x9B, 0x89, 0x00, 0x10, 0x4B, 0x8D, 0x13, 0xC2);
DEFINE_GUID(CLSID_CorvEqPage, 0x8CB69A0B, 0x10E8, 0x11D2, 0x9B, 0x89, 0x00, 0x10, 0x4B, 0x8D, 0x13, 0xC2);
DEFINE_GUID(CLSID_CorvDither, 0x260DF3E1, 0xAC77, 0x11D2, 0x9E, 0x93, 0x00, 0xC0, 0x4F, 0x68, 0xBE, 0x44);
DEFINE_GUID(CLSID_CorvDitherPage, 0x260DF3E2, 0xAC77, 0x11D2, 0x9E, 0x93, 0x00, 0xC0, 0x4F, 0x68, 0xBE, 0x44);
DEFINE_GUID(CLSID_CorvNoiseGate, 0x869419DD, 0x501F, 0x11D3, 0x8C, 0xDC, 0x00, 0xC0, 0x4F, 0x6B, 0x8E, 0x4C);
DEFINE_GUID(CLSID_CorvNoiseGatePage, 0x869419DE, 0x501F, 0x11D3, 0x8C, 0xDC, 0x00, 0xC0, 0x4F, 0x6B, 0x8E, 0x4C);

/* Parameter interfaces. */
DEFINE_GUID(IID_IYqCompressorParams, 0x23C9F22B, 0x40EC, 0x11D2, 0x9D, 0x36, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x1E);
/* By COM's rules an interface id stands for one fixed method table: a change to the methods of
   IYqEqParams, or to their order, needs a new id here. */
DEFINE_GUID(IID_IYqEqParams, 0x8CB69A0D, 0x10E8, 0x11D2, 0x9B, 0x89, 0x00, 0x10, 0x4B, 0x8D, 0x13, 0xC2);
DEFINE_GUID(IID_IYqDitherParams, 0x260DF3E4, 0xAC77, 0x11D2, 0x9E, 0x93, 0x00, 0xC0, 0x4F, 0x68, 0xBE, 0x44);
DEFINE_GUID(IID_IYqNoiseGateParams, 0x869419E0, 0x501F, 0x11D3, 0x8C, 0xDC, 0x00, 0xC0, 0x4F, 0x6B, 0x8E, 0x4C);

#ifdef __cplusplus

/* The connected format as GetFormat hands it out: the WAVEFORMATEX and two
 * zero bytes, five 32-bit words. */
struct YqFilterFormat {
    /* The system headers pack WAVEFORMATEX to 18 bytes, so pad lands at offset 18 and makes the
       20. There is no room for the extra bytes that cbSize may announce, so an extensible format
       cannot be carried whole. */
    WAVEFORMATEX wfx;
    WORD pad;
};
static_assert(sizeof(YqFilterFormat) == 20, "GetFormat writes 20 bytes");

/* Compressor: 36 bytes; floats in dB, x:1 and ms. */
struct CompressorParams {
    /* The order matters as well as the size: the six floats fill bytes 0 to 23, the record of
       SetParamsV1, and the two switches end at byte 32, the record of SetParamsV2. Both older
       forms are plain prefixes of this one, so no field may be moved or put in between. */
    float inputGain;      /* dB, -60..25 */
    float outputGain;     /* dB, -60..25 */
    float threshold;      /* dB, -60..0 */
    float ratio;          /* x:1, 1..50 */
    float attack;         /* ms, 0..500 */
    float release;        /* ms, 0..5000 */
    INT32 autoGain;       /* 0 or 1 */
    INT32 smoothSaturation; /* 0 or 1 */
    INT32 reserved;       /* always 0 */
};
static_assert(sizeof(CompressorParams) == 36, "compressor record");

/* EQ: 25 integers, 100 bytes. */
struct EqParams {
    /* Arrays run by parameter, then band: band b has its gain at byte 4*b and its width at 16 +
       4*b. A gain of 35 is 3.5 dB, but -150 is silence and not -15 dB, so it needs its own case
       before any conversion to a factor. */
    INT32 gain[4];        /* 0.1 dB, -150..150 (-150 minus infinity) */
    INT32 width[4];       /* 0.1 octave, 1..40 */
    INT32 frequency[4];   /* Hz, 20..20000 */
    INT32 bandType[4];    /* 1 low shelf, 2 band, 3 high shelf */
    INT32 stages[4];      /* 1..4 */
    INT32 enabled[4];     /* 0 or 1 */
    /* The value 4 is legal here but lies one past the end of the arrays above; test for it before
       using this field as an index. */
    INT32 currentBand;    /* 0..3, 4 none */
};
static_assert(sizeof(EqParams) == 100, "EQ record");

/* Dither: 12 bytes. */
struct DitherParams {
    /* An index and not a bit count: 16 bits is stored as 2 and 24 bits as 5. */
    INT32 depthIndex;     /* 0..6: 8, 12, 16, 18, 20, 24, 32 bits */
    INT32 ditherDepth;    /* 0 off, 1 half a bit, 2 one bit */
    INT32 noiseShape;     /* 0 off, 1 first order, 2 second order */
};
static_assert(sizeof(DitherParams) == 12, "dither record");

/* Noise gate: 12 bytes. */
struct NoiseGateParams {
    INT32 attack;         /* ms, 0..500 */
    INT32 release;        /* ms, 1..5000 */
    /* Whole tenths, unlike the compressor's float threshold: -405 is -40.5 dB. The bottom value
       -800 switches off instead of meaning -80 dB. */
    INT32 threshold;      /* 0.1 dB, -800..0; -800 is off */
};
static_assert(sizeof(NoiseGateParams) == 12, "noise gate record");

/* The numbers at the right are method table slots, counted after the three of IUnknown (0 to 2).
   Callers built against this header call by slot, so inserting, removing or reordering a method
   breaks them. */
struct IYqCompressorParams : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetParams(CompressorParams* out) = 0;          /* 3 */
    virtual HRESULT STDMETHODCALLTYPE SetParams(const CompressorParams* in) = 0;     /* 4 */
    /* The untyped pointer takes a block shorter than CompressorParams, so the compiler checks
       nothing: only 24 bytes may be read, as the full 36 would run 12 past the caller's block. */
    virtual HRESULT STDMETHODCALLTYPE SetParamsV1(const void* in24) = 0;             /* 5: first six fields */
    virtual HRESULT STDMETHODCALLTYPE SetParamsV2(const void* in32) = 0;             /* 6: first eight fields */
    virtual HRESULT STDMETHODCALLTYPE GetFormat(YqFilterFormat* out) = 0;            /* 7 */
    virtual HRESULT STDMETHODCALLTYPE SetNotify(HWND window, UINT id) = 0;           /* 8 */
    virtual HRESULT STDMETHODCALLTYPE GetInputGain(float* out) = 0;                  /* 9 */
    virtual HRESULT STDMETHODCALLTYPE SetInputGain(float v) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputGain(float* out) = 0;                 /* 11 */
    virtual HRESULT STDMETHODCALLTYPE SetOutputGain(float v) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetThreshold(float* out) = 0;                  /* 13 */
    virtual HRESULT STDMETHODCALLTYPE SetThreshold(float v) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRatio(float* out) = 0;                      /* 15 */
    virtual HRESULT STDMETHODCALLTYPE SetRatio(float v) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttack(float* out) = 0;                     /* 17 */
    virtual HRESULT STDMETHODCALLTYPE SetAttack(float v) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRelease(float* out) = 0;                    /* 19 */
    virtual HRESULT STDMETHODCALLTYPE SetRelease(float v) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAutoGain(INT32* out) = 0;                   /* 21 */
    virtual HRESULT STDMETHODCALLTYPE SetAutoGain(INT32 v) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSmoothSaturation(INT32* out) = 0;           /* 23 */
    virtual HRESULT STDMETHODCALLTYPE SetSmoothSaturation(INT32 v) = 0;
};

/* Pastes the names together: Gain with 0 declares GetGain0 and SetGain0, names that a text search
   of this header will not find. Each use takes two slots, getter first. */
#define YQ_EQ_BAND_PAIR(Name, N)                                                    \
    virtual HRESULT STDMETHODCALLTYPE Get##Name##N(INT32* out) = 0;                 \
    virtual HRESULT STDMETHODCALLTYPE Set##Name##N(INT32 v) = 0;
#define YQ_EQ_BAND_PAIRS(Name)                                                      \
    YQ_EQ_BAND_PAIR(Name, 0) YQ_EQ_BAND_PAIR(Name, 1) YQ_EQ_BAND_PAIR(Name, 2) YQ_EQ_BAND_PAIR(Name, 3)

/* With parameters counted from 0 in the order below, the getter of parameter p and band b sits in
   slot 7 + 8*p + 2*b and its setter one later. For Frequency3 that is 7 + 16 + 6 = 29, and 30 for
   the setter. */
struct IYqEqParams : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetParams(EqParams* out) = 0;                  /* 3 */
    virtual HRESULT STDMETHODCALLTYPE SetParams(const EqParams* in) = 0;             /* 4 */
    virtual HRESULT STDMETHODCALLTYPE GetFormat(YqFilterFormat* out) = 0;            /* 5 */
    virtual HRESULT STDMETHODCALLTYPE SetNotify(HWND window, UINT id) = 0;           /* 6 */
    YQ_EQ_BAND_PAIRS(Gain)                                                           /* 7-14 */
    YQ_EQ_BAND_PAIRS(Width)                                                          /* 15-22 */
    YQ_EQ_BAND_PAIRS(Frequency)                                                      /* 23-30 */
    YQ_EQ_BAND_PAIRS(Type)                                                           /* 31-38 */
    YQ_EQ_BAND_PAIRS(Stages)                                                         /* 39-46 */
    YQ_EQ_BAND_PAIRS(Enabled)                                                        /* 47-54 */
    virtual HRESULT STDMETHODCALLTYPE GetCurrentBand(INT32* out) = 0;                /* 55 */
    virtual HRESULT STDMETHODCALLTYPE SetCurrentBand(INT32 v) = 0;                   /* 56 */
    /* 57-62: E_INVALIDARG for a band outside 0..3. */
    virtual HRESULT STDMETHODCALLTYPE GetFrequencyAt(INT32* out, INT32 band) = 0;
    /* The order here is frequency, gain, width, unlike the pairs above, so the slot formula does
       not carry over. These six only read; one band's value is written through its numbered
       setter. */
    virtual HRESULT STDMETHODCALLTYPE GetGainAt(INT32* out, INT32 band) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWidthAt(INT32* out, INT32 band) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeAt(INT32* out, INT32 band) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStagesAt(INT32* out, INT32 band) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEnabledAt(INT32* out, INT32 band) = 0;
};

struct IYqDitherParams : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetParams(DitherParams* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetParams(const DitherParams* in) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFormat(YqFilterFormat* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNotify(HWND window, UINT id) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetQuantizeDepth(INT32* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetQuantizeDepth(INT32 v) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDitherDepth(INT32* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDitherDepth(INT32 v) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNoiseShape(INT32* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNoiseShape(INT32 v) = 0;
    /* Slot 13, a getter without a setter; DitherParams has no field of this name. */
    virtual HRESULT STDMETHODCALLTYPE GetReserved(INT32* out) = 0;
};

/* The first four methods stand in the same slots (3 to 6) as in the EQ and dither interfaces. The
   compressor differs: its two older setters push GetFormat to 7 and SetNotify to 8. */
struct IYqNoiseGateParams : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetParams(NoiseGateParams* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetParams(const NoiseGateParams* in) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFormat(YqFilterFormat* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNotify(HWND window, UINT id) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttack(INT32* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAttack(INT32 v) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRelease(INT32* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRelease(INT32 v) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetThreshold(INT32* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetThreshold(INT32 v) = 0;
};

/* Peak record of one channel. */
struct YqCorvFindPeak {
    float peak;      /* largest magnitude, full scale 1.0 */
    /* Counts frames, not samples or bytes: in 16-bit stereo, frame 100 starts at byte 400. With
       equal peaks at frames 10 and 50 it holds 50. */
    INT32 position;  /* frame index of the peak's last occurrence */
    /* With a run length of 3, two full-scale samples in a row leave this 0 and three set it. */
    INT32 clipped;   /* 1 when a run of full-scale samples reached the clip-run length */
};
static_assert(sizeof(YqCorvFindPeak) == 12, "peak record");

/* peaks needs one record per channel, so 24 bytes for stereo. */
typedef HRESULT(WINAPI* YqCorvFindPeaksFunc)(const void* data, int channels, int frames, int clipRun,
                                            YqCorvFindPeak* peaks);

extern "C" {
#endif

/* Plain exports (undecorated names). */
double WINAPI YqTextToDoubleToken(const char* text, const char** end);
const char* WINAPI YqGetdBStringFixed(INT32 value, INT32 decimals, INT32 floor, int addUnit);
/* Floor and decimals are swapped against YqGetdBStringFixed. Numbers convert silently between int
   and double, so a call with the wrong order still compiles. */
const char* WINAPI YqGetdBStringDouble(double value, double floor, INT32 decimals, int addUnit);
int WINAPI YqAudio_GetSampleType(const WAVEFORMATEX* wfx);
#ifdef __cplusplus
YqCorvFindPeaksFunc WINAPI YqAudio_GetFindPeaksFunction(const WAVEFORMATEX* wfx);
/* The channel count comes with the format, and clipRun stands before data, not after frames as in
   YqCorvFindPeaksFunc. peaks needs room for nChannels records. */
HRESULT WINAPI YqAudio_FindPeaks(const WAVEFORMATEX* wfx, int clipRun, const void* data, int frames,
                                 YqCorvFindPeak* peaks);
#endif
HFONT WINAPI GetWingdingsFont(void);
void WINAPI BuildPositionStringEx(char* out, int format, LONGLONG position, char* buffer, int size);
/* The COM server entry points DllRegisterServer, DllUnregisterServer,
 * DllGetClassObject and DllCanUnloadNow are declared by the system headers. */

#ifdef __cplusplus
}
#endif
#endif
