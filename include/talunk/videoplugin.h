/* talunk/videoplugin.h - the video plug-in host: effect instances and their
 * lists, keyframes, applying effects and transitions to packed DIBs, the
 * list of installed video plug-ins with its menus, and their property pages.
 *
 * Video plug-ins are image transforms (talunk/dxtransform.h) registered in
 * the category YQ_CATID_DXIMAGETRANSFORM.  They see every image as a kernel
 * DIB surface and are created through a transform factory: the caller's, or
 * the kernel's own host (IYqVideoPluginHost of CLSID_YqKernel).
 */
#ifndef TALUNK_VIDEOPLUGIN_H
#define TALUNK_VIDEOPLUGIN_H

#include "talunk/base.h"
#include "talunk/list.h"
#include "talunk/pixeltypes.h"
#include "talunk/dxtransform.h"
#include <ocidl.h>

/* Interfaces of plug-ins and surfaces that know the kernel. */
DEFINE_GUID(IID_IYqKeyframeBlend, 0x8D506FC4, 0x9541, 0x11D2, 0x96, 0x01, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x2D);
DEFINE_GUID(IID_IYqVideoPluginInfo, 0x709BA0D3, 0xF965, 0x11D1, 0x9A, 0xA9, 0x00, 0xA0, 0xC9, 0x9B, 0x12, 0xC5);
DEFINE_GUID(IID_IYqDibSurface, 0x709BA0D6, 0xF965, 0x11D1, 0x9A, 0xA9, 0x00, 0xA0, 0xC9, 0x9B, 0x12, 0xC5);
DEFINE_GUID(IID_IYqSubPixelPlacement, 0x98BF2694, 0x8EF0, 0x11D2, 0x95, 0xF6, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x2D);
DEFINE_GUID(IID_IYqFloatReadPtr, 0xEC385924, 0x2D38, 0x11D2, 0x99, 0xD3, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x2D);
DEFINE_GUID(IID_IYqFloatReadWritePtr, 0xEC385927, 0x2D38, 0x11D2, 0x99, 0xD3, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x2D);
/* Pixel format of the 128-bit float surfaces. */
DEFINE_GUID(YQ_PIXELFORMAT_ARGBFLOAT, 0xEC385932, 0x2D38, 0x11D2, 0x99, 0xD3, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x2D);

/* Result codes of the host. */
#define YQ_E_VFX_SHORT     ((HRESULT)0x8004E008L) /* a record ends early */
#define YQ_E_VFX_NOPLUGIN  ((HRESULT)0x8004E084L) /* a stored plug-in cannot be created */

/* Kinds of installed plug-ins. */
#define YQVFX_KIND_GENERATOR  1
#define YQVFX_KIND_FILTER     2
#define YQVFX_KIND_TRANSITION 5
#define YQVFX_KIND_TRACK      10
#define YQVFX_KIND_SURFACE    11

/* Keyframe curves. */
#define YQVFX_CURVE_LINEAR   0
#define YQVFX_CURVE_HOLD     1
#define YQVFX_CURVE_SLOWIN   2
#define YQVFX_CURVE_SLOWOUT  3
#define YQVFX_CURVE_PREVIOUS 5   /* on insertion: the curve of the keyframe before */

/* Frame description that surfaces carry for plug-ins (120 bytes). */
#pragma pack(push, 4)
typedef struct tYQVIDEOFRAMEDESC {
    LONG fieldOrder;
    LONG zero1;
    double pixelAspect;
    DWORD fps[2];
    LONG extReserved;
    LONG zero2;
    LONGLONG time;
    LONG alphaType;
    LONG zero3;
    double matte[4];
    double color[4];
    LONG user1;
    LONG user2;
} tYQVIDEOFRAMEDESC;
#pragma pack(pop)

/* One installed plug-in (304 bytes; stored as it is in the cache). */
typedef struct tYQVIDEOPLUGINENTRY {
    CLSID clsid;
    LONG kind;
    LONG inputs1;
    LONG inputs2;
    LONG valueA;
    LONG valueB;
    LONG valueC;
    char name[260];
    DWORD zero;
} tYQVIDEOPLUGINENTRY;

/* One keyframe of an effect, kept sorted by time. */
typedef struct tYQVIDEOKEYFRAME {
    LONGLONG time;
    DWORD size;
    void* data;     /* locked movable global memory */
    LONG curve;
    DWORD reserved;
} tYQVIDEOKEYFRAME;


/* The embedded property page of an effect. */
typedef struct tYQVFXVIEW {
    ULONG pageCount;
    CLSID* pageIds;             /* task-allocator memory */
    IUnknown* object;           /* the transform, not referenced */
    HWND parent;
    IPropertyPageSite* site;    /* one reference */
    IPropertyPage* page;        /* one reference */
    LONG shown;
    PROPPAGEINFO info;
} tYQVFXVIEW;

#ifdef __cplusplus
struct IYqKeyframeBlend;
#else
typedef struct IYqKeyframeBlend IYqKeyframeBlend;
typedef struct IDXTransform IDXTransform;
#endif

/* One effect instance (calloc'ed by its creator, freed with free). */
typedef struct tYQVIDEOFILTERCACHE {
    CLSID clsid;
    IDXTransform* transform;
    IYqKeyframeBlend* blend;
    IUnknown* ownerSink;
    tYQVFXVIEW view;
    HYQLIST keyframes;          /* tYQVIDEOKEYFRAME items */
    DWORD user1, user2, user3;
    LONG cookie;
    DWORD reserved;
} tYQVIDEOFILTERCACHE;

#ifdef __cplusplus
static_assert(sizeof(tYQVIDEOFRAMEDESC) == 120, "tYQVIDEOFRAMEDESC is 120 bytes");
static_assert(offsetof(tYQVIDEOFRAMEDESC, time) == 32 && offsetof(tYQVIDEOFRAMEDESC, matte) == 48 &&
              offsetof(tYQVIDEOFRAMEDESC, user1) == 112, "tYQVIDEOFRAMEDESC layout");
static_assert(sizeof(tYQVIDEOPLUGINENTRY) == 304, "tYQVIDEOPLUGINENTRY is 304 bytes");

/* Plug-ins whose parameters can be keyframed. */
struct IYqKeyframeBlend : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE EnableKeyframes(BOOL enable) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveParameters(IStream* destination) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadParameters(IStream* source) = 0;
    virtual HRESULT STDMETHODCALLTYPE Blend(IStream* destination, IStream* from, IStream* to, double position) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStates(IStream* from, IStream* to) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPosition(double position) = 0;
    /* The owner's change sink (an IUnknown answering IID_IYqKeyframeBlend
     * with an IYqVideoFxChangeSink), or null to drop it: the plug-in keeps
     * one reference and calls its OnChange after the user changed the
     * parameters (never for states the host loads or blends). */
    virtual HRESULT STDMETHODCALLTYPE SetChangeSink(IUnknown* sink) = 0;
};

/* The owner's side of a keyframed effect: OnChange records the effect's
 * present parameters as a keyframe at the effect's current time. */
struct IYqVideoFxChangeSink : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnChange() = 0;
};

/* Plug-ins that describe themselves: a 32-byte record of eight words. */
struct IYqVideoPluginInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetInfo(void* record, DWORD bytes) = 0;
};

/* The frame description of a kernel surface. */
struct IYqDibSurface : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetDescription(void* destination, DWORD bytes) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDescription(const void* source, DWORD bytes) = 0;
};

/* Plug-ins that accept placement in fractions of a pixel. */
struct IYqSubPixelPlacement : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetPlacement(const RECT* destination, LONG destinationFlag, const RECT* source,
                                                   LONG sourceFlag, LONG unitsPerPixel) = 0;
};

/* Float pixel pointers: the slots of IDXARGBReadPtr and IDXARGBReadWritePtr
 * with four floats (blue, green, red, alpha) per sample. */
struct IYqFloatReadPtr : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSurface(REFIID riid, void** out) = 0;
    virtual DXSAMPLEFORMATENUM STDMETHODCALLTYPE GetNativeType(DXNATIVETYPEINFO* info) = 0;
    virtual void STDMETHODCALLTYPE Move(LONG samples) = 0;
    virtual void STDMETHODCALLTYPE MoveToRow(ULONG y) = 0;
    virtual void STDMETHODCALLTYPE MoveToXY(ULONG x, ULONG y) = 0;
    virtual ULONG STDMETHODCALLTYPE MoveAndGetRunInfo(ULONG row, const DXRUNINFO** info) = 0;
    virtual YQRGBAFLOAT* STDMETHODCALLTYPE Unpack(YQRGBAFLOAT* samples, ULONG count, BOOL move) = 0;
    virtual YQRGBAFLOAT* STDMETHODCALLTYPE UnpackPremult(YQRGBAFLOAT* samples, ULONG count, BOOL move) = 0;
    virtual void STDMETHODCALLTYPE UnpackRect(const DXPACKEDRECTDESC* rect) = 0;
};
struct IYqFloatReadWritePtr : public IYqFloatReadPtr {
    virtual void STDMETHODCALLTYPE PackAndMove(const YQRGBAFLOAT* samples, ULONG count) = 0;
    virtual void STDMETHODCALLTYPE PackPremultAndMove(const YQRGBAFLOAT* samples, ULONG count) = 0;
    virtual void STDMETHODCALLTYPE PackRect(const DXPACKEDRECTDESC* rect) = 0;
    virtual void STDMETHODCALLTYPE CopyAndMoveBoth(YQRGBAFLOAT* scratch, IYqFloatReadPtr* source, ULONG count,
                                                   BOOL opaque) = 0;
    virtual void STDMETHODCALLTYPE CopyRect(YQRGBAFLOAT* scratch, const RECT* destination, IYqFloatReadPtr* source,
                                            const POINT* sourceOrigin, BOOL opaque) = 0;
    virtual void STDMETHODCALLTYPE FillAndMove(YQRGBAFLOAT* scratch, YQRGBAFLOAT value, ULONG count, BOOL over) = 0;
    virtual void STDMETHODCALLTYPE FillRect(const RECT* rect, YQRGBAFLOAT value, BOOL over) = 0;
    virtual void STDMETHODCALLTYPE OverSample(const DXOVERSAMPLEDESC* desc) = 0;
    virtual void STDMETHODCALLTYPE OverArrayAndMove(YQRGBAFLOAT* scratch, const YQRGBAFLOAT* samples,
                                                    ULONG count) = 0;
};
#endif

/* Creation of transforms and the cache records and lists. */
YQEXPORT HRESULT YQAPI YqVideoPlugin_CreateTransform(IDXTransform** out, IUnknown* factory, const CLSID* clsid);
YQEXPORT HRESULT YQAPI YqVideoPlugin_GetInterface(REFIID riid, void** out, IUnknown* object);
YQEXPORT HRESULT YQAPI YqVideoFilterCache_Init(tYQVIDEOFILTERCACHE* record, const CLSID* clsid, IUnknown* factory);
YQEXPORT HRESULT YQAPI YqVideoFilterCache_UnInit(tYQVIDEOFILTERCACHE* record);
YQEXPORT HRESULT YQAPI YqVideoPlugin_CreateCacheList(HYQLIST* out);
/* Removes the record key itself when it is in the list, otherwise the first
 * record of key's class; 0, or 1 when nothing matched. */
YQEXPORT HRESULT YQAPI YqVideoPlugin_DestroyCacheElem(HYQLIST list, const void* key);
YQEXPORT void YQAPI YqVideoPlugin_DestroyCacheList(HYQLIST list);
YQEXPORT LONG YQAPI YqVideoFilterCache_CreateNewCookie(HYQLIST list);
/* The stream form of one record: a 40-byte header, the plug-in's state and
 * the keyframes.  Create reads one record and appends it to the list (made
 * when *list is null); a damaged or unknown record is skipped whole where
 * its sizes allow, nothing is appended and the failure is returned. */
YQEXPORT HRESULT YQAPI YqVideoFilterCache_Persist(tYQVIDEOFILTERCACHE* record, IStream* stream, int unused);
YQEXPORT HRESULT YQAPI YqVideoFilterCache_Create(IStream* stream, int unused, HYQLIST* list);
/* Keyframes (times in the program's units, relative to the effect's start). */
YQEXPORT HRESULT YQAPI YqVideoKeyframe_Insert(tYQVIDEOFILTERCACHE* record, DWORD timeLow, LONG timeHigh, LONG curve,
                                              IStream* source, const void* memory, DWORD size, LONG* index);
YQEXPORT LONG YQAPI YqVideoKeyframe_InsertSmart(tYQVIDEOFILTERCACHE* record, DWORD timeLow, LONG timeHigh);
YQEXPORT LONG YQAPI YqVideoKeyframe_Find(tYQVIDEOFILTERCACHE* record, tYQVIDEOKEYFRAME** entry, DWORD timeLow,
                                         LONG timeHigh);
YQEXPORT HRESULT YQAPI YqVideoKeyframe_FindNeighbors(tYQVIDEOFILTERCACHE* record, LONG* before, LONG* after,
                                                     DWORD timeLow, LONG timeHigh);
YQEXPORT HRESULT YQAPI YqVideoKeyframe_GetValueAt(tYQVIDEOFILTERCACHE* record, IStream* destination, DWORD timeLow,
                                                  LONG timeHigh);
/* The blend position of a curve at p (0..1). */
YQEXPORT double YQAPI YqVideoKeyframe_CurvePosition(LONG curve, double p);

/* Applying effects and transitions to packed DIBs. */
YQEXPORT HRESULT YQAPI YqVideoPlugin_ApplyFilter(const BITMAPINFOHEADER* dst, void* dstBits, const RECT* dstRect,
                                                 const tYQDIBINFOEXT* dstExt, DWORD dstTimeLow, LONG dstTimeHigh,
                                                 const BITMAPINFOHEADER* src, void* srcBits, const RECT* srcRect,
                                                 const tYQDIBINFOEXT* srcExt, DWORD srcTimeLow, LONG srcTimeHigh,
                                                 IDXTransform* transform, IUnknown* factory, double progress,
                                                 const CLSID* clsid, BOOL subPixel, DWORD unused);
YQEXPORT HRESULT YQAPI YqVideoPlugin_ApplyFilterAuto(const BITMAPINFOHEADER* dst, void* dstBits, const RECT* dstRect,
                                                     const tYQDIBINFOEXT* dstExt, DWORD dstTimeLow, LONG dstTimeHigh,
                                                     const BITMAPINFOHEADER* src, void* srcBits, const RECT* srcRect,
                                                     const tYQDIBINFOEXT* srcExt, DWORD srcTimeLow, LONG srcTimeHigh,
                                                     tYQVIDEOFILTERCACHE* record, IUnknown* factory, double progress,
                                                     BOOL subPixel, DWORD startLow, LONG startHigh, DWORD unused);
YQEXPORT HRESULT YQAPI YqVideoPlugin_ApplyTransition(
    const BITMAPINFOHEADER* dst, void* dstBits, const RECT* dstRect, const tYQDIBINFOEXT* dstExt, DWORD dstTimeLow,
    LONG dstTimeHigh, const BITMAPINFOHEADER* src1, void* src1Bits, const RECT* src1Rect, const tYQDIBINFOEXT* src1Ext,
    DWORD src1TimeLow, LONG src1TimeHigh, const BITMAPINFOHEADER* src2, void* src2Bits, const RECT* src2Rect,
    const tYQDIBINFOEXT* src2Ext, DWORD src2TimeLow, LONG src2TimeHigh, IDXTransform* transform, IUnknown* factory,
    double progress, const CLSID* clsid, DWORD unused);

/* The installed plug-ins (a list of tYQVIDEOPLUGINENTRY) and their menus. */
YQEXPORT int YQAPI YqVideoPlugin_SmartEnum(HYQLIST* out, DWORD version, BOOL force);
YQEXPORT int YQAPI YqVideoPlugin_EnumeratePlugins(HYQLIST* out);
YQEXPORT BOOL YQAPI YqVideoPlugin_UpdateMenu(HMENU menu, UINT position, UINT firstCommand, HYQLIST list);

/* Property pages. */
YQEXPORT HRESULT YQAPI YqVideoPlugin_GetPropPagesIDs(CAUUID* pages, IUnknown* object);
YQEXPORT HRESULT YQAPI YqVideoFilterCache_InitView(tYQVIDEOFILTERCACHE* record, HINSTANCE instance, HWND parent,
                                                   UINT controlId);
YQEXPORT HRESULT YQAPI YqVideoFilterCache_UnInitView(tYQVIDEOFILTERCACHE* record);
YQEXPORT HRESULT YQAPI YqVfxView_ShowPropPage(tYQVFXVIEW* view);
YQEXPORT HRESULT YQAPI YqVfxView_HidePropPage(tYQVFXVIEW* view);
YQEXPORT HRESULT YQAPI YqVideoPlugin_OpenPropPages(IUnknown* object, LPCWSTR caption);

#endif
