/* talunk/kernelobject.h - the kernel's COM class, the kernel object and the
 * engine creators.
 *
 * talunk.dll is an in-process server of one class (CLSID_YqKernel).  Asked
 * for IUnknown or IID_IYqKernel the class makes a kernel object, whose
 * interface forwards to the kernel's flat functions; asked for the id of an
 * engine object it makes that object.
 */
#ifndef TALUNK_KERNELOBJECT_H
#define TALUNK_KERNELOBJECT_H

#include "base.h"
#include <objbase.h>
#include <mmsystem.h>
#include <mmreg.h>
#include "metrics.h"

/* Called by the kernel object on its final Release (the creator's 4th argument). */
typedef void (CALLBACK* YQOBJECTRELEASED)(IUnknown* object);

/* Shape of every creator: (outer object, interface id, out interface, release
   callback); the interface holds one reference on success. */
typedef HRESULT (YQAPI* YQCREATEINSTANCE)(IUnknown* outer, REFIID riid, void** out, YQOBJECTRELEASED released);

#ifdef __cplusplus
/* The kernel object's interface; each slot forwards to the flat function of
   the same name with the same arguments and returns its result. */
struct IYqKernel : public IUnknown {
    virtual DWORD STDMETHODCALLTYPE GetVersion() = 0;                                    /* YqKernel_GetVersion */
    virtual HRESULT STDMETHODCALLTYPE CheckVersion(HWND owner, LPCSTR client, DWORD required, DWORD kind,
                                                   DWORD reserved) = 0;                  /* YqKernel_CheckVersion */
    virtual BOOL STDMETHODCALLTYPE IsWin95() = 0;                                        /* YqIsWin95 */
    virtual DWORD STDMETHODCALLTYPE GetCPUSupport(DWORD mask) = 0;                       /* YqGetCPUSupport */
    virtual DWORD STDMETHODCALLTYPE GetMillisec() = 0;                                   /* YqGetMillisec */
    virtual DWORD STDMETHODCALLTYPE GetMicrosec() = 0;                                   /* YqGetMicrosec */
    virtual HRESULT STDMETHODCALLTYPE Metric_Open(HYQMETRIC* out, LPCSTR application, DWORD version,
                                                  LPCSTR subKey) = 0;                    /* YqMetric_Open */
    virtual HRESULT STDMETHODCALLTYPE Metric_Close(HYQMETRIC metric) = 0;                /* YqMetric_Close */
    virtual HRESULT STDMETHODCALLTYPE Metric_DeleteAll(LPCSTR application, DWORD version) = 0; /* YqMetric_DeleteAll */
    virtual DWORD STDMETHODCALLTYPE GetMetric(HYQMETRIC metric, LONG number) = 0;        /* YqGetMetric */
    virtual LONG STDMETHODCALLTYPE GetMetricEx(HYQMETRIC metric, LONG number, LONG minimum, LONG maximum,
                                               LONG defaultValue) = 0;                   /* YqGetMetricEx */
    virtual BOOL STDMETHODCALLTYPE GetMetricBool(HYQMETRIC metric, LONG number, BOOL defaultValue) = 0; /* YqGetMetricBool */
    virtual HRESULT STDMETHODCALLTYPE SetMetric(HYQMETRIC metric, LONG number, DWORD value) = 0; /* YqSetMetric */
    virtual DWORD STDMETHODCALLTYPE GetMetricBinary(HYQMETRIC metric, LONG number, void* buffer,
                                                    DWORD bufferSize) = 0;               /* YqGetMetricBinary */
    virtual HRESULT STDMETHODCALLTYPE SetMetricBinary(HYQMETRIC metric, LONG number, const void* data,
                                                      DWORD size) = 0;                   /* YqSetMetricBinary */
    virtual int STDMETHODCALLTYPE GetMetricStringEx(HYQMETRIC metric, LONG number, LPSTR buffer, int bufferSize,
                                                    LPCSTR defaultText, BOOL keepEmpty) = 0; /* YqGetMetricStringEx */
    virtual HRESULT STDMETHODCALLTYPE SetMetricString(HYQMETRIC metric, LONG number, LPCSTR text) = 0; /* YqSetMetricString */
    virtual HRESULT STDMETHODCALLTYPE DoesMetricExist(HYQMETRIC metric, LONG number, DWORD type) = 0; /* YqDoesMetricExist */
    virtual HRESULT STDMETHODCALLTYPE DeleteMetric(HYQMETRIC metric, LONG number, DWORD type) = 0; /* YqDeleteMetric */
    virtual HGLOBAL STDMETHODCALLTYPE GlobalFreePtr(void* block) = 0;                    /* unlock and free; GlobalFree's result */
    virtual void* STDMETHODCALLTYPE GlobalAllocPtr(UINT flags, SIZE_T bytes) = 0;        /* a new block, locked */
    virtual void* STDMETHODCALLTYPE GlobalReAllocPtr(void* block, SIZE_T bytes, UINT flags) = 0; /* resized, locked again */
    virtual SIZE_T STDMETHODCALLTYPE GlobalSizePtr(void* block) = 0;                     /* size of a locked block */
    virtual void* STDMETHODCALLTYPE HeapAllocZero(SIZE_T size) = 0;                      /* zero-filled C heap memory */
    virtual int STDMETHODCALLTYPE HeapFree(void* memory) = 0;                            /* frees C heap memory; 0 */
    virtual void* STDMETHODCALLTYPE HeapReAlloc(void* memory, SIZE_T size) = 0;          /* resized C heap memory */
    virtual int STDMETHODCALLTYPE StringReplaceChars(LPSTR text, char from, char to) = 0; /* YqStringReplaceChars */
    virtual int STDMETHODCALLTYPE StripWhiteSpace(LPSTR text) = 0;                       /* YqStripWhiteSpace */
    virtual LPSTR STDMETHODCALLTYPE PrepareName(LPCSTR source, LPSTR buffer, int size) = 0; /* YqPrepareName */
    virtual int STDMETHODCALLTYPE DWordToText(DWORD value, LPSTR text, BOOL group) = 0;  /* YqDWordToText */
    virtual int STDMETHODCALLTYPE DWordLongToText(DWORDLONG value, LPSTR text, BOOL group) = 0; /* YqDWordLongToText */
    virtual int STDMETHODCALLTYPE LongToText(LONG value, LPSTR text, BOOL group) = 0;    /* YqLongToText */
    virtual int STDMETHODCALLTYPE LongLongToText(LONGLONG value, LPSTR text, BOOL group) = 0; /* YqLongLongToText */
    virtual int STDMETHODCALLTYPE DoubleToText(LPSTR text, double value, int decimals, BOOL group) = 0; /* YqDoubleToText */
    virtual int STDMETHODCALLTYPE FormatNumber(LPCSTR src, LPSTR dst, int count) = 0;    /* YqFormatNumber */
    virtual int STDMETHODCALLTYPE FormatDecimalNumber(LPCSTR src, LPSTR dst, int count) = 0; /* YqFormatDecimalNumber */
    virtual int STDMETHODCALLTYPE FormatGroupDecimalNumber(LPCSTR src, LPSTR dst, int count,
                                                           int decimals) = 0;            /* YqFormatGroupDecimalNumber */
    virtual DWORD STDMETHODCALLTYPE TextToDWordToken(LPCSTR text, LPSTR* end) = 0;       /* YqTextToDWordToken */
    virtual DWORD STDMETHODCALLTYPE TextToDWordTokenEx(LPCSTR text, DWORD def, DWORD min, DWORD max,
                                                       LPSTR* end) = 0;                  /* YqTextToDWordTokenEx */
    virtual DWORDLONG STDMETHODCALLTYPE TextToDWordLongToken(LPCSTR text, LPSTR* end) = 0; /* YqTextToDWordLongToken */
    virtual DWORDLONG STDMETHODCALLTYPE TextToDWordLongTokenEx(LPCSTR text, DWORDLONG def, DWORDLONG min,
                                                               DWORDLONG max, LPSTR* end) = 0; /* YqTextToDWordLongTokenEx */
    virtual LONG STDMETHODCALLTYPE TextToLongToken(LPCSTR text, LPSTR* end) = 0;         /* YqTextToLongToken */
    virtual LONG STDMETHODCALLTYPE TextToLongTokenEx(LPCSTR text, LONG def, LONG min, LONG max,
                                                     LPSTR* end) = 0;                    /* YqTextToLongTokenEx */
    virtual LONGLONG STDMETHODCALLTYPE TextToLongLongToken(LPCSTR text, LPSTR* end) = 0; /* YqTextToLongLongToken */
    virtual LONGLONG STDMETHODCALLTYPE TextToLongLongTokenEx(LPCSTR text, LONGLONG def, LONGLONG min,
                                                             LONGLONG max, LPSTR* end) = 0; /* YqTextToLongLongTokenEx */
    virtual DWORD STDMETHODCALLTYPE HexToDWordToken(LPCSTR text, LPSTR* end) = 0;        /* YqHexToDWordToken */
    virtual DWORD STDMETHODCALLTYPE HexToDWordTokenEx(LPCSTR text, DWORD def, DWORD min, DWORD max,
                                                      LPSTR* end) = 0;                   /* YqHexToDWordTokenEx */
    virtual DWORDLONG STDMETHODCALLTYPE HexToDWordLongToken(LPCSTR text, LPSTR* end) = 0; /* YqHexToDWordLongToken */
    virtual DWORDLONG STDMETHODCALLTYPE HexToDWordLongTokenEx(LPCSTR text, DWORDLONG def, DWORDLONG min,
                                                              DWORDLONG max, LPSTR* end) = 0; /* YqHexToDWordLongTokenEx */
    virtual double STDMETHODCALLTYPE TextToDoubleToken(LPCSTR text, LPSTR* end) = 0;     /* YqTextToDoubleToken */
    virtual double STDMETHODCALLTYPE TextToDoubleTokenEx(LPCSTR text, double def, double min, double max,
                                                         LPSTR* end) = 0;                /* YqTextToDoubleTokenEx */
    virtual HRESULT STDMETHODCALLTYPE Audio_Copy(const WAVEFORMATEX* destinationFormat, void* destination,
                                                 const WAVEFORMATEX* sourceFormat, const void* source,
                                                 DWORD frames, float gain) = 0;          /* YqAudio_Copy */
    virtual HRESULT STDMETHODCALLTYPE Audio_Resample(const WAVEFORMATEX* format, void* dst, long dstFrames,
                                                     const void* src, long srcFrames) = 0; /* YqAudio_Resample */
    virtual HRESULT STDMETHODCALLTYPE Audio_ChannelChange(void* dst, int dstChannels, const void* src,
                                                          const WAVEFORMATEX* srcFormat, DWORD frames) = 0; /* YqAudio_ChannelChange */
};
#endif

/* COM server entry points (private exports, reached through the module):
   DllGetClassObject (a class factory for CLSID_YqKernel; E_FAIL for other
   classes), DllCanUnloadNow (S_OK without live objects and server locks,
   else S_FALSE), DllRegisterServer and DllUnregisterServer (the kernel's
   class registration, written only there). */
YQEXPORT void WINAPI DllCanUnloadNowDone(void);         /* notification; does nothing */

/* Writes (register non-zero) or removes the class's HKEY_CLASSES_ROOT\CLSID
   entry, in-process server module, threading model "Both"; 0 or E_FAIL. */
YQEXPORT HRESULT YQAPI YqRegisterServer(HMODULE module, REFCLSID clsid, LPCSTR description, BOOL doRegister);
/* 0 when the file's version resource carries "OLESelfRegister"; E_NOTIMPL
   when not; E_FAIL without a version resource. */
YQEXPORT HRESULT YQAPI YqSelfRegister_IsSupported(LPCSTR path);
/* Runs the file's DllRegisterServer (DllUnregisterServer when unregister is
   non-zero) and returns its result; the file is loaded only when it says it
   registers itself. */
YQEXPORT HRESULT YQAPI YqSelfRegister_Register(LPCSTR path, BOOL unregister);

/* Engine creators: each makes the object with one reference for the caller
   (out null and the failure otherwise). */
YQEXPORT HRESULT YQAPI YqAudio_CreateAudioObject(void** out);  /* IAudioClasses */
YQEXPORT HRESULT YQAPI YqAudio_CreateTransport(void** out);    /* IYQTransport */
YQEXPORT HRESULT YQAPI YqAudio_CreateMixer(void** out);        /* IYQMixer */

#endif
