/* talunk/pixeltypes.h - pixel types, the packed DIB and the colour records. */
#ifndef TALUNK_PIXELTYPES_H
#define TALUNK_PIXELTYPES_H

#include "talunk/base.h"

/* Pixel type codes derived from a bitmap header (0 = not supported). */
enum YqPixelType {
    YQPIXEL_NONE = 0,
    YQPIXEL_MONO = 16,      /* BI_RGB, 1 bit, colour table (read as black and white) */
    YQPIXEL_GREY1 = 17,     /* "YQGS" 1-bit grey */
    YQPIXEL_GREY2 = 18,     /* "YQGS" 2-bit grey */
    YQPIXEL_GREY4 = 19,     /* "YQGS" 4-bit grey */
    YQPIXEL_GREY8 = 20,     /* "YQGS" 8-bit grey */
    YQPIXEL_GREY16 = 21,    /* "YQGS" 16-bit grey */
    YQPIXEL_GREY32 = 22,    /* "YQGS" 32-bit float grey */
    YQPIXEL_PAL4 = 23,      /* BI_RGB 4-bit palette index */
    YQPIXEL_PAL8 = 24,      /* BI_RGB 8-bit palette index */
    YQPIXEL_RGB555 = 25,    /* 16-bit 5:5:5, blue in the low bits */
    YQPIXEL_RGB565 = 26,    /* 16-bit 5:6:5 bit fields */
    YQPIXEL_RGB24 = 27,     /* bytes blue, green, red */
    YQPIXEL_RGB32 = 28,     /* bytes blue, green, red, fourth byte */
    YQPIXEL_RGBA32 = 29,    /* "YQDB" bytes blue, green, red, alpha */
    YQPIXEL_RGB101010 = 30, /* 10:10:10 bit fields, 2-bit alpha on top */
    YQPIXEL_RGBA64 = 31,    /* "YQDB" four 16-bit channels */
    YQPIXEL_RGBA128 = 32    /* "YQDB" four floats */
};

#define YQ_FOURCC(a, b, c, d) \
    ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | ((DWORD)(BYTE)(d) << 24))
#define YQ_BI_YQDB YQ_FOURCC('Y', 'Q', 'D', 'B')
#define YQ_BI_YQGS YQ_FOURCC('Y', 'Q', 'G', 'S')

/* The intermediate pixel: four unsigned 16-bit channels, 65535 = full. */
typedef struct tYQPIXEL64 {
    WORD b, g, r, a;
} tYQPIXEL64;

/* Four floats b, g, r, a (1.0 = full); the pixel of type 32. */
typedef struct YQRGBAFLOAT {
    float b, g, r, a;
} YQRGBAFLOAT;

/* Four bytes blue, green, red, alpha; the pixel of type 29. */
typedef struct YQRGBA {
    BYTE b, g, r, a;
} YQRGBA;

/* One pixel in floating point as the colour-space conversions take it. */
typedef struct YQDIBPIXEL {
    float b, g, r, a;
} YQDIBPIXEL;

/* Travels beside a bitmap header: the row pitch to use. */
typedef struct tYQDIBINFOEXT {
    DWORD dwValue;  /* a value of the caller's, stored unchanged */
    LONG lPitch;    /* bytes from one pixel row to the next */
    DWORD dwReserved;
} tYQDIBINFOEXT;

typedef struct YQALPHAINFO {
    DWORD eType;
    DWORD fInverted;
    YQRGBAFLOAT Matte;
} YQALPHAINFO;

/* Description of a video format beside its bitmap header (64 bytes). */
typedef struct YQVIDEOEXTENSION {
    DWORD cbSize;       /* 64 */
    DWORD eSpace;       /* 1; 4096 for the grey types */
    DWORD fdwBits;
    LONG eInterlace;    /* -1 */
    double dFPS;
    double dPixelAspect;
    double dGamma;
    YQALPHAINFO Alpha;
} YQVIDEOEXTENSION;

#ifdef __cplusplus
static_assert(sizeof(tYQPIXEL64) == 8, "tYQPIXEL64 is 8 bytes");
static_assert(sizeof(YQRGBAFLOAT) == 16, "YQRGBAFLOAT is 16 bytes");
static_assert(sizeof(YQRGBA) == 4, "YQRGBA is 4 bytes");
static_assert(sizeof(tYQDIBINFOEXT) == 12, "tYQDIBINFOEXT is 12 bytes");
static_assert(sizeof(YQVIDEOEXTENSION) == 64, "YQVIDEOEXTENSION is 64 bytes");
static_assert(offsetof(YQVIDEOEXTENSION, dFPS) == 16 && offsetof(YQVIDEOEXTENSION, Alpha) == 40,
              "YQVIDEOEXTENSION layout");
#endif

/* Pixel type of a header, 16..32, or 0 (also for damaged headers). */
YQEXPORT int YQAPI YqGetPixelType(const BITMAPINFOHEADER* pbih);
/* 1 when the header does not describe a supported pixel type. */
YQEXPORT int YQAPI YqVideo_IsCompressed(const BITMAPINFOHEADER* pbih);
/* Bits per pixel of the type; fills the channel bits (c0, c1, c2, alpha). */
YQEXPORT int YQAPI YqGetPixelBitsPerChannel(int eType, BYTE* pBits);
/* Number of set bits of a 32-bit value. */
YQEXPORT int YQAPI YqCountBits(DWORD dwMask);
/* Low half: count set bits from first; high half: the bit just above. */
YQEXPORT ULONGLONG YQAPI YqCreateBitMask(int nFirst, int nCount);
/* Bits per pixel (low 32 bits) and compression (high 32 bits) of a type. */
YQEXPORT ULONGLONG YQAPI YqPixelTypeToBitAttribs(int eType, DWORD* pCompression, YQVIDEOEXTENSION* pExt,
                                                 DWORD cbExt, DWORD* pMasks);
/* Name of a compression code. */
YQEXPORT HRESULT YQAPI YqVideo_GetFormatText(DWORD dwCompression, char* pszText, int cchMax);
/* "width x height x bits" of a header, the sizes grouped; S_OK (E_POINTER
 * for a null header).  text (may be null) takes at most 2048 bytes. */
YQEXPORT HRESULT YQAPI YqVideo_GetAttribsText(const BITMAPINFOHEADER* header, char* text, DWORD_PTR spare);
YQEXPORT HRESULT YQAPI YqVideo_GetAttribsTextEx(const BITMAPINFOHEADER* header, DWORD_PTR spare, char* text,
                                                DWORD_PTR spare2, DWORD_PTR spare3);
/* Fills the bitmap header and colour part for a pixel type. */
YQEXPORT HRESULT YQAPI YqVideo_InitBitmapInfo(BITMAPINFOHEADER* pbih, int eType, LONG nWidth, LONG nHeight,
                                              const RGBQUAD* pColors, int nColors, DWORD* pcbImage);
/* Sets up a tYQDIBINFOEXT (pitch 0 = from the header). */
YQEXPORT HRESULT YQAPI YqInitDibInfoExtension(tYQDIBINFOEXT* pExt, const BITMAPINFOHEADER* pbih, DWORD dwValue,
                                              LONG lPitch);
/* PALETTEENTRY values to RGBQUAD order. */
YQEXPORT void YQAPI YqVideo_PaletteRGBAFromEntry(RGBQUAD* pQuads, const PALETTEENTRY* pEntries, int nCount);
/* RGBQUAD values to PALETTEENTRY order. */
YQEXPORT void YQAPI YqVideo_PaletteEntryFromRGBA(PALETTEENTRY* pEntries, const RGBQUAD* pQuads, int nCount);
/* Allocates a packed DIB (flags bit 0: zero-filled). */
YQEXPORT HRESULT YQAPI YqDibAlloc(BITMAPINFOHEADER** ppDib, int eType, LONG nWidth, LONG nHeight,
                                  const RGBQUAD* pColors, int nColors, DWORD dwFlags);
/* Frees a packed DIB; S_OK always. */
YQEXPORT HRESULT YQAPI YqDibFree(BITMAPINFOHEADER* pDib, int nFlag);
/* Called once at start-up; no other effect. */
YQEXPORT int YQAPI YqVideoDSP_ForceExternRef(void);

#endif
