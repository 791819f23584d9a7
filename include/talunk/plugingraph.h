/* talunk/plugingraph.h - the audio plug-in graph: chains of DirectShow audio
 * plug-ins run on the caller's thread, their wrappers, the kernel's media
 * samples, the chain state, the graph images and the preset store.
 *
 * A graph processes one buffer at a time through its plug-ins, in place
 * (the caller's buffer from GetBuffer travels through the chain) or by copy
 * (flags bit 0 of Open).  Buffers leaving the chain reach the owner through
 * the output callback with code 3.
 */
#ifndef TALUNK_PLUGINGRAPH_H
#define TALUNK_PLUGINGRAPH_H

#include "base.h"
#include <objbase.h>
#include <ocidl.h>
#include <strmif.h>
#include <mmsystem.h>
#include <mmreg.h>
#include "list.h"
#include "guids.h"
#include "yqplugincontract.h"

#ifdef __cplusplus

inline constexpr IID IID_IEnumYQFilterWrapper = {0x8420BCF1, 0x4649, 0x11D1, {0x9C, 0x60, 0x00, 0x80, 0xC8, 0x2D, 0x83, 0xC3}};
inline constexpr IID IID_IYQMediaSample       = {0x87E34971, 0x47D9, 0x11D1, {0x9C, 0x61, 0x00, 0x80, 0xC8, 0x2D, 0x83, 0xC3}};
/* The tag that follows the version word in stream images of this form. */
inline constexpr GUID YQGRAPH_IMAGE_TAG       = {0x3873D131, 0x2D0F, 0x11D3, {0x87, 0xC0, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F}};

/* Result codes of the plug-in host. */
#define YQ_E_PLUGINNOTCREATED ((HRESULT)0x8004E084L) /* a stored plug-in cannot be created */
#define YQ_S_PLUGINNOSTATE    ((HRESULT)0x0004E007L) /* created, but it could not take its stored state */

/* Output callback codes. */
#define YQGRAPH_CB_OPENED        0
#define YQGRAPH_CB_CONNECTED     1
#define YQGRAPH_CB_DISCONNECTED  2
#define YQGRAPH_CB_BUFFER        3
#define YQGRAPH_CB_DIALOGCLOSED  16

/* Open flags. */
#define YQGRAPH_COPYMODE         1

/* SetParam/GetParam ids. */
#define YQGRAPH_PARAM_DURATION   0
#define YQGRAPH_PARAM_MAXCOUNT   1
#define YQGRAPH_PARAM_COUNT      2
#define YQGRAPH_PARAM_NAME       3
#define YQGRAPH_PARAM_BYPASSALL  4

struct IYQGraph;
struct IYQFilterWrapper;

/* The owner's output callback; for code 3 the callee holds one reference to
 * the sample and gives it back with ReleaseBuffer or Release. */
typedef void (YQAPI* YQGRAPHCALLBACK)(IYQGraph* graph, DWORD code, DWORD_PTR user, IMediaSample* sample,
                                      BYTE* data, LONG length, BOOL discontinuity);

/* One plug-in of a chain state. */
typedef struct tYQGRAPHSTATEITEM {
    CLSID clsid;
    char name[260];          /* ANSI, NUL-terminated */
    DWORD dataSize;
    void* data;              /* global memory: what the plug-in's IPersistStream::Save wrote */
    DWORD flagsSize;         /* 4 */
    DWORD* flags;            /* global memory; bit 0 = bypassed */
} tYQGRAPHSTATEITEM;

/* A chain state in global memory; the list owns its items. */
typedef struct tYQGRAPHSTATE {
    LONG maxCount;
    LONG count;
    HYQLIST items;           /* items of tYQGRAPHSTATEITEM */
} tYQGRAPHSTATE;

typedef HRESULT (YQAPI* YQGRAPHSTATEPROC)(void* user, tYQGRAPHSTATE* state);

/* An effect package's description; stored byte for byte. */
#pragma pack(push, 1)
typedef struct tFXPACKAGEINFO {
    GUID id;
    char name[260];
    DWORD type;
    DWORD flags;
} tFXPACKAGEINFO;
#pragma pack(pop)
static_assert(sizeof(tFXPACKAGEINFO) == 284, "package record layout");

/* One property page of a plug-in. */
typedef struct tYQPAGEINFO {
    PROPPAGEINFO info;       /* cb = sizeof(PROPPAGEINFO) */
    IUnknown* object;        /* the plug-in the page edits */
    LONG index;              /* -1 before the record is filled */
    IPropertyPage* page;     /* while a container holds the page */
    CLSID clsid;
    BOOL active;
    BOOL visible;
    IPropertyPageSite* site;
} tYQPAGEINFO;

/* A kernel media sample: IMediaSample followed by three slots. */
struct IYQMediaSample : public IMediaSample {
    virtual int STDMETHODCALLTYPE SetBuffer(BYTE* data, LONG size) = 0;
    virtual HRESULT STDMETHODCALLTYPE Wrap(IMediaSample* foreign) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSubSamples(IMediaSample*** array, ULONG* count) = 0;
};

/* One plug-in as the program and the dialogs see it. */
struct IYQFilterWrapper : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetFilter(IBaseFilter* filter) = 0;                          /* 3 */
    virtual HRESULT STDMETHODCALLTYPE QueryFilterInterface(REFIID riid, void** out) = 0;           /* 4 */
    virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) = 0;                                /* 5 */
    virtual HRESULT STDMETHODCALLTYPE Reserved6(void*, void*) = 0;                                 /* 6 */
    virtual HRESULT STDMETHODCALLTYPE Reserved7(void*, void*) = 0;                                 /* 7 */
    virtual HRESULT STDMETHODCALLTYPE GetBypass(DWORD which, BOOL* out) = 0;                       /* 8 */
    virtual HRESULT STDMETHODCALLTYPE SetBypass(DWORD which, BOOL* value) = 0;                     /* 9 */
    virtual HRESULT STDMETHODCALLTYPE GetName(WCHAR* name) = 0;                                    /* 10: 128 units */
    virtual HRESULT STDMETHODCALLTYPE Reserved11(void*, void*) = 0;                                /* 11 */
    virtual HRESULT STDMETHODCALLTYPE GetPages(tYQPAGEINFO** out, LONG* count) = 0;                /* 12 */
    virtual HRESULT STDMETHODCALLTYPE GetPresetCount(LONG* count) = 0;                             /* 13 */
    virtual HRESULT STDMETHODCALLTYPE GetPresetName(LONG index, WCHAR* name, LONG length) = 0;     /* 14 */
    virtual HRESULT STDMETHODCALLTYPE LoadPreset(LONG index) = 0;                                  /* 15 */
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPreset(LONG* index) = 0;                           /* 16 */
    virtual HRESULT STDMETHODCALLTYPE SavePreset(const WCHAR* name) = 0;                           /* 17 */
    virtual HRESULT STDMETHODCALLTYPE DeletePreset(const WCHAR* name) = 0;                         /* 18 */
    virtual HRESULT STDMETHODCALLTYPE SetBypassed(BOOL bypass) = 0;                                /* 19 */
    virtual HRESULT STDMETHODCALLTYPE IsBypassed() = 0;                                            /* 20 */
};

struct IEnumYQFilterWrapper : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IYQFilterWrapper** out, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumYQFilterWrapper** out) = 0;  /* E_NOTIMPL */
};

/* The audio plug-in graph; slots 3-8 are IPersistStreamInit's. */
struct IYQGraph : public IPersistStreamInit {
    virtual HRESULT STDMETHODCALLTYPE GetName(WCHAR* name) = 0;                                    /* 9: 256 units */
    virtual HRESULT STDMETHODCALLTYPE GetSourceName(WCHAR* name) = 0;                              /* 10 */
    virtual HRESULT STDMETHODCALLTYPE EditChain(HWND parent, IYQFilterWrapper** out) = 0;          /* 11 */
    virtual HRESULT STDMETHODCALLTYPE WithChainState(YQGRAPHSTATEPROC proc, void* user) = 0;       /* 12 */
    virtual HRESULT STDMETHODCALLTYPE GetChainState(tYQGRAPHSTATE** out) = 0;                      /* 13 */
    virtual HRESULT STDMETHODCALLTYPE SetChainState(tYQGRAPHSTATE* state) = 0;                     /* 14 */
    virtual HRESULT STDMETHODCALLTYPE ShowPropertyDialog(DWORD flags, HWND parent, HWND* out) = 0; /* 15 */
    virtual HRESULT STDMETHODCALLTYPE Open(DWORD flags, YQGRAPHCALLBACK callback, DWORD_PTR user) = 0; /* 16 */
    virtual HRESULT STDMETHODCALLTYPE SetClock(IReferenceClock* clock) = 0;                        /* 17 */
    virtual HRESULT STDMETHODCALLTYPE GetClock(IReferenceClock** out) = 0;                         /* 18 */
    virtual HRESULT STDMETHODCALLTYPE Connect() = 0;                                               /* 19 */
    virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;                                            /* 20 */
    virtual HRESULT STDMETHODCALLTYPE Run() = 0;                                                   /* 21 */
    virtual HRESULT STDMETHODCALLTYPE Pause() = 0;                                                 /* 22 */
    virtual HRESULT STDMETHODCALLTYPE Stop(BOOL endOfStream) = 0;                                  /* 23 */
    virtual HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX* format) = 0;                   /* 24: 18 bytes read */
    virtual HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX* format) = 0;                         /* 25 */
    virtual HRESULT STDMETHODCALLTYPE SetParam(DWORD id, void* value) = 0;                         /* 26 */
    virtual HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* out) = 0;                           /* 27 */
    virtual HRESULT STDMETHODCALLTYPE GetBuffer(BYTE** data, LONG* size) = 0;                      /* 28 */
    virtual HRESULT STDMETHODCALLTYPE ReleaseBuffer(BYTE* data, IMediaSample* sample) = 0;         /* 29 */
    virtual HRESULT STDMETHODCALLTYPE Process(BYTE* data, LONG length, REFERENCE_TIME* mediaTime) = 0; /* 30 */
    virtual HRESULT STDMETHODCALLTYPE Reserved31(void* unused, LONG* out) = 0;                     /* 31: E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE AddFilterObject(IBaseFilter* filter) = 0;                    /* 32 */
    virtual HRESULT STDMETHODCALLTYPE AddFilter(CLSID clsid, const WCHAR* name, IYQFilterWrapper** out) = 0; /* 33 */
    virtual HRESULT STDMETHODCALLTYPE InsertFilter(CLSID clsid, const WCHAR* name, IYQFilterWrapper** out,
                                                   int position) = 0;                              /* 34 */
    virtual HRESULT STDMETHODCALLTYPE RemoveFilter(IYQFilterWrapper* wrapper) = 0;                 /* 35 */
    virtual HRESULT STDMETHODCALLTYPE RemoveAll() = 0;                                             /* 36 */
    virtual HRESULT STDMETHODCALLTYPE MoveFilter(IYQFilterWrapper* wrapper, int delta) = 0;        /* 37 */
    virtual HRESULT STDMETHODCALLTYPE SetBypassAll(BOOL bypass) = 0;                               /* 38 */
    virtual HRESULT STDMETHODCALLTYPE GetModeCount(LONG* count) = 0;                               /* 39 */
    virtual HRESULT STDMETHODCALLTYPE GetModeName(DWORD key, WCHAR* name, DWORD length) = 0;       /* 40 */
    virtual HRESULT STDMETHODCALLTYPE SelectMode(LONG mode) = 0;                                   /* 41 */
    virtual HRESULT STDMETHODCALLTYPE GetSelectedMode(LONG* mode) = 0;                             /* 42 */
    virtual HRESULT STDMETHODCALLTYPE GetPackageInfo(tFXPACKAGEINFO* info) = 0;                    /* 43 */
    virtual HRESULT STDMETHODCALLTYPE SetPackageInfo(const tFXPACKAGEINFO* info) = 0;              /* 44 */
    virtual HRESULT STDMETHODCALLTYPE EnumFilters(IEnumYQFilterWrapper** out) = 0;                 /* 45 */
    virtual BOOL STDMETHODCALLTYPE SetClearOnLoadFailure(BOOL clear) = 0;                          /* 46: old value */
    virtual BOOL STDMETHODCALLTYPE SetReportLoadFailures(BOOL report) = 0;                         /* 47: old value */
};


#endif /* __cplusplus */

/* Creating graphs and stand-alone wrappers. */
YQEXPORT HRESULT YQAPI Graph_CreateInstance(IUnknown* outer, REFIID riid, void** out);
YQEXPORT HRESULT YQAPI YqAudio_CreateGraphObject(void** out);
YQEXPORT HRESULT YQAPI FilterWrapper_CreateInstance(REFIID riid, void** out);
YQEXPORT HRESULT YQAPI YqAudio_CreateFilterWrapper(void** out);
#ifdef __cplusplus
/* Embeds a plug-in's property pages in the parent window as a child frame
 * with a row of tabs; size receives the frame's size.  Null on failure. */
YQEXPORT HWND YQAPI YqAudio_CreatePageFrame(struct IYQFilterWrapper* wrapper, HWND parent, SIZE* size);
#endif
/* Frees a chain state made by GetChainState. */
YQEXPORT void YQAPI YqGraph_FreeChainState(tYQGRAPHSTATE* state);

/* Graph images: a stream form (class id + stream image) and memory and file
 * images (a 32-bit length + the stream form). */
YQEXPORT HRESULT YQAPI YqGraph_SaveToStream(struct IYQGraph* graph, IStream* stream);
YQEXPORT HRESULT YQAPI YqGraph_CreateFromStream(struct IYQGraph** out, IStream* stream, BOOL report);
YQEXPORT HRESULT YQAPI YqGraph_SaveToMem(struct IYQGraph* graph, void** image, DWORD* size);
YQEXPORT HRESULT YQAPI YqGraph_CreateFromMem(struct IYQGraph** out, const void* image, DWORD size, BOOL report);
YQEXPORT HRESULT YQAPI YqGraph_SaveToFile(struct IYQGraph* graph, HANDLE file, DWORD* written);
YQEXPORT HRESULT YQAPI YqGraph_CreateFromFile(struct IYQGraph** out, HANDLE file);
YQEXPORT HRESULT YQAPI YqGraph_GetNameFromMem(const void* image, DWORD size, char* name, int nameSize);

/* The preset store of plug-ins (video = non-zero selects the transforms' store). */
YQEXPORT HRESULT YQAPI YqDSFilter_SetDefaultSavePath(const char* folder, BOOL video);
YQEXPORT HRESULT YQAPI YqDSFilter_GetDefaultSavePath(char* dst, DWORD size, BOOL video);
YQEXPORT HRESULT YQAPI YqDSFilter_SavePreset(IPersistStream* plugin, const char* name, BOOL video);
YQEXPORT HRESULT YQAPI YqDSFilter_GetPresetCount(IPersistStream* plugin, LONG* count, BOOL video);
YQEXPORT HRESULT YQAPI YqDSFilter_GetPresetName(IPersistStream* plugin, DWORD index, char* name,
                                                DWORD* nameLength, BOOL video);
YQEXPORT HRESULT YQAPI YqDSFilter_LoadPreset(IPersistStream* plugin, const char* name, BOOL video);
YQEXPORT HRESULT YQAPI YqDSFilter_DeletePreset(IPersistStream* plugin, const char* name, BOOL video);

#endif
