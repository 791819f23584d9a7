/* talunk/pixelxchg.h - the pixel exchange record and its composite parameters. */
#ifndef TALUNK_PIXELXCHG_H
#define TALUNK_PIXELXCHG_H

#include "talunk/pixeltypes.h"

/* Composite parameter block (28 bytes, copied verbatim into the record). */
#pragma pack(push, 2)
typedef struct tYQCOMPOSEPARAMS {
    LONG eOp;            /* operator index 0..19 */
    WORD Key16[4];       /* key colour blue, green, red, alpha (16-bit scale) */
    LONG nTolerance;     /* key tolerance, sum of channel differences (16-bit scale) */
    WORD wAmount;        /* mix amount, 65535 = full */
    WORD wAmount2;       /* second amount */
    BYTE Key8[4];        /* key colour blue, green, red, alpha (8-bit scale) */
    SHORT sTolerance8;   /* key tolerance on the 8-bit scale */
    BYTE bAmount8;       /* mix amount on the 8-bit scale */
    BYTE bAmount2_8;     /* second amount on the 8-bit scale */
} tYQCOMPOSEPARAMS;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(tYQCOMPOSEPARAMS) == 28, "tYQCOMPOSEPARAMS is 28 bytes");
static_assert(offsetof(tYQCOMPOSEPARAMS, nTolerance) == 12 && offsetof(tYQCOMPOSEPARAMS, Key8) == 20,
              "tYQCOMPOSEPARAMS layout");
#endif

/* Mode word bits. */
#define YQXCHG_16BIT      0x10   /* 16-bit channel path */
#define YQXCHG_PRECISE    0x20   /* x257 expansion and interpolating samplers */
#define YQXCHG_PRECISEMIX 0x40   /* precise operator 3 on the 8-bit path */
#define YQXCHG_ALTOPS     0x80   /* alternate operator tables */

struct tYQDIBXCHGPARAMS;
typedef void (YQAPI *PFNYQXCHG)(struct tYQDIBXCHGPARAMS* p);
typedef void (YQAPI *PFNYQXCHG2)(struct tYQDIBXCHGPARAMS* pBase, struct tYQDIBXCHGPARAMS* pLayer);

/* The pixel exchange record: handlers for one (destination, source, mode)
   triple, the cursors and four working pixels.  A plain value of the caller. */
typedef struct tYQDIBXCHGPARAMS {
    DWORD fdwMode;                /* effective mode word */
    LONG eSrcType;                /* source pixel type */
    LONG eDstType;                /* destination pixel type */
    PFNYQXCHG pfnFetch;           /* source pixel into pixA, advance one */
    PFNYQXCHG pfnStore;           /* pixA to the destination, advance one */
    PFNYQXCHG pfnFetchBilinear;   /* sample between four pixels; no advance */
    PFNYQXCHG pfnFetchQuad;       /* 2x2 neighbourhood into pixA..pixD */
    PFNYQXCHG pfnFetch4;          /* four pixels into pixA..pixD, advance four */
    PFNYQXCHG pfnStore4;          /* pixA..pixD to the destination, advance four */
    PFNYQXCHG pfnFetchVertical;   /* sample between a pixel and the next row; no advance */
    PFNYQXCHG pfnCompose;         /* composite operator on pixA and pixB */
    PFNYQXCHG2 pfnCompose4;       /* composite operator on four pairs (base, layer) */
    PFNYQXCHG pfnKeyMask;         /* key matte (operators 4 and 5) */
    PFNYQXCHG pfnKeySample;       /* key-aware 2x2 resolution (operators 4 and 5) */
    PFNYQXCHG pfnFetchArea;       /* bilinear sampler, or area average (type 27, 8-bit path) */
    tYQPIXEL64 pixA, pixB, pixC, pixD; /* working pixels */
    BYTE* pbSrc;                  /* source cursor */
    LONG nSrcBit;                 /* bit position in the source byte (0 = top bit) */
    BYTE* pbDst;                  /* destination cursor */
    LONG nDstBit;                 /* bit position in the destination byte */
    LONG_PTR nSrcRowStep;         /* byte offset to the next sampled source row */
    LONG nFracX;                  /* 14-bit horizontal fraction */
    LONG nFracY;                  /* 14-bit vertical fraction */
    LONG nAreaWidth;              /* averaged area (14-bit units) */
    LONG nAreaHeight;
    LONG bModeHigh;               /* bits 16..23 of the mode word */
    const RGBQUAD* pSrcColors;    /* source colour table of indexed types */
    const RGBQUAD* pDstColors;    /* destination colour table */
    const BYTE* pInverseMap;      /* inverse colour map of indexed destinations */
    tYQCOMPOSEPARAMS Compose;     /* copy of the composite parameters */
    const BYTE* pMatteLut8;       /* optional matte table (8-bit path) */
    const WORD* pMatteLut16;      /* optional matte table (16-bit path) */
} tYQDIBXCHGPARAMS;

/* Fills the exchange record for (destination type, source type, mode); with a
   parameter block also the composite slots.  S_OK, E_INVALIDARG, E_NOTIMPL. */
YQEXPORT HRESULT YQAPI DibPrepareXchgParam(int eDstType, int eSrcType, DWORD dwMode, tYQDIBXCHGPARAMS* p,
                                           const tYQCOMPOSEPARAMS* pCompose);

#endif
