/* talunk/meshwarp.h - the mesh warp class: a bitmap distorted by a grid of
 * control points, in a horizontal and a vertical pass. */
#ifndef TALUNK_MESHWARP_H
#define TALUNK_MESHWARP_H

#include "talunk/list.h"
#include "talunk/pixeltypes.h"

#ifndef YQ_CLASSAPI
#define YQ_CLASSAPI __declspec(dllimport)
#endif

typedef struct tWARP_POINT {
    float x, y;
} tWARP_POINT;

/* A mesh: point (i, j) is pt[64 i + j]; coordinates are fractions of the
 * destination rectangle (x 0 at its left, 1 at its right; y 0 at its first
 * row in memory, 1 at its last). */
typedef struct tWARP_MESH {
    tWARP_POINT pt[4096];
    LONG nFirst;   /* values of i in use */
    LONG nSecond;  /* values of j in use */
    double dKey;   /* the caller's; not read by the warper */
} tWARP_MESH;

#ifdef __cplusplus
static_assert(sizeof(tWARP_MESH) == 32784, "tWARP_MESH is 32784 bytes");

struct tYQDIBGENERICPARAMS;
struct tYQDIBXCHGPARAMS;

/* One thread per warper.  operator= shares the mesh list between two
 * objects: only one of them may then be cleaned up or destroyed. */
class YQ_CLASSAPI CMeshWarp {
public:
    CMeshWarp();
    ~CMeshWarp();
    CMeshWarp& operator=(const CMeshWarp& other);
    /* Creates the mesh list for meshes of first x second points (each 2..64);
     * the list creation's result, E_INVALIDARG for other counts. */
    long Init(int nFirst, int nSecond);
    /* 1 when a copy of the mesh was appended; 0 without a list, for a null
     * mesh or one whose counts differ from the warper's. */
    int AddMesh(tWARP_MESH* pMesh);
    void CleanUp();
    /* Warps the source rectangle into the destination rectangle (whole
     * pixels, null = whole bitmap) with the first mesh, or the first two
     * blended at position 0..1.  1 after rendering; 0 without a mesh;
     * E_INVALIDARG for a destination rectangle under 2 x 2 pixels; the
     * allocation's error when the work bitmap cannot be made. */
    int Render(BITMAPINFOHEADER* pDst, void* pDstBits, RECT* pDstRect, BITMAPINFOHEADER* pSrc, void* pSrcBits,
               RECT* pSrcRect, unsigned long dwMode, double dPosition);

private:
    int InterpolateMesh(tWARP_MESH* pOut, tWARP_MESH* pFirst, tWARP_MESH* pSecond, double t);
    long GetCurMeshPos(tWARP_MESH* pMesh, int index, double t, long scale, int direction);
    void HorizontalPass(tWARP_MESH* pMesh, tYQDIBGENERICPARAMS* p);
    void VerticalPass(tWARP_MESH* pMesh, tYQDIBGENERICPARAMS* p);
    void RenderScanLine(tWARP_MESH* pMesh, tYQDIBXCHGPARAMS* x, tYQDIBGENERICPARAMS* p, BYTE* pOriginRow, double t0,
                        double t1);
    void RenderVertScanLine(tWARP_MESH* pMesh, tYQDIBXCHGPARAMS* x, tYQDIBGENERICPARAMS* p, LONG column,
                            LONG originColumn, double s0, double s1);

    int m_nFirst;
    int m_nSecond;
    HYQLIST m_pMeshes;
};
#endif

#endif
