/* talunk/abuffer.h - the A-buffer rasteriser: textured, anti-aliased
 * triangles and polygons cut into scan-line slices and resolved with 8 x 8
 * sub-pixel coverage masks at the end of a frame. */
#ifndef TALUNK_ABUFFER_H
#define TALUNK_ABUFFER_H

#include "talunk/pixelxchg.h"

#ifndef YQ_CLASSAPI
#define YQ_CLASSAPI __declspec(dllimport)
#endif

/* Render states: 2 affine textured, 3 perspective-correct textured. */
typedef LONG YQ3DRENDERSTATE;
#define YQ3DRS_AFFINE 2
#define YQ3DRS_PERSPECTIVE 3

/* A vertex: destination pixels (y down), w for the perspective state,
 * texture coordinates 0..1 across the texture, opacity 1.0 = opaque. */
typedef struct Yq3DVertex {
    float x, y, z, w, u, v, alpha;
} Yq3DVertex;

typedef struct Yq3DTriangle {
    Yq3DVertex v[3];
    LONG nTexture;  /* texture slot 0..31 */
} Yq3DTriangle;

typedef struct Yq3DPoly {
    Yq3DVertex v[36];
    LONG nTexture;
    LONG nVertices; /* 3..36, in order around the outline */
} Yq3DPoly;

/* One bitmap of a frame as the rasteriser walks it. */
typedef struct tABUFFERIMAGE {
    BYTE* pBits;
    LONG lPitch;
    LONG nBytesPerPixel;
    LONG nBitsPerPixel;
    LONG nWidth;
    LONG nHeight;
} tABUFFERIMAGE;

/* The frame parameters: the caller fills the fields up to fOpacity; the
 * rest is a working area that BeginFrame fills. */
typedef struct A_BUFFER_PARAM {
    const BITMAPINFOHEADER* pDstHeader;
    void* pDstBits;                      /* null: behind the header */
    DWORD_PTR dwReserved1;
    const tYQDIBINFOEXT* pDstExt;        /* null: pitch from the header */
    const BITMAPINFOHEADER* pTexHeader[32];
    void* pTexBits[32];
    DWORD_PTR dwReserved2[32];
    const tYQDIBINFOEXT* pTexExt[32];
    LONG nTextures;                      /* 1..32 */
    YQ3DRENDERSTATE eRenderState;
    DWORD dwReserved3;
    float fOpacity;                      /* 1.0 = opaque */
    tABUFFERIMAGE Dst;
    tABUFFERIMAGE Tex[32];
    tYQDIBXCHGPARAMS TexXchg;            /* texture type to destination type */
    tYQDIBXCHGPARAMS DstXchg;            /* destination type to itself */
} A_BUFFER_PARAM;

/* An 8 x 8 sub-pixel mask: byte r is sub-row r from the top, bit 7 - c
 * sub-column c from the left. */
typedef struct SubPixelMask {
    BYTE row[8];
} SubPixelMask;

typedef union tABUFFERVALUE {
    LONG i;   /* affine state: 16.16 fixed point */
    float f;  /* perspective state */
} tABUFFERVALUE;

/* An edge from its upper to its lower end. */
typedef struct tScanEdge {
    Yq3DVertex start, end;
    LONG nFirstRow;      /* floor(start.y) */
    LONG nEndRow;        /* ceil(end.y), exclusive */
    LONG dxdy;           /* 16.16 */
    LONG x;              /* 16.16 */
    LONG dalphady;       /* 16.16 */
    LONG alpha;          /* 16.16 */
    tABUFFERVALUE dudy, u, dvdy, v;
    float q;             /* perspective: 1/w */
    float dqdy;
} tScanEdge;

/* The walking state of one slice across its scan line. */
typedef struct CSCANLINE_STEP_PARAM {
    LONG nPixelLeft, nPixelRight;      /* 16.16 */
    LONG nLeftMinX, nLeftMaxX;
    LONG nRightMinX, nRightMaxX;
    LONG nRowBottom;
    LONG Entry[4][2];                  /* sub-pixel start (x, y) of up to four mask segments */
    LONG Exit[4][2];
    LONG nSegments;                    /* 0..4, or -1 for a fully covered pixel */
    LONG nAlpha, nAlphaStep;
    tABUFFERVALUE u, v;
    float q, qStep;
    tABUFFERVALUE uStep, vStep;
    LONG fDone;
} CSCANLINE_STEP_PARAM;

#ifdef __cplusplus
static_assert(sizeof(Yq3DVertex) == 28 && sizeof(Yq3DTriangle) == 88 && sizeof(Yq3DPoly) == 1016,
              "primitive layouts");
static_assert(sizeof(tScanEdge) == 104 && sizeof(CSCANLINE_STEP_PARAM) == 132, "edge and step layouts");

/* One slice: the part of a primitive between its left and right edge
 * within one scan line. */
class YQ_CLASSAPI CScanlineIntersect {
public:
    CScanlineIntersect();
    CScanlineIntersect& operator=(const CScanlineIntersect& o);
    void SetCurVal(tScanEdge* pLeft, tScanEdge* pRight, YQ3DRENDERSTATE state, double t, float* pGradients);
    void SetCurVal2(tScanEdge* pLeft, tScanEdge* pRight, YQ3DRENDERSTATE state, float y0, float y1);
    void PreStep(CSCANLINE_STEP_PARAM* p, long nScanLine, void* pUnused, YQ3DRENDERSTATE state);
    int Step(CSCANLINE_STEP_PARAM* p, YQ3DRENDERSTATE state, long nUnused);
    void ClipToPixelBoundries(CSCANLINE_STEP_PARAM* p);

    LONG Left[2][2];     /* left edge segment: (x, y) at its top and bottom, 16.16 */
    LONG Right[2][2];
    LONG nAlphaLeft, nAlphaRight;
    tABUFFERVALUE uLeft;   /* perspective: u/w at the left end */
    tABUFFERVALUE uRight;  /* perspective: d(u/w)/dx per pixel */
    tABUFFERVALUE vLeft, vRight;
    float qLeft, qStep;
    LONG nXStart;        /* smaller x of the left segment; the list's sort key */
    LONG nUnused;
    CScanlineIntersect* pNext;
    LONG nTexture;
};

struct ActiveRegionList {
    CScanlineIntersect* pSlice;
    CSCANLINE_STEP_PARAM Step;
    SubPixelMask Mask;
    ActiveRegionList* pNext;
};

/* The rasteriser.  One thread at a time; the calls in this order: Init,
 * then frames of BeginFrame, DrawTriangle / DrawPoly, EndFrame; Cleanup.
 * operator= shares the tables and the pool: only one copy may be cleaned up. */
class YQ_CLASSAPI A_Buffer {
public:
    A_Buffer();
    ~A_Buffer();
    A_Buffer& operator=(const A_Buffer& o);
    void Init();
    /* 1 when the frame is ready; 0 for a missing or unusable record. */
    int BeginFrame(A_BUFFER_PARAM* pParam);
    void DrawTriangle(Yq3DTriangle* pTriangle);
    void DrawPoly(Yq3DPoly* pPoly);
    void EndFrame();
    void Cleanup();

private:
    void BuildSubPixelMaskTable();
    void GetSubPixelMaskVal(int x0, int y0, int x1, int y1, SubPixelMask* pMask);
    void GetSubPixelCoverage(CSCANLINE_STEP_PARAM* p, SubPixelMask* pMask);
    int CountOnBits(SubPixelMask* pMask);
    void DrawScanLine(int nLine);
    void DrawScanLineFast(int nLine);
    void GetTexel(ActiveRegionList* pEntry, tYQPIXEL64* pOut);
    void GetPerspTexel(ActiveRegionList* pEntry, tYQPIXEL64* pOut);
    CScanlineIntersect* GetIntersectStructure();
    int ClipIntersect(CScanlineIntersect* pSlice);
    void InsertIntersect(CScanlineIntersect* pSlice, int nRow);
    void PreAllocateListItems();
    void FreeListItems();
    unsigned ClassifyPoly(Yq3DPoly* pPoly);
    void DrawComplexPoly(Yq3DPoly* pPoly);

    CScanlineIntersect* m_pLines[1024];
    DWORD m_dwUnused[1024];
    SubPixelMask* m_pMasks;
    A_BUFFER_PARAM m_Param;
    BYTE m_BitCount[65536];
    CScanlineIntersect* m_pPool;
    LONG m_nPoolCapacity;
    LONG m_nPoolUsed;
};
#endif

#endif
