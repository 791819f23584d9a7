/* talunk/dxtransform.h - the image transform interfaces that hosted video
 * plug-ins implement and call: transforms, effects, surfaces and their
 * pixel pointers, the transform factory, the surface factory and the task
 * manager, with their records and ids.
 *
 * The interfaces keep the slot order and arguments that the plug-ins were
 * built against; the records keep their sizes (static_assert'ed below).
 * The ids are declared with DEFINE_GUID: one translation unit of a module
 * includes <initguid.h> before this header to hold the definitions.
 */
#ifndef TALUNK_DXTRANSFORM_H
#define TALUNK_DXTRANSFORM_H

#include <windows.h>
#include <objbase.h>
#include <ocidl.h>

/* Declares the binary contract between a host and image transform plug-ins: COM ids, plain records
   and pure virtual interfaces, with no code of its own. A transform comes from the factory, is
   bound to input and output objects by Setup, and then draws on each Execute. Pixels are reached
   by locking a surface, which yields a pointer object that reads or writes runs of samples.
   Regions and placements travel through all of this as DXBNDS and DXVEC records. Without INITGUID
   each DEFINE_GUID line is only an extern declaration, so a module that never defines the ids
   fails at link time. */
DEFINE_GUID(IID_IDXTransform, 0x30A5FB78, 0xE11F, 0x11D1, 0x90, 0x64, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D);
DEFINE_GUID(IID_IDXEffect, 0xE31FB81B, 0x1335, 0x11D1, 0x81, 0x89, 0x00, 0x00, 0xF8, 0x75, 0x57, 0xDB);
DEFINE_GUID(IID_IDXSurface, 0xB39FD73F, 0xE139, 0x11D1, 0x90, 0x65, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D);
DEFINE_GUID(IID_IDXSurfaceFactory, 0x144946F5, 0xC4D4, 0x11D1, 0x81, 0xD1, 0x00, 0x00, 0xF8, 0x75, 0x57, 0xDB);
DEFINE_GUID(IID_IDXTransformFactory, 0x6A950B2B, 0xA971, 0x11D1, 0x81, 0xC8, 0x00, 0x00, 0xF8, 0x75, 0x57, 0xDB);
DEFINE_GUID(IID_IDXTaskManager, 0x254DBBC1, 0xF922, 0x11D0, 0x88, 0x3A, 0x3C, 0x8B, 0x00, 0xC1, 0x00, 0x00);
DEFINE_GUID(IID_IDXARGBReadPtr, 0xEAAAC2D6, 0xC290, 0x11D1, 0x90, 0x5D, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D);
DEFINE_GUID(IID_IDXARGBReadWritePtr, 0xEAAAC2D7, 0xC290, 0x11D1, 0x90, 0x5D, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D);
/* Pixel format of 32-bit ARGB surfaces. */
DEFINE_GUID(YQ_PIXELFORMAT_ARGB32, 0x773C9AC0, 0x3274, 0x11D0, 0xB7, 0x24, 0x00, 0xAA, 0x00, 0x6C, 0x1A, 0x01);
/* The image-transform category of the component category manager. */
DEFINE_GUID(YQ_CATID_DXIMAGETRANSFORM, 0xC501EDBE, 0x9E70, 0x11D1, 0x90, 0x53, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D);

/* Bounds and vectors: four dimensions (x, y, z, time) of one type. */
typedef enum DXBNDTYPE { DXBT_DISCRETE = 0, DXBT_DISCRETE64, DXBT_CONTINUOUS, DXBT_CONTINUOUS64 } DXBNDTYPE;
/* The four pair types differ only in element type, and so in size: 8 bytes for LONG and float, 16
   for LONGLONG and double. */
typedef struct DXDBND { LONG Min, Max; } DXDBND;
typedef struct DXDBND64 { LONGLONG Min, Max; } DXDBND64;
typedef struct DXCBND { float Min, Max; } DXCBND;
typedef struct DXCBND64 { double Min, Max; } DXCBND64;
/* eType says which union member is valid, and it must be set before the record is handed on. The
   members do not line up beyond their first bytes: y starts 8 bytes into the union in D but 16
   bytes into it in LD. Reading D[1] from a record filled as LD therefore yields the two halves of
   the x maximum, not y. */
typedef struct DXBNDS {
    DXBNDTYPE eType;
    union {
        DXDBND D[4];
        DXDBND64 LD[4];
        DXCBND C[4];
        DXCBND64 LC[4];
    } u;
} DXBNDS;
/* One value for each dimension instead of a pair, chosen by eType in the same way as in DXBNDS. */
typedef struct DXVEC {
    DXBNDTYPE eType;
    union {
        LONG D[4];
        LONGLONG LD[4];
        float C[4];
        double LC[4];
    } u;
} DXVEC;

/* One 8-bit-per-channel sample, bytes blue, green, red, alpha. */
typedef struct DXBASESAMPLE { BYTE Blue, Green, Red, Alpha; } DXBASESAMPLE;
/* Both names are the same C type, so the compiler does not notice when straight and premultiplied
   samples are mixed. In DXPMSAMPLE the colour channels are already scaled by alpha: straight red
   255 at alpha 128 is stored as red 128. The name in a parameter list is the only sign of which
   form is expected. */
typedef DXBASESAMPLE DXSAMPLE;
typedef DXBASESAMPLE DXPMSAMPLE;

/* Sample formats: the layout in the low word, flags above. */
typedef DWORD DXSAMPLEFORMATENUM;
/* Mask with 0xFFFF before comparing the layout, since flags may be set above it. For example,
   ARGB32 with the first two flags is 0x30002, which is not equal to DXPF_ARGB32. */
#define DXPF_ARGB32         2
#define DXPF_NONPREMULT     0x10000
#define DXPF_TRANSPARENCY   0x20000
#define DXPF_TRANSLUCENCY   0x40000

/* Run of like samples: type in the low 2 bits, count above. */
typedef struct DXRUNINFO { ULONG Bitfields; } DXRUNINFO;
/* Values of Bitfields & 3; the length is Bitfields >> 2. A run of 10 opaque samples is (10 << 2) |
   1 = 41. The count has 30 bits. */
#define DXRUNTYPE_CLEAR   0
#define DXRUNTYPE_OPAQUE  1
#define DXRUNTYPE_TRANS   2
#define DXRUNTYPE_UNKNOWN 3

/* lPitch is signed, so row addresses must be computed with signed arithmetic to allow for rows
   stored bottom up. */
typedef struct DXNATIVETYPEINFO {
    BYTE* pCurrentData;
    BYTE* pFirstByte;
    LONG lPitch;
    DWORD dwColorKey;
} DXNATIVETYPEINFO;

/* pSamples has the neutral base type, so bPremult alone tells whether the colours are scaled by
   alpha. A wrong flag gives wrong colours at partly transparent pixels without any error. */
typedef struct DXPACKEDRECTDESC {
    DXBASESAMPLE* pSamples;
    BOOL bPremult;
    RECT rect;
    ULONG lRowPadding;
} DXPACKEDRECTDESC;

typedef struct DXOVERSAMPLEDESC {
    POINT p;
    DXPMSAMPLE Color;
} DXOVERSAMPLEDESC;

/* Task of the task manager: called with its data and a continue flag. */
typedef void (CALLBACK* PFNDXTASKPROC)(void* pTaskData, BOOL* pbContinueProcessing);
typedef void (CALLBACK* PFNDXAPCPROC)(DWORD_PTR dwData);
/* The task and its completion callback have different signatures and separate data: a pointer for
   the first, a pointer-sized integer for the second. Both are CALLBACK functions, and a mismatch
   in calling convention would corrupt the stack on 32-bit builds. */
typedef struct DXTMTASKINFO {
    PFNDXTASKPROC pfnTaskProc;
    void* pTaskData;
    PFNDXAPCPROC pfnCompletionAPC;
    DWORD_PTR dwCompletionData;
    const GUID* pRequestID;
} DXTMTASKINFO;

#ifdef __cplusplus
/* The 8-byte union members force 4 bytes of padding after eType, giving 4 + 4 + 4 * 16 = 72 here
   and 4 + 4 + 4 * 8 = 40 for DXVEC. Packing changes or a new field would break the layout shared
   with already built plug-ins, and these checks stop the build first. */
static_assert(sizeof(DXBNDS) == 72, "DXBNDS is 72 bytes");
static_assert(sizeof(DXVEC) == 40, "DXVEC is 40 bytes");
static_assert(sizeof(DXBASESAMPLE) == 4, "a sample is 4 bytes");

struct IDXSurface;
/* This type stays incomplete in this header: a pointer to it can be stored or passed on, but no
   method, not even Release, can be called through it. */
struct IDXDCLock;

/* Adds three slots after those of IUnknown, so methods of the interfaces derived from it begin at
   slot 6, counting from 0. Calls across modules go by slot number, so inserting, removing or
   reordering a method here shifts every later one. A virtual destructor would do the same. */
struct IDXBaseObject : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetGenerationId(ULONG* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE IncrementGenerationId(BOOL refresh) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetObjectSize(ULONG* size) = 0;
};

struct IDXTransform : public IDXBaseObject {
    virtual HRESULT STDMETHODCALLTYPE Setup(IUnknown* const* inputs, ULONG inputCount, IUnknown* const* outputs,
                                            ULONG outputCount, DWORD flags) = 0;
    /* Uses the objects given to Setup, so Setup must have succeeded first. The request id and both
       records are passed by pointer. */
    virtual HRESULT STDMETHODCALLTYPE Execute(const GUID* requestId, const DXBNDS* clip, const DXVEC* placement) = 0;
    /* Takes an array of inCount input bounds and yields the bounds of one output. The reverse
       mapping below handles one input at a time, so a host asks once for each input. */
    virtual HRESULT STDMETHODCALLTYPE MapBoundsIn2Out(const DXBNDS* in, ULONG inCount, ULONG outIndex,
                                                      DXBNDS* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE MapBoundsOut2In(ULONG outIndex, const DXBNDS* out, ULONG inIndex,
                                                      DXBNDS* in) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMiscFlags(DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMiscFlags(DWORD* flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInOutInfo(BOOL output, ULONG index, DWORD* flags, GUID* ids, ULONG* idCount,
                                                   IUnknown** current) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetQuality(float quality) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetQuality(float* quality) = 0;
};

/* Derives from IDispatch, not from IDXTransform, so a transform pointer cannot be cast to it. Use
   QueryInterface to get from one to the other on the same object. The first method here is at slot
   7, after the four of IDispatch. */
struct IDXEffect : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_Capabilities(LONG* caps) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Progress(float* progress) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Progress(float progress) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_StepResolution(float* step) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Duration(float* duration) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Duration(float duration) = 0;
};

struct IDXSurface : public IDXBaseObject {
    virtual HRESULT STDMETHODCALLTYPE GetPixelFormat(GUID* format, DXSAMPLEFORMATENUM* sampleFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBounds(DXBNDS* bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStatusFlags(DWORD* flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStatusFlags(DWORD flags) = 0;
    /* The interface has no matching unlock method: the lock belongs to the object returned through
       pointer and ends when that object is released. A leaked reference therefore keeps the
       surface locked. riid selects the kind of access, such as IID_IDXARGBReadPtr or
       IID_IDXARGBReadWritePtr. */
    virtual HRESULT STDMETHODCALLTYPE LockSurface(const DXBNDS* bounds, ULONG timeOut, DWORD flags, REFIID riid,
                                                  void** pointer, ULONG* generationId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDirectDrawSurface(REFIID riid, void** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetColorKey(DXSAMPLE* key) = 0;
    /* The key is passed by value, which is another reason the sample must stay a plain 4-byte
       struct. */
    virtual HRESULT STDMETHODCALLTYPE SetColorKey(DXSAMPLE key) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockSurfaceDC(const DXBNDS* bounds, ULONG timeOut, DWORD flags,
                                                    IDXDCLock** lock) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAppData(DWORD_PTR data) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAppData(DWORD_PTR* data) = 0;
};

/* A cursor over the samples of a locked surface: position it first, then unpack. Most of these
   methods return no HRESULT, so they cannot report a bad position or count, and the caller must
   stay within the locked bounds. */
struct IDXARGBReadPtr : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSurface(REFIID riid, void** out) = 0;
    virtual DXSAMPLEFORMATENUM STDMETHODCALLTYPE GetNativeType(DXNATIVETYPEINFO* info) = 0;
    virtual void STDMETHODCALLTYPE Move(LONG samples) = 0;
    virtual void STDMETHODCALLTYPE MoveToRow(ULONG y) = 0;
    virtual void STDMETHODCALLTYPE MoveToXY(ULONG x, ULONG y) = 0;
    virtual ULONG STDMETHODCALLTYPE MoveAndGetRunInfo(ULONG row, const DXRUNINFO** info) = 0;
    /* Read the result through the returned pointer. The move flag decides whether the cursor
       advances by count, which matters when the same samples are read again or written back. */
    virtual DXSAMPLE* STDMETHODCALLTYPE Unpack(DXSAMPLE* samples, ULONG count, BOOL move) = 0;
    virtual DXPMSAMPLE* STDMETHODCALLTYPE UnpackPremult(DXPMSAMPLE* samples, ULONG count, BOOL move) = 0;
    virtual void STDMETHODCALLTYPE UnpackRect(const DXPACKEDRECTDESC* rect) = 0;
};

/* Extends the read pointer, so its own methods follow the inherited ones and an object of this
   type can serve as the source of a copy. */
struct IDXARGBReadWritePtr : public IDXARGBReadPtr {
    virtual void STDMETHODCALLTYPE PackAndMove(const DXSAMPLE* samples, ULONG count) = 0;
    virtual void STDMETHODCALLTYPE PackPremultAndMove(const DXPMSAMPLE* samples, ULONG count) = 0;
    virtual void STDMETHODCALLTYPE PackRect(const DXPACKEDRECTDESC* rect) = 0;
    virtual void STDMETHODCALLTYPE CopyAndMoveBoth(DXBASESAMPLE* scratch, IDXARGBReadPtr* source, ULONG count,
                                                   BOOL opaque) = 0;
    virtual void STDMETHODCALLTYPE CopyRect(DXBASESAMPLE* scratch, const RECT* destination, IDXARGBReadPtr* source,
                                            const POINT* sourceOrigin, BOOL opaque) = 0;
    /* The value is premultiplied. Blending it over the destination follows value + destination *
       (255 - alpha) / 255: red 128 at alpha 128 over red 255 gives 128 + 127 = 255. A straight
       colour passed here would come out too bright. */
    virtual void STDMETHODCALLTYPE FillAndMove(DXBASESAMPLE* scratch, DXPMSAMPLE value, ULONG count, BOOL over) = 0;
    virtual void STDMETHODCALLTYPE FillRect(const RECT* rect, DXPMSAMPLE value, BOOL over) = 0;
    virtual void STDMETHODCALLTYPE OverSample(const DXOVERSAMPLEDESC* desc) = 0;
    virtual void STDMETHODCALLTYPE OverArrayAndMove(DXBASESAMPLE* scratch, const DXPMSAMPLE* samples,
                                                    ULONG count) = 0;
};

struct IDXSurfaceFactory : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateSurface(IUnknown* directDraw, const void* description, const GUID* format,
                                                    const DXBNDS* bounds, DWORD flags, IUnknown* outer, REFIID riid,
                                                    void** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateFromDDSurface(IUnknown* surface, const GUID* format, DWORD flags,
                                                          IUnknown* outer, REFIID riid, void** out) = 0;
    /* <windows.h> defines LoadImage as a macro, so this method is really named LoadImageA or
       LoadImageW, depending on UNICODE. The slot is the same in both cases. const applies to the
       pointer, not to the characters, so a constant string needs a cast. */
    virtual HRESULT STDMETHODCALLTYPE LoadImage(const LPWSTR fileName, IUnknown* directDraw, const void* description,
                                                const GUID* format, REFIID riid, void** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadImageFromStream(IStream* stream, IUnknown* directDraw,
                                                          const void* description, const GUID* format, REFIID riid,
                                                          void** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopySurfaceToNewFormat(IDXSurface* source, IUnknown* directDraw,
                                                             const void* description, const GUID* format,
                                                             IDXSurface** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateD3DRMTexture(IDXSurface* source, IUnknown* directDraw, IUnknown* d3drm,
                                                         REFIID riid, void** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE BitBlt(IDXSurface* destination, const DXVEC* placement, IDXSurface* source,
                                             const DXBNDS* clip, DWORD flags) = 0;
};

/* IServiceProvider contributes QueryService at slot 3, so SetService is at slot 4. */
struct IDXTransformFactory : public IServiceProvider {
    virtual HRESULT STDMETHODCALLTYPE SetService(REFGUID service, IUnknown* object, BOOL weak) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTransform(IUnknown** inputs, ULONG inputCount, IUnknown** outputs,
                                                      ULONG outputCount, IPropertyBag* properties, IErrorLog* log,
                                                      REFCLSID clsid, REFIID riid, void** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE InitializeTransform(IDXTransform* transform, IUnknown** inputs,
                                                          ULONG inputCount, IUnknown** outputs, ULONG outputCount,
                                                          IPropertyBag* properties, IErrorLog* log) = 0;
};

struct IDXTaskManager : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryNumProcessors(ULONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetThreadPoolSize(ULONG size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetThreadPoolSize(ULONG* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetConcurrencyLimit(ULONG limit) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConcurrencyLimit(ULONG* limit) = 0;
    /* tasks, events and taskIds are parallel arrays governed by the one count. The ids are what
       TerminateTasks later takes. */
    virtual HRESULT STDMETHODCALLTYPE ScheduleTasks(DXTMTASKINFO* tasks, HANDLE* events, DWORD* taskIds, ULONG count,
                                                    ULONG waitPeriod) = 0;
    virtual HRESULT STDMETHODCALLTYPE TerminateTasks(DWORD* taskIds, ULONG count, ULONG timeOut) = 0;
    /* The id is a reference and cannot be null, unlike the pRequestID pointer in DXTMTASKINFO. */
    virtual HRESULT STDMETHODCALLTYPE TerminateRequest(REFIID requestId, ULONG timeOut) = 0;
};
#endif /* __cplusplus */

#endif
