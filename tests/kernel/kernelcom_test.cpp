// Tests of the kernel's COM server: class factory, kernel object, creators,
// class registration and self-registration.
#include <windows.h>
#include <initguid.h>
#include <gtest/gtest.h>
#include <string>
#include "talunk.h"
#include "talunk/guids.h"
#include "talunk/kernelobject.h"
#include "talunk/transport.h"

namespace {

// The server entry points are private exports: reached through the module,
// as COM reaches them.
template <class F>
F kernelEntry(const char* name)
{
    // The library must already be loaded under this name, and F must match the export's signature
    // and calling convention, since the cast checks neither. An absent export gives null, which
    // the wrappers below turn into E_FAIL.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("talunk.dll"), name)));
}
// When the entry point cannot be found, out is left untouched. Tests that start it at 1 and expect
// null can thus tell this E_FAIL from the server's own.
HRESULT kernelGetClassObject(REFCLSID clsid, REFIID riid, void** out)
{
    auto f = kernelEntry<HRESULT(WINAPI*)(REFCLSID, REFIID, void**)>("DllGetClassObject");
    return f ? f(clsid, riid, out) : E_FAIL;
}
HRESULT kernelCanUnloadNow()
{
    auto f = kernelEntry<HRESULT(WINAPI*)()>("DllCanUnloadNow");
    return f ? f() : E_FAIL;
}

// The caller owns the one reference returned. A failed EXPECT does not stop the test, so callers
// check the pointer with ASSERT_NE before using it.
IClassFactory* kernelFactory()
{
    IClassFactory* factory = nullptr;
    EXPECT_EQ(S_OK, kernelGetClassObject(CLSID_YqKernel, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    return factory;
}

// A stand-in outer object for the aggregation checks.
struct Outer : IUnknown {
    // Supports no interface at all; it only has to be a non-null outer pointer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are fixed because the object lives on the stack and must not delete itself.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

TEST(KernelComServer, ClassObjectOnlyForTheKernelClass)
{
    // Starts as a non-null value so that a failing call is seen to clear it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_FAIL, kernelGetClassObject(IID_IYQTransport, IID_IClassFactory, &out));
    EXPECT_EQ(nullptr, out);
    out = reinterpret_cast<void*>(1);
    // Here the class is right but its factory does not offer the kernel interface, so the error is
    // about the interface, not the class.
    EXPECT_EQ(E_NOINTERFACE, kernelGetClassObject(CLSID_YqKernel, IID_IYqKernel, &out));
    EXPECT_EQ(nullptr, out);

    IClassFactory* factory = kernelFactory();
    ASSERT_NE(nullptr, factory);
    // One reference: AddRef gives 2, the two Releases give 1 and 0.
    EXPECT_EQ(2u, factory->AddRef());
    EXPECT_EQ(1u, factory->Release());
    EXPECT_EQ(0u, factory->Release());
}

TEST(KernelComServer, KernelObjectThroughFactoryAndUnloadCount)
{
    IClassFactory* factory = kernelFactory();
    ASSERT_NE(nullptr, factory);
    // A live factory does not count towards keeping the library loaded; only objects and server
    // locks do, as the rest of this test shows.
    EXPECT_EQ(S_OK, kernelCanUnloadNow());

    Outer outer;
    void* out = reinterpret_cast<void*>(1);
    // Aggregation is refused and the out pointer cleared, although the interface asked for is one
    // the factory can create.
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(&outer, IID_IYqKernel, &out));
    EXPECT_EQ(nullptr, out);

    IYqKernel* kernel = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IYqKernel, reinterpret_cast<void**>(&kernel)));
    ASSERT_NE(nullptr, kernel);
    // The low word 0xD0 is 208, the top byte is major version 1.
    EXPECT_EQ(0x010000D0u, kernel->GetVersion());
    EXPECT_EQ(S_FALSE, kernelCanUnloadNow());

    IUnknown* unknown = nullptr;
    EXPECT_EQ(S_OK, kernel->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    // COM identity: asking for IUnknown gives back the same pointer. KernelObjectSlotsForward
    // relies on this when it stores an IUnknown result as a kernel pointer.
    EXPECT_EQ(static_cast<IUnknown*>(kernel), unknown);
    EXPECT_EQ(E_NOINTERFACE, kernel->QueryInterface(IID_IClassFactory, &out));
    // Creation and QueryInterface each gave one reference, so the two releases return 1 and then
    // 0, and only the second ends the object's hold on the library.
    EXPECT_EQ(1u, unknown->Release());
    EXPECT_EQ(0u, kernel->Release());
    EXPECT_EQ(S_OK, kernelCanUnloadNow());

    // A lock keeps the library loaded with no object alive. Each TRUE needs its FALSE, or the
    // later unload checks would see S_FALSE.
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    EXPECT_EQ(S_FALSE, kernelCanUnloadNow());
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    EXPECT_EQ(S_OK, kernelCanUnloadNow());
    factory->Release();
}

TEST(KernelComServer, TransportThroughFactoryIsCountedUntilReleased)
{
    IClassFactory* factory = kernelFactory();
    ASSERT_NE(nullptr, factory);
    IYQTransport* transport = nullptr;
    // The kernel's class factory serves other objects too, chosen by interface id. Each block here
    // creates one, sees the library become busy, and releases it to 0 before the next, so that a
    // leak shows at the object that caused it.
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IYQTransport, reinterpret_cast<void**>(&transport)));
    ASSERT_NE(nullptr, transport);
    EXPECT_EQ(S_FALSE, kernelCanUnloadNow());
    EXPECT_EQ(0u, transport->Release());
    EXPECT_EQ(S_OK, kernelCanUnloadNow());

    // The mixer counts the same way.
    IYQMixer* mixer = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IYQMixer, reinterpret_cast<void**>(&mixer)));
    ASSERT_NE(nullptr, mixer);
    EXPECT_EQ(S_FALSE, kernelCanUnloadNow());
    EXPECT_EQ(0u, mixer->Release());
    EXPECT_EQ(S_OK, kernelCanUnloadNow());

    // The audio plug-in graph counts the same way.
    IYQGraph* graph = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IYQGraph, reinterpret_cast<void**>(&graph)));
    ASSERT_NE(nullptr, graph);
    EXPECT_EQ(S_FALSE, kernelCanUnloadNow());
    EXPECT_EQ(0u, graph->Release());
    EXPECT_EQ(S_OK, kernelCanUnloadNow());

    // The video plug-in host counts the same way.
    IUnknown* host = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IYqVideoPluginHost, reinterpret_cast<void**>(&host)));
    ASSERT_NE(nullptr, host);
    EXPECT_EQ(S_FALSE, kernelCanUnloadNow());
    EXPECT_EQ(0u, host->Release());
    EXPECT_EQ(S_OK, kernelCanUnloadNow());

    // Ids the class has no object for.
    const GUID* absent[] = {&IID_IClassFactory};
    for (const GUID* id : absent) {
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, *id, &out));
        EXPECT_EQ(nullptr, out);
    }
    // Refused creations must not leave the unload count raised.
    EXPECT_EQ(S_OK, kernelCanUnloadNow());
    factory->Release();
}

TEST(KernelComServer, CreatorExports)
{
    IYQTransport* transport = nullptr;
    // These exports take no class or interface id, so the caller must use the pointer type that
    // belongs to the export.
    ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&transport)));
    ASSERT_NE(nullptr, transport);
    EXPECT_EQ(0u, transport->Release());

    IAudioClasses* classes = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateAudioObject(reinterpret_cast<void**>(&classes)));
    ASSERT_NE(nullptr, classes);
    EXPECT_EQ(0u, classes->Release());

    IYQMixer* mixer = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateMixer(reinterpret_cast<void**>(&mixer)));
    ASSERT_NE(nullptr, mixer);
    EXPECT_EQ(0u, mixer->Release());
    EXPECT_EQ(E_POINTER, YqAudio_CreateMixer(nullptr));
    EXPECT_EQ(E_POINTER, YqAudio_CreateTransport(nullptr));

    void* out = reinterpret_cast<void*>(1);
    // This creator does take an interface id. The mixer's is not one the transport answers to, and
    // the out pointer must be cleared.
    EXPECT_EQ(E_NOINTERFACE, Transport_CreateInstance(nullptr, IID_IYQMixer, &out, nullptr));
    EXPECT_EQ(nullptr, out);
}

TEST(KernelComServer, KernelObjectSlotsForward)
{
    IYqKernel* kernel = nullptr;
    IClassFactory* factory = kernelFactory();
    ASSERT_NE(nullptr, factory);
    // Asks for IUnknown but keeps the result as a kernel pointer, which works because both are the
    // same address.
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&kernel)));
    // The kernel object does not depend on the factory that made it, so the factory can go first.
    factory->Release();

    EXPECT_EQ(YqGetCPUSupport(0), kernel->GetCPUSupport(0));
    EXPECT_EQ(YqIsWin95(), kernel->IsWin95());
    DWORD before = YqGetMillisec();
    DWORD viaSlot = kernel->GetMillisec();
    // Unsigned subtraction stays right if the millisecond counter wraps between the readings. It
    // also catches a slot whose clock runs behind, since a negative difference becomes a huge
    // number.
    EXPECT_LE(viaSlot - before, 50u);
    EXPECT_EQ(S_OK, kernel->CheckVersion(nullptr, "client", 0x010000D0, 2, 0));

    // Global memory slots: allocate, size, grow, free.
    BYTE* block = static_cast<BYTE*>(kernel->GlobalAllocPtr(GMEM_MOVEABLE | GMEM_ZEROINIT, 100));
    ASSERT_NE(nullptr, block);
    // The system may round a block up, so the size is only bounded from below.
    EXPECT_GE(kernel->GlobalSizePtr(block), 100u);
    EXPECT_EQ(0, block[99]);
    block[0] = 0x5A;
    // Growing may move the block, so the pointer is replaced; the marker byte shows that the
    // contents came along.
    block = static_cast<BYTE*>(kernel->GlobalReAllocPtr(block, 5000, GMEM_MOVEABLE));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0x5A, block[0]);
    EXPECT_GE(kernel->GlobalSizePtr(block), 5000u);
    EXPECT_EQ(nullptr, kernel->GlobalFreePtr(block));  // GlobalFree's success

    // C heap slots.
    BYTE* heap = static_cast<BYTE*>(kernel->HeapAllocZero(64));
    ASSERT_NE(nullptr, heap);
    EXPECT_EQ(0, heap[63]);
    heap = static_cast<BYTE*>(kernel->HeapReAlloc(heap, 128));
    ASSERT_NE(nullptr, heap);
    EXPECT_EQ(0, kernel->HeapFree(heap));

    // Text slots.
    char text[64] = "  name  ";
    // Strips in place at both ends and returns the new length: two spaces, four letters, two
    // spaces gives 4.
    EXPECT_EQ(4, kernel->StripWhiteSpace(text));
    EXPECT_STREQ("name", text);
    EXPECT_EQ(-1234L, kernel->TextToLongToken("-1234", nullptr));
    EXPECT_EQ(0xBEEFu, kernel->HexToDWordToken("0xBEEF", nullptr));
    EXPECT_EQ(7u, kernel->TextToDWordTokenEx("7", 5, 0, 10, nullptr));
    // Text that is no number gives the second argument, 5, while "7" above is read as itself.
    EXPECT_EQ(5u, kernel->TextToDWordTokenEx("x", 5, 0, 10, nullptr));
    // The value lies outside the 32-bit range, so a slot that cut it to a long would print another
    // number.
    kernel->LongLongToText(-9000000000LL, text, FALSE);
    EXPECT_STREQ("-9000000000", text);

    // Metrics slots on a scratch application key.
    HYQMETRIC metric = nullptr;
    ASSERT_EQ(S_OK, kernel->Metric_Open(&metric, "TalunKernelComTest", 0x01000000, nullptr));
    EXPECT_EQ(S_OK, kernel->SetMetric(metric, 12, 345));
    EXPECT_EQ(345u, kernel->GetMetric(metric, 12));
    EXPECT_EQ(S_OK, kernel->Metric_Close(metric));
    // Removes the scratch key after its handle is closed, so that no test settings stay in the
    // registry.
    EXPECT_EQ(S_OK, kernel->Metric_DeleteAll("TalunKernelComTest", 0x01000000));

    // One audio slot: a plain 16-bit copy.
    WAVEFORMATEX wfx = {WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    short src[4] = {1, -2, 300, -400}, dst[4] = {};
    // The same format on both sides and a factor of 1.0 must leave each sample as it was, so the
    // buffers compare equal byte for byte.
    EXPECT_EQ(S_OK, kernel->Audio_Copy(&wfx, dst, &wfx, src, 4, 1.0f));
    EXPECT_EQ(0, memcmp(src, dst, sizeof(src)));
    EXPECT_EQ(0u, kernel->Release());
}

// A class id of the tests' own, so that the kernel's registration is left alone.
const CLSID kTestClass = {0x7E3A91C2, 0x5D14, 0x4B8E, {0x9A, 0x61, 0x2F, 0xC4, 0x07, 0xD3, 0x58, 0xB1}};
// The text form of kTestClass under HKEY_CLASSES_ROOT. The two must be changed together, or the
// checks would look at a key that the registration does not write.
const char kTestKey[] = "CLSID\\{7E3A91C2-5D14-4B8E-9A61-2FC407D358B1}";

// A null value name reads the key's default value. An absent key, an absent value, a type other
// than REG_SZ and a text that does not fit the buffer all come back as "<missing>", so a plain
// string comparison covers every failure.
std::string readDefault(const char* key, const char* value = nullptr)
{
    char buffer[MAX_PATH] = {};
    LONG size = sizeof(buffer);
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return "<missing>";
    DWORD type = 0, bytes = sizeof(buffer);
    LONG r = RegQueryValueExA(k, value, nullptr, &type, (BYTE*)buffer, &bytes);
    RegCloseKey(k);
    (void)size;
    return r == ERROR_SUCCESS && type == REG_SZ ? std::string(buffer) : "<missing>";
}

TEST(KernelComRegistration, RegisterWritesClassKeyAndUnregisterRemovesIt)
{
    HMODULE kernel = GetModuleHandleA("talunk.dll");
    ASSERT_NE(nullptr, kernel);
    char path[MAX_PATH];
    GetModuleFileNameA(kernel, path, sizeof(path));

    // The last argument picks the direction: TRUE writes the class key, FALSE further down removes
    // it.
    ASSERT_EQ(S_OK, YqRegisterServer(kernel, kTestClass, "Test description", TRUE));
    EXPECT_EQ("Test description", readDefault(kTestKey));
    std::string server = std::string(kTestKey) + "\\InProcServer32";
    EXPECT_STREQ(path, readDefault(server.c_str()).c_str());
    EXPECT_EQ("Both", readDefault(server.c_str(), "ThreadingModel"));

    // A sub-key of someone else's below the class goes too.
    HKEY extra = nullptr;
    std::string extraKey = std::string(kTestKey) + "\\Extra\\Deeper";
    // Two levels below the class key, so removal has to work its way down: RegDeleteKey does not
    // delete a key that still has sub-keys.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CLASSES_ROOT, extraKey.c_str(), &extra));
    RegCloseKey(extra);

    EXPECT_EQ(S_OK, YqRegisterServer(kernel, kTestClass, "Test description", FALSE));
    HKEY gone = nullptr;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, kTestKey, 0, KEY_READ, &gone));
}

TEST(KernelComRegistration, SelfRegisterNeedsTheVersionValue)
{
    // A file without a version resource.
    char temp[MAX_PATH], file[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    // With 0 as the unique number the call also creates the file, empty, so a file does exist at
    // that path and only its version resource is lacking.
    GetTempFileNameA(temp, "yqs", 0, file);
    EXPECT_EQ(E_FAIL, YqSelfRegister_IsSupported(file));
    EXPECT_EQ(E_FAIL, YqSelfRegister_Register(file, FALSE));
    DeleteFileA(file);

    // A library with a version resource but without "OLESelfRegister" (a
    // copy of the kernel under another name) is refused without being loaded.
    char kernelPath[MAX_PATH];
    GetModuleFileNameA(GetModuleHandleA("talunk.dll"), kernelPath, sizeof(kernelPath));
    std::string copy = std::string(temp) + "yqselfregcopy.dll";
    ASSERT_TRUE(CopyFileA(kernelPath, copy.c_str(), FALSE));
    // E_NOTIMPL says that the file was readable but does not declare self-registration, as against
    // E_FAIL for a file with no version data.
    EXPECT_EQ(E_NOTIMPL, YqSelfRegister_IsSupported(copy.c_str()));
    EXPECT_EQ(E_NOTIMPL, YqSelfRegister_Register(copy.c_str(), FALSE));
    // Looked up under the copy's own name, because the kernel itself is loaded in this process
    // under its usual one.
    EXPECT_EQ(nullptr, GetModuleHandleA("yqselfregcopy.dll"));
    DeleteFileA(copy.c_str());

    // A system library that says it registers itself.
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof(system));
    EXPECT_EQ(S_OK, YqSelfRegister_IsSupported((std::string(system) + "\\quartz.dll").c_str()));
}

// The Windows half of the regsvr32 interop test: the class registered by
// regsvr32 gives IYqKernel to a COM client.
TEST(DISABLED_KernelComRegistered, ClientGetsKernel)
{
    // COM must be set up on this thread before CoCreateInstance can find and load the registered
    // library.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    IYqKernel* kernel = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_YqKernel, nullptr, CLSCTX_INPROC_SERVER, IID_IYqKernel,
                                  reinterpret_cast<void**>(&kernel));
    ASSERT_EQ(S_OK, hr);
    ASSERT_NE(nullptr, kernel);
    EXPECT_EQ(0x010000D0u, kernel->GetVersion());
    EXPECT_EQ(S_FALSE, kernelCanUnloadNow());
    // The last reference goes before CoUninitialize, so that no object outlives COM on this thread
    // and the unload count can be seen back at zero.
    kernel->Release();
    EXPECT_EQ(S_OK, kernelCanUnloadNow());
    CoUninitialize();
}

}  // namespace
