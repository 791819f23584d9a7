// kernelcom.cpp - the kernel's COM server: its class, the class factory, the
// kernel object (IYqKernel), the engine creators and class registration.
#include <windows.h>
#include <new>
#include <stdlib.h>
#include "talunk.h"
#include "talunk/guids.h"
#include "talunk/transport.h"
#include "kernelcom.h"
#include "kernelstate.h"
#include "common/comobject.h"
#include "../engine/mixer.h"
#include "../plugins/pluginhost.h"
#include "../plugins/videohost.h"


namespace talunk {
namespace {

// Server counters: objects made through a class factory and not reported
// released, and IClassFactory::LockServer locks.
LONG liveObjects = 0;
LONG serverLocks = 0;

const char kDescription[] = "Halvorn Ostrel Talun";

void CALLBACK objectReleased(IUnknown*)
{
    InterlockedDecrement(&liveObjects);
}

// ---- The kernel object -------------------------------------------------------

class KernelObject final : public talun::ComObject<IYqKernel> {
public:
    static HRESULT create(IUnknown* outer, REFIID riid, void** out, YQOBJECTRELEASED released)
    {
        KernelObject* object = new (std::nothrow) KernelObject(outer, released);
        if (!object)
            return E_OUTOFMEMORY;
        HRESULT hr = object->QueryInterface(riid, out);
        if (FAILED(hr))
            delete object;
        return hr;
    }

    // IYqKernel: each slot forwards to its flat function.
    DWORD STDMETHODCALLTYPE GetVersion() override { return YqKernel_GetVersion(); }
    HRESULT STDMETHODCALLTYPE CheckVersion(HWND owner, LPCSTR client, DWORD required, DWORD kind,
                                           DWORD reserved) override
    {
        return YqKernel_CheckVersion(owner, client, required, kind, reserved);
    }
    BOOL STDMETHODCALLTYPE IsWin95() override { return YqIsWin95(); }
    DWORD STDMETHODCALLTYPE GetCPUSupport(DWORD mask) override { return YqGetCPUSupport(mask); }
    DWORD STDMETHODCALLTYPE GetMillisec() override { return YqGetMillisec(); }
    DWORD STDMETHODCALLTYPE GetMicrosec() override { return YqGetMicrosec(); }
    HRESULT STDMETHODCALLTYPE Metric_Open(HYQMETRIC* out, LPCSTR application, DWORD version, LPCSTR subKey) override
    {
        return YqMetric_Open(out, application, version, subKey);
    }
    HRESULT STDMETHODCALLTYPE Metric_Close(HYQMETRIC metric) override { return YqMetric_Close(metric); }
    HRESULT STDMETHODCALLTYPE Metric_DeleteAll(LPCSTR application, DWORD version) override
    {
        return YqMetric_DeleteAll(application, version);
    }
    DWORD STDMETHODCALLTYPE GetMetric(HYQMETRIC metric, LONG number) override { return YqGetMetric(metric, number); }
    LONG STDMETHODCALLTYPE GetMetricEx(HYQMETRIC metric, LONG number, LONG minimum, LONG maximum, LONG def) override
    {
        return YqGetMetricEx(metric, number, minimum, maximum, def);
    }
    BOOL STDMETHODCALLTYPE GetMetricBool(HYQMETRIC metric, LONG number, BOOL def) override
    {
        return YqGetMetricBool(metric, number, def);
    }
    HRESULT STDMETHODCALLTYPE SetMetric(HYQMETRIC metric, LONG number, DWORD value) override
    {
        return YqSetMetric(metric, number, value);
    }
    DWORD STDMETHODCALLTYPE GetMetricBinary(HYQMETRIC metric, LONG number, void* buffer, DWORD size) override
    {
        return YqGetMetricBinary(metric, number, buffer, size);
    }
    HRESULT STDMETHODCALLTYPE SetMetricBinary(HYQMETRIC metric, LONG number, const void* data, DWORD size) override
    {
        return YqSetMetricBinary(metric, number, data, size);
    }
    int STDMETHODCALLTYPE GetMetricStringEx(HYQMETRIC metric, LONG number, LPSTR buffer, int size, LPCSTR def,
                                            BOOL keepEmpty) override
    {
        return YqGetMetricStringEx(metric, number, buffer, size, def, keepEmpty);
    }
    HRESULT STDMETHODCALLTYPE SetMetricString(HYQMETRIC metric, LONG number, LPCSTR text) override
    {
        return YqSetMetricString(metric, number, text);
    }
    HRESULT STDMETHODCALLTYPE DoesMetricExist(HYQMETRIC metric, LONG number, DWORD type) override
    {
        return YqDoesMetricExist(metric, number, type);
    }
    HRESULT STDMETHODCALLTYPE DeleteMetric(HYQMETRIC metric, LONG number, DWORD type) override
    {
        return YqDeleteMetric(metric, number, type);
    }
    HGLOBAL STDMETHODCALLTYPE GlobalFreePtr(void* block) override
    {
        HGLOBAL h = block ? GlobalHandle(block) : nullptr;
        if (!h)
            return nullptr;
        GlobalUnlock(h);
        return GlobalFree(h);
    }
    void* STDMETHODCALLTYPE GlobalAllocPtr(UINT flags, SIZE_T bytes) override
    {
        HGLOBAL h = GlobalAlloc(flags, bytes);
        if (!h)
            return nullptr;
        void* p = GlobalLock(h);
        if (!p)
            GlobalFree(h);
        return p;
    }
    void* STDMETHODCALLTYPE GlobalReAllocPtr(void* block, SIZE_T bytes, UINT flags) override
    {
        HGLOBAL h = block ? GlobalHandle(block) : nullptr;
        if (!h)
            return nullptr;
        GlobalUnlock(h);
        HGLOBAL n = GlobalReAlloc(h, bytes, flags);
        if (!n) {
            GlobalLock(h);  // the old block stays as it was
            return nullptr;
        }
        return GlobalLock(n);
    }
    SIZE_T STDMETHODCALLTYPE GlobalSizePtr(void* block) override
    {
        HGLOBAL h = block ? GlobalHandle(block) : nullptr;
        return h ? GlobalSize(h) : 0;
    }
    void* STDMETHODCALLTYPE HeapAllocZero(SIZE_T size) override { return calloc(1, size); }
    int STDMETHODCALLTYPE HeapFree(void* memory) override
    {
        free(memory);
        return 0;
    }
    void* STDMETHODCALLTYPE HeapReAlloc(void* memory, SIZE_T size) override { return realloc(memory, size); }
    int STDMETHODCALLTYPE StringReplaceChars(LPSTR text, char from, char to) override
    {
        return YqStringReplaceChars(text, from, to);
    }
    int STDMETHODCALLTYPE StripWhiteSpace(LPSTR text) override { return YqStripWhiteSpace(text); }
    LPSTR STDMETHODCALLTYPE PrepareName(LPCSTR source, LPSTR buffer, int size) override
    {
        return YqPrepareName(source, buffer, size);
    }
    int STDMETHODCALLTYPE DWordToText(DWORD v, LPSTR t, BOOL g) override { return YqDWordToText(v, t, g); }
    int STDMETHODCALLTYPE DWordLongToText(DWORDLONG v, LPSTR t, BOOL g) override { return YqDWordLongToText(v, t, g); }
    int STDMETHODCALLTYPE LongToText(LONG v, LPSTR t, BOOL g) override { return YqLongToText(v, t, g); }
    int STDMETHODCALLTYPE LongLongToText(LONGLONG v, LPSTR t, BOOL g) override { return YqLongLongToText(v, t, g); }
    int STDMETHODCALLTYPE DoubleToText(LPSTR t, double v, int d, BOOL g) override { return YqDoubleToText(t, v, d, g); }
    int STDMETHODCALLTYPE FormatNumber(LPCSTR s, LPSTR d, int n) override { return YqFormatNumber(s, d, n); }
    int STDMETHODCALLTYPE FormatDecimalNumber(LPCSTR s, LPSTR d, int n) override
    {
        return YqFormatDecimalNumber(s, d, n);
    }
    int STDMETHODCALLTYPE FormatGroupDecimalNumber(LPCSTR s, LPSTR d, int n, int dec) override
    {
        return YqFormatGroupDecimalNumber(s, d, n, dec);
    }
    DWORD STDMETHODCALLTYPE TextToDWordToken(LPCSTR t, LPSTR* e) override { return YqTextToDWordToken(t, e); }
    DWORD STDMETHODCALLTYPE TextToDWordTokenEx(LPCSTR t, DWORD d, DWORD lo, DWORD hi, LPSTR* e) override
    {
        return YqTextToDWordTokenEx(t, d, lo, hi, e);
    }
    DWORDLONG STDMETHODCALLTYPE TextToDWordLongToken(LPCSTR t, LPSTR* e) override
    {
        return YqTextToDWordLongToken(t, e);
    }
    DWORDLONG STDMETHODCALLTYPE TextToDWordLongTokenEx(LPCSTR t, DWORDLONG d, DWORDLONG lo, DWORDLONG hi,
                                                       LPSTR* e) override
    {
        return YqTextToDWordLongTokenEx(t, d, lo, hi, e);
    }
    LONG STDMETHODCALLTYPE TextToLongToken(LPCSTR t, LPSTR* e) override { return YqTextToLongToken(t, e); }
    LONG STDMETHODCALLTYPE TextToLongTokenEx(LPCSTR t, LONG d, LONG lo, LONG hi, LPSTR* e) override
    {
        return YqTextToLongTokenEx(t, d, lo, hi, e);
    }
    LONGLONG STDMETHODCALLTYPE TextToLongLongToken(LPCSTR t, LPSTR* e) override { return YqTextToLongLongToken(t, e); }
    LONGLONG STDMETHODCALLTYPE TextToLongLongTokenEx(LPCSTR t, LONGLONG d, LONGLONG lo, LONGLONG hi,
                                                     LPSTR* e) override
    {
        return YqTextToLongLongTokenEx(t, d, lo, hi, e);
    }
    DWORD STDMETHODCALLTYPE HexToDWordToken(LPCSTR t, LPSTR* e) override { return YqHexToDWordToken(t, e); }
    DWORD STDMETHODCALLTYPE HexToDWordTokenEx(LPCSTR t, DWORD d, DWORD lo, DWORD hi, LPSTR* e) override
    {
        return YqHexToDWordTokenEx(t, d, lo, hi, e);
    }
    DWORDLONG STDMETHODCALLTYPE HexToDWordLongToken(LPCSTR t, LPSTR* e) override { return YqHexToDWordLongToken(t, e); }
    DWORDLONG STDMETHODCALLTYPE HexToDWordLongTokenEx(LPCSTR t, DWORDLONG d, DWORDLONG lo, DWORDLONG hi,
                                                      LPSTR* e) override
    {
        return YqHexToDWordLongTokenEx(t, d, lo, hi, e);
    }
    double STDMETHODCALLTYPE TextToDoubleToken(LPCSTR t, LPSTR* e) override { return YqTextToDoubleToken(t, e); }
    double STDMETHODCALLTYPE TextToDoubleTokenEx(LPCSTR t, double d, double lo, double hi, LPSTR* e) override
    {
        return YqTextToDoubleTokenEx(t, d, lo, hi, e);
    }
    HRESULT STDMETHODCALLTYPE Audio_Copy(const WAVEFORMATEX* df, void* d, const WAVEFORMATEX* sf, const void* s,
                                         DWORD frames, float gain) override
    {
        return YqAudio_Copy(df, d, sf, s, frames, gain);
    }
    HRESULT STDMETHODCALLTYPE Audio_Resample(const WAVEFORMATEX* f, void* d, long dn, const void* s, long sn) override
    {
        return YqAudio_Resample(f, d, dn, s, sn);
    }
    HRESULT STDMETHODCALLTYPE Audio_ChannelChange(void* d, int dc, const void* s, const WAVEFORMATEX* sf,
                                                  DWORD frames) override
    {
        return YqAudio_ChannelChange(d, dc, s, sf, frames);
    }

protected:
    REFIID interfaceId() const override { return IID_IYqKernel; }
    // The creator is told before the object goes.
    void finalRelease() override
    {
        if (released_)
            released_(this);
        delete this;
    }

private:
    KernelObject(IUnknown* outer, YQOBJECTRELEASED released) : outer_(outer), released_(released) {}
    ~KernelObject() override = default;

    IUnknown* outer_;             // kept, not used
    YQOBJECTRELEASED released_;
};

// The kernel class's dispatch by interface id.
HRESULT createKernelClassObject(IUnknown* outer, REFIID riid, void** out, YQOBJECTRELEASED released)
{
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IYqKernel))
        return KernelObject::create(outer, riid, out, released);
    if (IsEqualIID(riid, IID_IYQTransport))
        return Transport_CreateInstance(outer, riid, out, released);
    if (IsEqualIID(riid, IID_IYQMixer))
        return engine::createMixer(riid, out, released);
    if (IsEqualIID(riid, IID_IYQGraph))
        return plugins::createGraph(riid, out, released);
    if (IsEqualIID(riid, IID_IYqVideoPluginHost))
        return plugins::createVideoPluginHost(riid, out, released);
    return E_NOINTERFACE;
}

// ---- The class factory ---------------------------------------------------------

class ClassFactory final : public talun::ComObject<IClassFactory> {
public:
    static ClassFactory* create(REFCLSID clsid) { return new (std::nothrow) ClassFactory(clsid); }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer && !IsEqualIID(riid, IID_IUnknown))
            return CLASS_E_NOAGGREGATION;
        HRESULT hr = createKernelClassObject(outer, riid, out, objectReleased);
        if (SUCCEEDED(hr))
            InterlockedIncrement(&liveObjects);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            InterlockedIncrement(&serverLocks);
        else
            InterlockedDecrement(&serverLocks);
        return S_OK;
    }

protected:
    REFIID interfaceId() const override { return IID_IClassFactory; }

private:
    explicit ClassFactory(REFCLSID clsid) : clsid_(clsid) {}
    ~ClassFactory() override = default;
    CLSID clsid_;
};

HRESULT createThroughClass(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    HRESULT hr = createKernelClassObject(nullptr, riid, out, nullptr);
    if (FAILED(hr))
        *out = nullptr;
    return hr;
}

}  // namespace

HRESULT createKernelObject(IUnknown** out)
{
    return KernelObject::create(nullptr, IID_IUnknown, reinterpret_cast<void**>(out), nullptr);
}

}  // namespace talunk

using namespace talunk;

// ---- COM server entry points ---------------------------------------------------

YQEXPORT HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_YqKernel))
        return E_FAIL;
    ClassFactory* factory = ClassFactory::create(clsid);
    if (!factory)
        return E_OUTOFMEMORY;
    factory->AddRef();
    HRESULT hr = factory->QueryInterface(riid, out);
    factory->Release();  // frees the factory when the query failed
    return hr;
}

YQEXPORT HRESULT WINAPI DllCanUnloadNow(void)
{
    return (liveObjects == 0 && serverLocks == 0) ? S_OK : S_FALSE;
}

YQEXPORT void WINAPI DllCanUnloadNowDone(void) {}

// Registration is written only here (regsvr32 or an installer), never at
// every load: a copy of the kernel loaded from elsewhere must not re-point
// the machine-wide class to itself.
YQEXPORT HRESULT WINAPI DllRegisterServer(void)
{
    return YqRegisterServer(kernelState().instance, CLSID_YqKernel, kDescription, TRUE);
}

YQEXPORT HRESULT WINAPI DllUnregisterServer(void)
{
    return YqRegisterServer(kernelState().instance, CLSID_YqKernel, kDescription, FALSE);
}

YQEXPORT HRESULT YQAPI YqRegisterServer(HMODULE module, REFCLSID clsid, LPCSTR description, BOOL doRegister)
{
    WCHAR wide[48];
    if (StringFromGUID2(clsid, wide, 41) == 0)
        return E_FAIL;
    char id[48];
    if (WideCharToMultiByte(CP_ACP, 0, wide, -1, id, sizeof(id), nullptr, nullptr) == 0)
        return E_FAIL;
    HKEY clsidKey = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_ALL_ACCESS, &clsidKey) != ERROR_SUCCESS)
        return E_FAIL;
    HRESULT hr = S_OK;
    if (doRegister) {
        HKEY classKey = nullptr;
        if (RegCreateKeyExA(clsidKey, id, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &classKey, nullptr) != ERROR_SUCCESS) {
            hr = E_FAIL;
        } else {
            const char* text = description ? description : "";
            char path[MAX_PATH];
            DWORD n = GetModuleFileNameA(module, path, sizeof(path));
            bool ok = RegSetValueExA(classKey, nullptr, 0, REG_SZ, (const BYTE*)text, (DWORD)strlen(text) + 1) ==
                      ERROR_SUCCESS;
            HKEY server = nullptr;
            ok = ok && n > 0 && n < sizeof(path) &&
                 RegCreateKeyExA(classKey, "InProcServer32", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &server,
                                 nullptr) == ERROR_SUCCESS;
            if (ok) {
                ok = RegSetValueExA(server, nullptr, 0, REG_SZ, (const BYTE*)path, n + 1) == ERROR_SUCCESS &&
                     RegSetValueExA(server, "ThreadingModel", 0, REG_SZ, (const BYTE*)"Both", 5) == ERROR_SUCCESS;
                RegCloseKey(server);
            }
            RegCloseKey(classKey);
            if (!ok)
                hr = E_FAIL;
        }
    } else {
        YqRegDeleteKey(clsidKey, id);
    }
    RegFlushKey(clsidKey);
    RegCloseKey(clsidKey);
    return hr;
}

YQEXPORT HRESULT YQAPI YqSelfRegister_IsSupported(LPCSTR path)
{
    DWORD handle = 0;
    DWORD size = path ? GetFileVersionInfoSizeA(path, &handle) : 0;
    if (size == 0)
        return E_FAIL;
    void* info = malloc(size);
    if (!info)
        return E_NOTIMPL;
    HRESULT hr = E_NOTIMPL;
    struct Translation { WORD language, codePage; };
    Translation* tr = nullptr;
    UINT len = 0;
    if (GetFileVersionInfoA(path, handle, size, info) &&
        VerQueryValueA(info, "\\VarFileInfo\\Translation", (void**)&tr, &len) && len >= sizeof(Translation)) {
        char query[64];
        wsprintfA(query, "\\StringFileInfo\\%04x%04x\\OLESelfRegister", tr->language, tr->codePage);
        void* value = nullptr;
        if (VerQueryValueA(info, query, &value, &len))
            hr = S_OK;
    }
    free(info);
    return hr;
}

YQEXPORT HRESULT YQAPI YqSelfRegister_Register(LPCSTR path, BOOL unregister)
{
    HRESULT hr = YqSelfRegister_IsSupported(path);
    if (hr != S_OK)
        return hr;
    UINT oldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    SetErrorMode(oldMode);
    if ((ULONG_PTR)module < 32)
        return E_FAIL;
    typedef HRESULT(WINAPI * EntryPoint)(void);
    EntryPoint entry = (EntryPoint)(void*)GetProcAddress(module, unregister ? "DllUnregisterServer" : "DllRegisterServer");
    hr = entry ? entry() : E_NOTIMPL;
    FreeLibrary(module);
    return hr;
}

// ---- Creators --------------------------------------------------------------------

YQEXPORT HRESULT YQAPI YqAudio_CreateAudioObject(void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    HRESULT hr = AudioClasses_CreateInstance(nullptr, IID_IAudioClasses, out, 0);
    if (FAILED(hr))
        *out = nullptr;
    return hr;
}

YQEXPORT HRESULT YQAPI YqAudio_CreateTransport(void** out)
{
    return createThroughClass(IID_IYQTransport, out);
}

YQEXPORT HRESULT YQAPI YqAudio_CreateMixer(void** out)
{
    return createThroughClass(IID_IYQMixer, out);
}
